// The store connection and its prepared statements.
#include "store/sqlite_store.h"

#include <sqlite3.h>

#include <atomic>

#include "foundation/sql_text.h"
#include "foundation/tolva_exception.h"
#include "store/json_get.h"
#include "store/store_collation.h"

namespace {

// Runs SQL over one SQLite connection opened without SQLite's own locking, so statements, batches
// and transactions hold the store's mutex instead. A statement holds it from preparation to
// destruction and a transaction until its end; nested calls on the same thread lock it again. When
// the outermost lock is released, the mutex checks whether the data changed and raises a counter.
// SQLite errors become ETolvaException with the SQL text. Table names can't be bound as
// parameters, so they are checked here before they are joined into SQL.
void CheckTableName(std::string_view table) {
  if (!IsSQLFieldName(table)) {
    throw ETolvaException(TError::Err_invalid_name, {"Invalid table name", std::string(table)});
  }
}

}  // namespace

// ---- SqliteStatement

SqliteStatement::SqliteStatement(const SqliteStore& store, std::string_view sql)
    : lock_(store.mutex_), store_(&store) {
  // The length is passed, so the text needs no terminating zero. Only the first statement of the
  // text is compiled; several at once need ExecuteBatch.
  const int rc = sqlite3_prepare_v2(store.db_, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
    store.Fail("prepare", sql);
  }
  // SQLite reports success but gives no statement for blank text or a lone comment.
  if (!stmt_) {
    throw ETolvaException(TError::Err_data_parse, {"Empty SQL statement", std::string(sql)});
  }
}

// The lock moves along with the statement. Clearing the source's pointer keeps its destructor from
// finalising the statement a second time.
SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : lock_(std::move(other.lock_)), store_(other.store_), stmt_(other.stmt_) {
  other.stmt_ = nullptr;
}

SqliteStatement::~SqliteStatement() {
  // Runs before the members are destroyed, so the statement is finalised while the lock is still
  // held.
  if (stmt_) sqlite3_finalize(stmt_);
}

// Must be called right after the failing call: sqlite3_errmsg describes the connection's latest
// error.
void SqliteStatement::Fail(int rc) const {
  const char* sql = sqlite3_sql(stmt_);
  throw ETolvaException(TError::Err_data_parse,
                        {std::string("SQL error: ") + sqlite3_errmsg(store_->db_) + " (" +
                             std::to_string(rc) + ")",
                         sql ? sql : ""});
}

// Parameter indexes start at 1, and one out of range throws. A statement that has been stepped
// needs Reset before it is bound again. Returning the statement lets binds be chained.
SqliteStatement& SqliteStatement::BindNull(int index) {
  if (const int rc = sqlite3_bind_null(stmt_, index); rc != SQLITE_OK) Fail(rc);
  return *this;
}

SqliteStatement& SqliteStatement::BindInt64(int index, std::int64_t value) {
  if (const int rc = sqlite3_bind_int64(stmt_, index, value); rc != SQLITE_OK) Fail(rc);
  return *this;
}

SqliteStatement& SqliteStatement::BindDouble(int index, double value) {
  if (const int rc = sqlite3_bind_double(stmt_, index, value); rc != SQLITE_OK) Fail(rc);
  return *this;
}

SqliteStatement& SqliteStatement::BindText(int index, std::string_view value) {
  // A non-null pointer for the empty text: a null pointer would bind NULL.
  const char* p = value.data() ? value.data() : "";
  // SQLITE_STATIC makes no copy: the caller's text must stay alive and unchanged until the
  // statement has run or the parameter is bound anew.
  if (const int rc = sqlite3_bind_text64(stmt_, index, p, value.size(), SQLITE_STATIC, SQLITE_UTF8);
      rc != SQLITE_OK) {
    Fail(rc);
  }
  return *this;
}

SqliteStatement& SqliteStatement::Bind(int index, const SqlValue& value) {
  if (std::holds_alternative<std::int64_t>(value)) return BindInt64(index, std::get<std::int64_t>(value));
  if (std::holds_alternative<double>(value)) return BindDouble(index, std::get<double>(value));
  if (std::holds_alternative<std::string_view>(value)) return BindText(index, std::get<std::string_view>(value));
  // Whatever is not an integer, a double or a text is bound as NULL.
  return BindNull(index);
}

// True means a row is ready to read, false that the statement has finished. Other codes throw, a
// busy database included.
bool SqliteStatement::Step() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  Fail(rc);
}

// Rows the statement yields are discarded. The count belongs to the latest INSERT, UPDATE or
// DELETE on the connection, so after a SELECT or a schema change it is left over from an earlier
// statement.
int SqliteStatement::Run() {
  while (Step()) {
  }
  return sqlite3_changes(store_->db_);
}

