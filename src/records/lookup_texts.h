// Lookup texts of identifier columns: which table a column's values point
// into, the rows of the listed keys, and the readable text of such a value
// (names of producers, class names, exposure limits, workplaces ...); plus the
// pick-control key and the numbered messages of the translation table.
// Nothing raises on missing data. Any thread that may read the store.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "store/load_data.h"

class TAllData;
class TSQLTolvaTableDB;

// The table a column's values point into; ldNone when unknown. A name not in
// the map is tried again with the part after its first "_".
LoadData TableIdByName(const TAllData& registry, std::string_view column);
// The field the stored values are compared with ("id" for most tables).
std::string LookupKeyColumn(LoadData table);
// The key a pick control derives from its text (kinds "0", "1", "5").
std::string LookupKeyOf(char kind, std::string_view text);
// The JSON array of the keys of picked rows (what a multi-pick field
// stores): numbers for tables keyed by identifier or "sid", texts otherwise;
// empty for an empty pick.
std::string PickedRowKeys(TAllData& registry, const TSQLTolvaTableDB& picked, LoadData table);
// Whether the lookup rows also carry their key column.
enum class TLookupKey { Without, With };
// The rows of the table whose key is in values (a JSON array or a ";" list),
// in the language; an empty result for ldNone or empty values.
std::unique_ptr<TSQLTolvaTableDB> LookupTableFor(TAllData& registry, std::string_view values,
                                                 const std::string& kind, const std::string& language,
                                                 TLookupKey keyColumn, LoadData table);
// The display text of the listed keys, in the order of the values.
std::string ResolveIdListText(TAllData& registry, std::string_view values, std::string_view column,
                              LoadData table, const std::string& language);
// The translated "yes" or "no".
std::string YesNoText(const TAllData& registry, bool value);
// Text and caption of message number n (translator row "m" + n, "typ" 4); both empty when missing.
std::array<std::string, 2> GetMessageTexts(TAllData& registry, int number);
// Every row of a lookup table as its key (the JSON text a pick stores: a
// number or a quoted text) and its display text, in table order; kind limits
// the statement table to one "typ". Empty for a table not in the store.
std::vector<std::pair<std::string, std::string>> LookupChoices(TAllData& registry, LoadData table,
                                                               const std::string& kind);
