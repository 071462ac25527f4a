// How a printed document writes numbers and dates in its own language,
// whatever the session's locale: documents in several languages come from one
// session. The one rule for it; every document builder and exporter asks here.
// Any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/format_settings.h"

// The two forms a document prints in.
enum class TDocumentConvention : std::uint8_t {
  Czech,    // "1 234,5", "15.12.2026"
  English,  // "1,234.5", "2026-12-15" (the data format)
};

// "EN" English; "CZ" and "SK" Czech; any other language the session's own
// form (Czech when its decimal separator is a comma).
TDocumentConvention DocumentConvention(std::string_view language);

// The format settings of a document in that language: the data format for
// "EN", "d.M.yyyy" with a decimal comma for "CZ" and "SK", else the
// process-wide settings.
TFormatSettings DocumentFormatSettings(std::string_view language);

// The decimal separator of numbers printed in a document of that language.
char DocumentDecimalSeparator(std::string_view language);

// A number typed in any language ("0,5 l", "0.5") with the decimal separator of
// a document in that language. A text with more than one separator, or one
// not between two digits, is left as typed.
std::string DocumentNumberText(std::string text, std::string_view language);
