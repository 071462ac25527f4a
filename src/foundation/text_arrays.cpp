// Operations on arrays of texts, integers and identifiers.
#include "foundation/text_arrays.h"

#include <unordered_set>

#include "foundation/char_classes.h"
#include "foundation/text_editing.h"

namespace {

// One left-to-right scan over the trimmed text; it passes only when the scan reaches the end.
// Digits before and after the point share one count, so "5." and ".5" pass while "." and "-" fail.
// A comma stops the scan, so "1,5" is not numeric here.
bool IsNumberText(std::string_view s) {
  s = TrimBlanks(s);
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  size_t digits = 0;
  while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t expDigits = 0;
    while (i < s.size() && IsDigit(s[i])) ++i, ++expDigits;
    if (expDigits == 0) return false;
  }
  return i == s.size();
}

// The other list's items: every separator and line break ends an item; a
// break at the very end starts no further item.
std::vector<std::string> ItemsOf(std::string_view list, std::string_view separator) {
  // Turning each separator into a line break leaves one kind of boundary to look for. An empty
  // separator changes nothing, so then only line breaks split.
  const std::string lines = ReplaceAllUTF8(list, separator, "\n");
  std::vector<std::string> items;
  size_t from = 0;
  // Empty items in the middle are kept: "a;;b" gives "a", "" and "b", while "a;" gives only "a".
  while (from < lines.size()) {
    size_t at = lines.find_first_of("\r\n", from);
    if (at == std::string::npos) at = lines.size();
    items.push_back(lines.substr(from, at - from));
    // CR LF counts as one break; without this step "a\r\nb" would yield an empty item in between.
    if (at < lines.size() && lines[at] == '\r' && at + 1 < lines.size() && lines[at + 1] == '\n')
      ++at;
    from = at + 1;
  }
  return items;
}

}  // namespace

// --- Text arrays ---

int IndexOfText(const TTextArray& items, std::string_view text) { return IndexOfUTF8(text, items); }

int TextArrayIndexOf(const TTextArray& items, std::string_view text) {
  return IndexOfUTF8(text, items);
}

int IndexOfTextCI(const TTextArray& items, std::string_view text) {
  const std::string wanted = UpperUTF8(TrimUTF8(text));
  for (size_t i = 0; i < items.size(); ++i) {
    if (UpperUTF8(TrimUTF8(items[i])) == wanted) return static_cast<int>(i);
  }
  return -1;
}

int IndexOfOpenArray(std::string_view text, std::initializer_list<std::string_view> list) {
  int i = 0;
  for (std::string_view item : list) {
    if (item == text) return i;
    ++i;
  }
  return -1;
}

int IndexOfRowByColumn(const TTextArray2D& rows, size_t column, std::string_view text) {
  return IndexOfInColumn(text, rows, column);
}

bool AllNumeric(const TTextArray& items) {
  return std::all_of(items.begin(), items.end(), [](const std::string& s) { return IsNumberText(s); });
}

void UniqueTexts(const TTextArray& source, TTextArray& target) {
  TTextArray unique;
  // The set holds views into the strings of source, so source must not change until the loop ends.
  // That is why the result grows in a separate array.
  std::unordered_set<std::string_view> seen;
  for (const auto& item : source) {
    if (seen.insert(item).second) unique.push_back(item);
  }
  target = std::move(unique);  // source and target may be the same array
}

void AddUniqueTexts(TTextArray& items, std::initializer_list<std::string_view> texts) {
  for (std::string_view text : texts) {
    // The search also covers texts appended earlier in this call, so a text given twice is added
    // once.
    if (IndexOfUTF8(text, items) < 0) items.emplace_back(text);
  }
}

void AppendTexts(TTextArray& items, std::initializer_list<std::string_view> texts, TAppendOrder order) {
  if (order == TAppendOrder::Reversed) {
    for (auto it = std::rbegin(texts); it != std::rend(texts); ++it) items.emplace_back(*it);
  } else {
    for (std::string_view text : texts) items.emplace_back(text);
  }
}

void ClearTexts(TTextArray& items) { items.clear(); }

void DeleteTextAt(TTextArray& items, int index) {
  if (index < 0 || static_cast<size_t>(index) >= items.size()) return;
  items.erase(items.begin() + index);
}

std::string JoinTexts(const TTextArray& items, std::string_view separator) {
  std::string out;
  // An empty result is what marks the first item: "", "a", "", "b" joined with ";" give "a;;b".
  for (const auto& item : items) AddSeparated(out, item, separator);
  return out;
}

bool ListsIntersect(std::string_view list, std::string_view otherList,
                    std::string_view separator) {
  // Separators at both ends let one substring search match whole items: ";H300;H314;" contains
  // ";H314;" but not ";H3;". Only otherList is split at line breaks; in list they stay part of an
  // item. An empty otherList has no items and gives false.
  const std::string wrapped = std::string(separator) + std::string(list) + std::string(separator);
  for (const auto& item : ItemsOf(otherList, separator)) {
    const std::string needle = std::string(separator) + item + std::string(separator);
    if (wrapped.find(needle) != std::string::npos) return true;
  }
  return false;
}

// --- Integer and identifier arrays ---

int IndexOfInt(const TIntArray& values, int32_t value) { return DynArrayIndexOf(values, value); }

void AddInt(TIntArray& values, int32_t value) { values.push_back(value); }

int AddID(TIDArray& values, int64_t value) {
  values.push_back(value);
  return static_cast<int>(values.size()) - 1;
}

int IndexOfID(const TIDArray& values, int64_t value) { return DynArrayIndexOf(values, value); }
