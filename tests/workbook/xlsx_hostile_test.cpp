// Workbooks made to cost the reader far more than their size: what they hold must
// still read right (their time is measured in bench/xlsx).
#include <gtest/gtest.h>

#include <algorithm>

#include "foundation/tolva_exception.h"
#include "hostile_workbooks.h"
#include "workbook/formula_rewrite.h"
#include "workbook/units.h"
#include "workbook/xlsx_reader.h"
#include "workbook/xlsx_writer.h"

using namespace workbook;

namespace {
// Goes through the writer and the reader in memory, so a mismatch afterwards may come from either
// side.
Workbook writtenAndRead(const Workbook& book) { return readXlsxBytes(writeXlsxBytes(book)); }
}  // namespace

TEST(XlsxHostile, EachCellOfASharedFormulaHoldsItMovedToItsPlace) {
  Workbook small = readXlsxBytes(xlsx_test::sharedFormulaBook(3, "B1+C$1+$D1+SUM(E1:F2)"));
  EXPECT_EQ(small.sheet(1).value(1, 1).formula(), "B1+C$1+$D1+SUM(E1:F2)");
  // Row 3 lies two rows below the formula's first cell: B1 becomes B3 and E1:F2 becomes E3:F4, C$1
  // keeps its pinned row, and $D1 pins only the column, so it becomes $D3.
  EXPECT_EQ(small.sheet(1).value(3, 1).formula(), "B3+C$1+$D3+SUM(E3:F4)");

  const std::string formula = xlsx_test::longFormula(8192);
  Workbook book = readXlsxBytes(xlsx_test::sharedFormulaBook(500, formula));
  Sheet& s = book.sheet(1);
  EXPECT_EQ(s.value(1, 1).formula(), formula);
  // The formula starts in row 1, so row 500 is 499 rows down and no columns across.
  EXPECT_EQ(s.value(500, 1).formula(), moveFormula(formula, 499, 0));
  // The literal text checks the move without leaning on moveFormula, which the line above uses for
  // its expectation.
  EXPECT_TRUE(s.value(500, 1).formula().starts_with("B500+C$2*$D501-SUM(E500:F501)"));

  // Written out and read back, and copied into another workbook, each cell keeps its text.
  Workbook again = writtenAndRead(book);
  EXPECT_EQ(again.sheet(1).value(432, 1).formula(), s.value(432, 1).formula());
  Workbook other;
  // Rows 400 and 401 land on rows 1 and 2. The copy keeps the text as it was and does not move the
  // references to the new rows.
  other.addSheet("Copy").copyRows(s, 400, 401, 1);
  EXPECT_EQ(other.sheet(1).value(2, 1).formula(), s.value(401, 1).formula());

  // A new result for the same text keeps the cell; a new text replaces it.
  s.setFormula(7, 1, s.value(7, 1).formula(), CellValue::fromNumber(5));
  EXPECT_EQ(s.value(7, 1).formula(), moveFormula(formula, 6, 0));
  EXPECT_EQ(s.value(7, 1).cachedValue().number(), 5);
  s.setFormula(8, 1, "A1*2");
  EXPECT_EQ(s.value(8, 1).formula(), "A1*2");
  // Replacing the formula in row 8 must not touch the cells that came from the same shared
  // formula, so row 9 still holds it moved by 8 rows.
  EXPECT_EQ(s.value(9, 1).formula(), moveFormula(formula, 8, 0));
}

TEST(XlsxHostile, ColumnFormatsOverTheWholeSheetReadAsOne) {
  Workbook book = readXlsxBytes(xlsx_test::wideColumnsBook(20000));
  // The file's width counts the cell padding in, while columnWidth answers in characters, so the
  // expected value is converted first.
  const double width = fileWidthToCharacters(12.7109375);
  const Workbook again = writtenAndRead(book);
  // One pointer is to a non-const workbook and the other to a const one; without the cast the
  // braced list would mix two types and the loop could not deduce its element type.
  for (const Workbook* w : {static_cast<const Workbook*>(&book), &again}) {
    const Sheet& s = w->sheet(1);
    EXPECT_DOUBLE_EQ(s.columnWidth(1), width);
    EXPECT_DOUBLE_EQ(s.columnWidth(9000), width);
    EXPECT_DOUBLE_EQ(s.columnWidth(kMaxColumns), width);
    EXPECT_EQ(s.lastFormattedColumn(), kMaxColumns);
  }
}

