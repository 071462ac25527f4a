// Template tags in cell texts: "<#expression>", "<#expression;default>" and the
// directives "<#row height(autofit)>", "<#column width(n)>", "<#SheetPos>" and
// "<#format(name(arguments))>". Expressions use the formula syntax with names
// for variables and record fields ("<#record.c0>", "<#OfList(1, list)>").
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "workbook/formula_parser.h"

namespace workbook {

struct TemplateTag {
  enum class Kind { Expression, RowAutofit, ColumnWidth, SheetPos, Format };

  Kind kind = Kind::Expression;
  size_t begin = 0, end = 0;                  // span of the whole tag in the cell text
  std::shared_ptr<const FormulaNode> expression;  // Expression; Format: the format call
  std::optional<std::string> defaultText;     // Expression: text after ";" (given when the value is missing)
  double width = 0;                           // ColumnWidth, in characters
};

// True when the text holds anything that looks like a tag.
bool hasTemplateTags(std::string_view text);

// The tags of a cell text in order. Throws ETolvaException(Err_Template) with the
// tag's text on a tag that does not parse.
std::vector<TemplateTag> parseTemplateTags(std::string_view text);

// Only the directives among the tags; used on texts that template functions
// return (such as a column-width tag); expressions in them are left as text.
std::vector<TemplateTag> parseTemplateDirectives(std::string_view text);

}  // namespace workbook
