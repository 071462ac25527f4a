// Pagination: automatic and manual breaks, fit to pages, repeated titles, hidden rows,
// print area and page order.
#include <gtest/gtest.h>

#include "workbook/page_layout.h"
#include "workbook/workbook.h"

using namespace workbook;

namespace {

// Rows of 15 points on A4 portrait with 0.75 inch margins at top and bottom: 48 rows a page.
Sheet& filled(Workbook& book, int rows, int columns = 3) {
  Sheet& s = book.addSheet("S" + std::to_string(book.sheetCount() + 1));
  for (int r = 1; r <= rows; ++r)
    for (int c = 1; c <= columns; ++c) s.setNumber(r, c, r * 100 + c);
  s.pageSetup().paperSize = 9;
  return s;
}

std::vector<std::pair<int, int>> rowSpans(const SheetPages& p) {
  std::vector<std::pair<int, int>> out;
  for (const auto& r : p.pages) out.emplace_back(r.firstRow, r.lastRow);
  return out;
}

}  // namespace

TEST(PageLayout, RowsBreakWhereThePageIsFull) {
  Workbook book;
  Sheet& s = filled(book, 100);
  const SheetPages p = paginate(s);
  EXPECT_NEAR(p.paper.width, 595.28, 0.01);
  EXPECT_EQ(rowSpans(p), (std::vector<std::pair<int, int>>{{1, 48}, {49, 96}, {97, 100}}));
  EXPECT_DOUBLE_EQ(p.scale, 1.0);

  // Hidden rows take no room; a manual break ends the page early.
  for (int r = 10; r <= 19; ++r) s.setRowHidden(r, true);
  s.pageSetup().rowBreaks = {70};
  EXPECT_EQ(rowSpans(paginate(s)), (std::vector<std::pair<int, int>>{{1, 58}, {59, 70}, {71, 100}}));
}

TEST(PageLayout, TitleRowsTakeRoomOnLaterPages) {
  Workbook book;
  Sheet& s = filled(book, 100);
  s.setRowHeight(1, 30);
  s.setRowHeight(2, 30);
  s.pageSetup().titleRows = std::pair{1, 2};
  // Page 1 holds the titles as its own rows (60 + 44 x 15 = 720); later pages lose 60 points.
  EXPECT_EQ(rowSpans(paginate(s)), (std::vector<std::pair<int, int>>{{1, 46}, {47, 90}, {91, 100}}));
}

TEST(PageLayout, FitToPagesFindsTheLargestScale) {
  Workbook book;
  Sheet& s = filled(book, 10, 30);  // 30 columns of 64 pixels: 1440 points, printable 494.28
  s.pageSetup().fitToPages = true;
  s.pageSetup().fitWidth = 1;
  s.pageSetup().fitHeight = 0;
  SheetPages p = paginate(s);
  EXPECT_EQ(p.pageCount(), 1);
  EXPECT_DOUBLE_EQ(p.scale, 0.34);  // 494.28 / 1440 = 0.343

  s.pageSetup().fitToPages = false;
  s.pageSetup().scale = 100;
  p = paginate(s);
  EXPECT_EQ(p.pageCount(), 3);  // 10 columns of 48 points a page
  EXPECT_EQ(p.pages[1].firstColumn, 11);

  // Across then down puts the second column band second only with that order.
  Sheet& tall = filled(book, 60, 30);
  tall.pageSetup().pageOrder = PageOrder::DownThenOver;
  p = paginate(tall);
  ASSERT_EQ(p.pageCount(), 6);
  EXPECT_EQ(p.pages[1].firstRow, 49);
  tall.pageSetup().pageOrder = PageOrder::OverThenDown;
  p = paginate(tall);
  EXPECT_EQ(p.pages[1].firstRow, 1);
  EXPECT_EQ(p.pages[1].firstColumn, 11);
}

TEST(PageLayout, PrintedCellsAndPaper) {
  Workbook book;
  Sheet& s = book.addSheet("S");
  EXPECT_EQ(paginate(s).pageCount(), 0);  // nothing to print
  s.setText(3, 2, "x");
  Style framed;
  framed.borders.bottom.style = BorderStyle::Thin;
  s.setStyle(5, 4, framed);
  Style fontOnly;
  fontOnly.font.bold = true;
  s.setStyle(40, 40, fontOnly);  // invisible on paper
  EXPECT_EQ(printedExtent(s), (CellRange{3, 2, 5, 4}));
  s.pageSetup().printArea = CellRange{1, 1, 2, 2};
  s.pageSetup().orientation = Orientation::Landscape;
  s.pageSetup().paperSize = 1;
  const SheetPages p = paginate(s);
  EXPECT_EQ(p.area, (CellRange{1, 1, 2, 2}));
  EXPECT_DOUBLE_EQ(p.paper.width, 792);
  EXPECT_DOUBLE_EQ(p.paper.height, 612);
}

// Cells filled with the paper's own white and cells of hidden rows and columns put
// nothing on paper: the pages that would hold only them are left out.
TEST(PageLayout, WhiteFillsAndHiddenCellsPrintNoPages) {
  Workbook book;
  Sheet& s = filled(book, 10);  // one page of values at the top left
  Style white;
  white.fill = Fill::solid(Color::rgb(0xFFFFFF));
  for (int r = 1; r <= 200; ++r)  // a band of white cells down four pages and across two
    for (int c = 1; c <= 12; ++c)
      if (s.kind(r, c) == CellKind::Empty) s.setStyle(r, c, white);
  EXPECT_EQ(paginate(s).pageCount(), 1);
  EXPECT_EQ(printedExtent(s), (CellRange{1, 1, 10, 3}));

  // A white pattern on white prints nothing either; a grey one does.
  Style whitePattern;
  whitePattern.fill = {FillPattern::LightGray, Color::rgb(0xFFFFFF), Color::rgb(0xFFFFFF)};
  s.setStyle(150, 2, whitePattern);
  EXPECT_EQ(paginate(s).pageCount(), 1);
  Style grey;
  grey.fill = Fill::solid(Color::rgb(0xF2F2F2));
  s.setStyle(150, 2, grey);
  EXPECT_EQ(paginate(s).pageCount(), 2);
  s.setStyle(150, 2, white);

  // Values in a hidden column and a hidden row.
  s.setNumber(5, 20, 42);
  s.setColumnHidden(20, true);
  s.setNumber(120, 1, 7);
  s.setRowHidden(120, true);
  EXPECT_EQ(paginate(s).pageCount(), 1);
  EXPECT_EQ(printedExtent(s), (CellRange{1, 1, 10, 3}));
  s.setColumnHidden(20, false);
  EXPECT_EQ(paginate(s).pageCount(), 2);
}
