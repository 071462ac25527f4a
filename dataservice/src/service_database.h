// The data service's database: one SQLite file holding, per schema ("tolva"
// for global data, one schema per customer), six-column tables named
// "<schema>.<table>" keyed by ID and language (a record held per language has
// one row per language under one ID), plus the service's own bookkeeping (deleted rows, change
// history, password hashes, the stamp clock). Any thread; statements are
// serialised by the store's lock.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include "foundation/protocol_constants.h"
#include "store/sqlite_store.h"

inline constexpr std::string_view kGlobalSchema = "tolva";
inline constexpr std::int64_t kFirstOwnID = kOwnIdBound;

// One stored row.
struct TServiceRow {
  std::int64_t id = 0;
  std::string lang = "A";
  std::string data = "{}";  // the record's JSON object text
  std::int64_t lastModified = 0;
  std::string indexChar;
  std::int64_t indexInt = 0;
};

class TServiceDatabase {
 public:
  explicit TServiceDatabase(const std::string& path);

  // Schema and table names: [A-Za-z0-9_], beginning with a letter or digit, at most 64.
  static bool ValidName(std::string_view name);

  bool IsEmpty() const;  // no schema yet
  bool SchemaExists(std::string_view schema) const;
  void AddSchema(std::string_view schema);
  bool TableExists(std::string_view schema, std::string_view table) const;
  void EnsureTable(std::string_view schema, std::string_view table);

  // A new change stamp: Unix milliseconds, strictly increasing.
  std::int64_t NextStamp();
  // The service's time for answers (Unix milliseconds).
  static std::int64_t Now();

  // Rows (and deletions, with state 0) changed after the stamp, oldest first;
  // language filter: rows of that language and of "A" (no filter when empty).
  boost::json::array RowsSince(std::string_view schema, std::string_view table,
                               std::int64_t stamp, std::string_view lang) const;
  // Rows matching a client's condition, run read-only under an authorizer that
  // allows reading this one table and calling JsonGet and LIKE only. Throws
  // ETolvaException (Err_invalid_value) for a refused or malformed condition.
  boost::json::array RowsWhere(std::string_view schema, std::string_view table,
                               std::string_view condition, std::string_view lang) const;
  std::optional<TServiceRow> Row(std::string_view schema, std::string_view table,
                                 std::int64_t id) const;
  // Highest ID of a table (0 when empty).
  std::int64_t MaxID(std::string_view schema, std::string_view table) const;

  // Writes a row (a new one when its ID is 0 or below: the next ID from
  // `firstID` up), stamps it and records the change; returns the stored row.
  TServiceRow WriteRow(std::string_view schema, std::string_view table, TServiceRow row,
                       std::string_view user, std::int64_t firstID);
  // Stores rows with their own IDs in one transaction (seed data); each gets a stamp.
  void ImportRows(std::string_view schema, std::string_view table,
                  const std::vector<TServiceRow>& rows);
  // Deletes a row and keeps its deletion for later pulls; false when absent.
  bool DeleteRow(std::string_view schema, std::string_view table, std::int64_t id,
                 std::string_view user);
  // Change history of one row (all rows for a negative ID), as rows of "updatelog".
  boost::json::array History(std::string_view schema, std::string_view table,
                             std::int64_t rowID) const;

  // User-password hashes (PBKDF2 form) per customer and user name.
  void SetPasswordHash(std::string_view lic, std::string_view user, std::string_view hash);
  bool CheckPasswordHash(std::string_view lic, std::string_view user, std::string_view hash) const;

  // The row form sent to clients.
  static boost::json::object RowJson(const TServiceRow& row, bool deleted = false);

  const SqliteStore& Store() const { return store_; }

 private:
  SqliteStore store_;
};

// "\"schema.table\"": the quoted SQL name of a schema's table (names must be valid).
std::string QualifiedTable(std::string_view schema, std::string_view table);
