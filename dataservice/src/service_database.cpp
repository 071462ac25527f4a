// SQLite storage of the stand-in service.
#include "service_database.h"

#include <openssl/crypto.h>
#include <sqlite3.h>

#include <boost/json.hpp>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <strings.h>
#include <thread>

#include "answer_text.h"
#include "change_entries.h"
#include "condition_like.h"
#include "foundation/tolva_exception.h"
#include "service_log.h"
#include "sqlite_memory_budget.h"
#include "store/json_get.h"
#include "store/table_catalogue.h"

namespace json = boost::json;

namespace {
constexpr const char* kBookkeeping =
    "CREATE TABLE IF NOT EXISTS _schemas (name TEXT PRIMARY KEY);"
    "CREATE TABLE IF NOT EXISTS _meta (key TEXT PRIMARY KEY, value INTEGER);"
    "CREATE TABLE IF NOT EXISTS _deleted (schema TEXT, tbl TEXT, id INTEGER, lang TEXT,"
    " lastmodifieddate INTEGER);"
    "CREATE INDEX IF NOT EXISTS _deleted_lmd ON _deleted (schema, tbl, lastmodifieddate);"
    "CREATE TABLE IF NOT EXISTS _history (hid INTEGER PRIMARY KEY AUTOINCREMENT, schema TEXT,"
    " tbl TEXT, row INTEGER, stamp INTEGER, user TEXT, action TEXT, data TEXT);"
    "CREATE TABLE IF NOT EXISTS _credentials (lic TEXT, username TEXT COLLATE NOCASE, hash TEXT,"
    " PRIMARY KEY (lic, username));"
    // The next new ID per table and ID range: kept, so that a new record never scans for a free one.
    "CREATE TABLE IF NOT EXISTS _ids (schema TEXT, tbl TEXT, first INTEGER, next INTEGER,"
    " PRIMARY KEY (schema, tbl, first));";

constexpr const char* kColumns = "ID, Lang, Data, LastModifiedDate, IndexChar, IndexInt";
// A client's condition names a record by "rowid" (in its own store the row
// identifier is the record's ID); here a record has one row per language, so
// that name is a column that reads the ID.
constexpr const char* kRowIdColumn = "ROWID INTEGER GENERATED ALWAYS AS (ID) VIRTUAL";

void RequireNames(std::string_view schema, std::string_view table) {
  if (!TServiceDatabase::ValidName(schema) || !TServiceDatabase::ValidName(table))
    throw ETolvaException(TError::Err_invalid_name,
                          {"invalid schema or table name", std::string(schema), std::string(table)});
}

TServiceRow ReadRow(const SqliteStatement& s) {
  TServiceRow row;
  row.id = s.ColumnInt64(0);
  row.lang = std::string(s.ColumnText(1));
  row.data = std::string(s.ColumnText(2));
  row.lastModified = s.ColumnInt64(3);
  row.indexChar = std::string(s.ColumnText(4));
  row.indexInt = s.ColumnInt64(5);
  return row;
}

constexpr int kReaders = 4;
constexpr int kConditionReaders = 2;

// Only what a condition on one table needs: one SELECT (no WITH, no nested
// SELECT), reading that table, JsonGet and LIKE.
struct ConditionGuard {
  std::string table;
  int selects = 0;
};

int AuthorizeCondition(void* context, int action, const char* a3, const char* a4,
                       const char* database, const char*) {
  auto* guard = static_cast<ConditionGuard*>(context);
  switch (action) {
    case SQLITE_SELECT:
      return ++guard->selects == 1 ? SQLITE_OK : SQLITE_DENY;
    case SQLITE_READ:
      return database && std::strcmp(database, "main") == 0 && a3 && guard->table == a3
                 ? SQLITE_OK
                 : SQLITE_DENY;
    case SQLITE_FUNCTION:
      return a4 && (strcasecmp(a4, "JsonGet") == 0 || strcasecmp(a4, "like") == 0) ? SQLITE_OK
                                                                                   : SQLITE_DENY;
    default:
      return SQLITE_DENY;
  }
}

}  // namespace

