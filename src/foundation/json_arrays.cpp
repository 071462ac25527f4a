// JSON array texts: items are read with the one tolerant array reader and
// written with Boost.JSON or as the validated JSON text of an item.
#include "foundation/json_arrays.h"

#include <boost/json/array.hpp>
#include <boost/json/serialize.hpp>

#include "foundation/char_classes.h"
#include "foundation/json_array_items.h"
#include "foundation/text_conversion.h"
#include "foundation/text_editing.h"
#include "foundation/utf8_sequences.h"

namespace {

// An item of a merged array: the items of an array text, or the text itself
// as one more item (its JSON when it is a JSON value, else a JSON string).
void AppendMergeItems(std::string_view text, std::string& out) {
  // Every item is written with a comma after it, and MergeTexts strips the last one. An array that
  // breaks off midway still contributes the items before the fault, as the result of that read is
  // ignored.
  std::vector<TJSONArrayItem> items;
  const std::string_view t = TrimBlanksLeft(text);
  if (!t.empty() && t.front() == '[') {
    ReadJSONArrayItems(t, items);
  } else if (!ReadJSONArrayItems(InBrackets(text), items)) {
    // A failed read can leave items behind: "1 2" yields 1 and then stops. They are dropped so
    // that the text goes in once, as a single string.
    items.clear();
    out += JSONStringText(text);
    out += ',';
    return;
  }
  for (const auto& item : items) {
    // raw keeps the quotes and escapes of a string, so it can be copied into the new array; the
    // unescaped value of a string would not be valid JSON there.
    out += item.raw;
    out += ',';
  }
}

// Takes both list forms, since their elements convert to string_view. No texts give "", a single
// text comes back unread, and several empty ones give "[]". Example: "[1,2]" and "3" collect as
// "1,2,3," and become "[1,2,3]".
template <typename Range>
std::string MergeTexts(const Range& texts) {
  if (texts.size() == 0) return {};
  if (texts.size() == 1) return std::string(*texts.begin());
  std::string out;
  for (std::string_view text : texts) {
    if (text.empty() || text == "[]") continue;
    AppendMergeItems(text, out);
  }
  while (!out.empty() && out.back() == ',') out.pop_back();
  return InBrackets(out);
}

template <typename Number>
std::string NumbersToJSON(const std::vector<Number>& values) {
  std::string out = "[";
  for (size_t i = 0; i < values.size(); ++i) {
    if (i) out += ',';
    out += IntToUTF8Cached(values[i]);
  }
  out += ']';
  return out;
}

}  // namespace

// --- Testing and shaping ---

bool IsJSONArrayText(std::string_view text) { return text.size() >= 2 && text[0] == '['; }

std::string EnsureJSONArray(std::string_view text) {
  if (IsJSONArrayText(text)) return std::string(text);
  return InBrackets(text);
}

std::string QuoteJSON(std::string_view text) { return JSONStringText(text); }

std::string JSONArrayItem(int n, std::string_view arrayText) {
  if (n < 0) return {};
  std::vector<TJSONArrayItem> items;
  // Reads the array directly, so a bare value such as "5" has no items here, unlike in
  // JSONArrayToTexts. Items before a fault can still be picked.
  ReadJSONArrayItems(arrayText, items);
  if (static_cast<size_t>(n) >= items.size()) return {};
  return items[static_cast<size_t>(n)].value;
}

int JSONArrayIndexOfPrefix(std::string_view prefix, std::string_view arrayText) {
  if (prefix.empty() || arrayText.empty()) return -1;
  const TTextArray items = JSONArrayToTexts(arrayText);
  for (size_t i = 0; i < items.size(); ++i) {
    // Compares with the unescaped content, byte for byte. substr stops at the end of a shorter
    // item, which then simply does not match.
    if (std::string_view(items[i]).substr(0, prefix.size()) == prefix) return static_cast<int>(i);
  }
  return -1;
}

std::string MergeJSONArrays(std::initializer_list<std::string_view> texts) {
  return MergeTexts(texts);
}

std::string MergeJSONArrays(const std::vector<std::string>& texts) { return MergeTexts(texts); }

