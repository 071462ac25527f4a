// Template filling: variables, bands and views, formulas across bands, user
// functions and formats, pictures, directives, text-to-value rules, the
// configuration sheet and the run's events. Templates are written as sources.
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <ctime>
#include <fstream>
#include <iterator>

#include "foundation/tolva_exception.h"
#include "workbook/number_display.h"
#include "workbook/template_filler.h"
#include "workbook/template_source.h"
#include "workbook/workbook.h"
#include "workbook/xlsx_reader.h"
#include "workbook/xlsx_writer.h"

using namespace workbook;

namespace {

Workbook Source(const std::string& text) { return buildTemplateSource(text, "."); }

// The JSON must be an array of objects, whose keys become the field names that tags use, such as
// c0 in <#record.c0>. Anything else throws and fails the test.
std::shared_ptr<JsonRecordSource> Table(const char* json) {
  return JsonRecordSource::fromArray(boost::json::parse(json).as_array());
}

// Returns the message of the failed fill so that callers can search it, and checks the error code
// on the way. A fill that succeeds yields a placeholder text, which fails the caller's search and
// shows in its output. Exceptions of other types pass through.
std::string FillError(Workbook& book, const TemplateData& data) {
  try {
    fillTemplate(book, data);
  } catch (const ETolvaException& e) {
    EXPECT_EQ(e.Code(), static_cast<int>(TError::Err_Template));
    return e.what();
  }
  return "(no error)";
}

// Builds just the start of a PNG: signature, the header chunk's length and name, then width and
// height as big-endian 32-bit numbers, 24 bytes in all. 400 becomes 0, 0, 1, 0x90. That suffices
// where only the size is read; there is no image to decode.
std::vector<std::uint8_t> PngHeader(int width, int height) {
  std::vector<std::uint8_t> b = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  for (int v : {width, height})
    for (int shift : {24, 16, 8, 0}) b.push_back(static_cast<std::uint8_t>((v >> shift) & 0xFF));
  return b;
}

TEST(TemplateFill, VariablesKeepTheirTypesAndMixedCellsBecomeText) {
  Workbook book = Source(R"T(
sheet "S"
A1 "<#title>"
A2 "<#count>"
A3 "<#ok>"
A4 "<#day>"
A5 "Počet: <#count> ks, cena <#price>"
A6 "<#missing;>"
A7 "<#missing;žádný>"
A8 "<#Title>"
A9 "<#empty>"
A10 "<#count * 2 & \" kusů\">"
A11 "<#IF((count > 5), \"hodně\", \"málo\")>"
A12 "<#NoSuchFunction(1)>"
)T");
  TemplateData data;
  data.setText("title", "Přehled");
  data.setNumber("count", 7);
  data.setVariable("ok", TemplateValue::boolean(true));
  // Day 43895 is 5 March 2020.
  data.setVariable("day", TemplateValue::date(43895));
  data.setNumber("price", 12.5);
  // The variable exists but holds nothing, unlike "missing", which is not set at all. That is why
  // A9 needs no default after a semicolon while A6 and A7 have one.
  data.setVariable("empty", TemplateValue{});
  fillTemplate(book, data);
  const Sheet& s = book.sheet(1);
  // A tag alone in its cell passes on the type of its value, so these compare whole cell values
  // and not texts.
  EXPECT_EQ(s.value(1, 1), CellValue::fromText("Přehled"));
  EXPECT_EQ(s.value(2, 1), CellValue::fromNumber(7));
  EXPECT_EQ(s.value(3, 1), CellValue::fromBoolean(true));
  EXPECT_EQ(s.kind(4, 1), CellKind::Date);
  // Within other text a number is written the Czech way: 12.5 becomes "12,5".
  EXPECT_EQ(s.text(5, 1), "Počet: 7 ks, cena 12,5");
  // An empty default leaves the cell really empty, not holding an empty text.
  EXPECT_TRUE(s.value(6, 1).isEmpty());
  EXPECT_EQ(s.text(7, 1), "žádný");
  EXPECT_EQ(s.text(8, 1), "Přehled");  // names ignore case
  EXPECT_TRUE(s.value(9, 1).isEmpty());
  EXPECT_EQ(s.text(10, 1), "14 kusů");
  EXPECT_EQ(s.text(11, 1), "hodně");
  // An unknown function becomes an error value in the cell and the run goes on, whereas an unknown
  // variable without a default stops it, as the next test shows.
  EXPECT_EQ(s.value(12, 1), CellValue::fromError("#NAME?"));
}

TEST(TemplateFill, MissingValuesAndBrokenTagsNameTheCell) {
  struct Case {
    const char* source;
    const char* expected;
  } cases[] = {
      {"sheet \"S\"\nB3 \"<#nothing>\"", "cell B3"},
      {"sheet \"S\"\nA1 \"<#1+>\"", "cell A1"},
      {"sheet \"S\"\nA1 \"<#open\"", "missing >"},
      {"sheet \"S\"\nA2 \"<#record.c0>\"\nband record 2:2", "no table record"},
      {"sheet \"S\"\nA2 \"<#t.nofield>\"\nband t 2:2", "no value for t.nofield"},
      {"sheet \"S\"\nA2 \"<#format(nosuch(1))>\"", "unknown format"},
      {"sheet \"S\"\nA2 \"x\"\nband a 2:3\nband b 3:4", "overlap"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    Workbook book = Source(c.source);
    TemplateData data;
    // Only the table "t" exists, with the single field c0. So a band on "record" fails for want of
    // the table and t.nofield for want of the field. In the last case the fill fails because bands
    // 2:3 and 3:4 share row 3.
    data.setTable("t", Table(R"([{"c0":"x"}])"));
    EXPECT_NE(FillError(book, data).find(c.expected), std::string::npos) << FillError(book, data);
  }
}

TEST(TemplateFill, NestedBandsOverViewsPickRowsByFilterAndFormulasFollow) {
  std::ifstream in(std::string(TOLVA_SOURCE_DIR) + "/templates/example.tmpl");
  // If the file can't be opened the source is empty, and building it throws the "no sheet" error.
  std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Workbook book = buildTemplateSource(source, std::string(TOLVA_SOURCE_DIR) + "/templates");
  ASSERT_EQ(book.sheetCount(), 2);  // the sheet and <#Config>
  TemplateData data;
  data.options.convertTextToValues = true;
  data.setText("title", "Sklad");
  data.setText("created", "5.3.2020");
  data.setText("note", "Poznámka");
  // Each record's Filter holds the id of its group. The records are interleaved on purpose (1, 2,
  // 1), so only the filter, not their order, can bring A2 under the first group. The third group
  // has no records and must still show its own row.
  data.setTable("groups", Table(R"([{"id":1,"name":"Kyseliny"},{"id":2,"name":"Zásady"},{"id":3,"name":"Prázdná"}])"));
  data.setTable("record", Table(R"([
      {"c0":"A1","c1":"Kyselina sírová","c2":"10","Filter":1},
      {"c0":"B1","c1":"Hydroxid sodný","c2":"1 000,5","Filter":2},
      {"c0":"A2","c1":"Kyselina dusičná","c2":"30","Filter":1}])"));
  fillTemplate(book, data);
  ASSERT_EQ(book.sheetCount(), 1);  // the configuration sheet is never output
  const Sheet& s = book.sheet(1);
  // Row 6: group 1, rows 7-8 its items, row 9 group 2, row 10 its item, row 11 group 3 alone.
  EXPECT_EQ(s.text(6, 1), "Kyseliny");
  EXPECT_EQ(s.text(7, 1), "A1");
  EXPECT_EQ(s.text(8, 1), "A2");
  EXPECT_EQ(s.text(9, 1), "Zásady");
  EXPECT_EQ(s.text(10, 1), "B1");
  EXPECT_EQ(s.text(11, 1), "Prázdná");
  EXPECT_EQ(s.value(10, 3), CellValue::fromNumber(1000.5));  // Czech number text became a number
  EXPECT_EQ(s.text(13, 2), "Celkem");
  // The range has grown with the bands over the group and item rows alike. Only the items add to
  // it: 10 + 1000.5 + 30 = 1040.5.
  EXPECT_EQ(s.value(13, 3).formula(), "SUM(C6:C11)");
  EXPECT_DOUBLE_EQ(s.value(13, 3).cachedValue().number(), 1040.5);
  // In each copy the relative reference points to the copy's own row, while the absolute one
  // follows the total to the row where it ends up.
  EXPECT_EQ(s.value(7, 4).formula(), "C7/$C$13");
  EXPECT_EQ(s.value(10, 4).formula(), "C10/$C$13");
  EXPECT_NEAR(s.value(8, 4).cachedValue().number(), 30 / 1040.5, 1e-12);
  EXPECT_EQ(s.text(2, 1), "Vytvořeno: 5.3.2020");  // mixed text stays text
  EXPECT_TRUE(s.value(3, 1).isEmpty());            // <#logo;> without a picture
  EXPECT_TRUE(s.mergedRangeAt(14, 3).has_value());  // the merge below the bands moved along
  EXPECT_TRUE(s.definedNames().empty());            // band names are gone

  // Saved and read again, the formulas carry their values.
  writeXlsxFile(book, std::string(TOLVA_BINARY_DIR) + "/example_filled.xlsx");
  Workbook again = readXlsxFile(std::string(TOLVA_BINARY_DIR) + "/example_filled.xlsx");
  EXPECT_EQ(again.sheet(1).value(13, 3).formula(), "SUM(C6:C11)");
  EXPECT_DOUBLE_EQ(again.sheet(1).value(13, 3).cachedValue().number(), 1040.5);
  EXPECT_EQ(again.sheet(1).text(10, 2), "Hydroxid sodný");
}

TEST(TemplateFill, EmptyBandRemovesItsRowsAndRangesOverItBecomeRef) {
  // The T in the raw string's delimiter is needed: a formula ending in )" would close a plain raw
  // string early.
  Workbook book = Source(R"T(
sheet "S"
A1 "Head"
A2 "<#record.c0>"
B2 ="ROUND(2.5,0)"
band record 2:2
A3 "Sum"
B3 ="SUM(B2:B2)"
B4 ="B3+1"
)T");
  TemplateData data;
  data.setTable("record", Table("[]"));
  fillTemplate(book, data);
  const Sheet& s = book.sheet(1);
  EXPECT_EQ(s.text(2, 1), "Sum");
  // Row 2 was the whole range and is gone, so nothing is left to refer to. The formula itself has
  // moved up from row 3 to row 2.
  EXPECT_EQ(s.value(2, 2).formula(), "SUM(#REF!)");
  // The cell it refers to survived but moved up with its row, so B3 becomes B2.
  EXPECT_EQ(s.value(3, 2).formula(), "B2+1");
}

// The rows a source names as print titles stay the title rows of the filled
// sheet, however the bands above, in and below them grow or go.
TEST(TemplateFill, PrintTitlesFollowTheirRows) {
  // In the second case three records above push row 3 down to 5. In the third the empty band takes
  // row 1 away, row 2 moves to 1 and the two copies of row 3 become 2 and 3, giving 1:3. In the
  // last the only title row disappears and the setting with it.
  struct Case {
    const char* titles;
    const char* before;  // records of the band "b" (rows 1:1) above the titles
    const char* inside;  // records of the band "h" (rows 3:3)
    std::optional<std::pair<int, int>> expected;
  } cases[] = {
      {"3:3", R"([{"c0":"x"}])", R"([{"c0":"H"}])", std::pair{3, 3}},
      {"3:3", R"([{"c0":"x"},{"c0":"y"},{"c0":"z"}])", R"([{"c0":"H"}])", std::pair{5, 5}},
      {"2:3", "[]", R"([{"c0":"H"},{"c0":"I"}])", std::pair{1, 3}},
      {"3:3", R"([{"c0":"x"}])", "[]", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.titles + std::string(" ") + c.before + " " + c.inside);
    Workbook book = Source(std::string(R"T(
sheet "S"
A1 "<#b.c0>"
band b 1:1
A2 "Nadpis"
A3 "<#h.c0>"
band h 3:3
A4 "<#r.c0>"
band r 4:4
print-titles )T") + c.titles + "\n");
    // Shows that the titles are set before the fill; otherwise the case expecting none would pass
    // without testing anything.
    EXPECT_TRUE(book.sheet(1).pageSetup().titleRows);
    TemplateData data;
    data.setTable("b", Table(c.before));
    data.setTable("h", Table(c.inside));
    // Two records below the titles in each case: their growth must not stretch or move the title
    // rows.
    data.setTable("r", Table(R"([{"c0":"1"},{"c0":"2"}])"));
    fillTemplate(book, data);
    EXPECT_EQ(book.sheet(1).pageSetup().titleRows, c.expected);
  }
  // A cell where whole rows are due is refused while the source is built, before any fill.
  try {
    Source("sheet \"S\"\nprint-titles A1\n");
    ADD_FAILURE() << "no error";
  } catch (const ETolvaException& e) {
    EXPECT_NE(std::string(e.what()).find("print titles name whole rows"), std::string::npos) << e.what();
  }
}

TEST(TemplateFill, RunningTotalsAndRowReferencesInsideBands) {
  Workbook book = Source(R"T(
sheet "S"
A1 "<#r.v>"
B1 ="SUM(A$1:A1)"
C1 ="A1*2"
band r 1:1
A2 ="SUM(A1:A1)"
B2 ="AVERAGE(A1)"
)T");
  TemplateData data;
  data.setTable("r", Table(R"([{"v":1},{"v":2},{"v":3}])"));
  fillTemplate(book, data);
  const Sheet& s = book.sheet(1);
  // Inside the band the fixed start A$1 stays and the relative end moves with each copy, so the
  // third copy sums 1 + 2 + 3 = 6.
  EXPECT_EQ(s.value(3, 2).formula(), "SUM(A$1:A3)");
  EXPECT_DOUBLE_EQ(s.value(3, 2).cachedValue().number(), 6);
  EXPECT_DOUBLE_EQ(s.value(2, 3).cachedValue().number(), 4);
  // The same kind of range outside the band, with both ends on the band's row, widens to take in
  // all copies.
  EXPECT_EQ(s.value(4, 1).formula(), "SUM(A1:A3)");
  EXPECT_DOUBLE_EQ(s.value(4, 1).cachedValue().number(), 6);
  EXPECT_EQ(s.value(4, 2).formula(), "AVERAGE(A1)");  // a single cell into a band: the first copy
}

TEST(TemplateFill, UserFunctionsAndFormatsArePluggedInPerRun) {
  Workbook book = Source(R"T(
sheet "S"
A1 "<#Twice(n)>"
A2 "x<#format(big(4))>"
A3 "<#Boom()>"
A4 "<#PctW(50, 1)>"
)T");
  TemplateData data;
  data.setNumber("n", 21);
  // Filled by Twice through a reference, to show below that the function got its one evaluated
  // argument.
  std::vector<FormulaValue> seen;
  data.registerFunction("Twice", [&](const std::vector<FormulaValue>& args) {
    seen = args;
    return FormulaValue::number(args.at(0).numberValue() * 2);
  });
  // The returned text is itself a tag. It is carried out and not printed: A4 ends up empty and
  // column 1, where the cell stands, becomes 69 wide.
  data.registerFunction("PctW", [](const std::vector<FormulaValue>&) { return FormulaValue::text("<#column width(69)>"); });
  data.registerFormat("big", [](const std::vector<FormulaValue>& args, Style& style) {
    // Added to the size the cell already has, so big(4) takes the default 11 points to 15.
    style.font.size += args.at(0).numberValue();
    style.font.bold = true;
  });
  data.registerFunction("Boom", [](const std::vector<FormulaValue>&) -> FormulaValue {
    throw ETolvaException(TError::Err_invalid_value, {"Bad parameter count"});
  });
  // Boom throws with another error code, yet FillError expects Err_Template: the fill has to
  // report the failure under its own code and keep the function's message.
  EXPECT_NE(FillError(book, data).find("Bad parameter count"), std::string::npos);

  // A fresh workbook without the failing cell replaces the one whose fill broke off. The data is
  // used again with its functions and formats, and registering nullptr takes Boom out.
  book = Source("sheet \"S\"\nA1 \"<#Twice(n)>\"\nA2 \"x<#format(big(4))>\"\nA4 \"<#PctW(50, 1)>\"");
  data.registerFunction("Boom", nullptr);
  fillTemplate(book, data);
  const Sheet& s = book.sheet(1);
  EXPECT_EQ(s.value(1, 1), CellValue::fromNumber(42));
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(s.text(2, 1), "x");
  EXPECT_DOUBLE_EQ(s.style(2, 1).font.size, 15);
  EXPECT_TRUE(s.style(2, 1).font.bold);
  EXPECT_TRUE(s.value(4, 1).isEmpty());
  EXPECT_DOUBLE_EQ(s.columnWidth(1), 69);
}

TEST(TemplateFill, PicturesFillTheirCellKeepingProportions) {
  Workbook book = Source(R"T(
sheet "S"
column A:B width 20
row 1 height 60
A1 "<#logo>"
merge A1:B1
A3 "<#nopicture;>"
A4 "<#img0> <#img1;>"
)T");
  TemplateData data;
  // Four times as wide as high, so that the merged cell's width sets the limit and not its height.
  data.setImage("logo", PngHeader(400, 100));
  data.setImage("img0", PngHeader(10, 10));
  fillTemplate(book, data);
  const Sheet& s = book.sheet(1);
  // The logo and img0 give one picture each; the two names without an image have an empty default
  // and give none. The check has to stop the test here because the lines below index the list.
  ASSERT_EQ(s.pictures().size(), 2u);
  const Picture& p = s.pictures()[0];
  EXPECT_EQ(p.row, 1);
  EXPECT_EQ(p.column, 1);
  // The box is the whole merge, both columns, and not only the cell that holds the tag.
  int boxWidth = s.columnWidthPixels(1) + s.columnWidthPixels(2);
  EXPECT_EQ(p.width, boxWidth);
  // A quarter of the width, from 400:100, with one pixel allowed for rounding.
  EXPECT_NEAR(p.height, boxWidth / 4.0, 1);
  EXPECT_EQ(p.kind, ImageKind::Png);
  EXPECT_TRUE(s.value(1, 1).isEmpty());
  EXPECT_EQ(s.pictures()[1].row, 4);
}

TEST(TemplateFill, DirectivesSheetPositionAndAutofit) {
  Workbook book = Source(R"T(
sheet "First"
A1 "x"
sheet "Second"
column B width 10
B2 "<#text><#Row Height(Autofit)>" wrap
C3 "<#column width(30)>"
A4 "Sheet <#SheetPos>"
header "&C<#text2> (<#SheetPos>)"
)T");
  TemplateData data;
  data.setText("text", std::string(200, 'a'));
  data.setText("text2", "Titulek");
  fillTemplate(book, data);
  const Sheet& s = book.sheet(2);
  EXPECT_EQ(s.text(2, 2), std::string(200, 'a'));
  // 200 letters wrapped in a column 10 characters wide make some twenty lines, so a row left at
  // its default height would fail here.
  EXPECT_GT(s.rowHeight(2), 100);
  // The directive acts on the column of the cell it is written in, C, and leaves no text behind.
  EXPECT_DOUBLE_EQ(s.columnWidth(3), 30);
  EXPECT_TRUE(s.value(3, 3).isEmpty());
  EXPECT_EQ(s.text(4, 1), "Sheet 2");
  // The tags are replaced while the header's own &C code stays. Positions count from 1.
  EXPECT_EQ(s.headerFooter().oddHeader, "&CTitulek (2)");
}

TEST(TemplateFill, TextBecomesNumberOrDateOnlyWhenAskedAndOnlyForCzechForms) {
  const char* source = "sheet \"S\"\nA1 \"<#v>\"";
  // The kinds show where the line is drawn: "1.2", "2.5.1" and "007" look numeric but stay text.
  // As a number, "007" would lose its zeros.
  struct Case {
    const char* text;
    CellKind kindWhenAsked;
  } cases[] = {
      {"1 234,5", CellKind::Number}, {"5.3.2020", CellKind::Date}, {"2020-03-05", CellKind::Date},
      {"1.2", CellKind::Text},       {"2.5.1", CellKind::Text},    {"007", CellKind::Text},
      {"H300", CellKind::Text},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    for (bool asked : {false, true}) {
      // A fill turns the template into its result, so each round needs a new workbook from the
      // source.
      Workbook book = Source(source);
      TemplateData data;
      data.options.convertTextToValues = asked;
      data.setText("v", c.text);
      fillTemplate(book, data);
      EXPECT_EQ(book.sheet(1).kind(1, 1), asked ? c.kindWhenAsked : CellKind::Text);
    }
  }
}

// A date read from a text prints as it was written, in either number form of
// the renderer: an English document's "2026-12-15" must not turn Czech.
TEST(TemplateFill, ADateFromATextPrintsAsItWasWritten) {
  const char* texts[] = {"15.12.2026", "2026-12-15"};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    Workbook book = Source("sheet \"S\"\nA1 \"<#v>\"");
    TemplateData data;
    data.options.convertTextToValues = true;
    data.setText("v", text);
    fillTemplate(book, data);
    const Sheet& s = book.sheet(1);
    ASSERT_EQ(s.kind(1, 1), CellKind::Date);
    // The cell holds only a day number, so the way the date was written has to survive in the
    // number format, and in a form that neither locale changes.
    for (NumberLocale locale : {NumberLocale::Czech, NumberLocale::English})
      EXPECT_EQ(displayText(s.value(1, 1), s.style(1, 1).numberFormat, locale).text, text);
  }
}

TEST(TemplateFill, HtmlValuesBecomeFormattedText) {
  Workbook book = Source("sheet \"S\"\nA1 \"<#v>\"\nA2 \"<#w>\"\nA3 \"<#x>\"");
  TemplateData data;
  data.setText("v", "H300 <b>Smrtelný</b> při požití<br>x &lt; 5");
  data.setText("w", "a &amp; b<br>c");
  data.setText("x", "R&D <x>");
  fillTemplate(book, data);
  const Sheet& s = book.sheet(1);
  ASSERT_EQ(s.kind(1, 1), CellKind::RichText);
  const RichText rich = s.value(1, 1).richText();
  // The break tag becomes a line break and the entity its character.
  EXPECT_EQ(rich.plainText(), "H300 Smrtelný při požití\nx < 5");
  ASSERT_GE(rich.runs.size(), 2u);
  // Run 0 is the text before the bold word, so the bold font must be on run 1. A run may come
  // without a font, hence the check before it is read.
  EXPECT_TRUE(rich.runs[1].font && rich.runs[1].font->bold);
  // Entities and breaks alone change no font, so the result is an ordinary text cell and not rich
  // text.
  EXPECT_EQ(s.value(2, 1), CellValue::fromText("a & b\nc"));
  // A lone ampersand and an unknown tag don't count as HTML, so the value must come through
  // unchanged.
  EXPECT_EQ(s.value(3, 1), CellValue::fromText("R&D <x>"));
}

TEST(TemplateFill, EventsRunAroundWorkbookAndSheets) {
  Workbook book = Source("sheet \"A\"\nA1 \"<#v>\"\nsheet \"B\"\nA1 \"2\"\nsheet \"<#Config>\"\nA2 \"H2\"\nB2 1");
  TemplateData data;
  data.setText("v", "1");
  std::vector<std::string> log;
  // The count logged is 2 although the source has three sheets: <#Config> is already gone when
  // this runs.
  data.beforeWorkbook = [&](Workbook& b) { log.push_back("before workbook " + std::to_string(b.sheetCount())); };
  data.beforeSheet = [&](Workbook& b, int i) { log.push_back("before " + b.sheet(i).name()); };
  // Logs A1 as well, to show that the sheet is filled by then: "after A 1" has the variable's
  // value, not the tag. Each sheet is finished before the next one begins.
  data.afterSheet = [&](Workbook& b, int i) { log.push_back("after " + b.sheet(i).name() + " " + b.sheet(i).text(1, 1)); };
  data.afterWorkbook = [&](Workbook&) { log.push_back("after workbook"); };
  fillTemplate(book, data);
  std::vector<std::string> expected = {"before workbook 2", "before A", "after A 1", "before B", "after B 2",
                                       "after workbook"};
  EXPECT_EQ(log, expected);
}

TEST(Recalc, CyclesGiveErrorsAndSheetsReferToEachOther) {
  Workbook book = Source(R"T(
sheet "Data 1"
A1 5
A2 ="A3+1"
A3 ="A2+1"
A4 ="'Other'!A1*2"
sheet "Other"
A1 ="'Data 1'!A1+1"
A2 ="NOPE(1)"
A3 ="A2"
)T");
  // Even with no data and no tags to replace, a fill works out the formulas and stores their
  // results as cached values.
  fillTemplate(book, TemplateData{});
  // A2 and A3 refer to each other, so neither can be worked out and both get the error instead of
  // looping.
  EXPECT_EQ(book.sheet(1).value(2, 1).cachedValue(), CellValue::fromError("#REF!"));
  EXPECT_EQ(book.sheet(1).value(3, 1).cachedValue(), CellValue::fromError("#REF!"));
  // Depends on a sheet that comes later and refers back to this one: 5 + 1 = 6 there, doubled to
  // 12 here. That is no cycle, because different cells are involved.
  EXPECT_DOUBLE_EQ(book.sheet(1).value(4, 1).cachedValue().number(), 12);
  EXPECT_EQ(book.sheet(2).value(2, 1).cachedValue(), CellValue::fromError("#NAME?"));
  // A3 only refers to A2 and takes over its error unchanged.
  EXPECT_EQ(book.sheet(2).value(3, 1).cachedValue(), CellValue::fromError("#NAME?"));
}

TEST(TemplateSource, ReportsTheLineOfAnError) {
  struct Case {
    const char* source;
    const char* expected;
  } cases[] = {
      {"A1 \"x\"", "line 1: a \"sheet\" line must come first"},
      {"sheet \"S\"\n\nA1 \"x\" boldd", "line 3: unknown attribute boldd"},
      {"sheet \"S\"\nA1 \"open", "line 2: unterminated text"},
      {"sheet \"S\"\nband b A1", "line 2: a band names whole rows"},
      {"sheet \"S\"\nA1:B2 \"x\"", "line 2: a value goes into one cell"},
      {"sheet \"S\"\nA1 - fill red", "line 2: a colour is written #RRGGBB"},
      {"sheet \"S\"\npicture A1 \"../secret.png\"", "line 2: a picture file is named relative"},
      {"", "no sheet"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    try {
      Source(c.source);
      ADD_FAILURE() << "no error";
    } catch (const ETolvaException& e) {
      EXPECT_EQ(e.Code(), static_cast<int>(TError::Err_Template));
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
    }
  }
}

// The served templates are seeded by their bytes' hash: a compiled source may carry no build time,
// or every template would change whenever any one is rebuilt.
TEST(TemplateFill, ACompiledSourceIsTheSameBytesWhenBuiltAgain) {
  const std::string source = "sheet \"A\"\nA1 \"<#name;>\" bold\n";
  const std::string first = writeXlsxBytes(Source(source));
  const Workbook read = readXlsxBytes(first);
  const std::time_t now = std::time(nullptr);
  // Ten characters and the closing zero fit. The date is taken in UTC, as the times in a
  // workbook's properties are.
  char today[16];
  std::strftime(today, sizeof today, "%Y-%m-%d", std::gmtime(&now));
  // Comparing two builds isn't enough by itself: made within the same second, they could carry a
  // build time and still be equal. So the stored properties are also searched for today's date.
  EXPECT_EQ(read.properties().created.find(today), std::string::npos) << read.properties().created;
  EXPECT_EQ(read.properties().modified.find(today), std::string::npos) << read.properties().modified;
  EXPECT_EQ(writeXlsxBytes(Source(source)), first);
}

}  // namespace
