#include "ui/grid/grid_row_heights.h"

#include <algorithm>

int RowHeightForFlags(std::uint8_t marks, int defaultHeight, const std::vector<std::string>& fields) {
  if (marks & 0x10) return 53;
  if (marks & 0x20) return 94;
  if (marks & 0x80) return 139;
  if (marks & 0x02) {
    const auto bl = std::find(fields.begin(), fields.end(), "bl");
    if (bl != fields.end() && bl != fields.begin()) return 2 * defaultHeight - 4;
  }
  return defaultHeight - 8;
}
