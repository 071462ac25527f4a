// Rewriting the references of formula text, for rows that a template run
// repeats or removes and for sheets that are copied or renamed.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "workbook/formula_reference.h"

namespace workbook {

// Calls map for every reference of the formula; map changes the reference in
// place and returns false when it no longer points anywhere (written "#REF!").
// Everything else of the text is kept as written. Throws ETolvaException on
// text that cannot be tokenized.
std::string rewriteFormulaRefs(std::string_view formula, const std::function<bool(FormulaRef&)>& map);

}  // namespace workbook
