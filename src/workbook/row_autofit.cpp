// Row height estimate from text length and column width.
#include "workbook/row_autofit.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "workbook/sheet.h"

namespace workbook {
namespace {
// Characters of a UTF-8 text (continuation bytes not counted).
size_t CharCount(std::string_view s, size_t from, size_t to) {
  size_t n = 0;
  for (size_t i = from; i < to; ++i)
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) ++n;
  return n;
}

int LineCount(const std::string& text, double charsPerLine, bool wrap) {
  int lines = 0;
  size_t start = 0;
  while (true) {
    size_t end = text.find('\n', start);
    size_t stop = end == std::string::npos ? text.size() : end;
    size_t chars = CharCount(text, start, stop);
    lines += wrap && charsPerLine > 0 ? std::max(1, static_cast<int>(std::ceil(chars / charsPerLine))) : 1;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}
}  // namespace

double estimateRowHeight(const Sheet& sheet, int row) {
  double height = sheet.defaultRowHeight();
  sheet.forEachCellInRow(row, [&](int column, const CellValue& value, StyleId styleId) {
    if (value.isEmpty()) return;
    std::string text = value.kind() == CellKind::Formula ? value.cachedValue().toText() : value.toText();
    if (value.kind() == CellKind::RichText) text = value.richText().plainText();
    if (text.empty()) return;
    const Style& style = sheet.styleOf(styleId);
    double width = sheet.columnWidth(column);
    if (auto merged = sheet.mergedRangeAt(row, column)) {
      if (merged->firstRow != merged->lastRow) return;  // a tall merge sizes no single row
      width = 0;
      for (int c = merged->firstColumn; c <= merged->lastColumn; ++c) width += sheet.columnWidth(c);
    }
    double fontSize = style.font.size > 0 ? style.font.size : 11;
    // A column width counts characters of the 11-point default font; bold text runs wider.
    double charsPerLine = width * 11.0 / fontSize * (style.font.bold ? 0.9 : 1.0);
    int lines = LineCount(text, charsPerLine, style.alignment.wrapText);
    height = std::max(height, lines * fontSize * 1.3 + 3);
  });
  return std::min(height, 409.0);  // the largest row height files allow
}

}  // namespace workbook
