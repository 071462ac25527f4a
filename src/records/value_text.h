// The text a cell value shows: a text as it is, anything else through the
// program's own number and date formats; empty for no value.
#pragma once

#include <string>

#include "foundation/text_conversion.h"
#include "foundation/variant.h"
#include "foundation/variant_conversion.h"

inline std::string ValueText(const TVariant& value) {
  if (value.valueKind() == TVariant::Kind::Text) return value.asText();
  return StrToUTF8(VarToText(value));
}
