// Pick lists that live in no register table: the kinds of the list report,
// the criteria of the search over all data files and the columns two data
// files can be compared by. Written as {"key", "value"} rows into the
// scratch table (`ldTemp`, or `ldTemp2` for a language other than the data
// language) for the report dialogs to pick from. Main thread.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TAllData;

namespace reporting {

using TKeyValueRows = std::vector<std::pair<std::string, std::string>>;

// The rows of a named list in a language: "rlist", "rallfiles", "rcompare".
// A value is the translator key's text "t", or the key itself when that is
// empty. An unknown name gives no rows.
TKeyValueRows KeyValueListRows(TAllData& registry, std::string_view name, const std::string& language);

// Writes the named list into the scratch table (rows 1..n, emptied first)
// with the "keyvalue" column definitions and the list's title; gives the
// number of rows. An unknown name, or a list without rows, leaves the
// target as it was and gives 0.
int PrepareKeyValueList(TAllData& registry, std::string_view name, const std::string& language);

// Writes given rows as a key/value list under a title into the scratch
// table of the language, as PrepareKeyValueList does; no rows leave the
// target as it was. Gives the number of rows written.
int WriteKeyValueList(TAllData& registry, const TKeyValueRows& rows, const std::string& title,
                      const std::string& language);

// The text "t" of a translator key in a language (empty when none).
std::string KeyValueListTitle(TAllData& registry, const std::string& translatorKey, const std::string& language);

}  // namespace reporting
