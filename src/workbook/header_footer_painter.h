// Draws the page header and footer of a sheet: the three sections with their fonts,
// fields (page, pages, date, time, sheet, file) and pictures. Internal to the renderer.
#pragma once

#include "workbook/number_display.h"
#include "workbook/page_layout.h"
#include "workbook/page_renderer.h"

class QPainter;

namespace workbook::detail {

// pageIndex counts the sheet's pages from 0 (for the first-page and even-page texts).
void drawHeaderFooter(QPainter& painter, const Sheet& sheet, const SheetPages& pages, int pageIndex,
                      const PageFields& fields, NumberLocale locale);

}  // namespace workbook::detail
