// Copies cell slots and style ids from one workbook's pools into another's; within
// one workbook it passes them through unchanged.
#pragma once

#include <unordered_map>

#include "workbook/cell_store.h"
#include "workbook/workbook_data.h"

namespace workbook::detail {

class SlotCopier {
 public:
  SlotCopier(const WorkbookData& from, WorkbookData& to) : from_(from), to_(to) {}
  bool sameBook() const { return &from_ == &to_; }
  StyleId style(StyleId id);
  CellSlot slot(const CellSlot& source);

 private:
  const WorkbookData& from_;
  WorkbookData& to_;
  std::unordered_map<StyleId, StyleId> styles_;
};

// The value a slot holds, read from the pools.
CellValue slotValue(const WorkbookData& data, const CellSlot& slot);
// Stores a value into a slot, adding its texts to the pools (the style is left alone).
void storeValue(WorkbookData& data, CellSlot& slot, const CellValue& value);
// Stores a formula entry into an empty slot as it is (a reader's cell of a shared formula).
void storeSharedFormula(WorkbookData& data, CellSlot& slot, FormulaEntry entry);

}  // namespace workbook::detail
