// The template functions and formats by their call forms, the report-row
// table, text escaping and the checks that keep "OfLDList" away from SQL.
#include <gtest/gtest.h>

#include <functional>

#include "foundation/tolva_exception.h"
#include "reporting/template_functions.h"
#include "store/load_data.h"
#include "store/result_table.h"
#include "workbook/template_filler.h"
#include "workbook/template_source.h"
#include "workbook/workbook.h"

using namespace reporting;
using workbook::FormulaValue;

namespace {

FormulaValue T(const std::string& s) { return FormulaValue::text(s); }
FormulaValue N(double d) { return FormulaValue::number(d); }
// A default-built value, expected wherever a function has too few arguments or nothing to return.
// It differs from T(""), which is a real but empty text.
const FormulaValue E{};

// Both sides of a comparison go through this description, so a mismatch prints as readable text.
// Values count as equal here when their descriptions are equal.
std::string Show(const FormulaValue& v) { return workbook::describeFormulaValue(v); }

struct Case {
  const char* what;
  TArgs args;
  FormulaValue expected;
};

// Runs one function over its table of calls. EXPECT is used rather than ASSERT, so a failing case
// is reported by its label and the cases after it still run.
void Check(const char* function, workbook::FormulaValue (*fn)(const TArgs&), const std::vector<Case>& cases) {
  for (const Case& c : cases) EXPECT_EQ(Show(fn(c.args)), Show(c.expected)) << function << ": " << c.what;
}

TEST(TemplateFunctions, InList) {
  // The list has to be the text of a JSON array. Plain "a,b" is not split at the comma; it gives
  // false, and so does a missing list, instead of an error or an empty value.
  Check("InList", InListFunction,
        {{"member", {T("a"), T("[\"a\",\"b\"]")}, FormulaValue::boolean(true)},
         {"case matters", {T("A"), T("[\"a\"]")}, FormulaValue::boolean(false)},
         {"no array", {T("a"), T("a,b")}, FormulaValue::boolean(false)},
         {"one argument", {T("a")}, FormulaValue::boolean(false)}});
}

// A table named in a template by its name or its number; anything else is no table.
TEST(TemplateFunctions, LoadDataOfNameOrNumber) {
  // A number in text form is accepted up to 182, while 183, -1, an unknown name and the empty text
  // all give 0. A new table at the end of the range moves that upper bound, and these rows with
  // it.
  const std::pair<const char*, int> cases[] = {{"ldHGHS", ldHGHS}, {"ldtable3", ldtable3}, {"6", ldAdr},
                                               {"182", ldaou49},   {"183", 0},            {"-1", 0},
                                               {"ldx", 0},         {"", 0}};
  for (const auto& [name, value] : cases) EXPECT_EQ(LoadDataOfName(name), value) << name;
}

TEST(TemplateFunctions, OfSimpleList) {
  // Parts are counted from 0, so index 1 of "x;y;z" is "y" and index 3 is past the end. An empty
  // part that exists gives empty text, but an empty source text has no part 0 and gives the empty
  // value. The index must be a number here; the text "1" is not converted.
  Check("OfSimpleList", OfSimpleListFunction,
        {{"second part", {N(1), T("x;y;z"), T(";")}, T("y")},
         {"beyond the parts", {N(3), T("x;y;z"), T(";")}, E},
         {"index as text", {T("1"), T("x;y;z"), T(";")}, E},
         {"empty part", {N(1), T("x;;z"), T(";")}, T("")},
         {"empty text", {N(0), T(""), T(";")}, E},
         {"two arguments", {N(0), T("x")}, E}});
}

TEST(TemplateFunctions, OfList) {
  // The meaning depends on the argument count. With three, the text "index" asks for the position
  // itself, or -1 when outside; any other third argument shown is a default and comes back as
  // text, so 2.5 becomes "2". With four, keys are mapped to names: k2 gives "two", k9 has no match
  // and is skipped, k1 gives "one", joined as "two / one". Five arguments fall back to the
  // two-argument reading.
  Check("OfList", OfListFunction,
        {{"element", {N(1), T("[\"a\",\"b\"]")}, T("b")},
         {"index text", {T(" 0 "), T("[\"a\",\"b\"]")}, T("a")},
         {"base64 list", {N(1), T("WyJhIiwiYiJd")}, T("b")},
         {"outside", {N(2), T("[\"a\",\"b\"]")}, E},
         {"no number", {T("x"), T("[\"a\"]")}, E},
         {"no list", {N(0), T("plain")}, E},
         {"test position outside", {N(2), T("[\"a\",\"b\"]"), T("index")}, N(-1)},
         {"test position inside", {N(1), T("[\"a\",\"b\"]"), T("index")}, N(1)},
         {"default", {N(5), T("[\"a\"]"), T("none")}, T("none")},
         {"numeric default", {N(5), T("[\"a\"]"), N(2.5)}, T("2")},
         {"mapping", {T("[\"k2\",\"k9\",\"k1\"]"), T("[\"k1\",\"k2\"]"), T("[\"one\",\"two\"]"), T(" / ")},
          T("two / one")},
         {"one argument", {N(0)}, E},
         {"five arguments read as two", {N(0), T("[\"a\"]"), T("x"), T("y"), T("z")}, T("a")}});
}

TEST(TemplateFunctions, PctW) {
  // The result is a width tag in text form. The second argument switches between 69 and 50 for the
  // same input of 50; leaving it out is a case of its own and gives 100. A negative or non-numeric
  // first argument gives no tag at all.
  Check("PctW", PercentToWidthFunction,
        {{"wide", {N(50), N(1)}, T("<#column width(69)>")},
         {"narrow", {N(50), N(0)}, T("<#column width(50)>")},
         {"no column", {N(-1), N(1)}, E},
         {"one argument", {N(50)}, T("<#column width(100)>")},
         {"not a number", {T("x"), N(1)}, E}});
}

TEST(TemplateFunctions, JV) {
  // The JSON type decides the result type: 2.5 stays a number, "2.5" stays text and an array
  // returns as its JSON text. The default replaces an empty object or an empty string member.
  // Without a default, a missing member gives the empty value, whereas an object or true gives 0.
  Check("JV", JSONValueFunction,
        {{"number", {T("{\"a\":2.5}"), T("a")}, N(2.5)},
         {"string", {T("{\"a\":\"2.5\"}"), T("a")}, T("2.5")},
         {"array", {T("{\"a\":[1,2]}"), T("a")}, T("[1,2]")},
         {"object gives 0", {T("{\"a\":{\"b\":1}}"), T("a")}, N(0)},
         {"true gives 0", {T("{\"a\":true}"), T("a")}, N(0)},
         {"empty object default", {T("{}"), T("a"), T("x")}, T("x")},
         {"empty string default", {T("{\"a\":\"\"}"), T("a"), N(7)}, N(7)},
         {"missing member", {T("{\"b\":1}"), T("a")}, E},
         {"one argument", {T("{\"a\":1}")}, E}});
}

TEST(TemplateFunctions, UpperCaseNumericTrim) {
  // The accented letters show that the conversion works on characters beyond ASCII, not byte by
  // byte. A number is not turned into text first; it gives the empty value.
  Check("UpperCase", UpperCaseFunction,
        {{"letters", {T("žluťoučký")}, T("ŽLUŤOUČKÝ")}, {"number", {N(1)}, E}, {"none", {}, E}});
  // A comma is read as the decimal separator. A zero result is suppressed to the empty value
  // unless the second argument is 1, and with that argument even unreadable text such as "abc"
  // gives 0.
  Check("Numeric", NumericFunction,
        {{"comma", {T("0,5")}, N(0.5)},
         {"zero", {T("0")}, E},
         {"zero as number", {T("0"), N(1)}, N(0)},
         {"no number", {T("abc"), N(1)}, N(0)},
         {"none", {}, E}});
  // A second argument that is not a number raises an exception, unlike the missing arguments
  // above, which only give an empty value.
  EXPECT_THROW(NumericFunction({T("1"), T("x")}), ETolvaException);
  // The second argument is cut from both ends only, so the inner "--" stays. The third is replaced
  // by the fourth until none is left: four blanks become two after one pass, and only a further
  // pass gives the single blank expected.
  Check("TrimH", TrimFunction,
        {{"cut both ends", {T("--a--b--"), T("-")}, T("a--b")},
         {"collapse blanks", {T("a    b"), T(""), T("  "), T(" ")}, T("a b")},
         {"one argument", {T("x")}, E}});
}

TEST(TemplateFormats, FontResizeAndNumber) {
  struct Case {
    TArgs args;
    double size;
    bool wrap;
  } cases[] = {{{N(2), N(0)}, 13, false}, {{N(-1), N(1)}, 10, true}, {{N(2)}, 13, true}, {{T("")}, 11, true}};
  // Wrapping is switched on first so that the cases can show when it is cleared. The first
  // argument is added to the default size 11, so 2 gives 13 and -1 gives 10, and empty text adds
  // nothing. Only a second argument of 0 clears the wrapping; leaving it out keeps it.
  for (const Case& c : cases) {
    workbook::Style style;
    style.alignment.wrapText = true;
    FontResizeFormat(c.args, style);
    EXPECT_DOUBLE_EQ(style.font.size, c.size);
    EXPECT_EQ(style.alignment.wrapText, c.wrap);
  }
  workbook::Style style;
  // Formats change a style in place and have no value to return, so a missing argument or a
  // non-numeric switch is reported by an exception.
  EXPECT_THROW(FontResizeFormat({}, style), ETolvaException);
  EXPECT_THROW(FontResizeFormat({N(1), T("x")}, style), ETolvaException);

  struct NumberCase {
    FormulaValue decimals;
    std::string format;
  } numbers[] = {{N(2), "0.00"}, {T("3"), "0.000"}, {N(0), "General"}, {T("x"), "General"}};
  // The argument is a count of decimals, also accepted as text: 3 gives "0.000". Zero or
  // unreadable text leaves the style's "General" format alone.
  for (const NumberCase& c : numbers) {
    workbook::Style s;
    NumericFormat({c.decimals}, s);
    EXPECT_EQ(s.numberFormat, c.format);
  }

  workbook::Style font;
  FontFormat({T("{\"name\":\"Arial\",\"Size\":14}")}, font);
  EXPECT_EQ(font.font.name, "Arial");
  EXPECT_DOUBLE_EQ(font.font.size, 14);
  workbook::Style untouched;
  // Size 0 makes the whole call do nothing, so even the name stays "Calibri". Size -1 in the next
  // call still sets the name and only leaves the size at 11. Both calls share one style, so the
  // second check relies on the first having changed nothing.
  FontFormat({T("{\"name\":\"Arial\",\"Size\":0}")}, untouched);
  EXPECT_EQ(untouched.font.name, "Calibri");
  FontFormat({T("{\"name\":\"Arial\",\"Size\":-1}")}, untouched);
  EXPECT_EQ(untouched.font.name, "Arial");
  EXPECT_DOUBLE_EQ(untouched.font.size, 11);
  EXPECT_THROW(FontFormat({}, untouched), ETolvaException);
}

TEST(EscapeReportText, KeepsTheFewTagsAndEscapesTheRest) {
  struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"a<b>bold</b>c", "a<b>bold</b>c"},
      {"x < 5 & y", "x &lt; 5 &amp; y"},
      {"> 5", "&gt; 5"},
      {"a <", "a &lt;"},
      {"c:\\x", "c:x"},
      {"line<BR>next<Br/>", "line<BR>next<Br/&gt;"},
      {"it's", "it&#39;s"},
      {"<script>", "&lt;script&gt;"},
  };
  for (const auto& c : cases) EXPECT_EQ(EscapeReportText(c.in), c.out) << c.in;
}

