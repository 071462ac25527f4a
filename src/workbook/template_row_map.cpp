// Row map lookups: emissions of a row are in output order, which is also the
// lexicographic order of their paths, so a prefix is found by binary search.
#include "workbook/template_row_map.h"

#include <algorithm>

namespace workbook {

TemplateRowMap::TemplateRowMap(int templateLastRow)
    : templateLast_(templateLastRow), rows_(static_cast<size_t>(templateLastRow) + 1) {}

void TemplateRowMap::add(int templateRow, const std::vector<int>& path, int outRow) {
  if (templateRow < 1 || templateRow > templateLast_) return;
  Emission e{outRow, static_cast<unsigned>(paths_.size()), static_cast<unsigned>(path.size())};
  paths_.insert(paths_.end(), path.begin(), path.end());
  rows_[templateRow].push_back(e);
}

int TemplateRowMap::comparePrefix(const Emission& e, const std::vector<int>& prefix) const {
  size_t n = std::min<size_t>(e.pathLength, prefix.size());
  for (size_t i = 0; i < n; ++i) {
    int a = paths_[e.pathStart + i];
    if (a != prefix[i]) return a < prefix[i] ? -1 : 1;
  }
  return 0;
}

std::optional<int> TemplateRowMap::find(int row, const std::vector<int>& prefix, bool last) const {
  if (row > templateLast_) {
    // Rows below the template's content keep their distance to its end.
    int r = row + (lastOutput_ - templateLast_);
    return std::clamp(r, 1, kMaxRows);
  }
  const auto& list = rows_[row];
  if (list.empty()) return std::nullopt;
  auto lo = std::partition_point(list.begin(), list.end(),
                                 [&](const Emission& e) { return comparePrefix(e, prefix) < 0; });
  auto hi = std::partition_point(lo, list.end(), [&](const Emission& e) { return comparePrefix(e, prefix) == 0; });
  if (lo == hi) return std::nullopt;
  return last ? (hi - 1)->outRow : lo->outRow;
}

// The copies of a block of rows interleave (a band's rows, then the next
// record's), so the ends are the least and the greatest row over all rows.
std::optional<int> TemplateRowMap::firstRow(int first, int last, const std::vector<int>& prefix) const {
  std::optional<int> best;
  for (int r = std::max(first, 1); r <= std::min(last, templateLast_); ++r)
    if (auto found = find(r, prefix, false); found && (!best || *found < *best)) best = found;
  if (!best && last > templateLast_) best = find(std::max(first, templateLast_ + 1), prefix, false);
  return best;
}

std::optional<int> TemplateRowMap::lastRow(int first, int last, const std::vector<int>& prefix) const {
  if (last > templateLast_) return find(last, prefix, true);
  std::optional<int> best;
  for (int r = std::max(first, 1); r <= last; ++r)
    if (auto found = find(r, prefix, true); found && (!best || *found > *best)) best = found;
  return best;
}

}  // namespace workbook
