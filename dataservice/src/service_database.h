// The data service's database: one SQLite file holding, per schema ("tolva"
// for global data, one schema per customer), six-column tables named
// "<schema>.<table>" keyed by ID and language (a record held per language has
// one row per language under one ID), plus the service's own bookkeeping (deleted rows, change
// history, password hashes, the stamp clock). Any thread: writes are
// serialised on one connection, reads go to a small pool of read-only
// connections (WAL), and clients' conditions to their own limited ones.
#pragma once

#include <functional>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <shared_mutex>
#include <stdexcept>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include "foundation/protocol_constants.h"
#include "fair_slots.h"
#include "store/sqlite_store.h"

struct sqlite3;

inline constexpr std::string_view kGlobalSchema = "tolva";
inline constexpr std::int64_t kFirstOwnID = kOwnIdBound;
// The highest ID a customer's record may have: the largest integer every JSON
// reader keeps exactly, far below the 64-bit limit so that the next ID never overflows.
inline constexpr std::int64_t kLastOwnID = 9007199254740991;

// Limits of the connections that run clients' conditions.
struct TConditionLimits {
  int maxTextBytes = 4 << 20;            // longest text or blob a condition may make
  int maxLikePattern = 1000;             // longest LIKE pattern
  std::int64_t heapLimit = 1ll << 30;    // SQLite's heap in the whole process
  // SQLite heap one condition may take (its statement, values and pages read):
  // the conditions together stay far below the process's limit, which is kept
  // for the writer and the readers.
  std::int64_t memoryLimit = 64ll << 20;
  std::chrono::milliseconds timeLimit{5000};  // one condition's statement
  std::chrono::milliseconds busyWait{1000};   // the wait for a free condition connection
  // Conditions running back to back keep the write-ahead log from being
  // reset; at this size new ones wait until the running ones have ended
  // (within their time limit) and the log has been emptied.
  std::int64_t walLimit = 64ll << 20;
};

// All connections for clients' conditions are busy: try again later.
class TConditionBusy : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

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
  explicit TServiceDatabase(const std::string& path, TConditionLimits limits = {});
  ~TServiceDatabase();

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
  // The same rows written as answer text (each as RowJson writes it, joined
  // by commas) onto `out`; returns how many.
  std::size_t AppendRowsSince(std::string& out, std::string_view schema, std::string_view table,
                              std::int64_t stamp, std::string_view lang) const;
  // Rows matching a client's condition, run read-only under an authorizer that
  // allows reading this one table and calling JsonGet and LIKE only. Throws
  // ETolvaException (Err_invalid_value) for a refused or malformed condition.
  boost::json::array RowsWhere(std::string_view schema, std::string_view table,
                               std::string_view condition, std::string_view lang) const;
  std::optional<TServiceRow> Row(std::string_view schema, std::string_view table,
                                 std::int64_t id) const;
  // The row as the writers' connection sees it: every committed write, and
  // those of the transaction open on Store(). The table must exist.
  std::optional<TServiceRow> WriterRow(std::string_view schema, std::string_view table,
                                       std::int64_t id) const;
  // Highest ID of a table (0 when empty).
  std::int64_t MaxID(std::string_view schema, std::string_view table) const;

  // Writes a row (a new one when its ID is 0 or below: the next ID from
  // `firstID` up), stamps it and records the change; returns the stored row.
  // An existing row (ID and language) is updated, a new one inserted; throws
  // ETolvaException (Err_invalid_value) when the table has no free ID left.
  // Runs inside the caller's transaction on Store() when there is one.
  TServiceRow WriteRow(std::string_view schema, std::string_view table, TServiceRow row,
                       std::string_view user, std::int64_t firstID);
  // A new record's ID (one for all its language rows): the next free one of
  // the table's range from `firstID` up to kLastOwnID, from a kept counter.
  // Throws ETolvaException (Err_invalid_value) when none is free. The table
  // must exist; runs inside the caller's transaction on Store() when there is one.
  std::int64_t NewID(std::string_view schema, std::string_view table, std::int64_t firstID);
  // Stores rows as new records of one language row each (their IDs are new
  // ones), deleting the table's old rows first when `replace`; returns how many.
  // The rows go in through a staging table in batches, each a write of its
  // own, so other writers wait only for one batch; readers see the table
  // before or after the import, never a part of it.
  struct TImportBatch {
    std::size_t rows = 500;
    std::size_t bytes = 4u << 20;
    std::chrono::milliseconds pause{1};  // other writers get in between
  };
  // `alongside` runs in the import's last write, before it commits: a write
  // that stands or falls with the import.
  std::int64_t ImportNewRecords(std::string_view schema, std::string_view table,
                                const std::vector<TServiceRow>& rows, bool replace,
                                std::string_view user, std::int64_t firstID, TImportBatch batch,
                                const std::function<void()>& alongside = {});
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
  // A renamed user keeps the hash; inside the caller's transaction when there is one.
  void RenameCredential(std::string_view lic, std::string_view oldUser, std::string_view newUser);

  // The row form sent to clients.
  static boost::json::object RowJson(const TServiceRow& row, bool deleted = false);

  // The writers' connection: every write, and reads that must see a write in progress.
  const SqliteStore& Store() const { return store_; }
  // A read-only connection of the pool: the last committed state, never
  // waiting for the writers' lock.
  const SqliteStore& Reader() const;

 private:
  void AddRowIdColumns();
  void DropStagingTables();
  std::optional<TServiceRow> RowOn(const SqliteStore& store, std::string_view schema,
                                   std::string_view table, std::int64_t id,
                                   std::string_view lang) const;
  struct ConditionReader;

  SqliteStore store_;  // the writers' connection
  std::vector<std::unique_ptr<SqliteStore>> readers_;
  // Tables and schemas seen committed: they are never dropped, so a lookup
  // that found one need not ask the database again.
  bool KnownCommitted(const std::string& name) const;
  void RememberCommitted(const std::string& name) const;
  mutable std::shared_mutex knownLock_;
  mutable std::unordered_set<std::string> known_;

  // Resets the write-ahead log once it has grown past the limit (the writers' commit hook).
  static int OnCommit(void* self, sqlite3* db, const char* schema, int pages);
  void ResetLog(sqlite3* db);
  // Conditions running now, and whether new ones wait for a reset of the log.
  struct ConditionGate {
    std::mutex lock;
    std::condition_variable changed;
    int running = 0;
    bool draining = false;
  };
  mutable ConditionGate gate_;
  int walLimitPages_ = 0;

  TConditionLimits limits_;
  std::vector<std::unique_ptr<ConditionReader>> conditionReaders_;
  mutable TFairSlots conditionSlots_;  // one per condition connection
  mutable std::atomic<unsigned> nextReader_{0};
  std::atomic<std::uint64_t> nextStaging_{0};
};

// A transaction on a connection, rolled back unless committed, and never
// left open: a failed rollback is tried again.
class TWriteTransaction {
 public:
  explicit TWriteTransaction(const SqliteStore& store);
  ~TWriteTransaction();
  TWriteTransaction(const TWriteTransaction&) = delete;
  TWriteTransaction& operator=(const TWriteTransaction&) = delete;
  void Commit();

 private:
  const SqliteStore& store_;
  SqliteStore::Lock lock_;
  bool open_ = true;
};

// Rolls back the transaction a connection has open, if any (tried again when
// the rollback itself fails).
void EndTransaction(const SqliteStore& store);

// "\"schema.table\"": the quoted SQL name of a schema's table (names must be valid).
std::string QualifiedTable(std::string_view schema, std::string_view table);
