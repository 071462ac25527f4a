// SQL lists for "in" conditions: "(" + values separated by "," + ")", without
// blanks, built from JSON array texts, separated lists, text lists and integer
// lists. Data never changes the statement: texts always become SQL literals
// through QuoteSQLText, and a value is written bare only when it is a number.
// An empty result means there is no list. Any thread may call; nothing raises.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/sql_text.h"

// The whole text is a number that may stand bare in SQL: optional sign,
// digits, optional fraction and exponent.
bool IsSQLNumberText(std::string_view text);
// How the items of a text list are written: all quoted, or numbers bare.
enum class TSQLNumbers { Quoted, Bare };
// A JSON array text: strings quoted, numbers, true, false and null bare.
// Otherwise the items of the separated list (not trimmed), quoted, or with
// Bare, written bare when they are numbers. Empty when there is no item.
std::string SQLInList(std::string_view text, TSQLNumbers numbers, std::string_view separator);
// Every item quoted in the quote's form; with Bare, empty items are skipped
// and numbers go bare. Empty when none.
std::string SQLQuotedList(const std::vector<std::string>& items, TSQLNumbers numbers,
                          TSQLQuote quote = TSQLQuote::Apostrophe);
std::string SQLQuotedList(std::initializer_list<std::string_view> items, TSQLNumbers numbers,
                          TSQLQuote quote = TSQLQuote::Apostrophe);
// "(5,-3)"; no numbers give "()".
std::string IntsToSQLList(const std::vector<int32_t>& values);
std::string IntsToSQLList(std::initializer_list<int32_t> values);
// The items of a JSON array text as an SQL list ("[]" gives "()"): numbers
// and literals bare, strings always as SQL literals (data must not become a
// column name). A text that is no JSON array gives the empty text.
std::string ArrayToSQLList(std::string_view text);