TEST(OfLDList, ChecksNamesAndConditionBeforeAsking) {
  std::vector<TLDListQuery> asked;
  // The lookup stands in for the database: it records the query it was given and returns two fixed
  // rows. The function joins their fields row by row with ", ", which gives "H300, Toxic, H301,
  // Toxic too".
  TLDListLookup lookup = [&](const TLDListQuery& q) {
    asked.push_back(q);
    return std::vector<std::vector<std::string>>{{"H300", "Toxic"}, {"H301", "Toxic too"}};
  };
  // A name or condition that fails the checks gives the #VALUE error, while too few arguments or
  // an empty field list give the empty value. The cases keep the two outcomes apart.
  const FormulaValue refused = FormulaValue::error(workbook::FormulaError::Value);
  struct Case {
    const char* what;
    TArgs args;
    FormulaValue expected;
  } cases[] = {
      {"plain", {T("H300"), T("veta"), T("ldGHSHP"), T("[\"veta\",\"t\"]")}, T("H300, Toxic, H301, Toxic too")},
      {"number table", {N(7), T("id"), N(ldGHSHP), T("[\"t\"]")}, T("H300, Toxic, H301, Toxic too")},
      {"unknown table", {T("H300"), T("veta"), T("ldNothing"), T("[\"t\"]")}, refused},
      {"injected field", {T("H300"), T("veta"), T("ldGHSHP"), T("[\"t from x;--\"]")}, refused},
      {"injected key field", {T("H300"), T("veta = 1 or 1"), T("ldGHSHP"), T("[\"t\"]")}, refused},
      {"bad condition",
       {T("H300"), T("veta"), T("ldGHSHP"), T("[\"t\"]"), T("EN"), T("1=1; drop table x")},
       refused},
      {"too few", {T("H300"), T("veta"), T("ldGHSHP")}, E},
      {"empty fields", {T("H300"), T("veta"), T("ldGHSHP"), T("")}, E},
  };
  for (const Case& c : cases) EXPECT_EQ(Show(OfLDListFunction(c.args, lookup, "demo")), Show(c.expected)) << c.what;
  // Eight calls but only two queries: the refused and the empty cases must end before the lookup
  // is called. ASSERT guards the indexing below. The key's type follows the argument, so N(7) is
  // passed on as "7" with the number mark set.
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].table, ldGHSHP);
  EXPECT_EQ(asked[0].keyValue, "H300");
  EXPECT_FALSE(asked[0].keyIsNumber);
  EXPECT_TRUE(asked[1].keyIsNumber);
  EXPECT_EQ(asked[1].keyValue, "7");

  // The optional arguments count exactly: five a language, six a condition, seven a schema.
  asked.clear();
  const TArgs base = {T("H300"), T("veta"), T("ldGHSHP"), T("[\"t\"]")};
  TArgs five = base, six = base, seven = base;
  five.push_back(T("EN"));
  six.insert(six.end(), {T("EN"), T("typ = 'H' AND o <> 1")});
  seven.insert(seven.end(), {T("EN"), T("typ = 'H'"), T("0")});
  OfLDListFunction(five, lookup, "demo");
  OfLDListFunction(six, lookup, "demo");
  OfLDListFunction(seven, lookup, "demo");
  // With six or seven arguments the "EN" in fifth place is not taken as the language, and with
  // seven the condition is not taken either. The seventh argument "0" gives the schema "tolva" in
  // place of the "demo" passed by the caller.
  ASSERT_EQ(asked.size(), 3u);
  EXPECT_EQ(asked[0].language, "EN");
  EXPECT_TRUE(asked[1].language.empty());
  EXPECT_EQ(asked[1].condition, "typ = 'H' AND o <> 1");
  EXPECT_TRUE(asked[2].language.empty());
  EXPECT_TRUE(asked[2].condition.empty());
  EXPECT_EQ(asked[2].schema, "tolva");
}

