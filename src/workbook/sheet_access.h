// Access to a sheet's cell storage for the package readers and writers, which work
// on the compact slots directly for speed.
#pragma once

#include "workbook/cell_store.h"
#include "workbook/sheet.h"

namespace workbook {

struct SheetAccess {
  static detail::CellStore& cells(Sheet& s) { return *s.cells_; }
  static const detail::CellStore& cells(const Sheet& s) { return *s.cells_; }
  static detail::WorkbookData& data(Sheet& s) { return *s.data_; }
  static const detail::WorkbookData& data(const Sheet& s) { return *s.data_; }
  // Callers may append in any order; the sheet sorts them again before it needs the order.
  static std::vector<CellRange>& merges(Sheet& s) {
    s.mergesSorted_ = false;
    return s.merges_;
  }
  static std::vector<Picture>& pictures(Sheet& s) { return s.pictures_; }
  // Gives columns first..last the format, in one step however many they are.
  static void setColumns(Sheet& s, int first, int last, const detail::ColumnInfo& format) {
    s.columns_.update(first, last, [&](detail::ColumnInfo& c) { c = format; });
  }
};

}  // namespace workbook
