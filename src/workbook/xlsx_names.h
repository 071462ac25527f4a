// The names that workbook files use for the enumerations of the style model.
#pragma once

#include <string_view>

#include "workbook/style.h"

namespace workbook::detail {

std::string_view fillPatternName(FillPattern p);
FillPattern fillPatternOf(std::string_view name);
std::string_view borderStyleName(BorderStyle s);
BorderStyle borderStyleOf(std::string_view name);
std::string_view horizontalName(HorizontalAlignment a);
HorizontalAlignment horizontalOf(std::string_view name);
std::string_view verticalName(VerticalAlignment a);
VerticalAlignment verticalOf(std::string_view name);
std::string_view underlineName(Underline u);
Underline underlineOf(std::string_view name);

}  // namespace workbook::detail
