// Page breaks: cells are placed in order until the next one does not fit; a manual
// break ends a page early. With fit-to-pages the largest whole per cent that fits
// is taken, as office programs do, and manual breaks are ignored.
#include "workbook/page_layout.h"

#include <algorithm>
#include <cmath>

#include "workbook/sheet.h"
#include "workbook/units.h"

namespace workbook {
namespace {

constexpr double kPointsPerInch = 72;
constexpr int kMinScale = 10;
constexpr int kMaxScale = 400;

struct Bands {
  std::vector<std::pair<int, int>> spans;  // first, last index of each page band
};

// Splits first..last into bands of at most `room` points; bands starting after the
// titles lose the room the titles take. Manual breaks end a band after their index.
Bands splitBands(int first, int last, const std::vector<double>& sizes, double room,
                 const std::optional<std::pair<int, int>>& titles, double titleSize,
                 const std::vector<int>& breaks) {
  Bands b;
  int start = first;
  double used = 0;
  double limit = room;
  auto br = std::lower_bound(breaks.begin(), breaks.end(), first);
  for (int i = first; i <= last; ++i) {
    const double size = sizes[static_cast<std::size_t>(i - first)];
    if (i > start && used + size > limit + 1e-6) {
      b.spans.emplace_back(start, i - 1);
      start = i;
      used = 0;
    }
    if (i == start) limit = titles && start > titles->second ? std::max(room - titleSize, 1.0) : room;
    used += size;
    while (br != breaks.end() && *br < i) ++br;
    if (br != breaks.end() && *br == i && i < last) {
      b.spans.emplace_back(start, i);
      start = i + 1;
      used = 0;
    }
  }
  if (start <= last) b.spans.emplace_back(start, last);
  return b;
}

double sumRange(const Sheet& sheet, const std::optional<std::pair<int, int>>& span, bool rows) {
  if (!span) return 0;
  double total = 0;
  for (int i = span->first; i <= span->second; ++i)
    total += rows ? printedRowHeight(sheet, i) : printedColumnWidth(sheet, i);
  return total;
}

bool visibleFormat(const Style& s) {
  const Borders& b = s.borders;
  return s.fill.pattern != FillPattern::None || b.left.style != BorderStyle::None ||
         b.right.style != BorderStyle::None || b.top.style != BorderStyle::None ||
         b.bottom.style != BorderStyle::None;
}

}  // namespace

PaperSize paperOfCode(int code) {
  switch (code) {
    case 1: return {612, 792};                // Letter
    case 5: return {612, 1008};               // Legal
    case 8: return {841.89, 1190.55};         // A3
    case 11: return {419.53, 595.28};         // A5
    case 13: return {515.91, 728.5};          // B5
    default: return {595.28, 841.89};         // A4
  }
}

double printedColumnWidth(const Sheet& sheet, int column) {
  return sheet.columnWidthPixels(column) * 0.75;
}

double printedRowHeight(const Sheet& sheet, int row) { return sheet.rowHeight(row); }

std::optional<CellRange> printedExtent(const Sheet& sheet) {
  std::optional<CellRange> r;
  auto take = [&](int row, int column) {
    if (!r) {
      r = CellRange{row, column, row, column};
      return;
    }
    r->firstRow = std::min(r->firstRow, row);
    r->lastRow = std::max(r->lastRow, row);
    r->firstColumn = std::min(r->firstColumn, column);
    r->lastColumn = std::max(r->lastColumn, column);
  };
  sheet.forEachCell([&](int row, int column, const CellValue& value, StyleId style) {
    if (!value.isEmpty() || (style != kDefaultStyle && visibleFormat(sheet.styleOf(style)))) take(row, column);
  });
  for (const auto& m : sheet.mergedRanges()) {
    take(m.firstRow, m.firstColumn);
    take(m.lastRow, m.lastColumn);
  }
  for (const auto& p : sheet.pictures()) {
    // The cell under the picture's bottom-right corner.
    int row = p.row, column = p.column;
    double y = p.offsetY + p.height, x = p.offsetX + p.width;
    while (row < kMaxRows && y > sheet.rowHeightPixels(row)) y -= sheet.rowHeightPixels(row++);
    while (column < kMaxColumns && x > sheet.columnWidthPixels(column)) x -= sheet.columnWidthPixels(column++);
    take(p.row, p.column);
    take(row, column);
  }
  return r;
}

SheetPages paginate(const Sheet& sheet) {
  const PageSetup& ps = sheet.pageSetup();
  SheetPages out;
  PaperSize paper = paperOfCode(ps.paperSize);
  if (ps.orientation == Orientation::Landscape) std::swap(paper.width, paper.height);
  out.paper = paper;
  const Margins& m = ps.margins;
  out.left = m.left * kPointsPerInch;
  out.top = m.top * kPointsPerInch;
  out.width = std::max(paper.width - (m.left + m.right) * kPointsPerInch, 36.0);
  out.height = std::max(paper.height - (m.top + m.bottom) * kPointsPerInch, 36.0);
  out.area = ps.printArea ? ps.printArea : printedExtent(sheet);
  if (!out.area) return out;
  const CellRange area = *out.area;
  out.titleRows = ps.titleRows;
  out.titleColumns = ps.titleColumns;

  std::vector<double> widths, heights;
  widths.reserve(static_cast<std::size_t>(area.columnCount()));
  heights.reserve(static_cast<std::size_t>(area.rowCount()));
  double totalWidth = 0, totalHeight = 0;
  for (int c = area.firstColumn; c <= area.lastColumn; ++c) totalWidth += widths.emplace_back(printedColumnWidth(sheet, c));
  for (int r = area.firstRow; r <= area.lastRow; ++r) totalHeight += heights.emplace_back(printedRowHeight(sheet, r));
  const double titleWidth = sumRange(sheet, out.titleColumns, false);
  const double titleHeight = sumRange(sheet, out.titleRows, true);

  auto split = [&](double scale, bool manual) {
    static const std::vector<int> kNone;
    return std::pair{
        splitBands(area.firstColumn, area.lastColumn, widths, out.width / scale, out.titleColumns, titleWidth,
                   manual ? ps.columnBreaks : kNone),
        splitBands(area.firstRow, area.lastRow, heights, out.height / scale, out.titleRows, titleHeight,
                   manual ? ps.rowBreaks : kNone)};
  };

  std::pair<Bands, Bands> bands;
  if (ps.fitToPages) {
    // No larger scale can fit: each page holds at most its printable size.
    int percent = 100;
    if (ps.fitWidth > 0 && totalWidth > 0)
      percent = std::min(percent, static_cast<int>(std::floor(100 * ps.fitWidth * out.width / totalWidth + 1e-9)));
    if (ps.fitHeight > 0 && totalHeight > 0)
      percent = std::min(percent, static_cast<int>(std::floor(100 * ps.fitHeight * out.height / totalHeight + 1e-9)));
    percent = std::clamp(percent, kMinScale, 100);
    for (;; --percent) {
      bands = split(percent / 100.0, false);
      const bool fits = (ps.fitWidth <= 0 || static_cast<int>(bands.first.spans.size()) <= ps.fitWidth) &&
                        (ps.fitHeight <= 0 || static_cast<int>(bands.second.spans.size()) <= ps.fitHeight);
      if (fits || percent == kMinScale) break;
    }
    out.scale = percent / 100.0;
  } else {
    out.scale = std::clamp(ps.scale > 0 ? ps.scale : 100, kMinScale, kMaxScale) / 100.0;
    bands = split(out.scale, true);
  }

  const auto& columns = bands.first.spans;
  const auto& rows = bands.second.spans;
  out.pages.reserve(columns.size() * rows.size());
  auto page = [](const std::pair<int, int>& r, const std::pair<int, int>& c) {
    return CellRange{r.first, c.first, r.second, c.second};
  };
  if (ps.pageOrder == PageOrder::OverThenDown) {
    for (const auto& r : rows)
      for (const auto& c : columns) out.pages.push_back(page(r, c));
  } else {
    for (const auto& c : columns)
      for (const auto& r : rows) out.pages.push_back(page(r, c));
  }
  return out;
}

}  // namespace workbook
