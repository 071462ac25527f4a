// Splits formula text into tokens. Two modes: cell formulas (A1 references are
// references) and template expressions (every identifier is a name, such as
// "record.c0" or "total", and there are no references).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "workbook/formula_reference.h"
#include "workbook/formula_value.h"

namespace workbook {

enum class FormulaTokenKind {
  Number, Text, Bool, Error, Reference, Name, Function,  // Function: a name followed by "("
  Operator, LeftParen, RightParen, Comma,
  Other,  // text the loose scan passes over unread (array constants, structured references ...)
  End
};

struct FormulaToken {
  FormulaTokenKind kind = FormulaTokenKind::End;
  std::string text;       // operator, name or function name, decoded text literal
  double number = 0;      // Number and Bool
  FormulaError error = FormulaError::Value;
  FormulaRef ref;
  size_t begin = 0, end = 0;  // byte span in the source text
};

enum class FormulaSyntax { CellFormula, TemplateExpression };

// Tokens of the text (a leading "=" is skipped), ending with an End token.
// Throws ETolvaException(Err_invalid_value) on text that cannot be split.
std::vector<FormulaToken> tokenizeFormula(std::string_view text, FormulaSyntax syntax);

// Tokens of a cell formula as any program may write it, for rewriting its references:
// what the grammar above does not know becomes Other tokens instead of an error, so
// the references of the rest are still found. Never throws on the text.
std::vector<FormulaToken> tokenizeFormulaLoosely(std::string_view text);

}  // namespace workbook
