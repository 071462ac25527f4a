// JSON array texts and separated lists read into text arrays.
#include "foundation/json_list_texts.h"

#include "foundation/char_classes.h"
#include "foundation/json_array_items.h"
#include "foundation/variant_conversion.h"

namespace {

TTextArray Values(const std::vector<TJSONArrayItem>& items) {
  TTextArray texts;
  texts.reserve(items.size());
  for (const auto& item : items) texts.push_back(item.value);
  return texts;
}

}  // namespace

// Built by append: GCC 12 misreads "[" + string.
std::string InBrackets(std::string_view text) {
  std::string s;
  s.reserve(text.size() + 2);
  s += '[';
  s.append(text);
  s += ']';
  return s;
}

bool IsEmptyJSON(std::string_view text) {
  const std::string_view t = TrimBlanks(text);
  // Only these exact spellings count after trimming; "{ }" with a blank inside is not empty.
  return t.empty() || t == "{}" || t == "[]";
}

TTextArray JSONArrayToTexts(std::string_view text) {
  // Past this check t holds at least one character, so front() below is valid.
  if (IsEmptyJSON(text)) return {};
  const std::string_view t = TrimBlanks(text);
  std::vector<TJSONArrayItem> items;
  if (t.front() == '[') {
    ReadJSONArrayItems(t, items);
    return Values(items);
  }
  // A bare value or a list without brackets ("5", "1,2", "\"a\"").
  if (ReadJSONArrayItems(InBrackets(t), items)) return Values(items);
  // Items from the failed read are discarded: "1 2" comes back as one text, not as "1".
  return {std::string(t)};
}

TTextArray VarToTexts(const TVariant& value) {
  if (value.isEmptyOrNull()) return {};
  return JSONArrayToTexts(VarToUTF8Safe(value));
}

bool IsEmptyVariant(const TVariant& value) {
  return value.isEmptyOrNull() || IsEmptyJSON(VarToUTF8Safe(value));
}

TTextArray SplitToTexts(std::string_view text, std::string_view separator) {
  if (IsEmptyJSON(text)) return {};
  // An empty separator would be found at every position without moving from forward, so the loop
  // below would not end.
  if (separator.empty()) return {std::string(text)};
  TTextArray pieces;
  size_t from = 0;
  for (size_t at = text.find(separator); at != std::string_view::npos;
       at = text.find(separator, from)) {
    pieces.emplace_back(text.substr(from, at - from));
    from = at + separator.size();
  }
  // Adds the rest even when it is empty, so "a," split at "," gives "a" and "", and a text without
  // the separator gives itself. Pieces are not trimmed.
  pieces.emplace_back(text.substr(from));
  return pieces;
}

int IndexOfUTF8(std::string_view text, const TTextArray& items) {
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i] == text) return static_cast<int>(i);
  }
  return -1;
}

int IndexOfInColumn(std::string_view text, const TTextArray2D& rows, size_t column) {
  for (size_t i = 0; i < rows.size(); ++i) {
    // The size test comes first: rows may differ in length, and one without this column is passed
    // over instead of being read out of bounds.
    if (column < rows[i].size() && rows[i][column] == text) return static_cast<int>(i);
  }
  return -1;
}
