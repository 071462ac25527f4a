// Fonts of the page renderer: the office font names that workbooks carry, mapped to
// the metric-compatible free fonts installed with the program, and text measured in
// points whatever device draws it. Any thread (a QGuiApplication must exist).
#pragma once

#include <QFont>
#include <QPaintDevice>
#include <deque>
#include <string_view>

#include "workbook/style.h"

namespace workbook {

// The installed family that stands in for a font name ("Calibri" -> "Carlito"); the
// name itself when nothing stands in for it.
QString substituteFontFamily(std::string_view name);

// The Qt font of a cell font at sizePoints (the font's own size when 0), resolved for
// pointDevice() so that its metrics come in points.
QFont toQFont(const Font& font, double sizePoints = 0);

// Width in 96-dpi screen pixels of the widest digit of a font, rounded: the unit of
// column widths in workbooks whose default font it is (7 for Calibri 11).
int maxDigitWidthPixels(const Font& font);

// The Qt fonts of one drawing job, each made once: making and resolving a QFont costs
// more than laying out a cell's text, and a page uses a handful of fonts. Lives no
// longer than the job (fonts must not outlive the application); one thread.
class FontCache {
 public:
  // As toQFont.
  const QFont& font(const Font& font, double sizePoints = 0);

 private:
  struct Entry {
    Font font;
    double size;
    QFont qfont;
  };
  std::deque<Entry> fonts_;  // stable addresses
};

// A paint device of 72 dots per inch that only measures: text laid out for it is
// measured in points and can be drawn on any painter whose unit is the point.
const QPaintDevice& pointDevice();

}  // namespace workbook
