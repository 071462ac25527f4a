// Filling rows cell after cell gives the sheet that one set call per cell
// gives, also for cells that cannot simply be appended.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "foundation/tolva_exception.h"
#include "support/error_code.h"
#include "workbook/row_fill.h"
#include "workbook/workbook.h"

using namespace workbook;
using testing_support::ErrorCodeOf;

namespace {

struct Put {
  int row, column;
  std::variant<double, std::string> value;
};

using Cells = std::vector<std::tuple<int, int, std::string, StyleId>>;

Cells CellsOf(const Sheet& sheet) {
  Cells cells;
  sheet.forEachCell([&](int r, int c, const CellValue& v, StyleId s) {
    cells.emplace_back(r, c, std::to_string(static_cast<int>(v.kind())) + ":" + v.toText(), s);
  });
  return cells;
}

// A sheet with a row format, a column format and cells already there.
void Prepare(Workbook& book) {
  Sheet& s = book.addSheet("List");
  Style bold;
  bold.font.bold = true;
  Style grey;
  grey.fill = Fill::solid(Color::rgb(0xDDDDDD));
  s.setRowStyle(7, book.addStyle(bold));
  s.setColumnStyle(2, book.addStyle(grey));
  s.setText(8, 4, "there");
  s.setNumber(2, 1, 1);
}


}  // namespace

TEST(RowFill, GivesTheCellsOfTheSetters) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  const std::vector<std::vector<Put>> cases = {
      // rows and columns in order, after what the sheet holds
      {{9, 1, "a"}, {9, 2, 1.5}, {9, 3, "a"}, {10, 1, 2.0}, {10, 16384, "last"}, {11, 2, "b"}},
      // not a number
      {{9, 1, nan}, {9, 2, inf}, {9, 3, -inf}, {9, 4, 0.0}},
      // a column back, a row back, a row before the last, then on at the end
      {{9, 3, "x"}, {9, 1, "y"}, {9, 3, "z"}, {8, 2, "before"}, {8, 5, "after"}, {3, 1, 3.0}, {12, 1, 4.0}},
      // into the row with its own format, next to its column's format
      {{7, 1, "r"}, {7, 2, 2.0}, {12, 2, "c"}, {12, 3, "d"}},
      // one text many times and the empty text
      {{9, 1, ""}, {9, 2, "same"}, {10, 2, "same"}, {11, 2, "same"}},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    Workbook bySetters, byFill;
    Prepare(bySetters);
    Prepare(byFill);
    Sheet& plain = bySetters.sheet(1);
    Sheet& filled = byFill.sheet(1);
    RowFill fill(filled);
    fill.expect(cases[i].size(), cases[i].size());
    for (const Put& p : cases[i]) {
      if (const double* d = std::get_if<double>(&p.value)) {
        plain.setNumber(p.row, p.column, *d);
        fill.number(p.row, p.column, *d);
      } else {
        plain.setText(p.row, p.column, std::get<std::string>(p.value));
        fill.text(p.row, p.column, std::get<std::string>(p.value));
      }
    }
    EXPECT_EQ(CellsOf(filled), CellsOf(plain)) << "case " << i;
    EXPECT_EQ(filled.lastRow(), plain.lastRow()) << "case " << i;
  }
}

TEST(RowFill, RefusesAddressesOutsideTheSheetAsTheSettersDo) {
  Workbook book;
  Sheet& s = book.addSheet("List");
  RowFill fill(s);
  for (auto [row, column] : {std::pair{0, 1}, {1, 0}, {kMaxRows + 1, 1}, {1, kMaxColumns + 1}}) {
    EXPECT_EQ(ErrorCodeOf([&, row = row, column = column] { fill.number(row, column, 1); }),
              int(TError::Err_Invalid_range));
    EXPECT_EQ(ErrorCodeOf([&, row = row, column = column] { fill.text(row, column, "x"); }),
              int(TError::Err_Invalid_range));
  }
  EXPECT_EQ(s.cellCount(), 0u);
}

TEST(RowFill, ManyTextsKeepTheirCells) {
  Workbook book;
  Sheet& s = book.addSheet("List");
  s.setText(1, 1, "before");
  RowFill fill(s);
  fill.expect(30000, 30000);
  for (int r = 2; r <= 30001; ++r) fill.text(r, 1, "text " + std::to_string(r % 25000));
  fill.expect(10, 10);  // room already there
  for (int r = 30002; r <= 30100; ++r) fill.text(r, 1, "late " + std::to_string(r));
  EXPECT_EQ(s.text(1, 1), "before");
  for (int r : {2, 3, 25001, 25002, 30001})
    EXPECT_EQ(s.text(r, 1), "text " + std::to_string(r % 25000)) << r;
  EXPECT_EQ(s.text(30100, 1), "late 30100");
  s.setText(30101, 1, "text 7");  // found again by the sheet's own setter
  EXPECT_EQ(s.text(30101, 1), "text 7");
}
