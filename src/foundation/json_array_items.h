// Items of JSON array texts, read with the tolerant cursor: each item with its kind,
// its JSON text and, for strings, the unescaped content. Tolerates leading
// blanks, a missing closing "]" and member names without quotes in nested
// objects (such items are handed on as strict JSON); everything else must be
// JSON. Any thread may call.
#pragma once

#include <string>
#include <string_view>
#include <vector>

enum class TJSONItemKind { String, Number, Literal, Array, Object };

struct TJSONArrayItem {
  TJSONItemKind kind = TJSONItemKind::String;
  std::string raw;    // the item's JSON text as written (strings with their quotes)
  std::string value;  // strings: the unescaped content; other kinds: raw
};

// Reads the items of the array that text begins with. False when the text is
// no array or is malformed; the items read before the fault are kept.
bool ReadJSONArrayItems(std::string_view text, std::vector<TJSONArrayItem>& items);
// The whole text is one JSON number (no leading zero, no blanks).
bool IsJSONNumberText(std::string_view text);
// The whole text is true, false or null.
bool IsJSONLiteralText(std::string_view text);
// The text as a JSON string, in double quotes with JSON escapes.
std::string JSONStringText(std::string_view text);
