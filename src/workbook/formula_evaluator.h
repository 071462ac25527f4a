// Evaluation of a parsed formula against a context that supplies cell values,
// names and user functions. Built in: arithmetic, comparison, "&", SUM, IF,
// ROUND, MIN, MAX, COUNT, AVERAGE, AND, OR, NOT, IFERROR. An unknown function
// or name gives #NAME?, never an exception.
#pragma once

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "workbook/formula_parser.h"

namespace workbook {

// What a name stands for: a value (template data) or a reference (a defined name).
struct FormulaNameTarget {
  std::optional<FormulaValue> value;
  std::optional<FormulaRef> ref;
};

class FormulaContext {
 public:
  virtual ~FormulaContext() = default;
  // The value of the cell at (ref.row1, ref.col1) of ref.sheet (empty: own sheet);
  // #REF! when the sheet does not exist.
  virtual FormulaValue cellValue(const FormulaRef& cell) = 0;
  // Calls fn for every non-empty cell of the range; false when the sheet does not exist.
  virtual bool forEachInRange(const FormulaRef& range, const std::function<void(const FormulaValue&)>& fn) = 0;
  // The target of a name; none gives #NAME?.
  virtual std::optional<FormulaNameTarget> resolveName(std::string_view name) { return std::nullopt; }
  // A function that is not built in; none gives #NAME?. May throw to stop a template run.
  virtual std::optional<FormulaValue> callFunction(std::string_view name, const std::vector<FormulaValue>& args) {
    return std::nullopt;
  }
  // Decimal separator used when a number becomes text ("&").
  virtual char decimalSeparator() const { return '.'; }
};

FormulaValue evaluateFormula(const FormulaNode& root, FormulaContext& context);

// True when the name is one of the built-in functions.
bool isBuiltinFormulaFunction(std::string_view name);

}  // namespace workbook
