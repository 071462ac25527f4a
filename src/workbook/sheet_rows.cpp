// Row operations of a sheet: insert, delete and copy rows with everything anchored
// in them (cells, heights, merges, pictures, print area).
#include <algorithm>

#include "foundation/tolva_exception.h"
#include "workbook/cell_store.h"
#include "workbook/sheet.h"
#include "workbook/sheet_copier.h"
#include "workbook/workbook_data.h"

namespace workbook {

using detail::CellSlot;
using detail::RowSlot;

namespace {

void checkCount(int count) {
  if (count < 1 || count > kMaxRows)
    throw ETolvaException(TError::Err_Invalid_range, {"Invalid row count " + std::to_string(count)});
}

// A range after rows first..last are deleted; nothing when no row of it is left.
std::optional<CellRange> rangeAfterDelete(CellRange m, int first, int last) {
  const int count = last - first + 1;
  if (m.lastRow < first) return m;
  if (m.firstRow > last) {
    m.firstRow -= count;
    m.lastRow -= count;
    return m;
  }
  int newFirst = m.firstRow < first ? m.firstRow : first;
  int newLast = m.lastRow > last ? m.lastRow - count : first - 1;
  if (newFirst > newLast) return std::nullopt;
  m.firstRow = newFirst;
  m.lastRow = newLast;
  return m;
}

CellRange rangeAfterInsert(CellRange m, int row, int count) {
  if (m.firstRow >= row) {
    m.firstRow += count;
    m.lastRow += count;
  } else if (m.lastRow >= row) {
    m.lastRow += count;
  }
  m.lastRow = std::min(m.lastRow, kMaxRows);
  m.firstRow = std::min(m.firstRow, kMaxRows);
  return m;
}

}  // namespace

void Sheet::insertRows(int row, int count) {
  checkCell(row, 1);
  checkCount(count);
  if (lastRow() >= row && lastRow() + count > kMaxRows)
    throw ETolvaException(TError::Err_Limit_range,
                          {"Inserting " + std::to_string(count) + " rows pushes cells off the sheet"});
  for (auto& r : cells_->rows())
    if (r.index >= row) r.index += count;
  for (auto& m : merges_) m = rangeAfterInsert(m, row, count);
  for (auto& p : pictures_)
    if (p.row >= row) p.row = std::min(p.row + count, kMaxRows);
  if (pageSetup_.printArea) pageSetup_.printArea = rangeAfterInsert(*pageSetup_.printArea, row, count);
}

void Sheet::deleteRows(int row, int count) {
  checkCell(row, 1);
  checkCount(count);
  const int last = std::min(kMaxRows, row + count - 1);
  count = last - row + 1;
  auto& rows = cells_->rows();
  rows.erase(std::remove_if(rows.begin(), rows.end(),
                            [&](const RowSlot& r) { return r.index >= row && r.index <= last; }),
             rows.end());
  for (auto& r : rows)
    if (r.index > last) r.index -= count;

  std::vector<CellRange> kept;
  for (const auto& m : merges_)
    if (auto after = rangeAfterDelete(m, row, last); after && !after->isSingleCell()) kept.push_back(*after);
  merges_ = std::move(kept);

  std::erase_if(pictures_, [&](const Picture& p) { return p.row >= row && p.row <= last; });
  for (auto& p : pictures_)
    if (p.row > last) p.row -= count;
  if (pageSetup_.printArea) pageSetup_.printArea = rangeAfterDelete(*pageSetup_.printArea, row, last);
}

void Sheet::copyRows(const Sheet& source, int firstRow, int lastRow, int destinationRow) {
  checkRange({firstRow, 1, lastRow, 1});
  checkCell(destinationRow, 1);
  const int count = lastRow - firstRow + 1;
  if (destinationRow + count - 1 > kMaxRows)
    throw ETolvaException(TError::Err_Limit_range, {"Copied rows end beyond the sheet"});
  const int shift = destinationRow - firstRow;

  // Take the source first: it may be this sheet, overlapping the destination.
  detail::SlotCopier copier(*source.data_, *data_);
  std::vector<RowSlot> taken;
  for (const auto& r : source.cells_->rows()) {
    if (r.index < firstRow) continue;
    if (r.index > lastRow) break;
    RowSlot copy = r;
    copy.index += shift;
    copy.style = copier.style(r.style);
    if (!copier.sameBook())
      for (auto& c : copy.cells) c = copier.slot(c);
    taken.push_back(std::move(copy));
  }
  std::vector<CellRange> takenMerges;
  for (const auto& m : source.merges_)
    if (m.firstRow >= firstRow && m.lastRow <= lastRow)
      takenMerges.push_back({m.firstRow + shift, m.firstColumn, m.lastRow + shift, m.lastColumn});
  std::vector<Picture> takenPictures;
  for (const auto& p : source.pictures_)
    if (p.row >= firstRow && p.row <= lastRow) {
      takenPictures.push_back(p);
      takenPictures.back().row += shift;
    }

  // Replace the destination rows.
  const int destLast = destinationRow + count - 1;
  auto& rows = cells_->rows();
  auto from = std::lower_bound(rows.begin(), rows.end(), destinationRow,
                               [](const RowSlot& r, int i) { return r.index < i; });
  auto to = std::upper_bound(from, rows.end(), destLast,
                             [](int i, const RowSlot& r) { return i < r.index; });
  from = rows.erase(from, to);
  rows.insert(from, std::make_move_iterator(taken.begin()), std::make_move_iterator(taken.end()));

  const CellRange destRows{destinationRow, 1, destLast, kMaxColumns};
  std::erase_if(merges_, [&](const CellRange& m) { return m.intersects(destRows); });
  merges_.insert(merges_.end(), takenMerges.begin(), takenMerges.end());
  pictures_.insert(pictures_.end(), takenPictures.begin(), takenPictures.end());
}

void Sheet::copyCell(const Sheet& source, int row, int column, int destinationRow,
                     int destinationColumn) {
  checkCell(row, column);
  checkCell(destinationRow, destinationColumn);
  const CellSlot* s = source.cells_->find(row, column);
  if (!s) {
    StyleId style = source.cellStyle(row, column);
    if (style == kDefaultStyle) return clearCell(destinationRow, destinationColumn);
    detail::SlotCopier copier(*source.data_, *data_);
    CellSlot& d = cells_->cell(destinationRow, destinationColumn);
    d.kind = CellKind::Empty;
    d.number = 0;
    d.style = copier.style(style);
    return;
  }
  detail::SlotCopier copier(*source.data_, *data_);
  CellSlot copy = copier.slot(*s);
  copy.column = static_cast<std::uint16_t>(destinationColumn);
  cells_->cell(destinationRow, destinationColumn) = copy;
}

}  // namespace workbook
