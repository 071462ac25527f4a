// More list texts of the service client: JSON documents and two-dimensional
// arrays read into texts, a list column of any list form, and the small text
// filters used around them. Any thread; nothing raises.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/json_list_texts.h"

// A JSON array text beginning with "[" read as a document: one text per
// element (strings unquoted, other values as JSON); an element text beginning
// with "[" loses its first and last characters. Anything else gives none.
TTextArray JSONDocToTexts(std::string_view text);
// A two-dimensional JSON array: one row of texts per inner array. "[[]]" (also
// with blanks) or a text shorter than 4 characters gives no rows; a malformed
// text gives the rows before the fault.
TTextArray2D JSON2DToTexts(std::string_view text);
TTextArray2D VarTo2DTexts(const TVariant& value);
// A UTF-16 buffer holding a JSON array, converted to UTF-8 first.
TTextArray BufferToTexts(std::u16string_view buffer);
// One column of a list text: "[[" gives that column of every row, a text with
// ";" its pieces, "[" the array's items, any other text itself; no text leaves
// the output unchanged.
void ParseListColumn(std::string_view list, std::size_t column, TTextArray& out);

// The text without a leading `first` and a trailing `last` character when
// present; a one-character text equal to `first` becomes empty.
std::string StripEnclosing(std::string_view text, char first, char last);
// The text without enclosing double quotes, quoted again as a JSON string.
std::string RequoteJSON(std::string_view text);
// Only the bytes that occur in the set.
std::string FilterChars(std::string_view text, std::string_view set);
std::string DigitsOnly(std::string_view text);
// The text between the first start marker and the first end marker after it;
// empty when either is missing.
std::string TextBetween(std::string_view startMarker, std::string_view endMarker, std::string_view text);
// The first / last n characters (UTF-8 sequences, a broken one counting as one
// byte); the whole text when shorter, nothing for n <= 0.
std::string LeftChars(std::string_view text, int n);
std::string RightChars(std::string_view text, int n);
// Each folder name followed by "/", concatenated.
std::string JoinFolders(const std::vector<std::string>& names);