void SqliteStatement::Reset() {
  sqlite3_reset(stmt_);
  // sqlite3_reset keeps the bound values; clearing them makes a parameter that isn't bound again
  // NULL instead of the old value.
  sqlite3_clear_bindings(stmt_);
}

int SqliteStatement::ColumnCount() const { return sqlite3_column_count(stmt_); }

std::string_view SqliteStatement::ColumnName(int column) const {
  const char* name = sqlite3_column_name(stmt_, column);
  return name ? std::string_view(name) : std::string_view();
}

// Empty for expressions: a column declared INTEGER gives "INTEGER", count(*) gives nothing.
std::string_view SqliteStatement::ColumnDeclType(int column) const {
  const char* type = sqlite3_column_decltype(stmt_, column);
  return type ? std::string_view(type) : std::string_view();
}

// Ask before reading the value: a converting read such as ColumnText on a number leaves the type
// undefined.
int SqliteStatement::ColumnType(int column) const { return sqlite3_column_type(stmt_, column); }

bool SqliteStatement::IsNull(int column) const { return ColumnType(column) == SQLITE_NULL; }

// NULL reads as 0; IsNull tells them apart.
std::int64_t SqliteStatement::ColumnInt64(int column) const { return sqlite3_column_int64(stmt_, column); }

double SqliteStatement::ColumnDouble(int column) const { return sqlite3_column_double(stmt_, column); }

// The view points into SQLite's memory and ends with the next Step, Reset or the statement's
// destruction. The byte count is asked after the text, so it measures the UTF-8 form. NULL and an
// empty text both come back empty.
std::string_view SqliteStatement::ColumnText(int column) const {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  if (!text) return {};
  return std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
}

// ---- TStoreMutex

void TStoreMutex::lock() {
  // The depth is changed only while the mutex is held, so it needs no atomic type.
  mutex_.lock();
  ++depth_;
}

bool TStoreMutex::try_lock() {
  if (!mutex_.try_lock()) return false;
  ++depth_;
  return true;
}

void TStoreMutex::unlock() {
  // Only the outermost unlock looks for changes: leaving an inner lock takes the depth from 2 to 1
  // and skips this. However many rows changed in between, the counter rises by one.
  if (--depth_ == 0 && db_ && *db_) {
    // Row changes miss dropped tables and other schema changes; the data
    // version of "main" grows with every commit that changed anything in it.
    const std::int64_t rows = sqlite3_total_changes64(*db_);
    // Starts from the last known value, so a file control that fails doesn't look like a change.
    unsigned version = version_;
    sqlite3_file_control(*db_, "main", SQLITE_FCNTL_DATA_VERSION, &version);
    if (rows != rows_ || version != version_) {
      rows_ = rows;
      version_ = version;
      changes_.fetch_add(1, std::memory_order_release);
    }
  }
  mutex_.unlock();
}

// ---- SqliteStore

std::uint64_t SqliteStore::NextSerial() {
  static std::atomic<std::uint64_t> next{1};
  // Numbers start at 1. Relaxed order is enough, as only their uniqueness matters.
  return next.fetch_add(1, std::memory_order_relaxed);
}

SqliteStore::SqliteStore() {
  mutex_.db_ = &db_;
  Open(":memory:", TStoreSharing::Exclusive);
}

SqliteStore::SqliteStore(const std::string& path, TStoreSharing sharing) {
  mutex_.db_ = &db_;
  Open(path, sharing);
}

SqliteStore::~SqliteStore() {
  // With statements still open, sqlite3_close_v2 puts off the closing until the last one is
  // finalised.
  sqlite3_close_v2(db_);
  db_ = nullptr;
}

void SqliteStore::Open(const std::string& path, TStoreSharing sharing) {
  // The store's own mutex serialises every use of the connection.
  const int access = sharing == TStoreSharing::SharedReader
                         ? SQLITE_OPEN_READONLY
                         : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
  const int rc = sqlite3_open_v2(path.c_str(), &db_, access | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    // The message must be read before closing. There is no handle to ask when SQLite couldn't
    // allocate one.
    std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    sqlite3_close_v2(db_);
    db_ = nullptr;
    throw ETolvaException(TError::Err_init, {"Cannot open the store database", message});
  }
  // A constructor that throws gets no destructor call, so the connection has to be closed here.
  try {
    RegisterNoCaseCollation(db_);
    RegisterJsonGet(db_);
    switch (sharing) {
      case TStoreSharing::Exclusive:
        ExecuteBatch("PRAGMA locking_mode=EXCLUSIVE;PRAGMA synchronous=OFF;");
        break;
      case TStoreSharing::SharedWriter:
        // WAL lets readers see the last commit while the writer works; NORMAL
        // keeps every commit through a crash of the process.
        ExecuteBatch("PRAGMA journal_mode=WAL;PRAGMA synchronous=NORMAL;");
        // Waits up to five seconds for another connection's lock before a statement fails as busy.
        sqlite3_busy_timeout(db_, 5000);
        break;
      case TStoreSharing::SharedReader:
        ExecuteBatch("PRAGMA query_only=1;");
        sqlite3_busy_timeout(db_, 5000);
        break;
    }
  } catch (...) {
    sqlite3_close_v2(db_);
    db_ = nullptr;
    throw;
  }
}

