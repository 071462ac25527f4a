// Row operations of a sheet: insert, delete and copy rows with everything anchored
// in them (cells, heights, merges, pictures, print area).
#include <algorithm>
#include <span>

#include "foundation/tolva_exception.h"
#include "workbook/cell_store.h"
#include "workbook/sheet.h"
#include "workbook/sheet_copier.h"
#include "workbook/workbook_data.h"

namespace workbook {

using detail::CellSlot;
using detail::RowSlot;

namespace {

// Both bounds matter to the callers: zero or a negative count is refused here, and with row and
// count each at most kMaxRows, their sum stays within twice that limit.
void checkCount(int count) {
  if (count < 1 || count > kMaxRows)
    throw ETolvaException(TError::Err_Invalid_range, {"Invalid row count " + std::to_string(count)});
}

// A range after rows first..last are deleted; nothing when no row of it is left.
std::optional<CellRange> rangeAfterDelete(CellRange m, int first, int last) {
  // With rows 5..7 deleted, a range 3..10 becomes 3..7, 3..6 becomes 3..4, and 6..10 becomes 5..7,
  // since its surviving rows 8..10 move up.
  const int count = last - first + 1;
  if (m.lastRow < first) return m;
  if (m.firstRow > last) {
    m.firstRow -= count;
    m.lastRow -= count;
    return m;
  }
  int newFirst = m.firstRow < first ? m.firstRow : first;
  int newLast = m.lastRow > last ? m.lastRow - count : first - 1;
  // A range inside the deleted rows ends up with its last row before its first: 5..6 gives 5..4,
  // so nothing is left.
  if (newFirst > newLast) return std::nullopt;
  m.firstRow = newFirst;
  m.lastRow = newLast;
  return m;
}

// An insert at the range's first row moves it, and one further inside makes it grow. For 3..5 and
// two new rows, row 3 gives 5..7, row 4 gives 3..7, and row 6 leaves it alone. Ends pushed past
// the sheet are held at kMaxRows.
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

// The merges whose first row lies in first..last: a slice of a sorted list, else all of them.
std::span<const CellRange> mergesStartingIn(const std::vector<CellRange>& merges, bool sorted, int first,
                                            int last) {
  // The result is a view into merges, valid only until that vector changes. An unsorted list comes
  // back whole, so the caller has to test the rows of each merge itself.
  if (!sorted) return merges;
  auto byFirstRow = [](const CellRange& m, int row) { return m.firstRow < row; };
  auto from = std::lower_bound(merges.begin(), merges.end(), first, byFirstRow);
  auto to = std::lower_bound(from, merges.end(), last + 1, byFirstRow);
  return {from, to};
}

}  // namespace

void Sheet::insertRows(int row, int count) {
  checkCell(row, 1);
  checkCount(count);
  // Tested before anything is changed, so a refused insert leaves the sheet as it was. Row formats
  // and heights count towards lastRow() too, not just cells.
  if (lastRow() >= row && lastRow() + count > kMaxRows)
    throw ETolvaException(TError::Err_Limit_range,
                          {"Inserting " + std::to_string(count) + " rows pushes cells off the sheet"});
  // All rows from the insertion point move by the same amount, so the indexes stay ascending,
  // which the binary searches in copyRows depend on.
  for (auto& r : cells_->rows())
    if (r.index >= row) r.index += count;
  for (auto& m : merges_) {
    m = rangeAfterInsert(m, row, count);
    // A merge that grew may now be the tallest. If this bound were too low, copyRows would start
    // its search too late and miss merges reaching into its destination.
    tallestMerge_ = std::max(tallestMerge_, m.lastRow - m.firstRow + 1);
  }
  for (auto& p : pictures_)
    if (p.row >= row) p.row = std::min(p.row + count, kMaxRows);
  if (pageSetup_.printArea) pageSetup_.printArea = rangeAfterInsert(*pageSetup_.printArea, row, count);
  if (auto& t = pageSetup_.titleRows) {
    // Title rows are only a pair of row numbers; column 1 is a filler that lets them follow the
    // same rule as ranges.
    CellRange r = rangeAfterInsert({t->first, 1, t->second, 1}, row, count);
    t = std::pair{r.firstRow, r.lastRow};
  }
  for (int& b : pageSetup_.rowBreaks)
    if (b >= row) b = std::min(b + count, kMaxRows);
}

void Sheet::deleteRows(int row, int count) {
  checkCell(row, 1);
  checkCount(count);
  // Held to the end of the sheet, with count then recomputed to match: from row kMaxRows - 1, a
  // count of 5 becomes 2.
  const int last = std::min(kMaxRows, row + count - 1);
  count = last - row + 1;
  auto& rows = cells_->rows();
  rows.erase(std::remove_if(rows.begin(), rows.end(),
                            [&](const RowSlot& r) { return r.index >= row && r.index <= last; }),
             rows.end());
  for (auto& r : rows)
    if (r.index > last) r.index -= count;

  std::vector<CellRange> kept;
  // A merge shrunk to one cell is dropped as well. The order by first row survives, and
  // tallestMerge_ may stay too high, which only widens a later search.
  for (const auto& m : merges_)
    if (auto after = rangeAfterDelete(m, row, last); after && !after->isSingleCell()) kept.push_back(*after);
  merges_ = std::move(kept);

  // Removal has to come before the shift; otherwise pictures moved up from below would land in the
  // deleted rows and be removed too. Cell rows and page breaks follow the same order.
  std::erase_if(pictures_, [&](const Picture& p) { return p.row >= row && p.row <= last; });
  for (auto& p : pictures_)
    if (p.row > last) p.row -= count;
  if (pageSetup_.printArea) pageSetup_.printArea = rangeAfterDelete(*pageSetup_.printArea, row, last);
  if (auto& t = pageSetup_.titleRows) {
    auto r = rangeAfterDelete({t->first, 1, t->second, 1}, row, last);
    t = r ? std::optional(std::pair{r->firstRow, r->lastRow}) : std::nullopt;
  }
  auto& breaks = pageSetup_.rowBreaks;
  std::erase_if(breaks, [&](int b) { return b >= row && b <= last; });
  for (int& b : breaks)
    if (b > last) b -= count;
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
    // Rich texts and formulas get new pool entries even within one workbook, so a later change to
    // the copy cannot alter the source cell.
    for (auto& c : copy.cells) c = copier.slot(c);
    taken.push_back(std::move(copy));
  }
  std::vector<CellRange> takenMerges;
  // Only merges lying wholly inside the copied rows are taken; one that crosses either edge is
  // left out.
  for (const auto& m : mergesStartingIn(source.merges_, source.mergesSorted_, firstRow, lastRow))
    if (m.firstRow >= firstRow && m.lastRow <= lastRow)
      takenMerges.push_back({m.firstRow + shift, m.firstColumn, m.lastRow + shift, m.lastColumn});
  // The taken merges go into merges_ as one block further down, so they must be in order
  // themselves.
  if (!source.mergesSorted_)
    std::stable_sort(takenMerges.begin(), takenMerges.end(),
                     [](const CellRange& a, const CellRange& b) { return a.firstRow < b.firstRow; });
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
  // Source rows without a slot add nothing to taken, so the destination rows they map to end up
  // empty rather than keeping their old content.
  from = rows.erase(from, to);
  rows.insert(from, std::make_move_iterator(taken.begin()), std::make_move_iterator(taken.end()));

