// Rewriting the references of formula text, for rows that a template run
// repeats or removes, for sheets that are copied or renamed and for shared
// formulas moved to their cells. All of them find references the same way.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "workbook/formula_reference.h"

namespace workbook {

// A reference of a formula text and where it stands in it.
struct FormulaRefSpan {
  std::size_t begin = 0, end = 0;
  FormulaRef ref;
};
// The references of a formula, found once for a formula that moves to many cells.
std::vector<FormulaRefSpan> formulaRefSpans(std::string_view formula);

// Calls map for every reference of the formula; map changes the reference in
// place and returns false when it no longer points anywhere (written "#REF!").
// Everything else of the text, and a reference that map leaves as it was, is
// kept as written; parts that are no formula grammar here are passed over.
std::string rewriteFormulaRefs(std::string_view formula, const std::function<bool(FormulaRef&)>& map);

// The formula copied rows and columns away: relative references move, absolute
// ones stay, a reference moved off the sheet becomes "#REF!".
std::string moveFormula(std::string_view formula, int rows, int columns);
// The same with the references of the formula found before.
std::string moveFormula(std::string_view formula, const std::vector<FormulaRefSpan>& refs, int rows, int columns);

// The formula with each table its structured references name ("Items[Amount]")
// renamed where rename gives a new name (it gets the name as written).
std::string renameTableReferences(std::string_view formula,
                                  const std::function<std::optional<std::string>(std::string_view)>& rename);

}  // namespace workbook
