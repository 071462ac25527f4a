// Fonts of the page renderer: the office font names that workbooks carry, mapped to
// the metric-compatible free fonts installed with the program, and text measured in
// points whatever device draws it. Any thread (a QGuiApplication must exist).
#pragma once

#include <QFont>
#include <QPaintDevice>
#include <string_view>

#include "workbook/style.h"

namespace workbook {

// The installed family that stands in for a font name ("Calibri" -> "Carlito"); the
// name itself when nothing stands in for it.
QString substituteFontFamily(std::string_view name);

// The Qt font of a cell font at sizePoints (the font's own size when 0), resolved for
// pointDevice() so that its metrics come in points.
QFont toQFont(const Font& font, double sizePoints = 0);

// A paint device of 72 dots per inch that only measures: text laid out for it is
// measured in points and can be drawn on any painter whose unit is the point.
const QPaintDevice& pointDevice();

}  // namespace workbook
