// What a list report reads besides the grid: the captions of a table's
// columns in another language, rows read again in that language, the
// prepared key/value list and the unit and density of an item row. Nothing
// raises on missing tables. Main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class TAllData;
class TBasicData;
class TSQLTolvaTableDB;

// (field, caption) pairs from "cols" of the type-1 translation row named
// after the table (trailing digits dropped), in the language.
std::vector<std::pair<std::string, std::string>> ColumnCaptionsIn(TAllData& registry, const std::string& tableName,
                                                                  const std::string& language);
// The rows with these identifiers in the language and schema: "id" first, then fields.
std::unique_ptr<TSQLTolvaTableDB> RowsByIdsIn(TBasicData& table, const std::vector<std::int64_t>& ids,
                                              const std::vector<std::string>& fields, const std::string& language,
                                              const std::string& schema);
// The prepared key/value list (ldTemp2) by identifier.
struct TKeyValueRow {
  std::int64_t id = 0;
  std::string value;
};
std::vector<TKeyValueRow> PreparedKeyValueRows(TAllData& registry);
// "jn" and "hustota" of an item row; empty texts when the row is missing.
struct TUnitDensity {
  std::string unit, density;
};
TUnitDensity UnitAndDensity(TBasicData& table, std::int64_t id);