// Rolls back whatever transaction the connection has open. A rollback can
// fail (out of memory, say); a connection left inside a transaction would
// fail every later client's BEGIN and show stale data, so it is tried again.
void EndTransaction(const SqliteStore& store) {
  auto lock = store.Acquire();
  const TSqliteMemoryBudgetPause unbounded;
  for (int attempt = 0; attempt < 3 && !sqlite3_get_autocommit(store.Handle()); ++attempt) {
    const int rc = sqlite3_exec(store.Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
      LogService("database", std::string("ending a transaction failed: ") + sqlite3_errmsg(store.Handle()));
  }
}

TWriteTransaction::TWriteTransaction(const SqliteStore& store) : store_(store), lock_(store.Acquire()) {
  store_.ExecuteBatch("BEGIN IMMEDIATE;");
}

TWriteTransaction::~TWriteTransaction() {
  if (open_) EndTransaction(store_);
}

void TWriteTransaction::Commit() {
  store_.ExecuteBatch("COMMIT;");  // when this fails the destructor rolls back
  open_ = false;
}

namespace {
// A savepoint on the writers' connection: a write of its own when no
// transaction is open, a part of the caller's batch when one is.
class WriteStep {
 public:
  explicit WriteStep(const SqliteStore& store)
      : store_(store), lock_(store.Acquire()), own_(sqlite3_get_autocommit(store.Handle()) != 0) {
    store_.ExecuteBatch("SAVEPOINT write_step;");
  }
  ~WriteStep() {
    if (done_) return;
    if (own_) {
      EndTransaction(store_);
      return;
    }
    try {
      store_.ExecuteBatch("ROLLBACK TO write_step; RELEASE write_step;");
    } catch (const std::exception& e) {
      // The caller's transaction ends it (its rollback undoes this step too).
      LogService("database", std::string("undoing a write step failed: ") + e.what());
    }
  }
  void Commit() {
    store_.ExecuteBatch("RELEASE write_step;");
    done_ = true;
  }

 private:
  const SqliteStore& store_;
  SqliteStore::Lock lock_;
  const bool own_;  // the step is the whole transaction
  bool done_ = false;
};

// True when no bracket of the condition closes one it did not open, read as
// SQLite reads it (texts, quoted names and comments hold no brackets): the
// condition then cannot reach out of the brackets it is put in.
bool StaysInItsBrackets(std::string_view sql) {
  int depth = 0;
  for (std::size_t i = 0; i < sql.size(); ++i) {
    const char c = sql[i];
    auto skipTo = [&](char close, bool doubled) {
      for (++i; i < sql.size(); ++i) {
        if (sql[i] != close) continue;
        if (doubled && i + 1 < sql.size() && sql[i + 1] == close) ++i;
        else return;
      }
    };
    if (c == '\'' || c == '"' || c == '`') skipTo(c, true);
    else if (c == '[') skipTo(']', false);
    else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
      i = sql.find('\n', i);
      if (i == std::string_view::npos) return depth == 0;
    } else if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
      i = sql.find("*/", i + 2);
      if (i == std::string_view::npos) return false;
      ++i;
    } else if (c == '(') ++depth;
    else if (c == ')' && --depth < 0) return false;
  }
  return depth == 0;
}

int StopLongQuery(void* deadline) { return static_cast<const TStatementDeadline*>(deadline)->Passed(); }
bool StopAtDeadline(const void* deadline) { return static_cast<const TStatementDeadline*>(deadline)->Passed(); }
}  // namespace

// A connection for clients' conditions, used by the one condition holding its slot; its
// progress handler and LIKE stop at the running statement's deadline.
struct TServiceDatabase::ConditionReader {
  SqliteStore store;
  TStatementDeadline deadline;

  ConditionReader(const std::string& path, const TConditionLimits& limits)
      : store(path, TStoreSharing::SharedReader) {
    sqlite3* db = store.Handle();
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, limits.maxTextBytes);
    sqlite3_limit(db, SQLITE_LIMIT_LIKE_PATTERN_LENGTH, limits.maxLikePattern);
    // A condition is one expression of a few kilobytes: nothing it needs is near these.
    sqlite3_limit(db, SQLITE_LIMIT_SQL_LENGTH, 128 * 1024);
    sqlite3_limit(db, SQLITE_LIMIT_VDBE_OP, 200000);
    sqlite3_limit(db, SQLITE_LIMIT_COMPOUND_SELECT, 1);
    sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, 0);
    sqlite3_limit(db, SQLITE_LIMIT_FUNCTION_ARG, 8);
    sqlite3_limit(db, SQLITE_LIMIT_VARIABLE_NUMBER, 1);
    sqlite3_limit(db, SQLITE_LIMIT_WORKER_THREADS, 0);
    RegisterBoundedLike(store.Handle(), &deadline, limits.maxLikePattern);
    // One JsonGet scans a whole row (megabytes): the progress handler alone,
    // between its steps, would let a condition of many calls run on for long.
    RegisterJsonGet(store.Handle(), StopAtDeadline, &deadline);
    sqlite3_progress_handler(store.Handle(), 1000, StopLongQuery, &deadline);
  }
};

std::string QualifiedTable(std::string_view schema, std::string_view table) {
  RequireNames(schema, table);
  return "\"" + std::string(schema) + "." + std::string(table) + "\"";
}

TServiceDatabase::TServiceDatabase(const std::string& path, TConditionLimits limits)
    : store_(path, TStoreSharing::SharedWriter),
      limits_(limits),
      conditionSlots_(kConditionReaders) {
  store_.ExecuteBatch(kBookkeeping);
  AddRowIdColumns();
  DropStagingTables();
  // The heap limit holds for the whole process; never raise one set before.
  const auto heap = sqlite3_hard_heap_limit64(-1);
  if (heap == 0 || heap > limits.heapLimit) sqlite3_hard_heap_limit64(limits.heapLimit);
  if (!SqliteMemoryBudgetsActive())
    LogService("database", "SQLite started before its allocator could be wrapped: conditions' memory is not bounded");
  const auto pageSize = store_.QueryInt64("PRAGMA page_size").value_or(4096);
  walLimitPages_ = static_cast<int>(std::clamp<std::int64_t>(limits.walLimit / std::max<std::int64_t>(pageSize, 512), 1000, 1 << 30));
  sqlite3_wal_hook(store_.Handle(), OnCommit, this);
  for (int i = 0; i < kReaders; ++i)
    readers_.push_back(std::make_unique<SqliteStore>(path, TStoreSharing::SharedReader));
  for (int i = 0; i < kConditionReaders; ++i)
    conditionReaders_.push_back(std::make_unique<ConditionReader>(path, limits));
}

