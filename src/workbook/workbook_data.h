// The pools a workbook shares with its sheets: strings, rich texts, formulas and the
// style table. Internal to the engine and its file readers and writers.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "workbook/cell_value.h"
#include "workbook/formula_rewrite.h"
#include "workbook/kept_parts.h"
#include "workbook/string_pool.h"
#include "workbook/style.h"

namespace workbook::detail {

// A cell's formula. The cells of a shared formula hold only where they lie from its
// first cell, so a file of thousands of them costs no text per cell.
struct FormulaEntry {
  FormulaEntry() = default;
  FormulaEntry(std::string text, CellValue result) : expression(std::move(text)), cached(std::move(result)) {}

  std::string expression;  // empty for a cell of a shared formula
  CellValue cached;
  std::int32_t shared = -1;  // into WorkbookData::sharedFormulas
  std::int32_t rowShift = 0, columnShift = 0;
  // The range of an array formula ("A1:C3") as read; its other cells hold only values.
  std::string arrayRange;
};

class StyleTable {
 public:
  StyleTable();
  StyleId add(const Style& style);
  const Style& at(StyleId id) const { return styles_[id]; }
  std::size_t size() const { return styles_.size(); }
  void replaceDefault(const Style& style);

 private:
  std::vector<Style> styles_;
  std::unordered_multimap<std::size_t, StyleId> index_;
};

struct WorkbookData {
  StringPool strings;
  std::vector<RichText> richTexts;
  std::vector<FormulaEntry> formulas;
  // Shared formulas as in their first cell, with their references found once.
  struct SharedFormula {
    std::string text;
    std::vector<FormulaRefSpan> refs;
  };
  std::vector<SharedFormula> sharedFormulas;
  StyleTable styles;
  // Date styles made from a style by setDate, so each is looked up once.
  std::unordered_map<StyleId, StyleId> dateStyleOf;
  // What the file held for the whole workbook that the model does not.
  KeptBookParts kept;
};

// The text of a cell's formula; a shared one moved to the cell.
std::string formulaText(const WorkbookData& data, const FormulaEntry& entry);

}  // namespace workbook::detail
