// Scanner of JSON array texts. Nested arrays and objects and escaped strings
// are checked with Boost.JSON; flat items are checked here.
#include "foundation/json_array_items.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <boost/json/string.hpp>
#include <boost/json/value.hpp>

namespace {

bool IsBlank(char c) { return static_cast<unsigned char>(c) < 33; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Length of the JSON number at the start of s, 0 when there is none.
size_t NumberLength(std::string_view s) {
  size_t i = 0;
  if (i < s.size() && s[i] == '-') ++i;
  if (i >= s.size() || !IsDigit(s[i])) return 0;
  if (s[i] == '0') {
    ++i;
  } else {
    while (i < s.size() && IsDigit(s[i])) ++i;
  }
  if (i < s.size() && s[i] == '.') {
    ++i;
    if (i >= s.size() || !IsDigit(s[i])) return 0;
    while (i < s.size() && IsDigit(s[i])) ++i;
  }
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    if (i >= s.size() || !IsDigit(s[i])) return 0;
    while (i < s.size() && IsDigit(s[i])) ++i;
  }
  return i;
}

// Length of the string starting with the quote at s[0], 0 when unterminated.
size_t StringLength(std::string_view s, bool& escaped) {
  escaped = false;
  for (size_t i = 1; i < s.size(); ++i) {
    if (s[i] == '\\') {
      escaped = true;
      ++i;
    } else if (s[i] == '"') {
      return i + 1;
    }
  }
  return 0;
}

// Length of the nested array or object starting at s[0], 0 when unbalanced.
size_t NestedLength(std::string_view s) {
  int depth = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '"') {
      bool escaped = false;
      const size_t n = StringLength(s.substr(i), escaped);
      if (n == 0) return 0;
      i += n - 1;
    } else if (c == '[' || c == '{') {
      ++depth;
    } else if (c == ']' || c == '}') {
      if (--depth == 0) return i + 1;
    }
  }
  return 0;
}

bool StrictlyParses(std::string_view text) {
  boost::system::error_code ec;
  boost::json::parse(text, ec);
  return !ec;
}

// Reads one item at the start of s; 0 when there is none or it is malformed.
size_t ReadItem(std::string_view s, TJSONArrayItem& item) {
  if (s.empty()) return 0;
  const char c = s[0];
  if (c == '"') {
    bool escaped = false;
    const size_t n = StringLength(s, escaped);
    if (n == 0) return 0;
    item.kind = TJSONItemKind::String;
    item.raw.assign(s.substr(0, n));
    if (!escaped) {
      item.value.assign(s.substr(1, n - 2));
      return n;
    }
    boost::system::error_code ec;
    const boost::json::value v = boost::json::parse(item.raw, ec);
    if (ec || !v.is_string()) return 0;
    item.value.assign(v.get_string().data(), v.get_string().size());
    return n;
  }
  if (c == '[' || c == '{') {
    const size_t n = NestedLength(s);
    if (n == 0 || !StrictlyParses(s.substr(0, n))) return 0;
    item.kind = c == '[' ? TJSONItemKind::Array : TJSONItemKind::Object;
    item.raw.assign(s.substr(0, n));
    item.value = item.raw;
    return n;
  }
  size_t n = NumberLength(s);
  if (n > 0) {
    item.kind = TJSONItemKind::Number;
  } else {
    for (std::string_view literal : {"true", "false", "null"}) {
      if (s.substr(0, literal.size()) == literal) n = literal.size();
    }
    if (n == 0) return 0;
    item.kind = TJSONItemKind::Literal;
  }
  // A number or literal must end at a delimiter ("1x" and "nullx" are malformed).
  if (n < s.size() && !IsBlank(s[n]) && s[n] != ',' && s[n] != ']') return 0;
  item.raw.assign(s.substr(0, n));
  item.value = item.raw;
  return n;
}

}  // namespace

bool ReadJSONArrayItems(std::string_view text, std::vector<TJSONArrayItem>& items) {
  size_t i = 0;
  auto skipBlanks = [&] {
    while (i < text.size() && IsBlank(text[i])) ++i;
  };
  skipBlanks();
  if (i >= text.size() || text[i] != '[') return false;
  ++i;
  skipBlanks();
  if (i < text.size() && text[i] == ']') return true;
  while (true) {
    skipBlanks();
    if (i >= text.size()) return true;  // the closing "]" may be missing
    TJSONArrayItem item;
    const size_t n = ReadItem(text.substr(i), item);
    if (n == 0) return false;
    items.push_back(std::move(item));
    i += n;
    skipBlanks();
    if (i >= text.size() || text[i] == ']') return true;
    if (text[i] != ',') return false;
    ++i;
  }
}

bool IsJSONNumberText(std::string_view text) {
  return !text.empty() && NumberLength(text) == text.size();
}

bool IsJSONLiteralText(std::string_view text) {
  return text == "true" || text == "false" || text == "null";
}

std::string JSONStringText(std::string_view text) {
  return boost::json::serialize(boost::json::string_view(text.data(), text.size()));
}