void TServiceDatabase::AddRowIdColumns() {
  // Tables of a database made before the column existed get it now.
  std::vector<std::string> tables;
  auto list = store_.Prepare(
      "SELECT m.name FROM sqlite_master m WHERE m.type = 'table' AND m.name LIKE '%.%' AND NOT EXISTS "
      "(SELECT 1 FROM pragma_table_xinfo(m.name) c WHERE c.name = 'ROWID' COLLATE NOCASE)");
  while (list.Step()) tables.emplace_back(list.ColumnText(0));
  for (const auto& name : tables) {
    const auto dot = name.find('.');
    store_.ExecuteBatch("ALTER TABLE " + QualifiedTable(name.substr(0, dot), name.substr(dot + 1)) +
                        " ADD COLUMN " + kRowIdColumn + ";");
  }
}

int TServiceDatabase::OnCommit(void* self, sqlite3* db, const char*, int pages) {
  auto* me = static_cast<TServiceDatabase*>(self);
  if (pages >= me->walLimitPages_) me->ResetLog(db);
  // What SQLite does by itself without a hook of ours.
  else if (pages >= 1000) sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
  return SQLITE_OK;
}

void TServiceDatabase::ResetLog(sqlite3* db) {
  {
    std::unique_lock guard(gate_.lock);
    gate_.draining = true;
    gate_.changed.wait_for(guard, limits_.timeLimit + std::chrono::seconds(1), [&] { return gate_.running == 0; });
  }
  int logged = 0, copied = 0;
  if (sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, &logged, &copied) != SQLITE_OK)
    LogService("database", std::string("the write-ahead log could not be reset: ") + sqlite3_errmsg(db));
  {
    std::lock_guard guard(gate_.lock);
    gate_.draining = false;
  }
  gate_.changed.notify_all();
}

void TServiceDatabase::DropStagingTables() {
  // Imports cut short by a crash leave their staging tables behind.
  std::vector<std::string> names;
  auto list = store_.Prepare("SELECT name FROM sqlite_master WHERE type = 'table' AND name LIKE '\\_import\\_%' ESCAPE '\\'");
  while (list.Step()) names.emplace_back(list.ColumnText(0));
  for (const auto& name : names) store_.ExecuteBatch("DROP TABLE \"" + name + "\";");
}

TServiceDatabase::~TServiceDatabase() {
  sqlite3_wal_hook(store_.Handle(), nullptr, nullptr);
  // Readers first: the writer's close checkpoints the log and removes it.
  conditionReaders_.clear();
  readers_.clear();
}

const SqliteStore& TServiceDatabase::Reader() const {
  // Each thread keeps to one reader: taken strictly in turn, two threads
  // often waited for one reader while another stood idle.
  thread_local const unsigned mine = nextReader_++;
  return *readers_[mine % readers_.size()];
}


bool TServiceDatabase::ValidName(std::string_view name) {
  if (name.empty() || name.size() > 64 || name.front() == '_') return false;
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  return true;
}

bool TServiceDatabase::IsEmpty() const {
  return Reader().QueryInt64("SELECT count(*) FROM _schemas").value_or(0) == 0;
}

bool TServiceDatabase::KnownCommitted(const std::string& name) const {
  std::shared_lock lock(knownLock_);
  return known_.contains(name);
}

void TServiceDatabase::RememberCommitted(const std::string& name) const {
  std::unique_lock lock(knownLock_);
  known_.insert(name);
}

bool TServiceDatabase::SchemaExists(std::string_view schema) const {
  const std::string key = "schema " + std::string(schema);
  if (KnownCommitted(key)) return true;
  // Read on a reader: only a committed schema is remembered.
  if (!Reader().QueryInt64("SELECT 1 FROM _schemas WHERE name = ?", {schema}).has_value()) return false;
  RememberCommitted(key);
  return true;
}

void TServiceDatabase::AddSchema(std::string_view schema) {
  if (!ValidName(schema))
    throw ETolvaException(TError::Err_invalid_name, {"invalid schema name", std::string(schema)});
  store_.Execute("INSERT OR IGNORE INTO _schemas (name) VALUES (?)", {schema});
}

bool TServiceDatabase::TableExists(std::string_view schema, std::string_view table) const {
  if (!ValidName(schema) || !ValidName(table)) return false;
  const std::string name = std::string(schema) + "." + std::string(table);
  if (KnownCommitted(name)) return true;
  if (!Reader()
           .QueryInt64("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?", {name})
           .has_value())
    return false;
  RememberCommitted(name);
  return true;
}

