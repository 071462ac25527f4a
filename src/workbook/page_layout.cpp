// Page breaks: cells are placed in order until the next one does not fit; a manual
// break ends a page early. With fit-to-pages the largest whole per cent that fits
// is taken, as office programs do, and manual breaks are ignored.
#include "workbook/page_layout.h"

#include <algorithm>
#include <cmath>

#include <QGuiApplication>

#include "foundation/tolva_exception.h"
#include "workbook/cell_text_painter.h"
#include "workbook/font_map.h"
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

// A fill of the page's own white prints nothing; office programs leave such cells
// out of the printed range.
bool whiteFill(const Fill& f) {
  constexpr std::uint32_t kWhite = 0xFFFFFF;
  if (!f.foreground.isSet || f.foreground.rrggbb() != kWhite) return false;
  return f.pattern == FillPattern::Solid || !f.background.isSet || f.background.rrggbb() == kWhite;
}

bool visibleFormat(const Style& s) {
  const Borders& b = s.borders;
  return (s.fill.pattern != FillPattern::None && !whiteFill(s.fill)) || b.left.style != BorderStyle::None ||
         b.right.style != BorderStyle::None || b.top.style != BorderStyle::None ||
         b.bottom.style != BorderStyle::None;
}

// Whether a cell puts anything on paper: cells of hidden rows and columns never do.
bool printsCell(const Sheet& sheet, int row, int column, const CellValue& value, StyleId style) {
  if (sheet.isRowHidden(row) || sheet.isColumnHidden(column)) return false;
  return !value.isEmpty() || (style != kDefaultStyle && visibleFormat(sheet.styleOf(style)));
}

bool hasContent(const Sheet& sheet, int row, int column) {
  if (sheet.kind(row, column) != CellKind::Empty) return true;
  const StyleId style = sheet.cellStyle(row, column);
  return style != kDefaultStyle && visibleFormat(sheet.styleOf(style));
}

// The cells a picture covers, from its anchor cell to the cell under its bottom-right
// corner, measured in printed points as the picture is drawn (whole pixels of row
// heights would lose the picture's last row now and then).
CellRange pictureCells(const Sheet& sheet, const Picture& p) {
  int row = p.row, column = p.column;
  double y = (p.offsetY + p.height) * 0.75, x = (p.offsetX + p.width) * 0.75;
  while (row < kMaxRows && y > printedRowHeight(sheet, row) + 1e-6) y -= printedRowHeight(sheet, row++);
  while (column < kMaxColumns && x > printedColumnWidth(sheet, column) + 1e-6) x -= printedColumnWidth(sheet, column++);
  return {p.row, p.column, row, column};
}

// Index of the band that holds i (bands are ascending and contiguous).
std::size_t bandOf(const std::vector<std::pair<int, int>>& bands, int i) {
  auto it = std::lower_bound(bands.begin(), bands.end(), i,
                             [](const std::pair<int, int>& b, int v) { return b.second < v; });
  return static_cast<std::size_t>(std::min(it - bands.begin(), static_cast<std::ptrdiff_t>(bands.size()) - 1));
}

// Which pages (row band x column band) show anything: a value, a visible format, a
// merge with content or a picture. Office programs leave the other pages out.
std::vector<char> pagesWithContent(const Sheet& sheet, const CellRange& area,
                                   const std::vector<std::pair<int, int>>& rows,
                                   const std::vector<std::pair<int, int>>& columns,
                                   const std::vector<CellRange>& runs) {
  std::vector<char> used(rows.size() * columns.size(), 0);
  auto mark = [&](CellRange r) {
    if (!r.intersects(area)) return;
    r = {std::max(r.firstRow, area.firstRow), std::max(r.firstColumn, area.firstColumn),
         std::min(r.lastRow, area.lastRow), std::min(r.lastColumn, area.lastColumn)};
    for (std::size_t b = bandOf(rows, r.firstRow); b < rows.size() && rows[b].first <= r.lastRow; ++b)
      for (std::size_t c = bandOf(columns, r.firstColumn); c < columns.size() && columns[c].first <= r.lastColumn; ++c)
        used[b * columns.size() + c] = 1;
  };
  sheet.forEachCell([&](int row, int column, const CellValue& value, StyleId style) {
    if (row < area.firstRow || row > area.lastRow || column < area.firstColumn || column > area.lastColumn) return;
    if (printsCell(sheet, row, column, value, style))
      used[bandOf(rows, row) * columns.size() + bandOf(columns, column)] = 1;
  });
  for (const auto& m : sheet.mergedRanges())
    if (hasContent(sheet, m.firstRow, m.firstColumn)) mark(m);
  for (const auto& p : sheet.pictures()) mark(pictureCells(sheet, p));
  for (const auto& r : runs) mark(r);
  return used;
}

// Whether a text can run on to the right over empty cells: not wrapped, shrunk or
// turned, aligned to the left.
bool runsOnToTheRight(const CellValue& value, const Style& style) {
  const CellValue& shown = value.kind() == CellKind::Formula ? value.cachedValue() : value;
  if (shown.kind() != CellKind::Text && shown.kind() != CellKind::RichText) return false;
  const Alignment& a = style.alignment;
  if (a.wrapText || a.shrinkToFit || a.rotation != 0) return false;
  const HorizontalAlignment h = detail::effectiveAlignment(value, style);
  return h == HorizontalAlignment::General || h == HorizontalAlignment::Left;
}

