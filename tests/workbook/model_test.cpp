// The workbook model: addresses, values, styles, sheet naming, merges and row operations.
#include <gtest/gtest.h>

#include "foundation/tolva_exception.h"
#include "support/error_code.h"
#include "workbook/number_format.h"
#include "workbook/workbook.h"
#include "workbook/workbook_data.h"

#include <algorithm>
#include <map>
#include <string>
#include <tuple>
#include <vector>

using namespace workbook;
using testing_support::ErrorCodeOf;

namespace {

// A PNG beginning with no picture behind it. The tests using it state picture width and height
// themselves and compare only positions, sizes and counts, so nothing here needs a decodable
// image.
ImageBytes tinyPng() {
  return makeImageBytes({0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 0});
}

}  // namespace

// Column letters count in base 26 without a zero, so Z (26) is followed by AA (27), and XFD is
// 24*676 + 6*26 + 4 = 16384, the last column. Beyond it the two conversions fail quietly: the name
// is empty and the number 0, so callers have to test for these values instead of catching an
// exception.
TEST(CellRef, NamesAndParsing) {
  EXPECT_EQ(columnName(1), "A");
  EXPECT_EQ(columnName(26), "Z");
  EXPECT_EQ(columnName(27), "AA");
  EXPECT_EQ(columnName(16384), "XFD");
  EXPECT_EQ(columnName(16385), "");
  EXPECT_EQ(columnNumber("xfd"), 16384);
  EXPECT_EQ(columnNumber("XFE"), 0);
  // Row comes before column in the arguments although the name puts the column letter first: (3,
  // 2) gives $B$3.
  EXPECT_EQ(cellName(3, 2, true), "$B$3");
  // CellRange lists first row, first column, last row, last column. Parsing sorts the corners, so
  // $C$4:A1 becomes rows 1-4 and columns 1-3, and whole columns or rows are filled out to the
  // sheet limits. Row 0, a row past 1048576, a missing second corner and swapped letters and
  // digits all give nullopt.
  struct Case {
    const char* text;
    std::optional<CellRange> range;
  } cases[] = {
      {"A1", CellRange{1, 1, 1, 1}},
      {"$C$4:A1", CellRange{1, 1, 4, 3}},
      {"B:D", CellRange{1, 2, kMaxRows, 4}},
      {"2:5", CellRange{2, 1, 5, kMaxColumns}},
      {"A0", std::nullopt},
      {"A1048577", std::nullopt},
      {"A1:", std::nullopt},
      {"1A", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parseRangeName(c.text), c.range) << c.text;
}

// Each kind is written by its own setter and read back through value(), text() or kind(), to show
// that the kind survives storage along with the content.
TEST(CellValues, KindsRoundTripThroughTheSheet) {
  Workbook book;
  Sheet& s = book.addSheet("Data");
  s.setNumber(1, 1, 2.5);
  s.setText(1, 2, "Žluťoučký kůň");
  s.setBoolean(1, 3, true);
  s.setError(1, 4, "#N/A");
  // The leading equals sign is an input convenience: the stored formula reads back as A1*2. The
  // result 5 is supplied by the caller and returned as given, so number() works on a formula cell.
  s.setFormula(1, 5, "=A1*2", CellValue::fromNumber(5));
  // A run with nullopt carries no font of its own. The plain text of the cell is the runs joined
  // in order, line break included.
  RichText rich{{{"bold", Font{.bold = true}}, {"\nplain", std::nullopt}}};
  s.setRichText(1, 6, rich);
  EXPECT_EQ(s.value(1, 1), CellValue::fromNumber(2.5));
  EXPECT_EQ(s.text(1, 2), "Žluťoučký kůň");
  EXPECT_TRUE(s.value(1, 3).boolean());
  EXPECT_EQ(s.kind(1, 4), CellKind::Error);
  EXPECT_EQ(s.value(1, 5).formula(), "A1*2");
  EXPECT_EQ(s.value(1, 5).number(), 5);
  EXPECT_EQ(s.value(1, 6).richText(), rich);
  EXPECT_EQ(s.text(1, 6), "bold\nplain");
  // Reading a cell that was never written gives Empty and creates nothing, which is why the last
  // row and column below are still 1 and 6.
  EXPECT_EQ(s.kind(9, 9), CellKind::Empty);
  EXPECT_EQ(s.lastRow(), 1);
  EXPECT_EQ(s.lastColumn(), 6);
  // Rows and columns count from 1, so row 0 is out of range for writing, and a column one past the
  // limit is out of range even for reading.
  EXPECT_EQ(ErrorCodeOf([&] { s.setNumber(0, 1, 1); }), int(TError::Err_Invalid_range));
  EXPECT_EQ(ErrorCodeOf([&] { s.value(1, kMaxColumns + 1); }), int(TError::Err_Invalid_range));
}

// Value and format are independent parts of a cell: writing or clearing the value must not touch
// the style.
TEST(CellValues, SettingAValueKeepsTheFormatAndDatesGetADateFormat) {
  Workbook book;
  Sheet& s = book.addSheet("S");
  Style bold;
  bold.font.bold = true;
  s.setStyle(2, 2, bold);
  s.setText(2, 2, "x");
  EXPECT_TRUE(s.style(2, 2).font.bold);
  // Clearing the value leaves the cell in existence because it still carries a format.
  s.clearValue(2, 2);
  EXPECT_TRUE(s.hasCell(2, 2));
  EXPECT_TRUE(s.style(2, 2).font.bold);

  // A bare serial would look like an ordinary number, so a date written to a cell without a date
  // format receives one. Where the cell already has a date format, as in the yyyy-mm-dd case
  // below, that format wins.
  s.setDate(3, 1, dateToSerial({2026, 12, 14}));
  EXPECT_EQ(s.kind(3, 1), CellKind::Date);
  EXPECT_TRUE(isDateFormat(s.style(3, 1).numberFormat));
  s.setStyle(2, 2, Style{.numberFormat = "yyyy-mm-dd"});
  s.setDate(2, 2, 45000);
  EXPECT_EQ(s.style(2, 2).numberFormat, "yyyy-mm-dd");
}

// A cell that doesn't exist yet reports its row's style, and the first value written there takes
// the style over.
TEST(CellValues, RowAndColumnFormatsApplyToNewCells) {
  Workbook book;
  Sheet& s = book.addSheet("S");
  StyleId red = book.addStyle(Style{.fill = Fill::solid(Color::rgb(0xFF0000))});
  s.setRowStyle(4, red);
  EXPECT_EQ(s.cellStyle(4, 7), red);
  s.setNumber(4, 7, 1);
  EXPECT_EQ(s.cellStyle(4, 7), red);
  // Adding an equal style again returns the existing id, so within one workbook ids can be
  // compared in place of whole styles.
  EXPECT_EQ(book.addStyle(Style{.fill = Fill::solid(Color::rgb(0xFF0000))}), red);
}

// A column restyled in one pass: only its own cells from the first row down, each by
// its kind and style; rows and columns formatted as a whole get no cells of their own.
TEST(CellValues, RestylingAColumnTouchesItsOwnCellsOnly) {
  Workbook book;
  Sheet& s = book.addSheet("S");
  const StyleId red = book.addStyle(Style{.fill = Fill::solid(Color::rgb(0xFF0000))});
  const StyleId bold = book.addStyle(Style{.font = Font{.bold = true}});
  s.setText(1, 2, "above");
  s.setNumber(2, 2, 1);
  s.setText(3, 2, "text");
  s.setNumber(3, 3, 2);  // the next column
  s.setNumber(4, 2, 3);
  s.setCellStyle(4, 2, red);
  s.setCellStyle(5, 2, red);  // a format without a value
  s.setRowStyle(6, red);      // no cell in the column
  s.setNumber(9, 2, 4);
  std::vector<std::pair<CellKind, StyleId>> seen;
  // The callback gets the cell's kind and present style and returns the style to store. Only
  // numbers turn bold, so the red number in row 4 changes while the red empty cell in row 5 stays
  // red.
  s.restyleColumn(2, 2, [&](CellKind kind, StyleId style) {
    seen.emplace_back(kind, style);
    return kind == CellKind::Number ? bold : style;
  });
  // The visits run from the top down: rows 2, 3, 4, 5 and 9. Row 1 lies above the start, row 6 has
  // only a row format, and the number in column 3 belongs to another column.
  const std::vector<std::pair<CellKind, StyleId>> expected = {{CellKind::Number, kDefaultStyle},
                                                              {CellKind::Text, kDefaultStyle},
                                                              {CellKind::Number, red},
                                                              {CellKind::Empty, red},
                                                              {CellKind::Number, kDefaultStyle}};
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(s.cellStyle(1, 2), kDefaultStyle);
  EXPECT_EQ(s.cellStyle(2, 2), bold);
  EXPECT_EQ(s.cellStyle(3, 2), kDefaultStyle);
  EXPECT_EQ(s.cellStyle(3, 3), kDefaultStyle);
  EXPECT_EQ(s.cellStyle(4, 2), bold);
  EXPECT_EQ(s.cellStyle(5, 2), red);
  // Restyling must not turn the row format into a real cell.
  EXPECT_FALSE(s.hasCell(6, 2));
  EXPECT_EQ(s.cellStyle(9, 2), bold);
  // An id the workbook never gave out is refused, even when it comes from the callback.
  EXPECT_EQ(ErrorCodeOf([&] { s.restyleColumn(2, 1, [](CellKind, StyleId) { return StyleId{9999}; }); }),
            int(TError::Err_invalid_value));
}

TEST(NumberFormats, DatesAreRecognised) {
  // A time-only format shows a time of day or a duration, no calendar date.
  struct Case {
    // Letters count as date codes only outside quoted text and colour brackets, so "day" and [Red]
    // make no date, while [h] and [mm] are elapsed time and do. An m means minutes beside hours or
    // seconds and months otherwise: mm:ss is time only, mmm is a date.
    const char* format;
    bool date;
    bool timeOnly;
  } cases[] = {{"General", false, false},     {"0.00", false, false},         {"d.m.yyyy", true, false},
               {"[h]:mm:ss", true, true},      {"\"day\" 0", false, false},    {"[Red]#,##0", false, false},
               {"hh:mm", true, true},          {"0.00E+00", false, false},     {"[$-405]d\\.m\\.yyyy", true, false},
               {"mm:ss", true, true},          {"h:mm AM/PM", true, true},     {"[mm]:ss", true, true},
               {"mmm", true, false},           {"mmmm yyyy", true, false},     {"d.m.yyyy h:mm", true, false},
               {"m/d/yy h:mm", true, false},   {"h \"days\" d", true, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(isDateFormat(c.format), c.date) << c.format;
    EXPECT_EQ(isTimeOnlyFormat(c.format), c.timeOnly) << c.format;
  }
  // Built-in formats are found in both directions, from id to format text and from text to id.
  EXPECT_EQ(builtinNumberFormat(14), "mm-dd-yy");
  EXPECT_EQ(builtinNumberFormatId("0.00%"), 10);
}

// Day 1 is 1 January 1900 and the time of day is the fraction, so noon on 31 December 1999 is
// 36525.5. Spreadsheets count a 29 February 1900 that never existed, hence the jump from 59 to 61
// in the table.
TEST(NumberFormats, DateSerialsCountLikeSpreadsheets) {
  struct Case {
    DateTime date;
    double serial;
  } cases[] = {{{1900, 1, 1}, 1},      {{1900, 2, 28}, 59},   {{1900, 3, 1}, 61},
               {{2026, 12, 14}, 46370}, {{1999, 12, 31, 12, 0, 0}, 36525.5}};
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(dateToSerial(c.date), c.serial);
    EXPECT_EQ(serialToDate(c.serial), c.date);
  }
  // Serial 60 is the invented leap day. It must come back as 29 February, because moving it to a
  // neighbour would give two serials the same date.
  EXPECT_EQ(serialToDate(60), (DateTime{1900, 2, 29}));
}

TEST(SheetNames, RulesAndDuplicates) {
  Workbook book;
  book.addSheet("Report");
  struct Case {
    std::string name;
    // The expected error code, where -1 means that no exception was thrown.
    int code;
  } cases[] = {
      {"", int(TError::Err_invalid_name)},
      {std::string(32, 'x'), int(TError::Err_invalid_name)},
      {"a/b", int(TError::Err_invalid_name)},
      {"a:b", int(TError::Err_invalid_name)},
      {"'quoted'", int(TError::Err_invalid_name)},
      {"REPORT", int(TError::Err_Unique_Value)},
      {"Příliš žluťoučký kůň úpěl ďábel", -1},  // 31 characters, more bytes
  };
  // The last case succeeds and so leaves a second sheet in the book, which the checks below rely
  // on. Length is limited to 31 characters, not bytes, so accented letters in UTF-8 don't shorten
  // the limit.
  for (const auto& c : cases) EXPECT_EQ(ErrorCodeOf([&] { book.addSheet(c.name); }), c.code) << c.name;
  // A sheet doesn't clash with itself, so changing only the letter case of its name is allowed.
  EXPECT_EQ(ErrorCodeOf([&] { book.renameSheet(1, "report"); }), -1);
  EXPECT_EQ(book.sheet(1).name(), "report");
  // Names are compared without regard to case for accented letters too, both when looking for
  // duplicates and when finding a sheet by name.
  EXPECT_EQ(ErrorCodeOf([&] { book.renameSheet(1, "PŘÍLIŠ ŽLUŤOUČKÝ KŮŇ ÚPĚL ĎÁBEL"); }),
            int(TError::Err_Unique_Value));
  EXPECT_EQ(book.sheetIndex("příliš žluťoučký kůň úpěl ďábel"), 2);
}

// The active sheet is followed as a sheet, not as a position. B is active at 2, the new first
// sheet pushes it to 3, and the move brings it to 1, still active.
TEST(Sheets, AddDeleteMoveKeepTheActiveSheet) {
  Workbook book;
  book.addSheet("A");
  book.addSheet("B");
  book.addSheet("C");
  book.setActiveSheet(2);
  book.addSheet("First", 1);
  EXPECT_EQ(book.activeSheet().name(), "B");
  book.moveSheet(3, 1);
  EXPECT_EQ(book.sheet(1).name(), "B");
  EXPECT_EQ(book.activeSheet().name(), "B");
  book.deleteSheet(1);
  // Deleting the active sheet itself passes the role to another one, here the sheet that moved up
  // into position 1.
  EXPECT_EQ(book.activeSheetIndex(), 1);
  book.deleteSheet(1);
  book.deleteSheet(1);
  EXPECT_EQ(book.sheetCount(), 1);
  // A workbook keeps at least one sheet, so deleting the last one fails and changes nothing.
  EXPECT_EQ(ErrorCodeOf([&] { book.deleteSheet(1); }), int(TError::Err_PreserveLastItem));
  EXPECT_EQ(ErrorCodeOf([&] { book.sheet(2); }), int(TError::Err_Invalid_range));
}

TEST(Merges, OverlapsGrowIntoOneRange) {
  Workbook book;
  Sheet& s = book.addSheet("S");
  s.mergeCells({1, 1, 2, 2});
  s.mergeCells({5, 5, 6, 6});
  // The new range shares cell (2,2) with the first merge and (5,5) with the second. All three are
  // replaced by the rectangle around them, rows and columns 1-6, so merges never overlap.
  CellRange grown = s.mergeCells({2, 2, 5, 5});
  EXPECT_EQ(grown, (CellRange{1, 1, 6, 6}));
  EXPECT_EQ(s.mergedRanges().size(), 1u);
  // A single cell is nothing to merge, so the call leaves the list as it was.
  s.mergeCells({9, 9, 9, 9});
  EXPECT_EQ(s.mergedRanges().size(), 1u);
  // Any cell inside a merge identifies it, and the whole range is dissolved, not only the part
  // around that cell.
  EXPECT_TRUE(s.unmergeCells(3, 3));
  EXPECT_FALSE(s.mergedRangeAt(1, 1));
}

TEST(Sizes, ZeroHidesRowsAndColumns) {
  Workbook book;
  Sheet& s = book.addSheet("S");
  s.setRowHeight(3, 30);
  // Zero hides the row and reads back as 0, while a negative height drops the row's own setting
  // and returns it to the default.
  s.setRowHeight(3, 0);
  EXPECT_TRUE(s.isRowHidden(3));
  EXPECT_EQ(s.rowHeight(3), 0);
  s.setRowHeight(3, -1);
  EXPECT_EQ(s.rowHeight(3), s.defaultRowHeight());
  // Row 3 never held a cell, and once its height is back at the default it doesn't count as used.
  EXPECT_EQ(s.lastRow(), 0);
  s.setColumnWidth(2, 22.71);
  EXPECT_EQ(s.columnWidth(2), 22.71);
  s.setColumnWidth(2, 0);
  EXPECT_TRUE(s.isColumnHidden(2));
  // Column 1 and row 1 were never sized, so these are the pixel sizes of the sheet's defaults.
  EXPECT_EQ(s.columnWidthPixels(1), 64);
  EXPECT_EQ(s.rowHeightPixels(1), 20);
}

// A sheet on which every kind of row-bound content can be followed: each cell in column 1 holds
// its own row number, so a value tells which row it came from. Around it lie a row height, one
// merge inside the edited rows and one spanning them, a picture and a print area. Each test gets a
// fresh copy.
class RowOperations : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int r = 1; r <= 6; ++r) s.setNumber(r, 1, r);
    s.setRowHeight(3, 40);
    s.mergeCells({3, 1, 4, 2});  // inside rows 3-4
    s.mergeCells({2, 3, 5, 3});  // spans rows 2-5
    s.addPicture({.bytes = tinyPng(), .row = 4, .column = 2, .width = 10, .height = 10});
    s.pageSetup().printArea = CellRange{1, 1, 6, 3};
  }
  // Must stay declared before the sheet reference, which is initialised from it.
  Workbook book;
  Sheet& s = book.addSheet("S");
};

