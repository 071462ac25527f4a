// SQL "in" lists built from JSON arrays, separated lists and arrays.
#include "foundation/sql_lists.h"

#include "foundation/char_classes.h"
#include "foundation/json_array_items.h"
#include "foundation/json_arrays.h"
#include "foundation/json_list_texts.h"
#include "foundation/text_conversion.h"

namespace {

// A JSON array item as an SQL value; the array was read by the strict scanner,
// so numbers and literals are checked JSON.
std::string SQLValueOfItem(const TJSONArrayItem& item) {
  switch (item.kind) {
    case TJSONItemKind::Number:
    case TJSONItemKind::Literal:
      return item.raw;
    case TJSONItemKind::String:
      return QuoteSQLText(item.value);
    default:
      return QuoteSQLText(item.raw);  // a nested value can only be compared as text
  }
}

// A list item written bare when asked and when it is a number, else quoted.
std::string SQLValueOfText(std::string_view item, bool bare, TSQLQuote quote) {
  if (bare && IsSQLNumberText(item)) return std::string(item);
  return QuoteSQLText(item, quote);
}

// "(" + values + ")", or empty when there are none.
std::string Parenthesised(const std::vector<std::string>& values, bool emptyAsParens) {
  if (values.empty()) return emptyAsParens ? "()" : "";
  std::string out = "(";
  for (size_t i = 0; i < values.size(); ++i) {
    if (i) out += ',';
    out += values[i];
  }
  out += ')';
  return out;
}

template <typename Range>
std::string QuotedList(const Range& items, TSQLNumbers numbers, TSQLQuote quote) {
  const bool unquoted = numbers == TSQLNumbers::Bare;
  std::vector<std::string> values;
  for (std::string_view item : items) {
    if (unquoted && item.empty()) continue;
    values.push_back(SQLValueOfText(item, unquoted, quote));
  }
  return Parenthesised(values, false);
}

template <typename Range>
std::string IntList(const Range& numbers) {
  std::vector<std::string> values;
  for (int32_t n : numbers) values.push_back(IntToUTF8Cached(n));
  return Parenthesised(values, true);
}

}  // namespace

bool IsSQLNumberText(std::string_view s) {
  size_t i = 0;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
  const size_t start = i;
  while (i < s.size() && IsDigit(s[i])) ++i;
  if (i == start) return false;
  if (i < s.size() && s[i] == '.') {
    const size_t fraction = ++i;
    while (i < s.size() && IsDigit(s[i])) ++i;
    if (i == fraction) return false;
  }
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
    const size_t exponent = i;
    while (i < s.size() && IsDigit(s[i])) ++i;
    if (i == exponent) return false;
  }
  return i == s.size();
}

std::string SQLInList(std::string_view text, TSQLNumbers numbers, std::string_view separator) {
  std::vector<std::string> values;
  if (IsJSONArrayText(text)) {
    std::vector<TJSONArrayItem> items;
    ReadJSONArrayItems(text, items);  // a broken array gives the items before the fault
    for (const auto& item : items) values.push_back(SQLValueOfItem(item));
  } else {
    for (const auto& item : SplitToTexts(text, separator))
      values.push_back(SQLValueOfText(item, numbers == TSQLNumbers::Bare, TSQLQuote::Apostrophe));
  }
  return Parenthesised(values, false);
}

std::string SQLQuotedList(const std::vector<std::string>& items, TSQLNumbers numbers, TSQLQuote quote) {
  return QuotedList(items, numbers, quote);
}

std::string SQLQuotedList(std::initializer_list<std::string_view> items, TSQLNumbers numbers,
                          TSQLQuote quote) {
  return QuotedList(items, numbers, quote);
}

std::string IntsToSQLList(const std::vector<int32_t>& values) { return IntList(values); }

std::string IntsToSQLList(std::initializer_list<int32_t> values) { return IntList(values); }

std::string ArrayToSQLList(std::string_view text) {
  if (!IsJSONArrayText(text)) return {};
  std::vector<TJSONArrayItem> items;
  // A broken array gives no list: the items before the fault are no answer.
  if (!ReadJSONArrayItems(text, items)) return {};
  std::vector<std::string> values;
  for (const auto& item : items) values.push_back(SQLValueOfItem(item));
  return Parenthesised(values, true);
}
