// Dates in data ("yyyy-MM-dd") and on screen (the local short date format):
// the one-time adjustment of the process-wide format, the input mask of date
// edits, and reading, writing and re-writing date texts.
#pragma once

#include <QDate>
#include <QString>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/format_settings.h"

// Main thread, once at start before other threads run: thousands separator a
// space; a locale date separator of several characters (". ") is reduced to
// its first non-blank character, in the separator and in the short pattern.
void FixLocaleFormats();
// The same on given settings, with the locale's separator text given.
void FixLocaleFormats(TFormatSettings& settings, std::string_view localeDateSeparator);

// Input mask of date edits for the short date pattern: "yyyy" parts become
// "9999", other parts "#9" ("!#9.#9.9999;1; "); "!99.99.9999;1; " when the
// pattern does not split into three parts.
QString DateEditMask();
QString DateEditMask(const TFormatSettings& settings);

// The date as text with the settings' short date pattern; empty for an
// invalid date.
std::string DateToText(const QDate& date, const TFormatSettings& settings);

// The text read as a date in the order and with the separator of the settings'
// short date pattern (one- or two-digit day and month, two- or four-digit year);
// nothing when it does not read.
std::optional<QDate> TextToDate(std::string_view text, const TFormatSettings& settings);

// The date of a document in that language: the data format for "EN",
// "d.M.yyyy" for "CZ" and "SK" whatever the session's locale, else the local
// (process-wide) format; an empty language means the current data language
// (state_settings.h).
std::string FormatDateLang(std::string_view language, const QDate& date);

// The text read with the source settings and written with the target's short
// date pattern; the empty text when it does not read as a date.
QString ReformatDate(std::string_view text, const TFormatSettings& source,
                     const TFormatSettings& target);