TEST_F(RowOperations, InsertShiftsEverythingBelow) {
  // Two rows go in before row 3, so everything from row 3 on moves down by 2. What starts above
  // and ends below stretches instead: the merge over rows 2-5 becomes 2-7 and the print area ends
  // at 8.
  s.insertRows(3, 2);
  EXPECT_EQ(s.value(2, 1).number(), 2);
  EXPECT_TRUE(s.value(3, 1).isEmpty());
  EXPECT_EQ(s.value(5, 1).number(), 3);
  EXPECT_EQ(s.rowHeight(5), 40);
  EXPECT_EQ(s.mergedRanges()[0], (CellRange{2, 3, 7, 3}));  // ordered by first row
  EXPECT_EQ(s.mergedRanges()[1], (CellRange{5, 1, 6, 2}));
  EXPECT_EQ(s.pictures()[0].row, 6);
  EXPECT_EQ(s.pageSetup().printArea, (CellRange{1, 1, 8, 3}));
}

TEST_F(RowOperations, DeleteRemovesWhatLiesInsideAndShrinksSpans) {
  // The second argument is a count, so rows 3 and 4 go. The merge, the picture and the height
  // belonging to them go too, the merge over rows 2-5 shrinks to 2-3, and old row 5 becomes row 3.
  s.deleteRows(3, 2);
  EXPECT_EQ(s.value(3, 1).number(), 5);
  EXPECT_EQ(s.lastRow(), 4);
  ASSERT_EQ(s.mergedRanges().size(), 1u);
  EXPECT_EQ(s.mergedRanges()[0], (CellRange{2, 3, 3, 3}));
  EXPECT_TRUE(s.pictures().empty());
  EXPECT_EQ(s.rowHeight(3), s.defaultRowHeight());
  EXPECT_EQ(s.pageSetup().printArea, (CellRange{1, 1, 4, 3}));
}

