// One sheet of a workbook: its cells with values and formats, row heights and column
// widths, merged ranges, pictures, page setup, header and footer, and the row
// operations that template filling uses (insert, delete, copy rows).
// A sheet belongs to its Workbook and is reached through it; one thread at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "workbook/cell_ref.h"
#include "workbook/cell_value.h"
#include "workbook/column_runs.h"
#include "workbook/kept_parts.h"
#include "workbook/page_setup.h"
#include "workbook/picture.h"
#include "workbook/style.h"

namespace workbook {

namespace detail {
struct WorkbookData;
class CellStore;
}  // namespace detail

enum class SheetVisibility : std::uint8_t { Visible, Hidden, VeryHidden };

// A name for a cell range or formula ("Data" = "Sheet1!$A$1:$C$9").
struct DefinedName {
  std::string name;
  std::string formula;  // without "="
  bool hidden = false;
  bool operator==(const DefinedName&) const = default;
};

class Sheet {
 public:
  Sheet(const Sheet&) = delete;
  Sheet& operator=(const Sheet&) = delete;
  ~Sheet();

  const std::string& name() const { return name_; }

  // --- Values. Setting a value keeps the cell's format; every call checks the address.
  CellValue value(int row, int column) const;
  CellKind kind(int row, int column) const;
  // The value as plain text (CellValue::toText); empty for an empty cell.
  std::string text(int row, int column) const;
  void setValue(int row, int column, const CellValue& value);
  void setNumber(int row, int column, double value);
  void setText(int row, int column, std::string_view text);
  void setBoolean(int row, int column, bool value);
  // A date serial; a cell whose number format shows no date gets kDefaultDateFormat.
  void setDate(int row, int column, double serial);
  void setError(int row, int column, std::string_view code);
  void setRichText(int row, int column, const RichText& text);
  void setFormula(int row, int column, std::string_view expression, const CellValue& cached = {});
  // Empties the value, keeps the format.
  void clearValue(int row, int column);
  // Removes value and format.
  void clearCell(int row, int column);
  // clearCell for every cell of the columns first..last, in one pass over the rows.
  void clearColumns(int firstColumn, int lastColumn);
  // True when the cell holds a value or a format of its own.
  bool hasCell(int row, int column) const;

  // --- Formats. Ids come from Workbook::addStyle of this sheet's workbook.
  // The cell's own format, else its row's, else its column's, else the default.
  StyleId cellStyle(int row, int column) const;
  const Style& style(int row, int column) const;
  void setCellStyle(int row, int column, StyleId style);
  // Adds the style to the workbook's table and gives it to the cell.
  void setStyle(int row, int column, const Style& style);
  void setRangeStyle(const CellRange& range, StyleId style);
  // Gives every cell of the column from firstRow down that has a slot of its own the
  // style restyle returns for its kind and style, in one pass; no cell is created.
  void restyleColumn(int column, int firstRow, const std::function<StyleId(CellKind, StyleId)>& restyle);
  // The style of an id in this sheet's workbook.
  const Style& styleOf(StyleId style) const;
  StyleId addStyle(const Style& style);

  // --- Extent.
  // The last row holding a cell or a row format or height; 0 for an empty sheet.
  int lastRow() const;
  // The last column holding a cell in any row; 0 for an empty sheet.
  int lastColumn() const;
  // The last column holding a cell in that row; 0 when the row has none.
  int lastColumnOfRow(int row) const;
  // The rectangle of all cells; nothing for a sheet without cells.
  std::optional<CellRange> usedRange() const;
  std::size_t cellCount() const;
  // Visits every cell (values and format-only cells) row by row, left to right.
  void forEachCell(const std::function<void(int row, int column, const CellValue& value,
                                            StyleId style)>& visit) const;
  // Visits the cells of one row, left to right.
  void forEachCellInRow(int row, const std::function<void(int column, const CellValue& value,
                                                          StyleId style)>& visit) const;