TEST(XlsxHostile, ColumnFormatsSetOneByOneOrOverRanges) {
  // Columns set singly split and join their runs; a later <col> over a column decides it.
  Workbook book;
  Sheet& s = book.addSheet("S");
  const StyleId bold = book.addStyle(Style{.font = Font{.bold = true}});
  s.setColumnWidth(3, 20);
  s.setColumnWidth(4, 20);
  // Columns 3 and 4 have the same width until this sets them apart. Showing column 4 again below
  // has to bring back its width of 20.
  s.setColumnHidden(4, true);
  s.setColumnStyle(6, bold);
  s.setColumnHidden(4, false);
  // A width of -1 leaves column 6 with no width of its own: the table expects the default 8.43 and
  // no custom width there, with the bold style kept.
  s.setColumnWidth(6, -1);
  struct Case {
    int column;
    double width;
    bool custom;
    StyleId style;
  } cases[] = {{1, 8.43, false, kDefaultStyle}, {3, 20, true, kDefaultStyle}, {4, 20, true, kDefaultStyle},
               {5, 8.43, false, kDefaultStyle}, {6, 8.43, false, bold},          {7, 8.43, false, kDefaultStyle}};
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(s.columnWidth(c.column), c.width) << c.column;
    EXPECT_EQ(s.hasCustomColumnWidth(c.column), c.custom) << c.column;
    EXPECT_EQ(s.columnStyle(c.column), c.style) << c.column;
  }
  EXPECT_EQ(s.lastFormattedColumn(), 6);
  s.setColumnStyle(6, kDefaultStyle);
  // Without its style column 6 has nothing set any more, so the last formatted column falls back
  // to 4, which still has its width of 20.
  EXPECT_EQ(s.lastFormattedColumn(), 4);

  auto parts = xlsx_test::minimalParts(R"(<row r="1"><c r="A1"><v>1</v></c></row>)");
  std::string& sheet = parts[4].second;
  // The columns have to stand before <sheetData>, the order the format lays down for a worksheet.
  sheet.insert(sheet.find("<sheetData>"),
               R"(<cols><col min="1" max="5" width="30" customWidth="1"/><col min="3" max="3" hidden="1"/>)"
               R"(<col min="9" max="8" width="40"/><col min="16000" max="99999" width="40"/></cols>)");
  const Workbook read = readXlsxBytes(xlsx_test::package(parts));
  const Sheet& r = read.sheet(1);
  EXPECT_DOUBLE_EQ(r.columnWidth(2), fileWidthToCharacters(30));
  EXPECT_DOUBLE_EQ(r.columnWidth(3), 0);
  // The later <col> for column 3 gives no width, and it replaces the earlier one whole: once
  // shown, the column has the default width and not the 30 of columns 1 to 5.
  EXPECT_DOUBLE_EQ(r.shownColumnWidth(3), r.defaultColumnWidth());
  EXPECT_DOUBLE_EQ(r.columnWidth(5), fileWidthToCharacters(30));
  // A range whose min lies above its max, here 9 to 8, sets nothing.
  EXPECT_FALSE(r.hasCustomColumnWidth(8));
  // The range 16000 to 99999 runs past the sheet's edge; the columns inside the sheet still get
  // its width, up to the last one.
  EXPECT_DOUBLE_EQ(r.columnWidth(kMaxColumns), fileWidthToCharacters(40));
}