TEST_F(RowOperations, CopyRowsRepeatsABand) {
  // Opens rows 5-6 for the copy. Copying overwrites its destination and moves nothing down, so
  // without this step the old row 5 would be lost instead of turning up in row 7.
  s.insertRows(5, 2);
  s.copyRows(s, 3, 4, 5);  // the band 3-4 once more below itself
  EXPECT_EQ(s.value(5, 1).number(), 3);
  EXPECT_EQ(s.value(6, 1).number(), 4);
  EXPECT_EQ(s.value(7, 1).number(), 5);
  EXPECT_EQ(s.rowHeight(5), 40);
  EXPECT_TRUE(s.mergedRangeAt(5, 2));
  // The picture in row 4 is duplicated with its distance from the top of the band kept, which puts
  // the copy in row 6.
  EXPECT_EQ(s.pictures().size(), 2u);
  EXPECT_EQ(s.pictures()[1].row, 6);
}

TEST_F(RowOperations, CopyOverlappingRowsWithinTheSheet) {
  // Source rows 1-4 and destination rows 2-5 overlap. Copying in place from the top would read
  // rows already overwritten and spread the 1 downwards; the result must be as if the source had
  // been read first.
  s.copyRows(s, 1, 4, 2);
  for (int r = 2; r <= 5; ++r) EXPECT_EQ(s.value(r, 1).number(), r - 1) << r;
  EXPECT_EQ(s.value(6, 1).number(), 6);
}

