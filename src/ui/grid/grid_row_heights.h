// The smallest height of a grid row by its marks: pictures ask for fixed
// heights, a double-height mark for two lines. Qt-free; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// 53, 94 or 139 for the picture marks $10, $20, $80; 2 x H - 4 for mark $02
// when the grid has a column "bl" after the first; else H - 8.
int RowHeightForFlags(std::uint8_t marks, int defaultHeight, const std::vector<std::string>& fields);
