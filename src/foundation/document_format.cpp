// Number formats of printed documents by language.
#include "foundation/document_format.h"

#include "foundation/format_settings.h"

char DocumentDecimalSeparator(std::string_view language) {
  if (language == "EN") return '.';
  if (language == "CZ" || language == "SK") return ',';
  return ProcessFormatSettings().decimalSeparator;
}
