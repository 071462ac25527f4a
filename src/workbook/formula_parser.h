// The syntax tree of a formula or template expression, and the parser that builds it.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "workbook/formula_tokenizer.h"

namespace workbook {

struct FormulaNode {
  enum class Kind { Literal, Reference, Name, Unary, Binary, Percent, Call, Missing };

  Kind kind = Kind::Missing;
  FormulaValue value;  // Literal
  FormulaRef ref;      // Reference
  std::string text;    // Name, function name of Call, operator of Unary and Binary
  std::vector<std::unique_ptr<FormulaNode>> children;
};

// Parses the text; throws ETolvaException(Err_invalid_value) on a syntax error.
std::unique_ptr<FormulaNode> parseFormula(std::string_view text, FormulaSyntax syntax);

// Every reference of the tree, in order of appearance.
void collectFormulaRefs(const FormulaNode& node, std::vector<FormulaRef>& out);

}  // namespace workbook
