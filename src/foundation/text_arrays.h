// Small operations on in-memory arrays of texts, integers and identifiers,
// and the generic search of any typed array. Text comparisons are exact byte
// comparisons unless stated. Any thread may call (on its own arrays).
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/json_arrays.h"
#include "foundation/json_list_texts.h"

// --- Text arrays ---
int IndexOfText(const TTextArray& items, std::string_view text);
int TextArrayIndexOf(const TTextArray& items, std::string_view text);
// Compares the trimmed upper-case forms (UpperUTF8).
int IndexOfTextCI(const TTextArray& items, std::string_view text);
int IndexOfOpenArray(std::string_view text, std::initializer_list<std::string_view> list);
int IndexOfRowByColumn(const TTextArray2D& rows, size_t column, std::string_view text);
// No item fails the number test (sign, digits, fraction, exponent, blanks
// around); an empty array is all numeric, an empty item is not numeric.
bool AllNumeric(const TTextArray& items);
// target := each distinct item of source once, in the order of first occurrence.
void UniqueTexts(const TTextArray& source, TTextArray& target);
void AddUniqueTexts(TTextArray& items, std::initializer_list<std::string_view> texts);
// The order in which AppendTexts adds the texts.
enum class TAppendOrder { AsGiven, Reversed };
void AppendTexts(TTextArray& items, std::initializer_list<std::string_view> texts, TAppendOrder order);
void ClearTexts(TTextArray& items);
// Removes the item at index; an index outside the array changes nothing.
void DeleteTextAt(TTextArray& items, int index);
// Joined by AddSeparated: leading empty items leave no separator, later ones do.
std::string JoinTexts(const TTextArray& items, std::string_view separator);
// Some item of otherList occurs as a whole item of list ("H300;H314" and
// "H314;H400" intersect, "H300" and "H3" do not).
bool ListsIntersect(std::string_view list, std::string_view otherList, std::string_view separator);

// --- Integer and identifier arrays ---
int IndexOfInt(const TIntArray& values, int32_t value);
void AddInt(TIntArray& values, int32_t value);
// Appends and gives the new index.
int AddID(TIDArray& values, int64_t value);
int IndexOfID(const TIDArray& values, int64_t value);

// --- Any typed array ---
template <typename T>
int DynArrayIndexOf(const std::vector<T>& values, const T& value) {
  const auto it = std::find(values.begin(), values.end(), value);
  return it == values.end() ? -1 : static_cast<int>(it - values.begin());
}

// Overwrites the first equal element or appends the value; gives its index.
template <typename T>
int DynArrayAddOrReplace(std::vector<T>& values, const T& value) {
  const int at = DynArrayIndexOf(values, value);
  if (at >= 0) {
    values[static_cast<size_t>(at)] = value;
    return at;
  }
  values.push_back(value);
  return static_cast<int>(values.size()) - 1;
}
