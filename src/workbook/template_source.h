// The readable source form of templates: a line-based text that mkxlsx turns
// into an .xlsx, so that templates are reviewed as text. The syntax is
// described in docs/templates.md ("Template sources").
#pragma once

#include <string>
#include <string_view>

#include "workbook/workbook.h"

namespace workbook {

// Builds the workbook of a template source. baseFolder resolves the files of
// "picture" lines. Throws ETolvaException(Err_Template) with the line number
// for any error of the source.
Workbook buildTemplateSource(std::string_view source, const std::string& baseFolder);

}  // namespace workbook