namespace {
// A table of rows under its quoted SQL name (made when missing).
std::string CreateRowTable(const std::string& quoted) {
  const std::string collate = " COLLATE " + std::string(kNoCaseCollation);
  return "CREATE TABLE IF NOT EXISTS " + quoted +
         " (RID INTEGER PRIMARY KEY AUTOINCREMENT, ID INTEGER NOT NULL, Lang TEXT" + collate +
         ", Data TEXT" + collate + ", LastModifiedDate INTEGER, IndexChar TEXT" + collate +
         ", IndexInt INTEGER, " + kRowIdColumn + ", UNIQUE (ID, Lang));";
}

std::string CreateStampIndex(std::string_view schema, std::string_view table) {
  return "CREATE INDEX IF NOT EXISTS \"lmd_" + std::string(schema) + "." + std::string(table) +
         "\" ON " + QualifiedTable(schema, table) + " (lastmodifieddate);";
}
}  // namespace

void TServiceDatabase::EnsureTable(std::string_view schema, std::string_view table) {
  store_.ExecuteBatch(CreateRowTable(QualifiedTable(schema, table)) + CreateStampIndex(schema, table));
}

std::int64_t TServiceDatabase::Now() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::int64_t TServiceDatabase::NextStamp() {
  auto lock = store_.Acquire();
  const std::int64_t last =
      store_.QueryInt64("SELECT value FROM _meta WHERE key = 'stamp'").value_or(0);
  const std::int64_t stamp = std::max(Now(), last + 1);
  store_.Execute("INSERT OR REPLACE INTO _meta (key, value) VALUES ('stamp', ?)", {stamp});
  return stamp;
}

json::object TServiceDatabase::RowJson(const TServiceRow& row, bool deleted) {
  json::object o;
  o["id"] = row.id;
  json::error_code ec;
  json::value data = json::parse(row.data, ec);
  if (ec) data = row.data;
  o["data"] = std::move(data);
  o["lang"] = row.lang;
  o["state"] = deleted ? 0 : 1;
  o["lastmodifieddate"] = row.lastModified;
  o["indexchar"] = row.indexChar;
  o["indexint"] = row.indexInt;
  return o;
}

namespace {
// The language a request names; "ALL" asks for the rows of every language.
std::string_view LanguageFilter(std::string_view lang) { return lang == "ALL" ? std::string_view("") : lang; }
}  // namespace

namespace {
// One snapshot for the statements of a read; ending it loses nothing, so a
// failed COMMIT is only logged.
class TReadTransaction {
 public:
  explicit TReadTransaction(const SqliteStore& reader) : reader_(reader) { reader_.ExecuteBatch("BEGIN;"); }
  TReadTransaction(const TReadTransaction&) = delete;
  TReadTransaction& operator=(const TReadTransaction&) = delete;
  ~TReadTransaction() {
    try {
      reader_.ExecuteBatch("COMMIT;");
    } catch (const std::exception& e) {
      LogService("database", std::string("ending a read failed: ") + e.what());
      EndTransaction(reader_);
    }
  }

 private:
  const SqliteStore& reader_;
};
}  // namespace

json::array TServiceDatabase::RowsSince(std::string_view schema, std::string_view table,
                                        std::int64_t stamp, std::string_view lang) const {
  json::array rows;
  if (!TableExists(schema, table)) return rows;
  const SqliteStore& reader = Reader();
  auto lock = reader.Acquire();  // both statements read one snapshot
  const TReadTransaction read(reader);
  auto s = reader.Prepare(std::string("SELECT ") + kColumns + " FROM " +
                          QualifiedTable(schema, table) +
                          " WHERE LastModifiedDate > ?1 AND (?2 = '' OR Lang = ?2 OR Lang = 'A')"
                          " ORDER BY LastModifiedDate");
  s.BindInt64(1, stamp).BindText(2, LanguageFilter(lang));
  while (s.Step()) rows.push_back(RowJson(ReadRow(s)));
  auto d = reader.Prepare(
      "SELECT id, lang, lastmodifieddate FROM _deleted WHERE schema = ?1 AND tbl = ?2 AND"
      " lastmodifieddate > ?3 AND (?4 = '' OR lang = ?4 OR lang = 'A') ORDER BY lastmodifieddate");
  d.BindText(1, schema).BindText(2, table).BindInt64(3, stamp).BindText(4, LanguageFilter(lang));
  while (d.Step()) {
    TServiceRow gone;
    gone.id = d.ColumnInt64(0);
    gone.lang = std::string(d.ColumnText(1));
    gone.lastModified = d.ColumnInt64(2);
    rows.push_back(RowJson(gone, true));
  }
  return rows;
}

