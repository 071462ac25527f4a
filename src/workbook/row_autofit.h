// Row heights for "<#row height(autofit)>": the tallest cell of the row, its text laid
// out in its own fonts in the width of its column (or merged columns), wrapped,
// rotated or stacked as printed. Without fonts (no QGuiApplication in the process)
// the height is estimated from the text length, font size and column width.
#pragma once

#include "workbook/number_display.h"

namespace workbook {

class Sheet;

// The height in points the row's content needs; at least the sheet's default height,
// at most the largest height files allow.
double fittedRowHeight(const Sheet& sheet, int row, NumberLocale locale = NumberLocale::Czech);

}  // namespace workbook
