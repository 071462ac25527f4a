// The grid's text and ordering rules: folding, word matches, statement and
// classification codes, sort keys, row heights by marks, column definition
// queries and the saved layout's JSON form.
#include <gtest/gtest.h>

#include <QCollator>
#include <QDate>
#include <QLocale>
#include <numeric>
#include <random>

#include "foundation/search_folding.h"
#include "store/column_queries.h"
#include "store/filter_rules.h"
#include "store/result_table.h"
#include "support/core_application.h"
#include "ui/grid/grid_compare.h"
#include "ui/grid/grid_model.h"
#include "ui/grid/grid_row_heights.h"
#include "ui/grid/grid_search.h"
#include "ui/grid/grid_text_block.h"
#include "ui/grid/list_layout.h"

// Folding may lengthen a text: ß becomes "ss" and Æ becomes "ae", so positions in the folded text
// need not fit the original. Letters without a Latin base, such as Cyrillic, only lose their case.
// The literal with the raw byte is written in two pieces because B would otherwise be read as
// another hex digit.
TEST(GridFolding, OneFoldingForAllTexts) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"Žluťoučký KŮŇ", "zlutoucky kun"}, {"Łódź", "lodz"},   {"Đurđevac", "durdevac"}, {"Ørsted", "orsted"},
      {"Straße", "strasse"},              {"ÆØÅ", "aeoa"},    {"Ünïcödé", "unicode"},     {"ﬁ", "fi"},
      {"H225, H319", "h225, h319"},       {"", ""},           {"Москва", "москва"},
  };
  for (const auto& c : cases) EXPECT_EQ(FoldSearchText(std::string_view(c.in)), c.out) << c.in;
  // Bytes that are not UTF-8 pass through instead of breaking the text.
  EXPECT_EQ(FoldSearchText(std::string_view("A\xff" "B")), "a\xff" "b");
  // The QString overload must fold as the UTF-8 one does, or the same word would differ by the
  // type it came in.
  EXPECT_EQ(FoldSearchText(QStringLiteral("Ředidlo")), QStringLiteral("redidlo"));
  // Besides folding, this one strips white space, tabs and line ends included, from both ends.
  EXPECT_EQ(SearchTextOf("  \t Kůň \n"), "kun");
}

// Texts of every size, longer ones than a chunk among them, stay readable
// where they were added while many more are added after them.
TEST(GridTextBlock, EveryTextStaysWhereItWasAdded) {
  TTextBlock block;
  std::vector<std::pair<TTextBlock::Ref, std::string>> added;
  for (int i = 0; i < 3000; ++i) {
    // Six of the 3000 texts (i = 3, 503, ... 2503) have 1.5 million filler characters; the others
    // have 0 to 299.
    std::string text = std::to_string(i) + std::string(static_cast<std::size_t>(i % 500 == 3 ? 1500000 : i % 300), 'x');
    // Add still sees the full text: std::move is only a cast here, and the string is emptied
    // later, inside emplace_back, when all arguments have been evaluated.
    added.emplace_back(block.Add(text), std::move(text));
  }
  added.emplace_back(block.Add(""), "");
  // Checked only after the last Add, so a reference broken by later growth would show.
  for (const auto& [ref, text] : added) ASSERT_EQ(block.View(ref), text);
  EXPECT_EQ(block.LiveBytes(), std::accumulate(added.begin(), added.end(), std::size_t{0},
                                               [](std::size_t n, const auto& a) { return n + a.second.size(); }));
}