std::size_t TServiceDatabase::AppendRowsSince(std::string& out, std::string_view schema,
                                              std::string_view table, std::int64_t stamp,
                                              std::string_view lang) const {
  if (!TableExists(schema, table)) return 0;
  const SqliteStore& reader = Reader();
  auto lock = reader.Acquire();  // both statements read one snapshot
  const TReadTransaction read(reader);
  std::size_t count = 0;
  auto next = [&] {
    if (count++ > 0) out += ',';
  };
  auto s = reader.Prepare(std::string("SELECT ") + kColumns + " FROM " +
                          QualifiedTable(schema, table) +
                          " WHERE LastModifiedDate > ?1 AND (?2 = '' OR Lang = ?2 OR Lang = 'A')"
                          " ORDER BY LastModifiedDate");
  s.BindInt64(1, stamp).BindText(2, lang);
  while (s.Step()) {
    next();
    AppendRowText(out, ReadRow(s), false);
  }
  auto d = reader.Prepare(
      "SELECT id, lang, lastmodifieddate FROM _deleted WHERE schema = ?1 AND tbl = ?2 AND"
      " lastmodifieddate > ?3 AND (?4 = '' OR lang = ?4 OR lang = 'A') ORDER BY lastmodifieddate");
  d.BindText(1, schema).BindText(2, table).BindInt64(3, stamp).BindText(4, lang);
  while (d.Step()) {
    TServiceRow gone;
    gone.id = d.ColumnInt64(0);
    gone.lang = std::string(d.ColumnText(1));
    gone.lastModified = d.ColumnInt64(2);
    next();
    AppendRowText(out, gone, true);
  }
  return count;
}

json::array TServiceDatabase::RowsWhere(std::string_view schema, std::string_view table,
                                        std::string_view condition, std::string_view lang) const {
  json::array rows;
  if (!TableExists(schema, table)) return rows;
  if (condition.size() > 65536)
    throw ETolvaException(TError::Err_invalid_value, {"condition too long"});
  // The language filter comes first and the condition last, on its own line,
  // so a trailing comment in the condition cannot cut anything off.
  std::string sql = std::string("SELECT ") + kColumns + " FROM " + QualifiedTable(schema, table) +
                    " WHERE (?1 = '' OR Lang = ?1 OR Lang = 'A')";
  const bool hasCondition = condition.find_first_not_of(" \t\r\n") != std::string_view::npos;
  if (hasCondition && !StaysInItsBrackets(condition))
    throw ETolvaException(TError::Err_invalid_value, {"condition refused: unbalanced brackets"});
  if (hasCondition) sql += " AND (" + std::string(condition) + "\n)";

  // A free condition connection, or a clear refusal: a client's long
  // condition never queues the others behind it for long.
  const TFairSlots::THeld slot = conditionSlots_.Acquire(limits_.busyWait);
  if (!slot.Held()) throw TConditionBusy("every connection for conditions is busy; try again later");
  ConditionReader* reader = conditionReaders_[static_cast<std::size_t>(slot.Index())].get();
  // While the write-ahead log is being reset, new conditions wait (running
  // ones hold it back and end within their time limit).
  {
    std::unique_lock guard(gate_.lock);
    if (!gate_.changed.wait_for(guard, limits_.busyWait + limits_.timeLimit, [&] { return !gate_.draining; }))
      throw TConditionBusy("the database is busy; try again later");
    ++gate_.running;
  }
  struct Running {
    ConditionGate& gate;
    ~Running() {
      {
        std::lock_guard guard(gate.lock);
        --gate.running;
      }
      gate.changed.notify_all();
    }
  } running{gate_};
  auto lock = reader->store.Acquire();
  sqlite3* db = reader->store.Handle();
  // The statement (its values, its pages) may take only its share of the heap.
  const TSqliteMemoryBudget budget(limits_.memoryLimit);
  const auto memoryRefusal = [&] {
    return ETolvaException(TError::Err_invalid_value,
                           {"condition refused: it needs more than " +
                            std::to_string(limits_.memoryLimit >> 20) + " MB of memory"});
  };
  ConditionGuard guard{std::string(schema) + "." + std::string(table)};
  sqlite3_set_authorizer(db, AuthorizeCondition, &guard);
  sqlite3_stmt* raw = nullptr;
  const char* tail = nullptr;
  const int rc = sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &raw, &tail);
  sqlite3_set_authorizer(db, nullptr, nullptr);
  std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> stmt(raw, sqlite3_finalize);
  if (rc != SQLITE_OK && budget.Exceeded()) throw memoryRefusal();
  if (rc != SQLITE_OK)
    throw ETolvaException(TError::Err_invalid_value,
                          {"condition refused: " + std::string(sqlite3_errmsg(db))});
  if (!stmt || (tail && std::string_view(tail).find_first_not_of(" \t\r\n;") != std::string_view::npos) ||
      !sqlite3_stmt_readonly(stmt.get()))
    throw ETolvaException(TError::Err_invalid_value, {"condition refused: one read-only condition only"});
  const std::string_view filter = LanguageFilter(lang);
  sqlite3_bind_text(stmt.get(), 1, filter.data(), static_cast<int>(filter.size()), SQLITE_TRANSIENT);

  reader->deadline.at = std::chrono::steady_clock::now() + limits_.timeLimit;
  struct EndDeadline {
    TStatementDeadline& d;
    ~EndDeadline() { d.at = std::chrono::steady_clock::time_point::max(); }
  } endDeadline{reader->deadline};
  int step;
  while ((step = sqlite3_step(stmt.get())) == SQLITE_ROW) {
    TServiceRow row;
    auto text = [&](int c) {
      const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), c));
      return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt.get(), c)))
               : std::string();
    };
    row.id = sqlite3_column_int64(stmt.get(), 0);
    row.lang = text(1);
    row.data = text(2);
    row.lastModified = sqlite3_column_int64(stmt.get(), 3);
    row.indexChar = text(4);
    row.indexInt = sqlite3_column_int64(stmt.get(), 5);
    rows.push_back(RowJson(row));
  }
  if (step != SQLITE_DONE && budget.Exceeded()) throw memoryRefusal();
  if (step != SQLITE_DONE && (step == SQLITE_INTERRUPT || reader->deadline.Passed()))
    throw ETolvaException(TError::Err_invalid_value,
                          {"condition refused: it ran past its time limit of " +
                           std::to_string(limits_.timeLimit.count()) + " ms"});
  if (step != SQLITE_DONE)
    throw ETolvaException(TError::Err_invalid_value,
                          {"condition failed: " + std::string(sqlite3_errmsg(db))});
  return rows;
}

