// Writing a sheet's rows one cell after another, left to right, for exports of
// many rows: a cell after the last one of its row, in a row at the end of the
// sheet, is appended without the searches one set call per cell makes. Any
// other cell goes through the sheet's own setters, so the result is the same.
// Nothing else may change the sheet's cells while a RowFill is in use.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "workbook/sheet.h"

namespace workbook {

namespace detail {
class CellStore;
struct CellSlot;
struct RowSlot;
struct WorkbookData;
}  // namespace detail

class RowFill {
 public:
  explicit RowFill(Sheet& sheet);
  // About how many new rows and texts are coming, so the sheet's rows and the
  // workbook's table of texts grow once for them.
  void expect(std::size_t rows, std::size_t texts);
  // Same as Sheet::setNumber and Sheet::setText.
  void number(int row, int column, double value);
  void text(int row, int column, std::string_view text);

 private:
  // The new slot of an appended cell with the format it inherits; null when
  // the cell cannot be appended.
  detail::CellSlot* append(int row, int column);

  Sheet& sheet_;
  detail::CellStore& cells_;
  detail::WorkbookData& data_;
  std::vector<StyleId> columnStyles_;  // of the columns with a format of their own
  detail::RowSlot* row_ = nullptr;     // the row appended to last
};

}  // namespace workbook
