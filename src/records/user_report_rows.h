// What the user report reads from the store: the saved report
// definitions, the statement rows of one type (the H statements of a
// pictogram, the pictograms' own rows) and a data file's item rows. Nothing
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

// {id, name} of every saved report definition, by name in the user's collation.
std::vector<std::pair<std::int64_t, std::string>> SavedUserReports(TAllData& registry);

// A statement row: its code ("veta") and text ("t").
struct TStatementText {
  std::string code, text;
};
// The statement rows of the type ("typ", such as "GHS01" or "GHS"), in table order.
std::vector<TStatementText> StatementRowsOfType(TAllData& registry, const std::string& type);

// Every item row of a data file with the fields (names the caller's own); never null.
std::unique_ptr<TSQLTolvaTableDB> UserReportItemRows(TBasicData& items, const std::vector<std::string>& fields);
