// Cell coordinates of the workbook engine. Rows, columns and sheets count from 1,
// as a spreadsheet shows them: row 1 column 1 is "A1".
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace workbook {

inline constexpr int kMaxRows = 1048576;
inline constexpr int kMaxColumns = 16384;

// One cell address.
struct CellRef {
  int row = 1;
  int column = 1;
  bool operator==(const CellRef&) const = default;
};

// A rectangle of cells, both corners included.
struct CellRange {
  int firstRow = 1;
  int firstColumn = 1;
  int lastRow = 1;
  int lastColumn = 1;

  bool operator==(const CellRange&) const = default;
  bool contains(int row, int column) const {
    return row >= firstRow && row <= lastRow && column >= firstColumn && column <= lastColumn;
  }
  bool intersects(const CellRange& o) const {
    return firstRow <= o.lastRow && o.firstRow <= lastRow && firstColumn <= o.lastColumn &&
           o.firstColumn <= lastColumn;
  }
  int rowCount() const { return lastRow - firstRow + 1; }
  int columnCount() const { return lastColumn - firstColumn + 1; }
  bool isSingleCell() const { return firstRow == lastRow && firstColumn == lastColumn; }
  // Corners in order and inside the sheet limits.
  bool isValid() const;
};

// True when the row and column lie inside the sheet limits.
bool isValidCell(int row, int column);

// Column letters: 1 -> "A", 27 -> "AA"; empty for a column outside the limits.
std::string columnName(int column);
// Column number of letters ("A" -> 1, case ignored); 0 when they are no column.
int columnNumber(std::string_view letters);

// "B3", or "$B$3" with absolute.
std::string cellName(int row, int column, bool absolute = false);
// "A1:C4"; a single cell range gives "A1".
std::string rangeName(const CellRange& range, bool absolute = false);

// Reads "B3" or "$B$3"; nothing when the text is no cell inside the limits.
std::optional<CellRef> parseCellName(std::string_view text);
// Reads "A1:C4", "A1", "$A$1:$C$4", whole columns "A:C" and whole rows "2:5";
// the corners are put in order.
std::optional<CellRange> parseRangeName(std::string_view text);

// Throws ETolvaException(Err_Invalid_range) when the cell lies outside the limits.
void checkCell(int row, int column);
// Throws ETolvaException(Err_Invalid_range) when the range is not valid.
void checkRange(const CellRange& range);

}  // namespace workbook
