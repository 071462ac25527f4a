// Estimated row heights for "<#row height(autofit)>": the tallest cell of the row,
// from its text, font size, wrapping and the width of its column (or merged
// columns). An estimate without font metrics, so it works without a display;
// the renderer may measure again.
#pragma once

namespace workbook {

class Sheet;

// The estimated height in points of the row's content; at least the sheet's default height.
double estimateRowHeight(const Sheet& sheet, int row);

}  // namespace workbook
