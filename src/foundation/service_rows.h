// The tolerant reader of the data service's row tables. Accepted forms:
//   expanded      [{"id":1,"data":{...},...}, ...]   (one object per row)
//   object form   {"fieldCount":n,"values":[names..., values row by row],"rowCount":m}
//   object form inside an array, and a single row object on its own.
// Member names may be written without quotes. Cells are the raw value texts,
// slices of the input, so the input must outlive the table.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/tolerant_json.h"

class TServiceRowTable {
 public:
  struct Cell {
    tolerant_json::ValueKind kind = tolerant_json::ValueKind::None;  // None: the row lacks it
    std::string_view raw;  // the value as written
    bool strict = true;    // false when the value used loose syntax (names without quotes)
  };

  // Reads a text; a blank text gives no rows. Raises ETolvaException
  // (Err_data_parse) for malformed text, before anything else is done with it.
  static TServiceRowTable Read(std::string_view text);

  std::size_t RowCount() const { return rows_; }
  std::size_t ColumnCount() const { return columns_.size(); }
  const std::vector<std::string>& Columns() const { return columns_; }
  // The index of a column, names compared without regard to ASCII case; -1 when missing.
  int ColumnIndex(std::string_view name) const;
  const Cell& At(std::size_t row, std::size_t column) const { return cells_[row * columns_.size() + column]; }

 private:
  void ReadExpandedRow(tolerant_json::JsonCursor& cursor);
  void ReadObjectForm(tolerant_json::JsonCursor& cursor);
  int AddColumn(std::string name);

  std::vector<std::string> columns_;
  std::vector<Cell> cells_;  // row by row
  std::size_t rows_ = 0;
};
