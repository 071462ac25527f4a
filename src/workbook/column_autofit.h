// Column widths for autofit: the widest text of the column's shown rows, laid out on
// one line in its own fonts. Without fonts (no QGuiApplication in the process) the
// width is estimated from the text length and font size.
#pragma once

#include "workbook/number_display.h"

namespace workbook {

class Sheet;

// The width in characters of the default font that shows the column's widest text
// whole; hidden rows and cells merged across columns size nothing. The column's
// present width when nothing is measured; at most the widest width files allow.
double fittedColumnWidth(const Sheet& sheet, int column, NumberLocale locale = NumberLocale::Czech);

}  // namespace workbook
