/*
 * Stores formats in a map from first column to run and looks a column up by its nearest run at or
 * before it. A change first cuts the runs at both ends of its range, so it touches whole runs
 * only, then fills the gaps with default runs. Joining afterwards drops the runs left at the
 * default and merges equal ones that touch, which restores the map's rules.
 */
#include "workbook/column_runs.h"

#include <algorithm>
#include <iterator>

namespace workbook::detail {

const ColumnInfo* ColumnRuns::find(int column) const {
  auto it = runs_.upper_bound(column);
  if (it == runs_.begin()) return nullptr;
  --it;
  return it->second.last >= column ? &it->second.info : nullptr;
}

void ColumnRuns::splitAt(int column) {
  auto it = runs_.upper_bound(column);
  if (it == runs_.begin()) return;
  --it;
  if (it->first == column || it->second.last < column) return;
  Run tail{it->second.last, it->second.info};
  // Shortened only after the tail has copied the old end: 3..10 split at 5 gives 3..4 and 5..10.
  it->second.last = column - 1;
  runs_.emplace(column, tail);
}

void ColumnRuns::update(int first, int last, const std::function<void(ColumnInfo&)>& change) {
  if (last < first) return;
  splitAt(first);
  splitAt(last + 1);
  // The runs inside first..last, with the gaps between them filled by default runs.
  int next = first;
  auto it = runs_.lower_bound(first);
  while (next <= last) {
    if (it == runs_.end() || it->first > next) {
      // With a run at 5..6, updating 3..8 adds 3..4 here and later 7..8.
      const int gapEnd = it == runs_.end() ? last : std::min(last, it->first - 1);
      it = runs_.emplace_hint(it, next, Run{gapEnd, ColumnInfo{}});
    }
    change(it->second.info);
    next = it->second.last + 1;
    ++it;
  }
  joinAround(first, last);
}

void ColumnRuns::joinAround(int first, int last) {
  auto it = runs_.lower_bound(first);
  // Starts one run early, as the left neighbour may now equal the first changed run.
  if (it != runs_.begin()) --it;
  while (it != runs_.end() && it->first <= last + 1) {
    if (it->second.info == ColumnInfo{}) {
      it = runs_.erase(it);
      continue;
    }
    auto next = std::next(it);
    if (next != runs_.end() && next->first == it->second.last + 1 && next->second.info == it->second.info) {
      it->second.last = next->second.last;
      runs_.erase(next);
      // Stays on the grown run, which may equal the following one too.
      continue;
    }
    it = next;
  }
}

int ColumnRuns::lastFormatted() const { return runs_.empty() ? 0 : runs_.rbegin()->second.last; }

void ColumnRuns::forEach(const std::function<void(ColumnInfo&)>& change) {
  for (auto& [first, run] : runs_) change(run.info);
  if (!runs_.empty()) joinAround(runs_.begin()->first, runs_.rbegin()->second.last);
}

}  // namespace workbook::detail
