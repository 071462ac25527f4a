// JSON array texts: testing, shaping, picking items, merging, and reading
// them into and writing them from arrays of texts, integers and identifiers.
// Item values handed out as texts: strings unescaped, anything else its JSON.
// Malformed input gives the empty or shortest result; nothing raises.
// Any thread may call.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include <QStringList>

#include "foundation/json_list_texts.h"
#include "foundation/variant.h"

using TIntArray = std::vector<int32_t>;
using TIDArray = std::vector<int64_t>;

// --- Testing and shaping ---
// At least two bytes and the first is "[" (no blank before it).
bool IsJSONArrayText(std::string_view text);
// An array text unchanged, anything else wrapped in "[" and "]".
std::string EnsureJSONArray(std::string_view text);
// The text as a JSON string.
std::string QuoteJSON(std::string_view text);
// Item n (from 0); empty for n < 0, a text that is no array, or no item n.
std::string JSONArrayItem(int n, std::string_view arrayText);
// Index of the first item beginning with prefix; -1 when none or either is empty.
int JSONArrayIndexOfPrefix(std::string_view prefix, std::string_view arrayText);
// One array of the items of all; one text alone comes back unchanged.
std::string MergeJSONArrays(std::initializer_list<std::string_view> texts);
std::string MergeJSONArrays(const std::vector<std::string>& texts);
// An array text unchanged; otherwise one JSON string per character ("[]" for "").
std::string CharsToJSONArray(std::string_view text);
// The trimmed items of a separated list as a JSON array of strings; a text
// without items comes back unchanged.
std::string ListToJSONArray(std::string_view list, std::string_view separator);

// --- Reading ---
TTextArray JSONToTextArray(std::string_view text);
TTextArray VarToTextArray(const TVariant& value);
QStringList JSONToStringList(std::string_view text);
// Items read with the integer rule, 0 when one does not read.
void JSONToIntArray(TIntArray& values, std::string_view text);
void JSONToIDArray(TIDArray& values, std::string_view text);
TTextArray SplitUTF8(std::string_view text, std::string_view separator);

// --- Writing ---
std::string TextsToJSON(const TTextArray& texts);
// How TextsToJSONArray writes the items: as strings, or each read with the
// integer rule as a number (0 when it does not read).
enum class TJSONItems { Texts, Numbers };
std::string TextsToJSONArray(const TTextArray& texts, TJSONItems items);
std::string IDArrayToJSON(const TIDArray& values);
std::string IntArrayToJSON(const TIntArray& values);
// Flat: all items joined by ", ". Nested: an array of row arrays; items that
// are JSON numbers or true/false/null go bare, all others as JSON strings.
enum class TRowsText { Nested, Flat };
std::string Array2DToText(const TTextArray2D& rows, TRowsText form);
