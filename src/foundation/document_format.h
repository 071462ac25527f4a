// How a printed document writes numbers in its own language, whatever the
// session's locale: documents in several languages come from one session.
// Any thread.
#pragma once

#include <string_view>

// The decimal separator of numbers printed in a document of that language:
// a point for "EN", a comma for "CZ" and "SK", else the process-wide one.
char DocumentDecimalSeparator(std::string_view language);
