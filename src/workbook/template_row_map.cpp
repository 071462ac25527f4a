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
    return std::clamp(r, 1, kMaxSheetRows);
  }
  const auto& list = rows_[row];
  if (list.empty()) return std::nullopt;
  auto lo = std::partition_point(list.begin(), list.end(),
                                 [&](const Emission& e) { return comparePrefix(e, prefix) < 0; });
  auto hi = std::partition_point(lo, list.end(), [&](const Emission& e) { return comparePrefix(e, prefix) == 0; });
  if (lo == hi) return std::nullopt;
  return last ? (hi - 1)->outRow : lo->outRow;
}

std::optional<int> TemplateRowMap::firstRow(int first, int last, const std::vector<int>& prefix) const {
  for (int r = std::max(first, 1); r <= last; ++r) {
    if (r > templateLast_) return find(r, prefix, false);
    if (auto found = find(r, prefix, false)) return found;
  }
  return std::nullopt;
}

std::optional<int> TemplateRowMap::lastRow(int first, int last, const std::vector<int>& prefix) const {
  if (last > templateLast_) return find(last, prefix, true);
  for (int r = last; r >= std::max(first, 1); --r)
    if (auto found = find(r, prefix, true)) return found;
  return std::nullopt;
}

}  // namespace workbook
