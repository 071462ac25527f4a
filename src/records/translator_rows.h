// Rows of the translation table that windows read: the control texts (type
// 2) by key, a numbered message (type 4) and the texts of a few keys in one
// language. Main thread (they read the store).
#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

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

// The texts of one key's row: text, hint and their second forms.
struct TTranslationRow {
  std::string t, h, t2, h2;
};
using TTranslationRows = std::unordered_map<std::string, TTranslationRow>;
// The rows of the keys in language ("" the program's); a key without a row is
// missing, and of two rows of one key the first counts.
TTranslationRows ReadTranslationRows(TAllData& tables, const std::vector<std::string>& keys,
                                     const std::string& language);
