/*
 * Turns a cell's picture count into picture rows, those into a mark, and a row's marks into its
 * height.
 */
#include "ui/grid/grid_row_heights.h"

#include <algorithm>

int RowHeightForFlags(std::uint8_t marks, int defaultHeight, const std::vector<std::string>& fields) {
  // Picture marks are tested before double height, and the lowest one set wins.
  if (marks & 0x10) return 53;
  if (marks & 0x20) return 94;
  if (marks & 0x80) return 139;
  if (marks & 0x02) {
    const auto bl = std::find(fields.begin(), fields.end(), "bl");
    if (bl != fields.end() && bl != fields.begin()) return 2 * defaultHeight - 4;
  }
  return defaultHeight - 8;
}

int PictureRowsInCell(int count, int cellWidth, int size, int spacing) {
  if (count <= 0 || size <= 0) return 0;
  const int room = std::max(size, cellWidth - 2 * kCellPictureMargin);
  const int step = std::max(1, size + spacing);
  // The first picture takes no spacing: width 150, size 45, spacing 2 give 1 + 97 / 47 = 3.
  const int perRow = std::max(1, 1 + (room - size) / step);
  return (count + perRow - 1) / perRow;
}

std::uint8_t PictureFlagOfRows(int rows) {
  if (rows <= 0) return 0;
  if (rows == 1) return 0x10;
  if (rows == 2) return 0x20;
  return 0x80;
}
