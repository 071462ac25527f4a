// Single texts of the translation table that windows read (the rows
// themselves: records/translator_rows.h). Main thread.
#pragma once

#include <string>

class TAllData;

// "t" of the row named key; empty when the table or the row is missing.
std::string TranslatedText(const TAllData* tables, const std::string& key);
// The same, or fallback (the Czech built-in text) when it is empty.
std::string TranslatedTextOr(const TAllData* tables, const std::string& key, const char* fallback);
// Any field of the row named key; empty when missing.
std::string TranslatorFieldText(const TAllData* tables, const std::string& key, const std::string& field);
// Whether the translation table exists and holds the row.
bool HasTranslation(const TAllData* tables, const std::string& key);
