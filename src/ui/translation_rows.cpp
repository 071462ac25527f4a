/*
 * Looks up single fields by row key for the windows; a null registry and a lookup without a value
 * both give empty text, and HasTranslation alone tells an absent "t" from one that is there but
 * empty.
 */
#include "ui/translation_rows.h"

#include "store/all_data.h"
#include "store/translator_lookup.h"

std::string TranslatedText(const TAllData* tables, const std::string& key) {
  if (!tables) return {};
  return TranslatorField(*tables, key, "t").value_or(std::string());
}

std::string TranslatedTextOr(const TAllData* tables, const std::string& key, const char* fallback) {
  std::string text = TranslatedText(tables, key);
  return text.empty() ? std::string(fallback) : text;
}

std::string TranslatorFieldText(const TAllData* tables, const std::string& key, const std::string& field) {
  if (!tables) return {};
  return TranslatorField(*tables, key, field).value_or(std::string());
}

bool HasTranslation(const TAllData* tables, const std::string& key) {
  return tables && TranslatorField(*tables, key, "t").has_value();
}