TEST(OfLDList, ConditionWhitelist) {
  struct {
    const char* in;
    std::optional<std::string> out;
  } cases[] = {
      {"typ = 'H'", "typ = 'H'"},
      {"o<>1 and typ=\"P\"", "o <> 1 AND typ = 'P'"},
      {"t = 'it''s'", "t = 'it''s'"},
      {"n >= 2.5", "n >= 2.5"},
      {"typ = 'H' OR 1=1", std::nullopt},
      {"typ = H", std::nullopt},
      {"typ = 'H'; drop table x", std::nullopt},
      {"(typ = 'H')", std::nullopt},
      {"typ like 'H%'", std::nullopt},
      {"typ = 'H", std::nullopt},
  };
  // An accepted condition is rebuilt, not passed through: "o<>1 and typ=\"P\"" comes back with
  // spaces around the operators, AND in capitals and single quotes. Anything outside comparisons
  // joined by AND, such as OR, brackets, LIKE, an unquoted word or an unclosed quote, gives no
  // condition at all.
  for (const auto& c : cases) EXPECT_EQ(WhitelistCondition(c.in), c.out) << c.in;
}

TEST(ColumnRecordTable, TemplateReadsRowsByFieldName) {
  // Row 1 is a band that repeats for each record. The tags differ on purpose from the registered
  // names: "C9" finds c9, "c05" finds c[5] and the band "record" finds the table "Record", so
  // letter case and a leading zero must not matter.
  workbook::Workbook book = workbook::buildTemplateSource(
      "sheet \"S\"\nA1 \"<#record.c0>\"\nB1 \"<#record.c18>\"\nC1 \"<#record.Filter>\"\n"
      "D1 \"<#record.C9>\"\nE1 \"<#record.c05>\"\nband record 1:1\n",
      ".");
  workbook::TemplateData data;
  TColumnRecord a, b;
  a.c[0] = "x";
  a.c[18] = "last";
  a.Filter = 3;
  a.c[5] = "five";
  a.c[9] = "nine";
  b.c[0] = "y";
  AddColumnRecordTable(data, "Record", {a, b});
  RegisterTemplateFunctions(data, {"InList", "OfList", "PctW", "fontformat", "numericformat"}, {});
  workbook::fillTemplate(book, data);
  EXPECT_EQ(book.sheet(1).text(1, 1), "x");
  EXPECT_EQ(book.sheet(1).text(1, 2), "last");
  // Filter is read as a number, not as text, so the cell keeps its numeric type.
  EXPECT_EQ(book.sheet(1).value(1, 3).number(), 3);
  EXPECT_EQ(book.sheet(1).text(1, 4), "nine");
  EXPECT_EQ(book.sheet(1).text(1, 5), "five");
  EXPECT_EQ(book.sheet(1).text(2, 1), "y");
  // A name with no function or format behind it is refused at registration, before a template is
  // filled.
  EXPECT_THROW(RegisterTemplateFunctions(data, {"Shell"}, {}), ETolvaException);
}