TEST(CopySheet, IntoAnotherWorkbookWithEverything) {
  Workbook from;
  Sheet& src = from.addSheet("Card");
  Style style;
  style.font = Font{.name = "Arial", .size = 14, .bold = true, .color = Color::rgb(0x123456)};
  style.borders.bottom = {BorderStyle::Thick, Color::rgb(0xFF0000)};
  src.setStyle(1, 1, style);
  src.setText(1, 1, "Title");
  src.setFormula(2, 1, "A1", CellValue::fromText("Title"));
  src.mergeCells({1, 1, 1, 3});
  src.setColumnWidth(1, 30);
  src.setRowHeight(1, 25);
  src.addPicture({.bytes = tinyPng(), .row = 3, .column = 2, .width = 50, .height = 40});
  src.pageSetup().orientation = Orientation::Landscape;
  src.pageSetup().margins.top = 1.2;
  src.headerFooter().oddHeader = "&L&G&C&B&22&\"Calibri\"\nTitle";
  src.headerFooter().image(HeaderSection::LeftHeader) = {tinyPng(), ImageKind::Png, "logo.png", 270, 90};

  Workbook to;
  // Occupies the name, so the copied sheet has to take the next free one, "Card (2)". The second
  // argument of copySheet is the position, which puts the copy in front of this sheet.
  to.addSheet("Card");
  Sheet& copy = to.copySheet(src, 1);
  EXPECT_EQ(copy.name(), "Card (2)");
  EXPECT_EQ(to.sheet(1).name(), "Card (2)");
  EXPECT_EQ(copy.text(1, 1), "Title");
  // Styles are compared by content, since a style id has meaning only inside its own workbook.
  EXPECT_EQ(copy.style(1, 1), style);
  EXPECT_EQ(copy.value(2, 1).formula(), "A1");
  EXPECT_EQ(copy.mergedRanges(), src.mergedRanges());
  EXPECT_EQ(copy.columnWidth(1), 30);
  EXPECT_EQ(copy.rowHeight(1), 25);
  ASSERT_EQ(copy.pictures().size(), 1u);
  EXPECT_EQ(copy.pictures()[0].width, 50);
  EXPECT_EQ(copy.pageSetup(), src.pageSetup());
  EXPECT_EQ(copy.headerFooter().oddHeader, src.headerFooter().oddHeader);
  EXPECT_EQ(copy.headerFooter().image(HeaderSection::LeftHeader).width, 270);

  // The copy is independent of its source.
  src.setText(1, 1, "Changed");
  EXPECT_EQ(copy.text(1, 1), "Title");
}