  // --- Row heights in points, column widths in characters of the default font.
  double defaultRowHeight() const { return defaultRowHeight_; }
  void setDefaultRowHeight(double points);
  double defaultColumnWidth() const { return defaultColumnWidth_; }
  void setDefaultColumnWidth(double characters);
  // 0 for a hidden row; the default height for a row without its own.
  double rowHeight(int row) const;
  // 0 hides the row; a negative height returns it to the default.
  void setRowHeight(int row, double points);
  bool hasCustomRowHeight(int row) const;
  bool isRowHidden(int row) const;
  void setRowHidden(int row, bool hidden);
  StyleId rowStyle(int row) const;
  void setRowStyle(int row, StyleId style);
  // 0 for a hidden column; the default width for a column without its own.
  double columnWidth(int column) const;
  // The width a column has when shown, hidden or not.
  double shownColumnWidth(int column) const;
  // 0 hides the column; a negative width returns it to the default.
  void setColumnWidth(int column, double characters);
  bool hasCustomColumnWidth(int column) const;
  bool isColumnHidden(int column) const;
  void setColumnHidden(int column, bool hidden);
  StyleId columnStyle(int column) const;
  void setColumnStyle(int column, StyleId style);
  // The last column with a width, style or hidden flag of its own; 0 when none.
  int lastFormattedColumn() const;
  // Sizes in screen pixels at 96 dpi.
  int columnWidthPixels(int column) const;
  int rowHeightPixels(int row) const;

  // --- Merged ranges; they never overlap. Ordered by first row (except right after a
  // file reader appended them, until the next change of merges).
  const std::vector<CellRange>& mergedRanges() const { return merges_; }
  // Merges the range; ranges it overlaps are absorbed and the result grows to cover
  // them. Returns the merged range. A single cell is not merged.
  CellRange mergeCells(const CellRange& range);
  // Removes the merged range that holds the cell; false when there is none.
  bool unmergeCells(int row, int column);
  std::optional<CellRange> mergedRangeAt(int row, int column) const;

  // --- Pictures anchored at cells.
  const std::vector<Picture>& pictures() const { return pictures_; }
  void addPicture(Picture picture);
  void removePicture(std::size_t index);

  // --- Page layout.
  PageSetup& pageSetup() { return pageSetup_; }
  const PageSetup& pageSetup() const { return pageSetup_; }
  HeaderFooter& headerFooter() { return headerFooter_; }
  const HeaderFooter& headerFooter() const { return headerFooter_; }

  // --- View and names local to the sheet.
  SheetVisibility visibility() const { return visibility_; }
  void setVisibility(SheetVisibility v) { visibility_ = v; }
  bool showGridLines() const { return showGridLines_; }
  void setShowGridLines(bool show) { showGridLines_ = show; }
  int zoom() const { return zoom_; }  // per cent
  void setZoom(int percent);
  std::vector<DefinedName>& definedNames() { return names_; }
  const std::vector<DefinedName>& definedNames() const { return names_; }

  // --- What the file held that the model does not: written back as it came. Row
  // operations leave it as it is; the template fill moves its ranges.
  KeptSheetParts& keptParts() { return kept_; }
  const KeptSheetParts& keptParts() const { return kept_; }

  // --- Row operations. Cells, formats, heights, merges, pictures and the print area
  // move with their rows; formula texts are left as they are.
  // Inserts count empty rows before row; a merge spanning the place grows.
  void insertRows(int row, int count);
  // Deletes count rows from row; merges and pictures inside them go, spanning merges shrink.
  void deleteRows(int row, int count);
  // Copies rows firstRow..lastRow (cells, formats, heights, merges and pictures inside
  // them) over the rows from destinationRow; the source may be this sheet (overlap
  // allowed) or a sheet of another workbook.
  void copyRows(const Sheet& source, int firstRow, int lastRow, int destinationRow);
  // Copies one cell's value and format, from this or another workbook.
  void copyCell(const Sheet& source, int row, int column, int destinationRow, int destinationColumn);

 private:
  friend class Workbook;
  friend struct SheetAccess;
  Sheet(detail::WorkbookData* data, std::string name);

  using ColumnInfo = detail::ColumnInfo;
  const ColumnInfo* findColumn(int column) const;
  void updateColumn(int column, const std::function<void(ColumnInfo&)>& change);
  void copyContentFrom(const Sheet& source);
  // Restores the order of merges by first row after a reader appended to them.
  void sortMerges();

  detail::WorkbookData* data_;
  std::string name_;
  std::unique_ptr<detail::CellStore> cells_;
  detail::ColumnRuns columns_;
  std::vector<CellRange> merges_;  // ordered by first row, so row copies find theirs quickly
  bool mergesSorted_ = true;
  int tallestMerge_ = 1;  // rows of the tallest merge; bounds the search for spanning merges
  std::vector<Picture> pictures_;
  PageSetup pageSetup_;
  HeaderFooter headerFooter_;
  std::vector<DefinedName> names_;
  KeptSheetParts kept_;
  double defaultRowHeight_ = 15;
  double defaultColumnWidth_ = 8.43;
  SheetVisibility visibility_ = SheetVisibility::Visible;
  bool showGridLines_ = true;
  int zoom_ = 100;
};

}  // namespace workbook
