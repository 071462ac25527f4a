// RowFill: appends to the last row's cell list directly.
#include "workbook/row_fill.h"

#include <algorithm>
#include <cmath>

#include "workbook/cell_ref.h"
#include "workbook/sheet_access.h"
#include "workbook/workbook_data.h"

namespace workbook {

using detail::CellSlot;
using detail::RowSlot;

RowFill::RowFill(Sheet& sheet)
    : sheet_(sheet), cells_(SheetAccess::cells(sheet)), data_(SheetAccess::data(sheet)) {
  for (int c = 1; c <= sheet.lastFormattedColumn(); ++c) columnStyles_.push_back(sheet.columnStyle(c));
}

void RowFill::expect(std::size_t rows, std::size_t texts) {
  // Doubled at least: called once per part, an exact room would move every row each time.
  auto& all = cells_.rows();
  if (all.size() + rows > all.capacity()) {
    all.reserve(std::max(all.size() + rows, 2 * all.capacity()));
    row_ = nullptr;  // the rows have moved
  }
  data_.strings.reserve(texts);
}

CellSlot* RowFill::append(int row, int column) {
  if (row < 1 || row > kMaxRows || column < 1 || column > kMaxColumns) return nullptr;
  if (!row_ || row_->index != row) {
    auto& rows = cells_.rows();
    if (!rows.empty() && rows.back().index > row) return nullptr;
    row_ = &cells_.row(row);  // the last row, or a new one after it
  }
  RowSlot& slot = *row_;
  if (!slot.cells.empty() && slot.cells.back().column >= column) return nullptr;
  CellSlot c;
  c.column = static_cast<std::uint16_t>(column);
  c.kind = CellKind::Empty;
  c.style = slot.hasStyle ? slot.style
            : column <= static_cast<int>(columnStyles_.size()) ? columnStyles_[column - 1]
                                                               : kDefaultStyle;
  c.number = 0;
  slot.cells.push_back(c);
  return &slot.cells.back();
}

void RowFill::number(int row, int column, double value) {
  CellSlot* s = std::isfinite(value) ? append(row, column) : nullptr;
  if (!s) {
    row_ = nullptr;  // the setter may add a row before it
    return sheet_.setNumber(row, column, value);  // also the error cell of a non-finite number
  }
  s->kind = CellKind::Number;
  s->number = value;
}

void RowFill::text(int row, int column, std::string_view text) {
  CellSlot* s = append(row, column);
  if (!s) {
    row_ = nullptr;
    return sheet_.setText(row, column, text);
  }
  s->kind = CellKind::Text;
  s->ref = data_.strings.intern(text);
}

}  // namespace workbook