std::string CharsToJSONArray(std::string_view text) {
  if (IsJSONArrayText(text)) return std::string(text);
  boost::json::array chars;
  for (size_t i = 0; i < text.size();) {
    const size_t n = UTF8SequenceAt(text, i);
    if (n == 0) {
      chars.emplace_back("\xEF\xBF\xBD");  // a broken byte cannot go into JSON as it is
      ++i;
      continue;
    }
    // The length is passed along because text is a view and the character in it is not followed by
    // a zero byte.
    chars.emplace_back(boost::json::string_view(text.data() + i, n));
    i += n;
  }
  return boost::json::serialize(chars);
}

std::string ListToJSONArray(std::string_view list, std::string_view separator) {
  const TTextArray pieces = SplitToTexts(list, separator);
  // Empty only for what IsEmptyJSON accepts, so "" stays "" and "[]" stays "[]". Empty pieces
  // between separators are kept: "a,,b" split at "," gives three strings.
  if (pieces.empty()) return std::string(list);
  boost::json::array items;
  for (const auto& piece : pieces) items.emplace_back(TrimUTF8(piece));
  return boost::json::serialize(items);
}

// --- Reading ---

TTextArray JSONToTextArray(std::string_view text) { return JSONArrayToTexts(text); }

TTextArray VarToTextArray(const TVariant& value) { return VarToTexts(value); }

QStringList JSONToStringList(std::string_view text) {
  QStringList list;
  for (const auto& item : JSONArrayToTexts(text)) list.append(UTF8ToStr(item));
  return list;
}

void JSONToIntArray(TIntArray& values, std::string_view text) {
  values.clear();
  for (const auto& item : JSONArrayToTexts(text)) {
    const int64_t v = UTF8ToInt64Def(item, 0);
    // Read as 64 bits first so that the range can be tested: 3000000000 becomes 0 instead of a
    // truncated number. An entry is added for each item, so indexes match those of the array.
    values.push_back(v >= INT32_MIN && v <= INT32_MAX ? static_cast<int32_t>(v) : 0);
  }
}

void JSONToIDArray(TIDArray& values, std::string_view text) {
  values.clear();
  for (const auto& item : JSONArrayToTexts(text)) values.push_back(UTF8ToInt64Def(item, 0));
}

TTextArray SplitUTF8(std::string_view text, std::string_view separator) {
  return SplitToTexts(text, separator);
}

// --- Writing ---

std::string TextsToJSON(const TTextArray& texts) { return TextsToJSONArray(texts, TJSONItems::Texts); }

std::string TextsToJSONArray(const TTextArray& texts, TJSONItems items) {
  boost::json::array values;
  values.reserve(texts.size());
  for (const auto& text : texts) {
    if (items == TJSONItems::Numbers) {
      values.emplace_back(UTF8ToInt64Def(text, 0));
    } else {
      values.emplace_back(text);
    }
  }
  return boost::json::serialize(values);
}

std::string IDArrayToJSON(const TIDArray& values) { return NumbersToJSON(values); }

std::string IntArrayToJSON(const TIntArray& values) { return NumbersToJSON(values); }

std::string Array2DToText(const TTextArray2D& rows, TRowsText form) {
  std::string out;
  if (form == TRowsText::Flat) {
    bool first = true;
    for (const auto& row : rows) {
      for (const auto& item : row) {
        // first spans all rows, so an empty row adds no separator: the rows {a, b}, {} and {c}
        // give "a, b, c". Items are not escaped in this form.
        if (!first) out += ", ";
        out += item;
        first = false;
      }
    }
    return out;
  }
  out += '[';
  for (size_t r = 0; r < rows.size(); ++r) {
    if (r) out += ',';
    out += '[';
    for (size_t i = 0; i < rows[r].size(); ++i) {
      if (i) out += ',';
      // "12" goes out bare, while "012" and an empty text are quoted, since neither is a JSON
      // number.
      const std::string& item = rows[r][i];
      // A validated number or literal is its own JSON; anything else is escaped.
      out += IsJSONNumberText(item) || IsJSONLiteralText(item) ? item : JSONStringText(item);
    }
    out += ']';
  }
  out += ']';
  return out;
}
