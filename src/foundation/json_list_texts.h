// Lists as texts: JSON array texts and separated lists read into arrays of
// UTF-8 texts, and the searches over such arrays. "Empty JSON" is no text, a
// text of blanks only, "{}" or "[]". Any thread may call; nothing raises.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/variant.h"

using TTextArray = std::vector<std::string>;
using TTextArray2D = std::vector<TTextArray>;

bool IsEmptyJSON(std::string_view text);
// The text between "[" and "]", as it is.
std::string InBrackets(std::string_view text);
// One text per item: strings unquoted, other items as written. Empty JSON gives
// none; a missing closing "]" is tolerated; a malformed array gives the items
// before the fault. A text that is no array is read as the items of "[" + text
// + "]", or as one item (itself, trimmed) when that does not read.
TTextArray JSONArrayToTexts(std::string_view text);
// None for empty or null, else JSONArrayToTexts of the value's text.
TTextArray VarToTexts(const TVariant& value);
// True for an unassigned or null variant, else IsEmptyJSON of its text.
bool IsEmptyVariant(const TVariant& value);
// Pieces between separators, the piece after the last one included; empty
// JSON gives none.
TTextArray SplitToTexts(std::string_view text, std::string_view separator);
// Position of the first item equal to text, -1 when none.
int IndexOfUTF8(std::string_view text, const TTextArray& items);
// First row whose item in column equals text, -1 when none.
int IndexOfInColumn(std::string_view text, const TTextArray2D& rows, size_t column);
