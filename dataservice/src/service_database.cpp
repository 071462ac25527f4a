// SQLite storage of the stand-in service.
#include "service_database.h"

#include <openssl/crypto.h>
#include <sqlite3.h>

#include <boost/json.hpp>
#include <chrono>
#include <cstring>
#include <strings.h>

#include "answer_text.h"
#include "condition_like.h"
#include "foundation/tolva_exception.h"
#include "service_log.h"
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
    " PRIMARY KEY (lic, username));";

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

// A savepoint on the writers' connection: a write of its own when no
// transaction is open, a part of the caller's batch when one is.
class WriteStep {
 public:
  explicit WriteStep(const SqliteStore& store) : store_(store), lock_(store.Acquire()) {
    store_.ExecuteBatch("SAVEPOINT write_step;");
  }
  ~WriteStep() {
    if (done_) return;
    try {
      store_.ExecuteBatch("ROLLBACK TO write_step; RELEASE write_step;");
    } catch (...) {
      // A failed rollback leaves nothing better to do in a destructor.
    }
  }
  void Commit() {
    store_.ExecuteBatch("RELEASE write_step;");
    done_ = true;
  }

 private:
  const SqliteStore& store_;
  SqliteStore::Lock lock_;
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
}  // namespace

// A connection for clients' conditions, used by one condition at a time; its
// progress handler and LIKE stop at the running statement's deadline.
struct TServiceDatabase::ConditionReader {
  SqliteStore store;
  TStatementDeadline deadline;
  std::mutex busy;

  ConditionReader(const std::string& path, const TConditionLimits& limits)
      : store(path, TStoreSharing::SharedReader) {
    sqlite3_limit(store.Handle(), SQLITE_LIMIT_LENGTH, limits.maxTextBytes);
    sqlite3_limit(store.Handle(), SQLITE_LIMIT_LIKE_PATTERN_LENGTH, limits.maxLikePattern);
    RegisterBoundedLike(store.Handle(), &deadline, limits.maxLikePattern);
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
  // The heap limit holds for the whole process; never raise one set before.
  const auto heap = sqlite3_hard_heap_limit64(-1);
  if (heap == 0 || heap > limits.heapLimit) sqlite3_hard_heap_limit64(limits.heapLimit);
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

TServiceDatabase::~TServiceDatabase() {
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

void TServiceDatabase::EnsureTable(std::string_view schema, std::string_view table) {
  const std::string q = QualifiedTable(schema, table);
  const std::string plain = std::string(schema) + "." + std::string(table);
  const std::string collate = " COLLATE " + std::string(kNoCaseCollation);
  store_.ExecuteBatch("CREATE TABLE IF NOT EXISTS " + q +
                      " (RID INTEGER PRIMARY KEY AUTOINCREMENT, ID INTEGER NOT NULL, Lang TEXT" +
                      collate + ", Data TEXT" + collate + ", LastModifiedDate INTEGER, IndexChar TEXT" +
                      collate + ", IndexInt INTEGER, " + kRowIdColumn + ", UNIQUE (ID, Lang));" + "CREATE INDEX IF NOT EXISTS \"lmd_" +
                      plain + "\" ON " + q + " (lastmodifieddate);");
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
  if (!conditionSlots_.try_acquire_for(limits_.busyWait))
    throw TConditionBusy("every connection for conditions is busy; try again later");
  struct Slot {
    std::counting_semaphore<>& slots;
    ~Slot() { slots.release(); }
  } slot{conditionSlots_};
  ConditionReader* reader = nullptr;
  std::unique_lock<std::mutex> busy;
  for (auto& r : conditionReaders_) {
    busy = std::unique_lock(r->busy, std::try_to_lock);
    if (busy.owns_lock()) {
      reader = r.get();
      break;
    }
  }
  if (!reader) throw TConditionBusy("every connection for conditions is busy; try again later");
  auto lock = reader->store.Acquire();
  sqlite3* db = reader->store.Handle();
  ConditionGuard guard{std::string(schema) + "." + std::string(table)};
  sqlite3_set_authorizer(db, AuthorizeCondition, &guard);
  sqlite3_stmt* raw = nullptr;
  const char* tail = nullptr;
  const int rc = sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &raw, &tail);
  sqlite3_set_authorizer(db, nullptr, nullptr);
  std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> stmt(raw, sqlite3_finalize);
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
  if (row.id <= 0) {
    const std::int64_t highest = store_.QueryInt64("SELECT max(ID) FROM " + q).value_or(0);
    if (highest < kLastOwnID) {
      row.id = std::max(firstID, highest + 1);
    } else {
      // The top of the range is taken (anyone may store it): the lowest free ID instead.
      const bool firstTaken =
          store_.QueryInt64("SELECT 1 FROM " + q + " WHERE ID = ?", {firstID}).has_value();
      const auto gap = firstTaken ? store_.QueryInt64(
                                        "SELECT min(a.ID) + 1 FROM " + q + " a WHERE a.ID >= ?1 AND a.ID < ?2"
                                        " AND NOT EXISTS (SELECT 1 FROM " + q + " b WHERE b.ID = a.ID + 1)",
                                        {firstID, kLastOwnID})
                                  : std::optional<std::int64_t>(firstID);
      if (!gap || *gap > kLastOwnID)
        throw ETolvaException(TError::Err_invalid_value, {"no free ID left in", q});
      row.id = *gap;
    }
  }
  const bool inLanguage = RowOn(store_, schema, table, row.id, row.lang).has_value();
  const bool isNew = !inLanguage && !RowOn(store_, schema, table, row.id, {});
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
  while (s.Step()) {
    json::object entry;
    entry["t"] = std::string(table);
    entry["row"] = s.ColumnInt64(1);
    entry["date"] = s.ColumnInt64(2);
    entry["user"] = std::string(s.ColumnText(3));
    entry["action"] = std::string(s.ColumnText(4));
    json::error_code ec;
    json::value data = json::parse(s.ColumnText(5), ec);
    entry["data"] = ec ? json::value(std::string(s.ColumnText(5))) : std::move(data);
    TServiceRow row;
    row.id = s.ColumnInt64(0);
    row.data = json::serialize(entry);
    row.lastModified = s.ColumnInt64(2);
    row.indexInt = s.ColumnInt64(1);
    rows.push_back(RowJson(row));
  }
  return rows;
}

void TServiceDatabase::SetPasswordHash(std::string_view lic, std::string_view user,
                                       std::string_view hash) {
  store_.Execute("INSERT OR REPLACE INTO _credentials (lic, username, hash) VALUES (?, ?, ?)",
                 {lic, user, hash});
}

bool TServiceDatabase::CheckPasswordHash(std::string_view lic, std::string_view user,
                                         std::string_view hash) const {
  const auto stored =
      Reader().QueryText("SELECT hash FROM _credentials WHERE lic = ? AND username = ?", {lic, user});
  return stored && !hash.empty() && stored->size() == hash.size() &&
         CRYPTO_memcmp(stored->data(), hash.data(), hash.size()) == 0;
}