// A result's column page read in place gives what the same rows copied into records give.
TEST(ColumnRecordTable, ResultColumnsReadAsTheirRecords) {
  // The missing value in row 2 is there on purpose: it must come out the same whether it is read
  // in place or copied into a record.
  const auto result = TSQLTolvaTableDB::CreateForRows(
      {"a", "b", "c", "d"}, {1, 2, 3}, {{"a1", "b1", "c1", "d1"}, {"a2", std::nullopt, "c2", "d2"}, {"a3", "b3", "c3", "d3"}});
  const std::string fields = "A1 \"<#record.c0>\"\nB1 \"<#record.C1>\"\nC1 \"<#record.c05>\"\n"
                             "D1 \"<#record.c18>\"\nE1 \"<#record.Valid>\"\nF1 \"<#record.Filter>\"\n";
  // Fills a fresh book from a fresh data set and flattens six columns row by row, so two ways of
  // adding the same table can be compared as plain lists.
  const auto filled = [&](const std::function<void(workbook::TemplateData&)>& add, const std::string& cells) {
    workbook::Workbook book = workbook::buildTemplateSource("sheet \"S\"\n" + cells + "band record 1:1\n", ".");
    workbook::TemplateData data;
    add(data);
    workbook::fillTemplate(book, data);
    std::vector<std::string> texts;
    const workbook::Sheet& sheet = book.sheet(1);
    for (int r = 1; r <= sheet.lastRow(); ++r)
      for (int c = 1; c <= 6; ++c) texts.push_back(sheet.value(r, c).toText());
    return texts;
  };
  struct Page {
    int first, count;
  };
  // The pages cover all columns, a middle part, the last column alone, an empty page and a
  // negative count. The last two must produce no rows, so the record loop is skipped for them too.
  for (const Page page : {Page{0, 4}, Page{1, 2}, Page{3, 1}, Page{0, 0}, Page{4, -4}}) {
    TColumnRecords records;
    for (int r = 1; page.count > 0 && r <= result->RowCount(); ++r) {
      TColumnRecord record;
      // Rows of the result count from 1 and columns from 0. The page's first column always lands
      // in c[0], so page {1, 2} puts "b1" into c[0].
      for (int c = 0; c < page.count; ++c) record.c[c] = std::string(result->GetU(r, page.first + c));
      records.push_back(record);
    }
    const auto inPlace = filled([&](auto& data) { AddResultColumnsTable(data, "record", *result, page.first, page.count); },
                                fields);
    EXPECT_EQ(inPlace, filled([&](auto& data) { AddColumnRecordTable(data, "record", records); }, fields))
        << page.first << " " << page.count;
    // Three rows of six cells make 18 texts. This also catches the case where both ways agree only
    // because both came out empty.
    EXPECT_EQ(inPlace.size(), page.count > 0 ? 18u : 0u) << page.first << " " << page.count;
  }
  // A field no record has stays unknown.
  EXPECT_THROW(filled([&](auto& data) { AddResultColumnsTable(data, "record", *result, 0, 4); }, "A1 \"<#record.c19>\"\n"),
               ETolvaException);
}

}  // namespace
