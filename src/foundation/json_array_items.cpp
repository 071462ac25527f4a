// Reading the items of JSON array texts with the program's tolerant cursor;
// only the missing closing "]" is forgiven at the array's own level.
#include "foundation/json_array_items.h"

#include <boost/json/serialize.hpp>
#include <boost/json/string_view.hpp>

#include "foundation/char_classes.h"
#include "foundation/tolerant_json.h"

namespace {

using tolerant_json::JsonCursor;
using tolerant_json::ValueKind;

TJSONItemKind ItemKind(ValueKind kind) {
  switch (kind) {
    case ValueKind::String:
      return TJSONItemKind::String;
    case ValueKind::Number:
      return TJSONItemKind::Number;
    case ValueKind::Array:
      return TJSONItemKind::Array;
    case ValueKind::Object:
      return TJSONItemKind::Object;
    default:
      return TJSONItemKind::Literal;
  }
}

// A value that ends at a delimiter: "1x" or "nullx" is no value.
bool EndsAtDelimiter(std::string_view text, size_t pos) {
  return pos >= text.size() || IsBlankChar(text[pos]) || text[pos] == ',' || text[pos] == ']';
}

}  // namespace

bool ReadJSONArrayItems(std::string_view text, std::vector<TJSONArrayItem>& items) {
  size_t start = 0;
  while (start < text.size() && IsBlankChar(text[start])) ++start;
  JsonCursor cursor(text, start);
  if (!cursor.Consume('[')) return false;
  if (cursor.Consume(']')) return true;
  while (true) {
    if (cursor.AtEnd()) return true;  // the closing "]" may be missing
    ValueKind kind = ValueKind::None;
    std::string_view raw;
    cursor.ResetStrict();
    if (!cursor.ReadValue(kind, raw) || !EndsAtDelimiter(text, cursor.Pos())) return false;
    TJSONArrayItem item;
    item.kind = ItemKind(kind);
    if (kind == ValueKind::String) {
      item.raw.assign(raw);
      item.value = tolerant_json::UnescapeString(raw);
    } else {
      // Nested values with names lacking quotes are handed on as strict JSON.
      item.raw = cursor.Strict() ? std::string(raw) : tolerant_json::ToStrictJson(raw);
      item.value = item.raw;
    }
    items.push_back(std::move(item));
    if (cursor.AtEnd() || cursor.Consume(']')) return true;
    if (!cursor.Consume(',')) return false;
  }
}

bool IsJSONNumberText(std::string_view text) {
  if (text.empty() || IsBlankChar(text.front())) return false;
  JsonCursor cursor(text);
  ValueKind kind = ValueKind::None;
  std::string_view raw;
  return cursor.ReadValue(kind, raw) && kind == ValueKind::Number && raw.size() == text.size();
}

bool IsJSONLiteralText(std::string_view text) {
  return text == "true" || text == "false" || text == "null";
}

std::string JSONStringText(std::string_view text) {
  return boost::json::serialize(boost::json::string_view(text.data(), text.size()));
}