TEST(GridSearch, WordModeNeedsWordEdges) {
  constexpr TWordSpace kAny = TWordSpace::AnyWhiteSpace;
  constexpr TWordSpace kBlank = TWordSpace::BlankOnly;
  // A match needs an edge character on both sides, so the searched text must come padded with
  // blanks: a bare "ab" does not match "ab". A hit inside a word does not end the search; in " abc
  // ab " the second one counts. A tab is an edge only under AnyWhiteSpace, and an empty search
  // text matches nothing.
  const struct {
    const char* hay;
    const char* text;
    TWordSpace space;
    bool matches;
  } cases[] = {
      {" lak (ab) ", "ab", kAny, true},  {" lak ab; x ", "ab", kAny, true}, {" abc ", "ab", kAny, false},
      {" xab ", "ab", kAny, false},      {" [ab] ", "ab", kAny, true},     {" ab,cd ", "ab", kAny, true},
      {" ab\tcd ", "ab", kAny, true},    {" ab\tcd ", "ab", kBlank, false}, {" ab. ", "ab", kBlank, true},
      {" abc ab ", "ab", kAny, true},    {"ab", "ab", kAny, false},        {" ab ", "", kAny, false},
  };
  for (const auto& c : cases) EXPECT_EQ(WordMatches(c.hay, c.text, c.space), c.matches) << c.hay << "|" << c.text;
  // The delay grows in steps, and 1000 already belongs to the second one.
  EXPECT_EQ(SearchDelayMs(999), 50);
  EXPECT_EQ(SearchDelayMs(1000), 100);
  EXPECT_EQ(SearchDelayMs(4999), 200);
  EXPECT_EQ(SearchDelayMs(7999), 350);
  EXPECT_EQ(SearchDelayMs(100000), 450);
}

TEST(GridCompare, CodeReadings) {
  EXPECT_LT(CompareHP("H300", "H310"), 0);
  EXPECT_GT(CompareHP("EUH066", "H310"), 0);
  // The digits on both sides of the plus are joined into one number, so 301 and 330 read as
  // 301330.
  EXPECT_EQ(HPNumber("P301+P330"), 301330);
  EXPECT_EQ(HPNumber("EUH066"), kHPMarkE);
  // The marks stand above all plain numbers, with the slash mark below the E mark. The order is
  // therefore plain codes, codes with a slash, then EUH codes.
  EXPECT_EQ(HPNumber("H300/H310"), kHPMarkSlash);
  EXPECT_LT(CompareHP("H300/H310", "EUH066"), 0);
  // Many digits saturate below the marks instead of wrapping round.
  EXPECT_EQ(HPNumber("H99999999999999999999999"), kHPMaxPlain);
  EXPECT_LT(CompareHP("H99999999999999999999999", "H300/1"), 0);
  EXPECT_GT(CompareHP("H99999999999999999999999", "H310"), 0);
  // Codes are read as decimal numbers, so a trailing zero makes no difference. Categories below
  // differ: there 1.10 is sub-category ten.
  EXPECT_EQ(CodeNumber("3.1"), CodeNumber("3.10"));
  EXPECT_EQ(CompareCode("3.1", "3.10"), 0);
  EXPECT_EQ(CodeNumber("abc"), kNotACode);
  // A code too large to hold stops just under kNotACode, so it still sorts as a code, before texts
  // that are none.
  EXPECT_EQ(CodeNumber("99999999999.1"), kNotACode - 0.5);
  // Both read as kNotACode, so the texts themselves decide.
  EXPECT_LT(CompareCode("abc", "abd"), 0);
  EXPECT_LT(CompareCode("2.1", "abc"), 0);
  // A comma directly before a digit is a decimal comma, while comma and blank separate items: 1.5
  // + 2.5, and x adds nothing.
  EXPECT_DOUBLE_EQ(ListSum("1,5, 2.5, x"), 4.0);
  // The whole part times 100 plus the sub-category as an integer: 1.5 gives 100 + 5, 1.25 gives
  // 100 + 25.
  EXPECT_DOUBLE_EQ(CategoryNumber("1.5"), 105);
  EXPECT_DOUBLE_EQ(CategoryNumber("1.25"), 125);
  EXPECT_DOUBLE_EQ(CategoryNumber("1.10"), 110);
  // Categories by their reading: 1.5 before 1.25, a whole number after its sub-categories' base.
  EXPECT_LT(CompareCategory("1.5", "1.25"), 0);
  EXPECT_GT(CompareCategory("2", "1.9"), 0);
  EXPECT_EQ(CompareCategory("1.10", "1.10"), 0);
  // A text that is no category reads as zero and so ties with "0".
  EXPECT_EQ(CompareCategory("x", "0"), 0);
  EXPECT_EQ(GetCompareFunc(soInt)("10", "9"), 1);
  // The 0x80 bit does not change which comparison is chosen: 10 still follows 9 by number, where
  // text order would put it first.
  EXPECT_EQ(GetCompareFunc(soInt | 0x80)("10", "9"), 1);
}

