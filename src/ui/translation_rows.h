// The rows of the translation table that windows read: control texts (type
// 2) by key, numbered messages (type 4) and single texts. Main thread.
#pragma once

#include <optional>
#include <string>
#include <unordered_map>

class TAllData;
class TBasicData;

// What a type-2 row gives a control: caption or text, hint, empty-field prompt.
struct TControlText {
  std::string t, h, e;
};
using TControlTexts = std::unordered_map<std::string, TControlText>;

// Every type-2 row of the table ("typ" read as a number); empty without rows.
TControlTexts ReadControlTexts(TBasicData& translator);

// A numbered message: text, instruction line and check-box text.
struct TNumberedMessage {
  std::string t, c, v;
};
// The type-4 row "m<number>"; nothing without the table or the row.
std::optional<TNumberedMessage> ReadNumberedMessage(const TAllData* tables, int number);

// "t" of the row named key; empty when the table or the row is missing.
std::string TranslatedText(const TAllData* tables, const std::string& key);
// The same, or fallback (the Czech built-in text) when it is empty.
std::string TranslatedTextOr(const TAllData* tables, const std::string& key, const char* fallback);
// Any field of the row named key; empty when missing.
std::string TranslatorFieldText(const TAllData* tables, const std::string& key, const std::string& field);
// Whether the translation table exists and holds the row.
bool HasTranslation(const TAllData* tables, const std::string& key);