TEST(XlsxHostile, SharedStringsReadOneByOne) {
  Workbook many = readXlsxBytes(xlsx_test::manyStringsBook(2000));
  EXPECT_EQ(many.sheet(1).text(1, 1), "1999");

  // The forms a string table takes in the files of other programs.
  const std::string strings =
      R"(<!-- <si><t>not a string</t></si> --><si><t>plain &amp; simple</t></si><si/>)"
      R"(<si><t xml:space="preserve">  </t></si><si><r><t>two </t></r><r><t>runs</t></r></si>)"
      R"(<si><t>line
end</t><rPh sb="0" eb="1"><t>reading</t></rPh></si ><x:si xmlns:x="urn:x"><x:t>prefixed</x:t></x:si>)";
  std::string cells;
  // Cells A1 to F1 point to strings 0 to 5 by index, so one entry too many or too few in the table
  // would shift the texts after it.
  for (int i = 0; i < 6; ++i)
    cells += "<c r=\"" + std::string(1, char('A' + i)) + "1\" t=\"s\"><v>" + std::to_string(i) + "</v></c>";
  const Workbook book = readXlsxBytes(xlsx_test::package(xlsx_test::minimalParts("<row r=\"1\">" + cells + "</row>", strings)));
  // The <si> inside the XML comment takes no index, the empty <si/> does take one, runs are joined
  // into one text, and the phonetic reading in <rPh> is left out.
  const char* expected[] = {"plain & simple", "", "  ", "two runs", "line\nend", "prefixed"};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(book.sheet(1).text(1, i + 1), expected[i]) << i;

  // A string that never ends is a broken part.
  try {
    readXlsxBytes(xlsx_test::package(xlsx_test::minimalParts("", "<si><t>open")));
    FAIL();
  } catch (const ETolvaException& e) {
    EXPECT_EQ(e.Code(), int(TError::Err_Unable_Read_File));
    EXPECT_NE(e.Detail().find("sharedStrings.xml"), std::string::npos) << e.Detail();
  }
}

// A long read tells how far it is, also inside a long sheet, and stops when told.
TEST(XlsxHostile, ALongReadTellsItsStepsAndStopsWhenTold) {
  Workbook book;
  book.addSheet("Short").setText(1, 1, "a");
  Sheet& longSheet = book.addSheet("Long");
  for (int r = 1; r <= 3000; ++r)
    for (int c = 1; c <= 4; ++c) longSheet.setNumber(r, c, r * c);
  book.addSheet("Last").setText(1, 1, "z");
  const std::string bytes = writeXlsxBytes(book);

  std::vector<std::pair<int, int>> steps;
  // Returning true lets the reading go on; the total of 3 matches the number of sheets.
  const Workbook read = readXlsxBytes(bytes, {}, [&steps](int done, int total) {
    steps.emplace_back(done, total);
    return true;
  });
  EXPECT_EQ(read.sheet(2).value(3000, 4).number(), 12000);
  ASSERT_FALSE(steps.empty());
  EXPECT_EQ(steps.front(), std::make_pair(0, 3));
  EXPECT_EQ(steps.back(), std::make_pair(3, 3));
  // The same pair has to come several times: the count stands still while the callback is still
  // being asked inside the sheet, which is what lets a caller stop there.
  EXPECT_GE(std::count(steps.begin(), steps.end(), std::make_pair(2, 3)), 3) << "pauses inside the long sheet";
  // Pairs compare by their first number, then by the second, and equal neighbours count as sorted,
  // so repeated steps pass but a step back does not.
  EXPECT_TRUE(std::is_sorted(steps.begin(), steps.end()));

  // The callback agrees stopAt times and then refuses: 0 refuses the first call, 3 the fourth, and
  // steps.size() - 1 the last one, where the count already stands at 3 of 3 and the read must
  // still throw.
  for (const std::size_t stopAt : {std::size_t{0}, std::size_t{3}, steps.size() - 1}) {
    std::size_t calls = 0;
    EXPECT_THROW(readXlsxBytes(bytes, {}, [&calls, stopAt](int, int) { return calls++ < stopAt; }), XlsxReadStopped)
        << stopAt;
  }
}
