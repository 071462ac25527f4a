// CellStore: rows kept sorted by index, cells sorted by column; appends are the fast path.
#include "workbook/cell_store.h"

#include <algorithm>

namespace workbook::detail {

std::vector<RowSlot>::iterator CellStore::lowerRow(int row) {
  // Rows are mostly filled in order: the last row and the one after it need no search.
  if (rows_.empty() || rows_.back().index < row) return rows_.end();
  if (rows_.back().index == row) return rows_.end() - 1;
  // Rows are mostly read in order too: the row found last and the one after it
  // need none either. The hint is only a guess, checked against the row's index.
  const std::size_t hint = hint_.load(std::memory_order_relaxed);
  for (std::size_t at = hint; at < rows_.size() && at <= hint + 1; ++at)
    if (rows_[at].index == row) {
      hint_.store(at, std::memory_order_relaxed);
      return rows_.begin() + static_cast<std::ptrdiff_t>(at);
    }
  auto it = std::lower_bound(rows_.begin(), rows_.end(), row,
                             [](const RowSlot& r, int i) { return r.index < i; });
  hint_.store(static_cast<std::size_t>(it - rows_.begin()), std::memory_order_relaxed);
  return it;
}

RowSlot* CellStore::findRow(int row) {
  auto it = lowerRow(row);
  return it != rows_.end() && it->index == row ? &*it : nullptr;
}

const RowSlot* CellStore::findRow(int row) const {
  return const_cast<CellStore*>(this)->findRow(row);
}

RowSlot& CellStore::row(int row) {
  auto it = lowerRow(row);
  if (it != rows_.end() && it->index == row) return *it;
  RowSlot r;
  r.index = row;
  // A new row at the end likely holds as many cells as the one before it: one
  // allocation instead of a growing series.
  if (it == rows_.end() && !rows_.empty()) r.cells.reserve(rows_.back().cells.size());
  return *rows_.insert(it, std::move(r));
}

namespace {
std::vector<CellSlot>::iterator lowerCell(std::vector<CellSlot>& cells, int column) {
  if (cells.empty() || cells.back().column < column) return cells.end();
  return std::lower_bound(cells.begin(), cells.end(), column,
                          [](const CellSlot& c, int col) { return c.column < col; });
}
}  // namespace

CellSlot* CellStore::find(int row, int column) {
  RowSlot* r = findRow(row);
  if (!r) return nullptr;
  auto it = lowerCell(r->cells, column);
  return it != r->cells.end() && it->column == column ? &*it : nullptr;
}

const CellSlot* CellStore::find(int row, int column) const {
  return const_cast<CellStore*>(this)->find(row, column);
}

CellSlot& CellStore::cell(int row, int column) {
  RowSlot& r = this->row(row);
  auto it = lowerCell(r.cells, column);
  if (it != r.cells.end() && it->column == column) return *it;
  CellSlot c;
  c.column = static_cast<std::uint16_t>(column);
  c.kind = CellKind::Empty;
  c.style = 0;
  c.number = 0;
  return *r.cells.insert(it, c);
}

void CellStore::erase(int row, int column) {
  RowSlot* r = findRow(row);
  if (!r) return;
  auto it = lowerCell(r->cells, column);
  if (it != r->cells.end() && it->column == column) r->cells.erase(it);
  if (r->cells.empty() && !r->hasFormat()) dropEmptyRow(row);
}

void CellStore::dropEmptyRow(int row) {
  auto it = lowerRow(row);
  if (it != rows_.end() && it->index == row && it->cells.empty() && !it->hasFormat())
    rows_.erase(it);
}

std::size_t CellStore::cellCount() const {
  std::size_t n = 0;
  for (const auto& r : rows_) n += r.cells.size();
  return n;
}

}  // namespace workbook::detail