// Texts and styles repeated down a sheet are taken into the other workbook's own
// pools: each cell keeps its text and format whatever the target pool held before.
TEST(CopySheet, RepeatedTextsAndStylesIntoAFilledWorkbook) {
  Workbook from;
  Sheet& src = from.addSheet("List");
  const std::vector<std::string> texts = {"kg", "H225, H319", "Sklad 1", "kg", "Sklad 2", "H225, H319", "l"};
  const std::vector<StyleId> styles = {src.addStyle(Style{.numberFormat = "0.0"}),
                                       src.addStyle(Style{.font = Font{.bold = true}}), kDefaultStyle};
  // Seven rows against three styles, and column 2 lists the texts backwards, so the repeated texts
  // occur in different rows and beside different styles.
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const int row = static_cast<int>(i) + 1;
    src.setText(row, 1, texts[i]);
    src.setCellStyle(row, 1, styles[i % styles.size()]);
    src.setText(row, 2, texts[texts.size() - 1 - i]);
  }
  Workbook to;
  Sheet& other = to.addSheet("Other");
  // All four texts go through one cell, which gives the target a history of texts in another order
  // than the source. A copy that carried over the source's text numbers unchanged would show wrong
  // words.
  for (const char* text : {"l", "Sklad 2", "x", "kg"}) other.setText(1, 1, text);
  other.setStyle(1, 1, Style{.numberFormat = "0.000"});

  const Sheet& copy = to.copySheet(src);
  for (int row = 1; row <= static_cast<int>(texts.size()); ++row) {
    EXPECT_EQ(copy.text(row, 1), src.text(row, 1)) << row;
    EXPECT_EQ(copy.text(row, 2), src.text(row, 2)) << row;
    EXPECT_EQ(copy.style(row, 1), src.style(row, 1)) << row;
  }
}

