// FormulaRef: a cell, range, whole-column or whole-row reference of a formula,
// optionally on another sheet, with its absolute ($) markers; and the A1 text forms.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "workbook/cell_ref.h"

namespace workbook {

struct FormulaRef {
  enum class Shape { Cell, Range, Columns, Rows };

  std::string sheet;  // empty: the sheet of the formula
  Shape shape = Shape::Cell;
  int row1 = 1, col1 = 1, row2 = 1, col2 = 1;  // 1-based, row1 <= row2, col1 <= col2
  bool absRow1 = false, absCol1 = false, absRow2 = false, absCol2 = false;

  bool isSingleCell() const { return row1 == row2 && col1 == col2; }
  bool operator==(const FormulaRef&) const = default;
};

// Parses a reference without whitespace: "B3", "$B$3", "A1:C9", "A:A", "3:5",
// "Sheet1!A1", "'My sheet'!$A$1:B2". None when the text is no reference.
std::optional<FormulaRef> parseFormulaRef(std::string_view text);

// The A1 text of a reference; the sheet name is quoted when it needs it.
std::string formatFormulaRef(const FormulaRef& ref);

// A sheet name as a formula writes it: bare when it can be, else in quotes.
std::string quoteSheetName(std::string_view name);

}  // namespace workbook