// Every kind's keys order strictly: irreflexive, asymmetric and transitive
// over a sample of mixed texts (numbers, codes, blanks, marks).
TEST(GridCompare, KeysAreAStrictWeakOrderingInEveryKind) {
  const char* texts[] = {"", "H300", "EUH066", "3.1", "3.10", "abc", "ABC", "Žluť", "zlut", "10", "9", "-1",
                         "2026-01-02", "1,5, 2", "x", "P301+P330", "H300/H310"};
  const TCollationKeys collation;
  for (std::uint8_t type = soString; type <= soVersionMSDS; ++type) {
    std::vector<TSortKey> keys;
    int i = 0;
    for (const char* t : texts) {
      // Fills the fields for every kind at once, and CompareSortKeys picks those its kind uses.
      // The text is set only for values that are no code, where the number alone would make them
      // all equal.
      TSortKey k;
      k.collation = collation.Key(QString::fromUtf8(t));
      k.number = type == soKod ? CodeNumber(t) : ListSum(t);
      if (type == soKod && k.number == kNotACode) k.text = t;
      k.integer = HPNumber(t);
      // Marks every third text as a last row, and only for this kind; for the others the && stops
      // before i is counted.
      k.last = (type == soDateMSDS && ++i % 3 == 0);
      keys.push_back(k);
    }
    for (bool descending : {false, true}) {
      // The form a sort would use. An order that broke these rules would make std::sort undefined,
      // so all 17 x 17 x 17 triples are tried in both directions.
      auto less = [&](const TSortKey& a, const TSortKey& b) { return CompareSortKeys(type, a, b, descending) < 0; };
      for (const auto& a : keys) {
        EXPECT_FALSE(less(a, a));
        for (const auto& b : keys) {
          if (less(a, b)) {
            EXPECT_FALSE(less(b, a));
          }
          for (const auto& c : keys) {
            if (less(a, b) && less(b, c)) {
              EXPECT_TRUE(less(a, c));
            }
          }
        }
      }
    }
    // Rows of kind 2 stay last in both directions.
    if (type == soDateMSDS) {
      TSortKey last;
      last.last = true;
      // By number alone, -5 would come first in ascending order; the flag must outweigh it, and
      // reversing the direction must not reverse the flag.
      last.number = -5;
      TSortKey plain;
      plain.number = 100;
      EXPECT_GT(CompareSortKeys(type, last, plain, false), 0);
      EXPECT_GT(CompareSortKeys(type, last, plain, true), 0);
    }
  }
}

// The byte keys order texts as Qt's collator of the same language and case
// rule does: diacritics, "ch" after "h", case ignored, digits, marks, blanks.
TEST(GridCompare, CollationKeysOrderAsTheCollator) {
  // Among the samples are é as one character and as e with a combining accent, and numbers of
  // different length, whose order the collator decides.
  const char* texts[] = {"", " ", "a", "A", "á", "b", "c", "č", "C", "Č", "d", "ď", "h", "H", "ch", "Ch", "CH",
                         "i", "k", "r", "ř", "Ř", "s", "š", "z", "ž", "Žluťoučký kůň", "zlutoucky kun", "Zlutoucky",
                         "Lak 10", "Lak 9", "Lak 100", "(koncentrát)", "Olej-2", "Olej 2", "e\xcc\x81", "é", "ß", "ss",
                         "Ředidlo", "Redidlo", "\xe4\xb8\xad\xe6\x96\x87", "Ω", "-1", "10", "9"};
  // The keys below are made with default settings, so these must describe the same language and
  // case rule.
  QCollator collator{QLocale("cs_CZ")};
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  const TCollationKeys keys;
  // Only the signs can be compared, as the two sides may return different magnitudes. Zero counts
  // too: texts equal for the collator must have equal keys.
  auto sign = [](int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); };
  for (const char* a : texts) {
    const QString qa = QString::fromUtf8(a);
    const std::string ka = keys.Key(qa);
    for (const char* b : texts) {
      const QString qb = QString::fromUtf8(b);
      EXPECT_EQ(sign(ka.compare(keys.Key(qb))), sign(collator.compare(qa, qb))) << a << " / " << b;
    }
  }
}

