// Column width from the laid-out texts, or from text length and font size.
#include "workbook/column_autofit.h"

#include <QGuiApplication>
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "workbook/cell_text_painter.h"
#include "workbook/font_map.h"
#include "workbook/sheet.h"

namespace workbook {
namespace {

constexpr double kWidestColumn = 255;  // characters, as files allow

double estimatedTextWidth(const CellValue& value, const Style& style) {
  std::string text = value.kind() == CellKind::Formula ? value.cachedValue().toText() : value.toText();
  if (value.kind() == CellKind::RichText) text = value.richText().plainText();
  std::size_t longest = 0, chars = 0;
  for (char c : text) {
    if (c == '\n') {
      longest = std::max(longest, chars);
      chars = 0;
    } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
      ++chars;
    }
  }
  longest = std::max(longest, chars);
  const double fontSize = style.font.size > 0 ? style.font.size : 11;
  // A column width counts characters of the 11-point default font; bold text runs wider.
  return longest * fontSize / 11.0 * (style.font.bold ? 1.1 : 1.0);
}

bool fontsAvailableForColumns() {
  return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

}  // namespace

double fittedColumnWidth(const Sheet& sheet, int column, NumberLocale locale) {
  const bool measure = fontsAvailableForColumns();
  std::optional<FontCache> fonts;
  if (measure) fonts.emplace();
  const int digit = maxDigitWidthPixels(sheet.styleOf(kDefaultStyle).font);
  const int padding = 2 * ((digit + 3) / 4) + 1;
  double widest = -1;  // characters
  sheet.forEachCell([&](int row, int c, const CellValue& value, StyleId styleId) {
    if (c != column || value.isEmpty() || sheet.rowHeight(row) <= 0) return;
    if (auto merged = sheet.mergedRangeAt(row, c); merged && merged->firstColumn != merged->lastColumn) return;
    const Style& style = sheet.styleOf(styleId);
    double characters = 0;
    if (measure) {
      // Laid out in room it never fills, so the width is the text's own.
      const detail::CellTextLayout layout(value, style, 1e6, locale, *fonts);
      const double pixels = std::ceil(layout.naturalWidth() / 0.75 - 1e-6);
      characters = std::max(0.0, (pixels - padding) / digit);
    } else {
      characters = estimatedTextWidth(value, style);
    }
    widest = std::max(widest, characters);
  });
  if (widest < 0) return sheet.columnWidth(column);
  return std::min(std::ceil(widest * 256) / 256, kWidestColumn);
}

}  // namespace workbook
