// SQL texts built from data: the one quoting helper for text values and the
// check of field names. Every text value that goes into an SQL statement
// without a bound parameter goes through QuoteSQLText; every field name
// through CheckSQLFieldName. Any thread may call.
#pragma once

#include <string>
#include <string_view>

// How an apostrophe is written: as itself, or as the JSON escape "\u0027" when
// the SQL text travels inside a JSON string and must carry no raw apostrophe.
enum class TSQLQuote { Apostrophe, JsonEscaped };

// The text as an SQL string literal: in apostrophes, an apostrophe inside doubled.
std::string QuoteSQLText(std::string_view text, TSQLQuote quote = TSQLQuote::Apostrophe);
// True when name is not empty and holds only A-Z, a-z, 0-9 and "_".
bool IsSQLFieldName(std::string_view name);
// Raises ETolvaException (Err_invalid_name) unless IsSQLFieldName; gives name back.
std::string_view CheckSQLFieldName(std::string_view name);
