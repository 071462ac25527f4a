// The questions the record editor asks of a register table before a save:
// whether the identifying values are unique, which one-character marks are
// taken, and the rows of the info and statement tables its rules read. All
// values are bound. Main thread (they read the store).
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class TAllData;
class TBasicData;
class TSQLTolvaTableDB;

// A "like" pattern that matches text literally inside other text (escape "\").
std::string ContainsPattern(std::string_view text);

// One identifying field of a uniqueness check.
enum class TUniqueMatch { Exact, Numeric, Contains };
struct TUniqueCondition {
  std::string field;
  std::string value;
  TUniqueMatch match = TUniqueMatch::Exact;
};
// True when no row other than ownId (-1: a new record) holds the values;
// all values are bound. keyField is "id" or "rowid".
bool IsUniqueInTable(const TBasicData& table, const std::vector<TUniqueCondition>& conditions, std::int64_t ownId,
                     const std::string& keyField);

// The one-character values of "mark" in the shared rows (global) or the customer's own rows.
std::set<char> TakenMarks(TBasicData& table, bool global);

// The class codes listed in "m" of the info row "eccsinfoclass": the classes that take an M factor.
std::vector<std::string> MFactorClasses(TAllData& registry);

// Row identifier and "veta" of every statement row of the table.
struct TStatementRow {
  std::int64_t id = 0;
  std::string code;
};
std::vector<TStatementRow> StatementRows(TBasicData& statements);