// A sheet row holds its list of sheet files; its date is that of the sheet
// that comes first, and a row without sheets sorts as no date.
TEST(GridCompare, SheetRowsSortByTheDateOfTheirCurrentSheet) {
  testing_support::CoreApplication();
  // Column names, row IDs, then the cells of each row. Row 1 lists two files, and the later entry
  // with the 2019 date must not influence its key.
  auto rows = TSQLTolvaTableDB::CreateForRows(
      {"files"}, {1, 2, 3},
      {{R"([["b.pdf","2023-05-01",0,1,0],["old.pdf","2019-02-03",0,1,0]])"}, {R"([["a.pdf","2021-01-15",0,2,0]])"},
       {"[]"}});
  TGridModel model;
  model.SetTable(rows.get(), ldMSDS, {"files"}, {QStringLiteral("Sheet")});
  EXPECT_EQ(model.SortKey(1, 0, soDate).number, static_cast<double>(QDate(2023, 5, 1).toJulianDay()));
  EXPECT_EQ(model.SortKey(2, 0, soDate).number, static_cast<double>(QDate(2021, 1, 15).toJulianDay()));
  // Zero lies below the day number of both dated rows, so the row without sheets comes first in
  // ascending order.
  EXPECT_EQ(model.SortKey(3, 0, soDate).number, 0);
  model.SortRows({{0, 0, soDate}});
  ASSERT_EQ(model.rowCount(), 3);
  // View rows count from 0, table rows from 1.
  EXPECT_EQ((std::vector<int>{model.TableRowOf(0), model.TableRowOf(1), model.TableRowOf(2)}),
            (std::vector<int>{3, 2, 1}));
}

TEST(GridHeights, RowHeightForFlags) {
  const std::vector<std::string> withBl = {"nazev", "bl"};
  const std::vector<std::string> blFirst = {"bl", "nazev"};
  EXPECT_EQ(RowHeightForFlags(0x10, 23, withBl), 53);
  // 0x30 holds both 0x10 and 0x20; 0x10 wins, giving 53 and not 94.
  EXPECT_EQ(RowHeightForFlags(0x30, 23, withBl), 53);
  EXPECT_EQ(RowHeightForFlags(0x20, 23, withBl), 94);
  EXPECT_EQ(RowHeightForFlags(0x80, 23, withBl), 139);
  EXPECT_EQ(RowHeightForFlags(0x02, 23, withBl), 42);
  // Mark 0x02 raises the row only when "bl" is not the first column; here the height stays at the
  // 15 of an unmarked row.
  EXPECT_EQ(RowHeightForFlags(0x02, 23, blFirst), 15);
  EXPECT_EQ(RowHeightForFlags(0x00, 23, withBl), 15);
}

