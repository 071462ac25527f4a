// Numbers the user types into edits and filter values.
#pragma once

#include <optional>
#include <string_view>

// A number typed with "," or "." as decimal separator, read by the loader's
// reader; nothing when it does not read or is not finite, so that a caller
// never takes bad input for 0.
std::optional<double> ReadTypedNumber(std::string_view text);