// A workbook without texts takes the source's texts whole, under their own numbers.
// Afterwards each book goes its own way: texts either adds or changes show in that
// book alone, and a later copy into the book, which has texts by then, still reads right.
TEST(CopySheet, TextsTakenWholeStayApart) {
  Workbook from;
  Sheet& src = from.addSheet("List");
  std::vector<std::string> texts;
  // Lengths vary from text to text, so an error in where one text ends and the next begins would
  // show up in the comparison.
  for (int i = 0; i < 300; ++i) texts.push_back("Produkt " + std::to_string(i) + std::string(static_cast<std::size_t>(i % 40), 'x'));
  texts.push_back(std::string(70000, 'L'));  // a text in a block of its own
  for (std::size_t i = 0; i < texts.size(); ++i) src.setText(static_cast<int>(i) + 1, 1, texts[i]);
  src.setText(1, 2, "kg");
  src.setText(2, 2, "kg");
  src.setError(3, 2, "#N/A");

  struct Start {
    const char* name;
    bool withText;  // the target holds a text before the copy
  };
  // The two starts exercise both ways of taking over texts: whole into an empty book, and into a
  // book with numbers already in use. The source is shared by both rounds, so its edits must be
  // undone at the end of each.
  for (const Start& start : {Start{"empty book", false}, Start{"book with a text", true}}) {
    SCOPED_TRACE(start.name);
    Workbook to;
    if (start.withText) to.addSheet("Other").setText(1, 1, "Sklad 9");
    Sheet& copy = to.copySheet(src);
    for (std::size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(copy.text(static_cast<int>(i) + 1, 1), texts[i]) << i;
    EXPECT_EQ(copy.text(2, 2), "kg");
    EXPECT_EQ(copy.value(3, 2), CellValue::fromError("#N/A"));

    // Both books add texts after the copy, in turns: neither overwrites the other's.
    Sheet& own = to.addSheet("Own");
    // The flag becomes 0 or 1 in the name, because the source book keeps the sheet from the first
    // round and refuses a duplicate.
    Sheet& more = from.addSheet("More" + std::to_string(start.withText));
    // Writing alternately lets both books grow from the same starting point at once. If they still
    // shared room for new texts, one would write over the other, and the loop after this one would
    // find it.
    for (int i = 1; i <= 200; ++i) {
      own.setText(i, 1, "copy " + std::to_string(i) + std::string(static_cast<std::size_t>(i), 'c'));
      more.setText(i, 1, "source " + std::to_string(i) + std::string(static_cast<std::size_t>(i), 's'));
    }
    for (int i = 1; i <= 200; ++i) {
      EXPECT_EQ(own.text(i, 1), "copy " + std::to_string(i) + std::string(static_cast<std::size_t>(i), 'c')) << i;
      EXPECT_EQ(more.text(i, 1), "source " + std::to_string(i) + std::string(static_cast<std::size_t>(i), 's')) << i;
    }
    // An edit in one book leaves the other's cell as it was.
    copy.setText(1, 1, "changed in the copy");
    EXPECT_EQ(src.text(1, 1), texts[0]);
    src.setText(2, 1, "changed in the source");
    EXPECT_EQ(copy.text(2, 1), texts[1]);
    EXPECT_EQ(copy.text(1, 1), "changed in the copy");

    // Copied again, into a book that has texts of its own by now.
    const Sheet& again = to.copySheet(src);
    // The source's row 1 was never edited, only the first copy's was, so the second copy has the
    // original text there and the changed one in row 2.
    EXPECT_EQ(again.text(1, 1), texts[0]);
    EXPECT_EQ(again.text(2, 1), "changed in the source");
    for (std::size_t i = 2; i < texts.size(); ++i) EXPECT_EQ(again.text(static_cast<int>(i) + 1, 1), texts[i]) << i;
    EXPECT_EQ(again.text(1, 2), "kg");
    src.setText(2, 1, texts[1]);  // as it was, for the next start
  }
}

// Clearing whole columns leaves the sheet as clearing each of their cells does: other
// columns, formatted rows and row heights stay, rows left with nothing go.
TEST(ClearColumns, AsClearingEachCell) {
  // Builds the same sheet in two books, one for each way of clearing. The return type has to be
  // spelled out, otherwise the lambda would return a copy of the sheet instead of a reference into
  // the book.
  const auto filled = [](Workbook& book) -> Sheet& {
    Sheet& s = book.addSheet("S");
    const StyleId bold = s.addStyle(Style{.font = Font{.bold = true}});
    for (int c = 1; c <= 5; ++c) s.setNumber(1, c, c);
    s.setText(2, 4, "only in a cleared column");
    s.setText(3, 3, "cleared, the row's height stays");
    s.setRowHeight(3, 30);
    s.setText(4, 2, "kept");
    s.setCellStyle(5, 4, bold);  // a format without a value
    s.setText(6, 5, "kept");
    s.setText(6, 3, "cleared");
    s.setText(7, 4, "the last row, cleared");
    return s;
  };
  Workbook a, b;
  Sheet& whole = filled(a);
  Sheet& each = filled(b);
  // Clears columns 3 to 4, both included. Rows 2 and 7 have content only there and disappear, so
  // row 6 becomes the last; row 3 is emptied too but keeps its height.
  whole.clearColumns(3, 4);
  for (int r = 1; r <= 7; ++r)
    for (int c = 3; c <= 4; ++c)
      if (each.hasCell(r, c)) each.clearCell(r, c);
  EXPECT_EQ(whole.lastRow(), each.lastRow());
  // Compares one row and one column beyond the filled area as well, so that a stray cell left
  // outside it would be noticed.
  for (int r = 1; r <= 8; ++r) {
    EXPECT_EQ(whole.rowHeight(r), each.rowHeight(r)) << r;
    for (int c = 1; c <= 6; ++c) {
      EXPECT_EQ(whole.hasCell(r, c), each.hasCell(r, c)) << r << "," << c;
      EXPECT_EQ(whole.value(r, c).toText(), each.value(r, c).toText()) << r << "," << c;
      EXPECT_EQ(whole.style(r, c), each.style(r, c)) << r << "," << c;
    }
  }
  EXPECT_FALSE(whole.hasCell(2, 4));
  EXPECT_EQ(whole.text(6, 5), "kept");
  EXPECT_THROW(whole.clearColumns(0, 2), ETolvaException);
}

TEST(CopyCell, AcrossWorkbooksTakesValueAndFormat) {
  Workbook a, b;
  Sheet& sa = a.addSheet("A");
  Sheet& sb = b.addSheet("B");
  sa.setStyle(1, 1, Style{.numberFormat = "0.000"});
  sa.setNumber(1, 1, 1.5);
  // Arguments are source row and column, then destination row and column. The style has to be
  // added to the target book, because the source's id means nothing there.
  sb.copyCell(sa, 1, 1, 4, 5);
  EXPECT_EQ(sb.value(4, 5).number(), 1.5);
  EXPECT_EQ(sb.style(4, 5).numberFormat, "0.000");
  // Copying a cell that doesn't exist removes the destination cell, value and format alike, so the
  // destination matches its source instead of keeping old content.
  sb.copyCell(sa, 9, 9, 4, 5);
  EXPECT_FALSE(sb.hasCell(4, 5));
}

TEST(SheetNames, RenamingCarriesReferencesAlong) {
  Workbook book;
  Sheet& data = book.addSheet("Data");
  Sheet& report = book.addSheet("Report");
  report.setFormula(1, 1, "Data!A1+'Data'!B2+SUM(Data!C1:C3)", CellValue::fromNumber(1));
  // Three things that must survive the renaming: the name inside a text literal, a longer name
  // ending in it, and another sheet whose quoted name contains it.
  report.setFormula(2, 1, "\"Data!A1\"&MyData!A1&'Other ''Data'''!A1", CellValue::fromText("x"));
  book.definedNames().push_back({"Range", "Data!$A$1:$B$2", false});
  data.definedNames().push_back({"Local", "'Data'!$C$1", false});
  // The new name has a space, so each rewritten reference gains quotes, also where the old one had
  // none. Names defined for the workbook and for a single sheet are rewritten along with cell
  // formulas.
  book.renameSheet(1, "Raw data");
  EXPECT_EQ(report.value(1, 1).formula(), "'Raw data'!A1+'Raw data'!B2+SUM('Raw data'!C1:C3)");
  EXPECT_EQ(report.value(2, 1).formula(), "\"Data!A1\"&MyData!A1&'Other ''Data'''!A1");
  EXPECT_EQ(book.definedNames()[0].formula, "'Raw data'!$A$1:$B$2");
  EXPECT_EQ(data.definedNames()[0].formula, "'Raw data'!$C$1");
  // An apostrophe within a quoted sheet name is doubled, so It's is written 'It''s'.
  book.renameSheet(1, "It's");
  EXPECT_EQ(book.definedNames()[0].formula, "'It''s'!$A$1:$B$2");

  // Sheet names match in any letter case; a name that only contains the sheet's name,
  // text literals and parts no formula grammar here reads stay as written.
  book.renameSheet(1, "Stock");
  report.setFormula(3, 1, "STOCK!a1+'stock'!B2:C3+SUM({1,2})+ÄStock!A1&\"Stock!A1\"", CellValue::fromNumber(1));
  book.renameSheet(1, "Items");
  // Rewritten references come out in normal form: a1 becomes A1, and the quotes around stock go
  // because Items needs none.
  EXPECT_EQ(report.value(3, 1).formula(), "Items!A1+Items!B2:C3+SUM({1,2})+ÄStock!A1&\"Stock!A1\"");
}

// Repeated copies of a band keep exactly the merges a full scan would give: those of
// each copy, none of the overwritten rows, and a tall merge reaching into the
// destination from above is removed.
TEST(CopyRowsMerges, ManyCopiesKeepTheRightMerges) {
  Workbook book;
  Sheet& s = book.addSheet("S");
  s.mergeCells({1, 1, 1, 3});
  s.mergeCells({2, 2, 3, 2});
  s.mergeCells({20, 5, 40, 5});  // tall: rows 20-40
  // Copies rows 1-3 to rows 4, 7 and so on up to 91. The copy with k = 5 writes rows 19-21 and is
  // the first to meet the tall merge, which has to go as a whole, not be cut.
  for (int k = 0; k < 30; ++k) s.copyRows(s, 1, 3, 4 + 3 * k);
  std::vector<CellRange> expected;
  // One round more than there were copies, since the original band counts too. Each band holds one
  // merge across its first row and one down its second and third.
  for (int k = 0; k < 31; ++k) {
    expected.push_back({1 + 3 * k, 1, 1 + 3 * k, 3});
    expected.push_back({2 + 3 * k, 2, 3 + 3 * k, 2});
  }
  // Sorts both lists by first row and column, so the comparison is about which merges exist and
  // not about their order.
  auto sorted = [](std::vector<CellRange> v) {
    std::sort(v.begin(), v.end(), [](const CellRange& a, const CellRange& b) {
      return std::tie(a.firstRow, a.firstColumn) < std::tie(b.firstRow, b.firstColumn);
    });
    return v;
  };
  EXPECT_EQ(sorted(s.mergedRanges()), sorted(expected));
  // Looks up one merge from the middle: 2 + 3*20 = 62, so it covers rows 62-63 of column 2.
  EXPECT_EQ(s.mergedRangeAt(62, 2), (CellRange{62, 2, 63, 2}));
}

// Storing a formula or rich text into a cell that holds one reuses its entry; a copy
// within the workbook has its own, so changing it leaves the original alone.
TEST(CellPools, StoringAgainLeavesNoDeadEntries) {
  Workbook book;
  Sheet& s = book.addSheet("S");
  s.setFormula(1, 1, "1+1", CellValue::fromNumber(2));
  s.setRichText(1, 2, RichText{{{"a", std::nullopt}}});
  // Pool sizes with one formula and one rich text stored. Without reuse of the entry, each of the
  // ten rewrites below would add another to both pools.
  const auto formulas = book.data().formulas.size(), rich = book.data().richTexts.size();
  for (int i = 0; i < 10; ++i) {
    s.setFormula(1, 1, "2+" + std::to_string(i), CellValue::fromNumber(2 + i));
    s.setRichText(1, 2, RichText{{{std::to_string(i), std::nullopt}}});
  }
  EXPECT_EQ(book.data().formulas.size(), formulas);
  EXPECT_EQ(book.data().richTexts.size(), rich);
  EXPECT_EQ(s.value(1, 1).formula(), "2+9");

  // If the copied cell pointed at the same entry, the reuse shown above would make the next line
  // change the formula in row 1 as well.
  s.copyRows(s, 1, 1, 2);
  s.setFormula(2, 1, "3*3", CellValue::fromNumber(9));
  EXPECT_EQ(s.value(1, 1).formula(), "2+9");
  EXPECT_EQ(s.value(2, 1).formula(), "3*3");
}

// Reads find the right row in any order, also right after rows were added,
// dropped, shifted or copied around the row read last: every cell read back
// matches a plain model of the sheet.
TEST(CellLookups, AnyReadingOrderAfterRowsMove) {
  Workbook book;
  Sheet& s = book.addSheet("S");
  std::map<int, double> model;  // row -> number in column 2
  // Writes to the sheet and the model together, so the two can't drift apart.
  auto put = [&](int row, double v) {
    s.setNumber(row, 2, v);
    model[row] = v;
  };
  // Only even rows are filled, which leaves gaps where a lookup has to answer that there is no
  // cell.
  for (int r = 2; r <= 40; r += 2) put(r, r * 10);
  // Reads column 2 in the given order and compares each answer with the model. The order matters:
  // the last row read here is the one that the next change happens around.
  auto check = [&](const std::string& what, const std::vector<int>& order) {
    SCOPED_TRACE(what);
    for (int r : order) {
      const auto known = model.find(r);
      ASSERT_EQ(s.hasCell(r, 2), known != model.end()) << "row " << r;
      if (known != model.end()) {
        ASSERT_EQ(s.value(r, 2).number(), known->second) << "row " << r;
      }
    }
  };
  std::vector<int> down, up, hops;
  for (int r = 1; r <= 45; ++r) down.push_back(r);
  up.assign(down.rbegin(), down.rend());
  // 17 and 45 have no common factor, so this visits each row from 1 to 45 exactly once in jumps:
  // 18, 35, 7 and so on.
  for (int r = 1; r <= 45; ++r) hops.push_back((r * 17) % 45 + 1);
  auto readEveryWay = [&](const std::string& after) {
    check(after + ", top down", down);
    check(after + ", bottom up", up);
    check(after + ", hopping", hops);
  };
  readEveryWay("filled");

  // A row slips in right after the one read last, between two read in turn.
  check("read up to 10", {8, 9, 10});
  put(11, 1.5);
  check("the new row", {10, 11, 12});
  readEveryWay("a row added");

  // The row read last goes.
  check("read 12", {12});
  // The cell was the only one in row 12, so the row goes with it. Reading 12 again must find
  // nothing, and its neighbours must still be found.
  s.clearCell(12, 2);
  model.erase(12);
  check("around the gone row", {12, 13, 14, 11});
  readEveryWay("a row dropped");

  // Rows shift under the row read last.
  check("read 20", {20});
  s.insertRows(15, 3);
  std::map<int, double> shifted;
  // A new map is built because shifting keys in place could overwrite rows not yet moved. Rows
  // from 15 on move by 3, so the value of row 20 is now in row 23.
  for (const auto& [r, v] : model) shifted[r >= 15 ? r + 3 : r] = v;
  model = shifted;
  readEveryWay("rows inserted");
  check("read 30", {30});
  s.deleteRows(5, 4);
  shifted.clear();
  // Rows 5-8 drop out and later ones move up by 4, so row 10 becomes 6 and row 11 becomes 7.
  for (const auto& [r, v] : model)
    if (r < 5 || r > 8) shifted[r > 8 ? r - 4 : r] = v;
  model = shifted;
  readEveryWay("rows deleted");

  // Copied rows replace a stretch around the row read last.
  check("read 24", {24});
  s.copyRows(s, 2, 4, 22);
  // Erasing comes first because empty source rows count: row 3 has no cell, so row 23 must end up
  // without one, while rows 22 and 24 take the values of rows 2 and 4.
  for (int r = 22; r <= 24; ++r) model.erase(r);
  for (int r = 2; r <= 4; ++r) {
    if (const auto v = model.find(r); v != model.end()) model[r + 20] = v->second;
  }
  readEveryWay("rows copied");
}
