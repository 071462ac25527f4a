// Lays out and draws the text of one cell: its shown text in the cell's fonts (rich
// text runs included), aligned, wrapped, indented, rotated or stacked, shrunk to fit,
// numbers too wide for their cell shown as "#". Internal to the page renderer.
#pragma once

#include <QRectF>

#include "workbook/cell_value.h"
#include "workbook/number_display.h"
#include "workbook/style.h"

class QPainter;

namespace workbook::detail {

struct CellText {
  CellValue value;
  const Style* style = nullptr;
  QRectF cell;   // the cell or merged area, points
  QRectF clip;   // where the text may show: the cell, or wider when it overflows
  bool merged = false;
};

// Natural width of a cell's text on one line (points); used to decide overflow.
double naturalTextWidth(const CellValue& value, const Style& style, NumberLocale locale);

// Draws the text; nothing for an empty value.
void drawCellText(QPainter& painter, const CellText& cell, NumberLocale locale);

// Horizontal alignment a value takes under "General".
HorizontalAlignment effectiveAlignment(const CellValue& value, const Style& style, NumberLocale locale);

}  // namespace workbook::detail