std::optional<TServiceRow> TServiceDatabase::Row(std::string_view schema, std::string_view table,
                                                 std::int64_t id) const {
  if (!TableExists(schema, table)) return std::nullopt;
  return RowOn(Reader(), schema, table, id, {});
}

std::optional<TServiceRow> TServiceDatabase::WriterRow(std::string_view schema, std::string_view table,
                                                       std::int64_t id) const {
  if (!ValidName(schema) || !ValidName(table)) return std::nullopt;
  const auto lock = store_.Acquire();
  return RowOn(store_, schema, table, id, {});
}

// The row of an ID in one language, or in any when `lang` is empty.
std::optional<TServiceRow> TServiceDatabase::RowOn(const SqliteStore& store,
                                                   std::string_view schema, std::string_view table,
                                                   std::int64_t id, std::string_view lang) const {
  auto s = store.Prepare(std::string("SELECT ") + kColumns + " FROM " +
                         QualifiedTable(schema, table) + " WHERE ID = ?1 AND (?2 = '' OR Lang = ?2)");
  s.BindInt64(1, id).BindText(2, lang);
  if (!s.Step()) return std::nullopt;
  return ReadRow(s);
}

std::int64_t TServiceDatabase::MaxID(std::string_view schema, std::string_view table) const {
  if (!TableExists(schema, table)) return 0;
  return Reader().QueryInt64("SELECT max(ID) FROM " + QualifiedTable(schema, table)).value_or(0);
}

TServiceRow TServiceDatabase::WriteRow(std::string_view schema, std::string_view table,
                                       TServiceRow row, std::string_view user,
                                       std::int64_t firstID) {
  WriteStep step(store_);
  EnsureTable(schema, table);
  const std::string q = QualifiedTable(schema, table);
  if (row.id <= 0) row.id = NewID(schema, table, firstID);
  const bool inLanguage = RowOn(store_, schema, table, row.id, row.lang).has_value();
  const bool isNew = !inLanguage && !RowOn(store_, schema, table, row.id, {});
  // A record stored under an ID of its own choosing moves the counter past it,
  // so new IDs keep following the highest (the top of the range excepted).
  if (isNew && row.id < kLastOwnID)
    store_.Execute("UPDATE _ids SET next = ?1 + 1 WHERE schema = ?2 AND tbl = ?3 AND first <= ?1 AND next <= ?1",
                   {row.id, schema, table});
  row.lastModified = NextStamp();
  if (inLanguage)
    store_.Execute("UPDATE " + q + " SET Data = ?, LastModifiedDate = ?, IndexChar = ?, IndexInt = ?"
                   " WHERE ID = ? AND Lang = ?",
                   {std::string_view(row.data), row.lastModified, std::string_view(row.indexChar),
                    row.indexInt, row.id, std::string_view(row.lang)});
  else
    store_.Execute("INSERT INTO " + q + " (" + kColumns + ") VALUES (?, ?, ?, ?, ?, ?)",
                   {row.id, std::string_view(row.lang), std::string_view(row.data), row.lastModified,
                    std::string_view(row.indexChar), row.indexInt});
  store_.Execute("DELETE FROM _deleted WHERE schema = ? AND tbl = ? AND id = ? AND lang = ?",
                 {schema, table, row.id, std::string_view(row.lang)});
  store_.Execute(
      "INSERT INTO _history (schema, tbl, row, stamp, user, action, data) VALUES (?,?,?,?,?,?,?)",
      {schema, table, row.id, row.lastModified, user, std::string_view(isNew ? "add" : "update"),
       std::string_view(row.data)});
  step.Commit();
  return row;
}

