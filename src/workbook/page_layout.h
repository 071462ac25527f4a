// Pagination of a sheet: the printed cells (print area or the cells in use), the
// paper and its orientation, the print scale (fixed or fitted to pages across and
// down), automatic and manual page breaks, repeated title rows and columns and the
// page order. Sizes are in points. Any thread; the sheet must not change meanwhile.
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "workbook/cell_ref.h"

namespace workbook {

class Sheet;

struct PaperSize {
  double width = 0;  // points, as the page is oriented
  double height = 0;
};

struct SheetPages {
  PaperSize paper;
  double scale = 1;  // 1 prints at 100 %
  // The printable part of the paper, inside the margins (points from the paper's top left).
  double left = 0, top = 0, width = 0, height = 0;
  std::optional<CellRange> area;        // the printed cells; none: nothing to print
  std::vector<CellRange> pages;         // the cells of each page that shows anything, in print order
  int overflowColumn = 0;               // a text may run on to the right up to this column
  std::optional<std::pair<int, int>> titleRows, titleColumns;
  int pageCount() const { return static_cast<int>(pages.size()); }
};

// The paper of a paper code of workbook files in portrait (A4 for 0 and unknown codes).
PaperSize paperOfCode(int paperCode);

// Column width and row height in points as printed; 0 for a hidden one.
double printedColumnWidth(const Sheet& sheet, int column);
double printedRowHeight(const Sheet& sheet, int row);

// The cells a sheet prints without a print area: those with a value, a visible
// format (fill or border), a merge whose first cell has either, or a picture; none
// for a blank sheet.
std::optional<CellRange> printedExtent(const Sheet& sheet);

// The cells a sheet prints: its print area cut down to the last used row and column,
// or the used cells; none when that leaves nothing.
std::optional<CellRange> printedArea(const Sheet& sheet);

// More pages than this from one sheet is taken for a mistake in its page setup.
inline constexpr int kMaxSheetPages = 10000;

// The pages of a sheet; pages without anything on them are left out. A sheet without
// printed cells has no pages. Throws ETolvaException(Err_report_create) beyond
// kMaxSheetPages.
SheetPages paginate(const Sheet& sheet);

}  // namespace workbook
