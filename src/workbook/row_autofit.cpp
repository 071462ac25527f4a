// Row height from the laid-out text, or from text length and column width.
#include "workbook/row_autofit.h"

#include <QGuiApplication>
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "workbook/cell_text_painter.h"
#include "workbook/font_map.h"
#include "workbook/page_layout.h"
#include "workbook/sheet.h"
#include "workbook/sheet_access.h"
#include "workbook/sheet_copier.h"

namespace workbook {
namespace {

constexpr double kLargestRowHeight = 409;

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

double estimatedHeight(const CellValue& value, const Style& style, double widthCharacters) {
  std::string text = value.kind() == CellKind::Formula ? value.cachedValue().toText() : value.toText();
  if (value.kind() == CellKind::RichText) text = value.richText().plainText();
  if (text.empty()) return 0;
  double fontSize = style.font.size > 0 ? style.font.size : 11;
  // A column width counts characters of the 11-point default font; bold text runs wider.
  double charsPerLine = widthCharacters * 11.0 / fontSize * (style.font.bold ? 0.9 : 1.0);
  int lines = LineCount(text, charsPerLine, style.alignment.wrapText);
  return lines * fontSize * 1.3 + 3;
}

bool fontsAvailable() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr; }

}  // namespace

struct RowHeightFitter::Measures {
  FontCache fonts;
  detail::LineFitCache lines;
};

RowHeightFitter::RowHeightFitter(RowFitMethod method) : method_(method) {
  if (fontsAvailable()) measures_ = std::make_unique<Measures>();
}

RowHeightFitter::~RowHeightFitter() = default;

double RowHeightFitter::height(const Sheet& sheet, int row, NumberLocale locale) {
  return fit(sheet, row, locale, [&](int column) { return printedColumnWidth(sheet, column); });
}

std::vector<double> RowHeightFitter::heights(const Sheet& sheet, const std::vector<int>& rows, NumberLocale locale) {
  // Nothing of the sheet changes while its rows are measured: each column's printed width
  // is worked out once, not once per cell.
  std::vector<double> widths;
  const auto width = [&](int column) {
    const auto at = static_cast<std::size_t>(column);
    if (at >= widths.size()) widths.resize(at + 1, -1);
    if (widths[at] < 0) widths[at] = printedColumnWidth(sheet, column);
    return widths[at];
  };
  std::vector<double> out;
  out.reserve(rows.size());
  for (int row : rows) out.push_back(fit(sheet, row, locale, width));
  return out;
}

template <typename ColumnWidth>
double RowHeightFitter::fit(const Sheet& sheet, int row, NumberLocale locale, const ColumnWidth& columnWidth) {
  double height = sheet.defaultRowHeight();
  checkCell(row, 1);
  const detail::RowSlot* rowCells = SheetAccess::cells(sheet).findRow(row);
  if (!rowCells) return std::min(height, kLargestRowHeight);
  const detail::WorkbookData& data = SheetAccess::data(sheet);
  // The cells are read in place: most are texts shown as they are, measured without a copy.
  for (const detail::CellSlot& cell : rowCells->cells) {
    if (cell.kind == CellKind::Empty) continue;
    const int column = cell.column;
    int first = column, last = column;
    if (auto merged = sheet.mergedRangeAt(row, column)) {
      if (merged->firstRow != merged->lastRow) continue;  // a tall merge sizes no single row
      first = merged->firstColumn;
      last = merged->lastColumn;
    }
    const Style& style = sheet.styleOf(cell.style);
    double need = 0;
    if (measures_) {
      double width = 0;
      for (int c = first; c <= last; ++c) width += columnWidth(c);
      if (width <= 0) continue;  // hidden columns show nothing
      std::optional<double> text;
      const bool plainText = cell.kind == CellKind::Text && detail::showsTextAsIs(style);
      if (method_ == RowFitMethod::Fast && plainText)
        text = detail::oneLineShownHeight(data.strings.at(cell.ref), style, width, measures_->fonts, measures_->lines);
      if (!text) {
        const CellValue value = detail::slotValue(data, cell);
        if (method_ == RowFitMethod::Fast && !plainText)
          text = detail::oneLineHeight(value, style, width, locale, measures_->fonts, measures_->lines);
        if (!text) text = detail::CellTextLayout(value, style, width, locale, measures_->fonts).height();
      }
      // A point of room: a line of the default font (14 points) in its default row of 15,
      // on the screen's pixel grid (0.75 point) as office programs keep row heights.
      need = *text + 1;
      need = std::ceil(need / 0.75 - 1e-6) * 0.75;
    } else {
      double width = 0;
      for (int c = first; c <= last; ++c) width += sheet.columnWidth(c);
      need = estimatedHeight(detail::slotValue(data, cell), style, width);
    }
    height = std::max(height, need);
  }
  return std::min(height, kLargestRowHeight);
}

double fittedRowHeight(const Sheet& sheet, int row, NumberLocale locale) {
  return RowHeightFitter().height(sheet, row, locale);
}

}  // namespace workbook
