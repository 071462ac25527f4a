// Date patterns a user can read and type in every locale.
#pragma once

#include <string>
#include <string_view>

// The locale's short date pattern made numeric and unambiguous: month names
// become two-digit months, a weekday name goes, a two-digit year becomes four
// digits, and fields parted only by spaces are parted by dots ("d MMM yyyy"
// gives "d.MM.yyyy", "M/d/yy" gives "M/d/yyyy"). Other patterns stay as they are.
std::string NumericDatePattern(std::string_view pattern);