// Texts of the last cell of a row that run past the area's last column: the columns
// they reach print too, on pages of their own where the paper ends, as office
// programs print them. Measuring needs the fonts of a GUI application.
std::vector<CellRange> textRunsPastTheEdge(const Sheet& sheet, const CellRange& area) {
  std::vector<CellRange> runs;
  if (!QGuiApplication::instance()) return runs;
  FontCache fonts;
  std::vector<double> toTheEdge;  // printed width from a column to the area's edge
  toTheEdge.resize(static_cast<std::size_t>(area.columnCount()) + 1, 0);
  for (int c = area.lastColumn; c >= area.firstColumn; --c)
    toTheEdge[static_cast<std::size_t>(c - area.firstColumn)] =
        toTheEdge[static_cast<std::size_t>(c - area.firstColumn + 1)] + printedColumnWidth(sheet, c);
  struct Last {
    int row = 0, column = 0;
    CellValue value;
    StyleId style = kDefaultStyle;
  } last;
  auto consider = [&]() {
    if (!last.row || !last.column || sheet.isRowHidden(last.row) || sheet.isColumnHidden(last.column)) return;
    const Style& style = sheet.styleOf(last.style);
    if (!runsOnToTheRight(last.value, style)) return;
    const double room = toTheEdge[static_cast<std::size_t>(last.column - area.firstColumn)];
    // No glyph is wider than its font's size and a half: most texts fit without measuring.
    const std::string text = last.value.toText();
    double largest = style.font.size;
    if (last.value.kind() == CellKind::RichText)
      for (const auto& run : last.value.richText().runs)
        if (run.font) largest = std::max(largest, run.font->size);
    if (static_cast<double>(text.size()) * largest * 1.5 + 10 <= room) return;
    if (sheet.mergedRangeAt(last.row, last.column)) return;
    const double need =
        detail::CellTextLayout(last.value, style, printedColumnWidth(sheet, last.column), NumberLocale::English, fonts)
            .naturalWidth() -
        printedColumnWidth(sheet, last.column);
    double reached = room - printedColumnWidth(sheet, last.column);
    int column = area.lastColumn;
    while (reached < need && column < kMaxColumns && sheet.kind(last.row, column + 1) == CellKind::Empty)
      reached += printedColumnWidth(sheet, ++column);
    if (column > area.lastColumn) runs.push_back({last.row, area.lastColumn + 1, last.row, column});
  };
  sheet.forEachCell([&](int row, int column, const CellValue& value, StyleId style) {
    if (row != last.row) {
      consider();
      last = {row, 0, {}, kDefaultStyle};
    }
    if (!value.isEmpty() && row >= area.firstRow && row <= area.lastRow && column >= area.firstColumn &&
        column <= area.lastColumn)
      last = {row, column, value, style};
  });
  consider();
  return runs;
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
  // Widths count characters of the workbook's default font: a larger or wider one
  // makes every column wider.
  const int digit = maxDigitWidthPixels(sheet.styleOf(kDefaultStyle).font);
  return columnWidthToPixels(sheet.columnWidth(column), digit) * 0.75;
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
    if (printsCell(sheet, row, column, value, style)) take(row, column);
  });
  // A merge prints as a whole when its first cell shows something; empty merges print nothing.
  for (const auto& m : sheet.mergedRanges())
    if (hasContent(sheet, m.firstRow, m.firstColumn)) {
      take(m.firstRow, m.firstColumn);
      take(m.lastRow, m.lastColumn);
    }
  for (const auto& p : sheet.pictures()) {
    const CellRange under = pictureCells(sheet, p);
    take(under.firstRow, under.firstColumn);
    take(under.lastRow, under.lastColumn);
  }
  return r;
}

std::optional<CellRange> printedArea(const Sheet& sheet) {
  const std::optional<CellRange> used = printedExtent(sheet);
  const auto& pa = sheet.pageSetup().printArea;
  if (!used || !pa) return used;
  // A print area reaches no further than the used cells: whole rows or columns
  // ("$A:$D", "$1:$1048576") would otherwise print thousands of empty pages.
  const CellRange clipped{pa->firstRow, pa->firstColumn, std::min(pa->lastRow, used->lastRow),
                          std::min(pa->lastColumn, used->lastColumn)};
  if (clipped.lastRow < clipped.firstRow || clipped.lastColumn < clipped.firstColumn) return std::nullopt;
  return clipped;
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
  out.area = printedArea(sheet);
  if (!out.area) return out;
  std::vector<CellRange> runs;
  if (!ps.printArea) {
    runs = textRunsPastTheEdge(sheet, *out.area);
    for (const auto& r : runs) out.area->lastColumn = std::max(out.area->lastColumn, r.lastColumn);
  }
  out.overflowColumn = ps.printArea ? ps.printArea->lastColumn : kMaxColumns;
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
  const std::vector<char> used = pagesWithContent(sheet, area, rows, columns, runs);
  const auto count = static_cast<long long>(std::count(used.begin(), used.end(), 1));
  if (count > kMaxSheetPages)
    throw ETolvaException(TError::Err_report_create,
                          {"The sheet " + sheet.name() + " would print " + std::to_string(count) +
                           " pages, more than " + std::to_string(kMaxSheetPages) +
                           "; set a print area or page breaks that print fewer"});
  out.pages.reserve(static_cast<std::size_t>(count));
  auto page = [&](std::size_t r, std::size_t c) {
    if (used[r * columns.size() + c])
      out.pages.push_back(CellRange{rows[r].first, columns[c].first, rows[r].second, columns[c].second});
  };
  if (ps.pageOrder == PageOrder::OverThenDown) {
    for (std::size_t r = 0; r < rows.size(); ++r)
      for (std::size_t c = 0; c < columns.size(); ++c) page(r, c);
  } else {
    for (std::size_t c = 0; c < columns.size(); ++c)
      for (std::size_t r = 0; r < rows.size(); ++r) page(r, c);
  }
  return out;
}

}  // namespace workbook