std::int64_t TServiceDatabase::NewID(std::string_view schema, std::string_view table,
                                     std::int64_t firstID) {
  WriteStep step(store_);
  const std::string q = QualifiedTable(schema, table);
  auto next = store_.QueryInt64("SELECT next FROM _ids WHERE schema = ? AND tbl = ? AND first = ?",
                                {schema, table, firstID});
  if (!next) {
    // First use: after the highest ID of the range below its top.
    const auto highest = store_.QueryInt64("SELECT max(ID) FROM " + q + " WHERE ID >= ?1 AND ID < ?2",
                                           {firstID, kLastOwnID});
    next = highest ? *highest + 1 : firstID;
  }
  // The lowest free ID from `from` up: mostly `from` itself, else the end of
  // the run of taken IDs that starts there (each taken ID is passed once).
  const auto freeFrom = [&](std::int64_t from) -> std::optional<std::int64_t> {
    if (from > kLastOwnID) return std::nullopt;
    if (!store_.QueryInt64("SELECT 1 FROM " + q + " WHERE ID = ?", {from})) return from;
    const auto after = store_.QueryInt64("SELECT min(a.ID) + 1 FROM " + q +
                                         " a WHERE a.ID >= ?1 AND a.ID < ?2 AND NOT EXISTS"
                                         " (SELECT 1 FROM " + q + " b WHERE b.ID = a.ID + 1)",
                                         {from, kLastOwnID});
    return after && *after <= kLastOwnID ? after : std::nullopt;
  };
  auto id = freeFrom(*next);
  // The top of the range is reached (anyone may store it): once round from the start.
  if (!id && *next > firstID) id = freeFrom(firstID);
  if (!id) throw ETolvaException(TError::Err_invalid_value, {"no free ID left in", q});
  store_.Execute("INSERT OR REPLACE INTO _ids (schema, tbl, first, next) VALUES (?, ?, ?, ?)",
                 {schema, table, firstID, *id + 1});
  step.Commit();
  return *id;
}

std::int64_t TServiceDatabase::ImportNewRecords(std::string_view schema, std::string_view table,
                                                const std::vector<TServiceRow>& rows, bool replace,
                                                std::string_view user, std::int64_t firstID,
                                                TImportBatch batch, const std::function<void()>& alongside) {
  const std::string live = QualifiedTable(schema, table);
  const std::string staging = "\"_import_" + std::to_string(nextStaging_++) + "_" +
                              std::to_string(Now()) + "\"";
  {
    TWriteTransaction begin(store_);
    EnsureTable(schema, table);
    store_.ExecuteBatch(CreateRowTable(staging));
    begin.Commit();
  }
  struct DropStaging {
    const SqliteStore& store;
    const std::string& name;
    ~DropStaging() {
      try {
        auto lock = store.Acquire();
        if (sqlite3_get_autocommit(store.Handle())) store.ExecuteBatch("DROP TABLE IF EXISTS " + name + ";");
      } catch (const std::exception& e) {
        LogService("database", std::string("dropping an import's staging table failed: ") + e.what());
      }
    }
  } dropStaging{store_, staging};

  // The rows go into the staging table in short writes: the writers' lock is
  // free between them for every other client.
  auto insert = [&](std::size_t from, std::size_t to) {
    TWriteTransaction part(store_);
    auto s = store_.Prepare("INSERT INTO " + staging + " (ID, Lang, Data, LastModifiedDate, IndexChar,"
                            " IndexInt) VALUES (?, ?, ?, 0, ?, ?)");
    for (std::size_t i = from; i < to; ++i) {
      const std::int64_t id = NewID(schema, table, firstID);
      s.Reset();
      s.BindInt64(1, id).BindText(2, rows[i].lang).BindText(3, rows[i].data);
      s.BindText(4, rows[i].indexChar).BindInt64(5, rows[i].indexInt);
      s.Run();
    }
    part.Commit();
  };
  for (std::size_t from = 0; from < rows.size();) {
    std::size_t to = from, bytes = 0;
    while (to < rows.size() && to - from < batch.rows && bytes < batch.bytes) bytes += rows[to++].data.size();
    insert(from, to);
    from = to;
    if (from < rows.size()) std::this_thread::sleep_for(batch.pause);
  }

  // One short last write puts them in at once: readers see the table before
  // or after the import, never half of it.
  TWriteTransaction finish(store_);
  const std::int64_t first = NextStamp();
  const std::int64_t gone =
      replace ? store_.QueryInt64("SELECT count(*) FROM " + live).value_or(0) : 0;
  const auto count = static_cast<std::int64_t>(rows.size());
  // Every deletion and every new row its own stamp, after all stamps before.
  store_.Execute("UPDATE _meta SET value = ? WHERE key = 'stamp'", {first + std::max<std::int64_t>(0, gone + count - 1)});
  if (replace) {
    store_.Execute("INSERT INTO _deleted (schema, tbl, id, lang, lastmodifieddate) SELECT ?1, ?2, ID, Lang,"
                   " ?3 + ROW_NUMBER() OVER (ORDER BY RID) - 1 FROM " + live,
                   {schema, table, first});
    store_.Execute("INSERT INTO _history (schema, tbl, row, stamp, user, action, data) SELECT ?1, ?2, ID, ?3,"
                   " ?4, 'delete', Data FROM " + live + " GROUP BY ID ORDER BY min(RID)",
                   {schema, table, first + std::max<std::int64_t>(0, gone - 1), user});
  }
  store_.Execute("UPDATE " + staging + " SET LastModifiedDate = ?1 + RID - 1", {first + gone});
  store_.Execute("DELETE FROM _deleted WHERE schema = ?1 AND tbl = ?2 AND id IN (SELECT ID FROM " + staging + ")",
                 {schema, table});
  store_.Execute("INSERT INTO _history (schema, tbl, row, stamp, user, action, data) SELECT ?1, ?2, ID,"
                 " LastModifiedDate, ?3, 'add', Data FROM " + staging + " ORDER BY RID",
                 {schema, table, user});
  if (replace) {
    store_.ExecuteBatch("DROP TABLE " + live + "; ALTER TABLE " + staging + " RENAME TO " + live + ";" +
                        CreateStampIndex(schema, table));
  } else {
    store_.Execute("INSERT INTO " + live + " (" + kColumns + ") SELECT " + kColumns + " FROM " + staging +
                   " ORDER BY RID");
    store_.ExecuteBatch("DROP TABLE " + staging + ";");
  }
  if (alongside) alongside();
  finish.Commit();
  return count;
}

