// Reference rewriting on the token spans of the formula text.
#include "workbook/formula_rewrite.h"

#include "workbook/formula_tokenizer.h"

namespace workbook {

std::string rewriteFormulaRefs(std::string_view formula, const std::function<bool(FormulaRef&)>& map) {
  auto tokens = tokenizeFormula(formula, FormulaSyntax::CellFormula);
  std::string out;
  out.reserve(formula.size() + 8);
  size_t copied = 0;
  for (auto& t : tokens) {
    if (t.kind != FormulaTokenKind::Reference) continue;
    out.append(formula.substr(copied, t.begin - copied));
    FormulaRef ref = t.ref;
    if (map(ref)) {
      out += formatFormulaRef(ref);
    } else {
      out += "#REF!";
    }
    copied = t.end;
  }
  out.append(formula.substr(copied));
  return out;
}

}  // namespace workbook