  // Merges touching the destination start at most tallestMerge_ - 1 rows above it.
  sortMerges();
  auto byFirstRow = [](const CellRange& m, int row) { return m.firstRow < row; };
  // With tallestMerge_ 4 and destination row 10 the search starts at row 7: a merge starting at
  // row 6 ends at row 9 at the latest.
  auto first = std::lower_bound(merges_.begin(), merges_.end(),
                                destinationRow - tallestMerge_ + 1, byFirstRow);
  auto last = std::lower_bound(first, merges_.end(), destLast + 1, byFirstRow);
  // Any merge reaching into the destination is removed whole, even if it starts above. Those left
  // in this stretch end above destinationRow and the next one starts after destLast, so inserting
  // at this point keeps the order.
  auto kept = std::remove_if(first, last, [&](const CellRange& m) { return m.lastRow >= destinationRow; });
  auto at = merges_.erase(kept, last);
  merges_.insert(at, takenMerges.begin(), takenMerges.end());
  for (const auto& m : takenMerges) tallestMerge_ = std::max(tallestMerge_, m.lastRow - m.firstRow + 1);
  pictures_.insert(pictures_.end(), takenPictures.begin(), takenPictures.end());
}

void Sheet::copyCell(const Sheet& source, int row, int column, int destinationRow,
                     int destinationColumn) {
  checkCell(row, column);
  checkCell(destinationRow, destinationColumn);
  const CellSlot* s = source.cells_->find(row, column);
  // Without a slot, the source cell may still show a format from its row or column. That format
  // becomes the destination cell's own; if it is the default, the destination is cleared instead.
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
  // A slot carries its own column number, so the copy must take the destination's before it is
  // stored there.
  copy.column = static_cast<std::uint16_t>(destinationColumn);
  cells_->cell(destinationRow, destinationColumn) = copy;
}

}  // namespace workbook
