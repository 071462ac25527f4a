// The smallest height of a grid row by its marks: pictures ask for fixed
// heights, a double-height mark for two lines. Qt-free; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// 53, 94 or 139 for the picture marks $10, $20, $80; 2 x H - 4 for mark $02
// when the grid has a column "bl" after the first; else H - 8.
int RowHeightForFlags(std::uint8_t marks, int defaultHeight, const std::vector<std::string>& fields);

// Edge of the pictures of a data file's picture columns, and the margin kept
// on every side of the cell.
inline constexpr int kCellPictureSize = 45;
inline constexpr int kCellPictureMargin = 4;
// Rows that count pictures of edge size take in a cell of width (less the
// margins), spacing between them (negative: overlapping); 0 without pictures.
int PictureRowsInCell(int count, int cellWidth, int size, int spacing);
// The picture mark of 1, 2 and 3 or more rows ($10, $20, $80); 0 for none.
std::uint8_t PictureFlagOfRows(int rows);
