// Compact storage of a sheet's cells: rows in order, each with its cells in column
// order as 16-byte slots; texts, rich texts and formulas live in the workbook's pools.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "workbook/cell_value.h"
#include "workbook/style.h"

namespace workbook::detail {

struct CellSlot {
  std::uint16_t column;
  CellKind kind;
  std::uint8_t spare = 0;
  StyleId style;
  union {
    double number;      // Number, Date
    std::uint32_t ref;  // Text and Error: string id; RichText, Formula: pool id; Boolean 0/1
  };
};
static_assert(sizeof(CellSlot) == 16);

struct RowSlot {
  int index;
  float height = -1;  // points; negative: default
  bool hidden = false;
  bool hasStyle = false;
  StyleId style = 0;
  std::vector<CellSlot> cells;
  bool hasFormat() const { return height >= 0 || hidden || hasStyle; }
};

class CellStore {
 public:
  std::vector<RowSlot>& rows() { return rows_; }
  const std::vector<RowSlot>& rows() const { return rows_; }

  RowSlot* findRow(int row);
  const RowSlot* findRow(int row) const;
  RowSlot& row(int row);  // created when missing
  const CellSlot* find(int row, int column) const;
  CellSlot* find(int row, int column);
  CellSlot& cell(int row, int column);  // created (empty, default style) when missing
  void erase(int row, int column);
  // Drops rows without cells and without format.
  void dropEmptyRow(int row);
  std::size_t cellCount() const;

 private:
  std::vector<RowSlot>::iterator lowerRow(int row);
  std::vector<RowSlot> rows_;
  // Position of the row found last; readers on several threads may race on it harmlessly.
  mutable std::atomic<std::size_t> hint_{0};
};

}  // namespace workbook::detail
