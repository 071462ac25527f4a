// The shared style table: each distinct style once, found by its hash.
#include "workbook/workbook_data.h"

namespace workbook::detail {

// Id 0 exists from the start, so adding a style equal to the default returns 0.
StyleTable::StyleTable() {
  styles_.emplace_back();
  index_.emplace(hashStyle(styles_[0]), 0);
}

StyleId StyleTable::add(const Style& style) {
  const std::size_t h = hashStyle(style);
  auto [first, last] = index_.equal_range(h);
  // Different styles can share a hash, so equality decides.
  for (auto it = first; it != last; ++it)
    if (styles_[it->second] == style) return it->second;
  const auto id = static_cast<StyleId>(styles_.size());
  styles_.push_back(style);
  index_.emplace(h, id);
  return id;
}

void StyleTable::replaceDefault(const Style& style) {
  // The old entry is found by the old style's hash, so this must come before the style is
  // overwritten. Other styles with that hash keep their entries.
  auto [first, last] = index_.equal_range(hashStyle(styles_[0]));
  for (auto it = first; it != last; ++it)
    if (it->second == 0) {
      index_.erase(it);
      break;
    }
  styles_[0] = style;
  index_.emplace(hashStyle(style), 0);
}

std::string formulaText(const WorkbookData& data, const FormulaEntry& entry) {
  // A negative index means the cell has its own text.
  if (entry.shared < 0) return entry.expression;
  const WorkbookData::SharedFormula& f = data.sharedFormulas.at(static_cast<std::size_t>(entry.shared));
  return moveFormula(f.text, f.refs, entry.rowShift, entry.columnShift);
}

}  // namespace workbook::detail
