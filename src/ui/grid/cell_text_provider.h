// ICellTextProvider: what a grid shows for a stored cell. The grid asks once
// per cell and keeps the answer in its display-text cache (a large list asks
// once more for its sorted column before the first paint); the register
// records supply the real provider, PlainCellTextProvider shows the cell as
// stored. Main thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "store/load_data.h"

class TSQLTolvaTableDB;

// One cell of a grid's result table.
struct TCellRef {
  const TSQLTolvaTableDB& table;
  int row = 1;          // from 1
  int tableColumn = 0;  // column of the result table
  int gridColumn = 0;   // column of the grid
  LoadData kind = ldNone;
  std::string_view field;
  std::int64_t id = -1;
};

// The shown form of a cell.
struct TCellDisplay {
  std::string text;
  std::vector<std::string> pictures;  // picture names drawn in the cell (pictograms, labels)
  bool link = false;                  // drawn as a link
  bool strike = false;                // drawn struck through
};

class ICellTextProvider {
 public:
  virtual ~ICellTextProvider() = default;
  // Never called for a null cell. May raise: the grid then shows the plain text.
  virtual TCellDisplay CellDisplay(const TCellRef& cell) = 0;
  // Row marks (bits of the grid's row marks); asked once per row.
  virtual std::uint8_t RowMarks(const TSQLTolvaTableDB& table, int row) {
    (void)table;
    (void)row;
    return 0;
  }
};

// The cell as stored.
class PlainCellTextProvider : public ICellTextProvider {
 public:
  TCellDisplay CellDisplay(const TCellRef& cell) override;
};