TEST(ColumnQueries, TypeCodesAndTableValues) {
  EXPECT_EQ(ParseTypeCode(""), 0);
  EXPECT_EQ(ParseTypeCode("cfen"), 13);
  // 255 is the answer for a code that is not recognised. The lookups by type must accept it and
  // fall back to 0.
  EXPECT_EQ(ParseTypeCode("CF"), 255);
  EXPECT_EQ(EditKindOfType(255), 0);
  EXPECT_EQ(EditKindOfType(9), 5);
  EXPECT_EQ(AlignmentOfType(255), 0);
  EXPECT_EQ(AlignmentOfType(5), 2);
  TColumnsInfo empty;
  // Title and filter are kept in the columns themselves, so on an empty list the setters must do
  // nothing and the getters return empty values.
  SetColumnsTitle(empty, "x");
  SetColumnsFilter(empty, {"a"}, {"b"});
  EXPECT_EQ(GetColumnsTitle(empty), "");
  EXPECT_TRUE(GetColumnsFilterFields(empty).empty());
  EXPECT_FALSE(GetColumnsTableFlag(empty));
  TColumnsInfo cols(3);
  cols[0].FieldName = "a";
  cols[1].FieldName = "b";
  cols[2].FieldName = "c";
  cols[1].Caption = "Bee";
  // The names only select; the result keeps the order of the columns, so "c", "a" comes back as a,
  // c.
  MarkVisibleColumns(cols, {"c", "a"});
  EXPECT_EQ(VisibleColumnNames(cols), (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(IndexOfCaption(cols, "Bee"), 1);
  TColumnsInfo other(1);
  other[0].FieldName = "d";
  // A column not yet in the list goes to the end: a, b, c and d, then without b.
  AddMissingColumns(cols, other);
  DeleteColumnInfo(cols, "b");
  EXPECT_EQ(ColumnNames(cols, TColumnSet::All), (std::vector<std::string>{"a", "c", "d"}));
}

TEST(ListLayout, JsonFormKeepsEveryField) {
  TLastTableSetting layout;
  layout.n = "viewmsds_fscr";
  layout.lvid = 0;
  layout.vtwidth = 812;
  layout.ld = ldMSDS;
  layout.views.push_back({0, 2, 1, {"b", "a"}, {40, 120}, "b"});
  TLastTableSetting read;
  ASSERT_TRUE(read.FromJSON(layout.ToJSON()));
  EXPECT_EQ(read.ToJSON(), layout.ToJSON());
  EXPECT_EQ(read.views[0].ColFixed, "b");
  // Broken JSON is refused before anything is changed, so the layout read earlier keeps its name.
  EXPECT_FALSE(read.FromJSON("[1,2"));
  EXPECT_EQ(read.n, "viewmsds_fscr");
  // The places are name, alignment, sum flag as text, sort type and width. The second entry ends
  // after its sort type, so its width becomes 0.
  const TColViewItems items = ParseViewColumns(R"([["nazev",0,"true",0,120],["voc",1,"false",7]])");
  ASSERT_EQ(items.size(), 2u);
  EXPECT_TRUE(items[0].Sum);
  EXPECT_EQ(items[1].SortType, 7);
  EXPECT_EQ(items[1].Width, 0);
  EXPECT_EQ(ViewFieldNames(items), (std::vector<std::string>{"nazev", "voc"}));
  EXPECT_EQ(ViewAlignments(items), (std::vector<std::uint8_t>{0, 1}));
  EXPECT_EQ(ViewSortTypes(items), (std::vector<std::uint8_t>{0, 7}));
  EXPECT_EQ(ViewWidths(items), (std::vector<std::int32_t>{120, 0}));
  TColViewItems named = items;
  named[1].Caption = "VOC";
  // The array form carries no caption, so an entry has an empty one until it is set.
  EXPECT_EQ(ViewCaptions(named), (std::vector<std::string>{"", "VOC"}));
}

TEST(FilterRules, ListQuestions) {
  TFilterRecords rules;
  TFilterRecord a;
  a.Caption = "Kapalné";
  a.Active = true;
  TFilterRecord b;
  b.Caption = "Hořlavé";
  EXPECT_EQ(AddFilterRule(rules, a), 0);
  EXPECT_EQ(AddFilterRule(rules, b), 1);
  // Adding an equal rule again returns the index of the one already there, and the list stays at
  // two.
  EXPECT_EQ(AddFilterRule(rules, a), 0);
  EXPECT_EQ(rules.size(), 2u);
  EXPECT_EQ(ActiveFilterNames(rules), "Kapalné");
  EXPECT_EQ(CountActiveFilters(rules), 1);
  rules[0].Active = false;
  EXPECT_EQ(ActiveFilterNames(rules), "");
  EXPECT_FALSE(HasActiveFilters(rules));
  // One common word is enough: h319 stands on both sides, h225 on one only.
  EXPECT_TRUE(MatchFilterWords(R"(["h225","h319"])", "h300, h319", ""));
  // Words must be equal as a whole; h31 is only the beginning of h319. With "x" as the third
  // argument, the next check does accept the text holding h31.
  EXPECT_FALSE(MatchFilterWords("h31", "h300, h319", ""));
  EXPECT_TRUE(MatchFilterWords("xxh31", "h300, h319", "x"));
}