void TServiceDatabase::ImportRows(std::string_view schema, std::string_view table,
                                  const std::vector<TServiceRow>& rows) {
  SqliteStore::Transaction transaction(store_);
  AddSchema(schema);
  EnsureTable(schema, table);
  auto s = store_.Prepare("INSERT OR REPLACE INTO " + QualifiedTable(schema, table) + " (" +
                          kColumns + ") VALUES (?, ?, ?, ?, ?, ?)");
  for (const auto& row : rows) {
    s.Reset();
    s.BindInt64(1, row.id).BindText(2, row.lang).BindText(3, row.data);
    s.BindInt64(4, NextStamp()).BindText(5, row.indexChar).BindInt64(6, row.indexInt);
    s.Run();
  }
  transaction.Commit();
}

bool TServiceDatabase::DeleteRow(std::string_view schema, std::string_view table, std::int64_t id,
                                 std::string_view user) {
  if (!TableExists(schema, table)) return false;
  WriteStep step(store_);
  const auto row = RowOn(store_, schema, table, id, {});
  if (!row) return false;
  const std::int64_t stamp = NextStamp();
  // A record held per language has one row per language: every language learns of the deletion.
  store_.Execute("INSERT INTO _deleted (schema, tbl, id, lang, lastmodifieddate) SELECT ?, ?, ID, "
                 "Lang, ? FROM " + QualifiedTable(schema, table) + " WHERE ID = ?",
                 {schema, table, stamp, id});
  store_.Execute("DELETE FROM " + QualifiedTable(schema, table) + " WHERE ID = ?", {id});
  store_.Execute(
      "INSERT INTO _history (schema, tbl, row, stamp, user, action, data) VALUES (?,?,?,?,?,?,?)",
      {schema, table, id, stamp, user, std::string_view("delete"), std::string_view(row->data)});
  step.Commit();
  return true;
}

json::array TServiceDatabase::History(std::string_view schema, std::string_view table,
                                      std::int64_t rowID) const {
  json::array rows;
  auto s = Reader().Prepare(
      "SELECT hid, row, stamp, user, action, data FROM _history WHERE schema = ?1 AND tbl = ?2"
      " AND (?3 < 0 OR row = ?3) ORDER BY hid");
  s.BindText(1, schema).BindText(2, table).BindInt64(3, rowID);
  // Each version is compared with the one before it of the same row.
  std::map<std::int64_t, json::value> before;
  while (s.Step()) {
    const std::int64_t row = s.ColumnInt64(1);
    const std::string action(s.ColumnText(4));
    json::error_code ec;
    json::value data = json::parse(s.ColumnText(5), ec);
    if (ec) data = json::object();
    const auto last = before.find(row);
    json::object changes = ChangedFields(last == before.end() ? nullptr : &last->second, data, action);
    if (action == "delete") before.erase(row);
    else before[row] = std::move(data);
    TServiceRow entry;
    entry.id = s.ColumnInt64(0);
    entry.data = json::serialize(ChangeEntry(row, s.ColumnInt64(2), s.ColumnText(3), action, std::move(changes)));
    entry.lastModified = s.ColumnInt64(2);
    entry.indexInt = row;
    rows.push_back(RowJson(entry));
  }
  return rows;
}

void TServiceDatabase::SetPasswordHash(std::string_view lic, std::string_view user,
                                       std::string_view hash) {
  store_.Execute("INSERT OR REPLACE INTO _credentials (lic, username, hash) VALUES (?, ?, ?)",
                 {lic, user, hash});
}

void TServiceDatabase::RenameCredential(std::string_view lic, std::string_view oldUser,
                                        std::string_view newUser) {
  store_.Execute("UPDATE _credentials SET username = ? WHERE lic = ? AND username = ?", {newUser, lic, oldUser});
}

bool TServiceDatabase::CheckPasswordHash(std::string_view lic, std::string_view user,
                                         std::string_view hash) const {
  const auto stored =
      Reader().QueryText("SELECT hash FROM _credentials WHERE lic = ? AND username = ?", {lic, user});
  return stored && !hash.empty() && stored->size() == hash.size() &&
         CRYPTO_memcmp(stored->data(), hash.data(), hash.size()) == 0;
}
