// Copies cell slots and style ids from one workbook's pools into another's; within
// one workbook it passes them through unchanged.
#pragma once

#include <cstdint>
#include <vector>

#include "workbook/cell_store.h"
#include "workbook/workbook_data.h"

namespace workbook::detail {

class SlotCopier {
 public:
  SlotCopier(const WorkbookData& from, WorkbookData& to) : from_(from), to_(to) {}
  bool sameBook() const { return &from_ == &to_; }
  StyleId style(StyleId id);
  CellSlot slot(const CellSlot& source);
  // For copying many cells: each text of the source is then looked up in the target
  // once, its number kept for the cells that repeat it.
  void keepTextNumbers();

 private:
  static constexpr std::uint32_t kUnmapped = UINT32_MAX;
  std::uint32_t text(std::uint32_t ref);
  const WorkbookData& from_;
  WorkbookData& to_;
  std::vector<StyleId> styles_;        // by source id; kUnmapped until first used
  std::vector<std::uint32_t> texts_;   // by source text number, when kept
  bool textsShared_ = false;           // the target took the source's texts under their numbers
};

// The value a slot holds, read from the pools.
CellValue slotValue(const WorkbookData& data, const CellSlot& slot);
// Stores a value into a slot, adding its texts to the pools (the style is left alone).
void storeValue(WorkbookData& data, CellSlot& slot, const CellValue& value);
// Stores a formula entry into an empty slot as it is (a reader's cell of a shared formula).
void storeSharedFormula(WorkbookData& data, CellSlot& slot, FormulaEntry entry);

}  // namespace workbook::detail