void SqliteStore::Fail(std::string_view what, std::string_view sql) const {
  throw ETolvaException(TError::Err_data_parse,
                        {"SQL " + std::string(what) + " failed: " + sqlite3_errmsg(db_), std::string(sql)});
}

SqliteStatement SqliteStore::Prepare(std::string_view sql) const { return SqliteStatement(*this, sql); }

int SqliteStore::Execute(std::string_view sql, std::initializer_list<SqlValue> values) const {
  SqliteStatement statement = Prepare(sql);
  int index = 1;
  for (const auto& value : values) statement.Bind(index++, value);
  return statement.Run();
}

// Runs the statements in turn; without a transaction, those before a failing one stay in effect.
void SqliteStore::ExecuteBatch(std::string_view sql) const {
  Lock lock(mutex_);
  // sqlite3_exec needs a terminating zero, which a view doesn't promise.
  const std::string text(sql);
  char* error = nullptr;
  if (sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    std::string message = error ? error : sqlite3_errmsg(db_);
    sqlite3_free(error);
    throw ETolvaException(TError::Err_data_parse, {"SQL failed: " + message, text});
  }
}

// Reads the first column of the first row. No row and a NULL value both give nothing. The text is
// copied because the view would die with the statement.
std::optional<std::string> SqliteStore::QueryText(std::string_view sql,
                                                  std::initializer_list<SqlValue> values) const {
  SqliteStatement statement = Prepare(sql);
  int index = 1;
  for (const auto& value : values) statement.Bind(index++, value);
  if (!statement.Step() || statement.ColumnCount() == 0 || statement.IsNull(0)) return std::nullopt;
  return std::string(statement.ColumnText(0));
}

std::optional<std::int64_t> SqliteStore::QueryInt64(std::string_view sql,
                                                    std::initializer_list<SqlValue> values) const {
  SqliteStatement statement = Prepare(sql);
  int index = 1;
  for (const auto& value : values) statement.Bind(index++, value);
  if (!statement.Step() || statement.ColumnCount() == 0 || statement.IsNull(0)) return std::nullopt;
  return statement.ColumnInt64(0);
}

// Insert and query lock separately, so another thread may insert in between; hold a Transaction
// around both to get one's own row.
std::int64_t SqliteStore::LastInsertRowId() const {
  Lock lock(mutex_);
  return sqlite3_last_insert_rowid(db_);
}

bool SqliteStore::TableExists(std::string_view table) const {
  CheckTableName(table);
  // Looks at tables of the main database only, so views and temporary tables aren't found. "Items"
  // matches "items".
  return QueryInt64("SELECT 1 FROM sqlite_master WHERE type='table' AND name=?1 COLLATE NOCASE",
                    {table})
      .has_value();
}

// A table that doesn't exist raises an exception; there is no IF EXISTS.
void SqliteStore::DropTable(std::string_view table) const {
  CheckTableName(table);
  Lock lock(mutex_);
  Execute("DROP TABLE " + std::string(table));
}

// Locks before BEGIN and holds on until destroyed, so no other thread's statements slip into the
// transaction. SQLite doesn't nest BEGIN: a second Transaction inside an open one throws.
SqliteStore::Transaction::Transaction(const SqliteStore& store) : store_(store), lock_(store.mutex_) {
  store_.ExecuteBatch("BEGIN TRANSACTION;");
}

SqliteStore::Transaction::~Transaction() {
  if (!open_) return;
  try {
    store_.ExecuteBatch("ROLLBACK;");
  } catch (...) {
    // A failed rollback leaves nothing better to do in a destructor.
  }
}

// A repeated Commit does nothing.
void SqliteStore::Transaction::Commit() {
  if (!open_) return;
  store_.ExecuteBatch("COMMIT;");  // when this fails the destructor rolls back
  open_ = false;
}
