// The store's one SQLite connection: an in-memory database with exclusive
// locking and synchronous writing off, JsonGet and the SYSTEMNOCASE collation
// registered. Every statement runs under the store's mutex; a merge holds it
// for its whole transaction (take Acquire() around it, the mutex is recursive).
// Any thread may call; the lock serialises them.
#pragma once

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

struct sqlite3;
struct sqlite3_stmt;

// A value bound to a statement parameter: NULL, integer, real or text (the
// text must outlive the statement's next step).
using SqlValue = std::variant<std::monostate, std::int64_t, double, std::string_view>;

class SqliteStore;

// The store's recursive mutex. Its outermost release publishes whether the
// connection changed anything, so that readers can tell without waiting for
// the lock.
class TStoreMutex {
 public:
  void lock();
  bool try_lock();
  void unlock();

 private:
  friend class SqliteStore;
  std::recursive_mutex mutex_;
  int depth_ = 0;                 // under mutex_
  sqlite3* const* db_ = nullptr;  // the store's connection
  std::int64_t rows_ = 0;         // row changes seen, under mutex_
  unsigned version_ = 0;          // data version of "main" seen, under mutex_
  std::atomic<std::int64_t> changes_{0};
};

// One prepared statement. It holds the store's lock from preparation until it
// is destroyed, so keep it short-lived. Errors raise ETolvaException.
class SqliteStatement {
 public:
  SqliteStatement(SqliteStatement&& other) noexcept;
  SqliteStatement& operator=(SqliteStatement&&) = delete;
  ~SqliteStatement();

  // Parameters count from 1. Texts are not copied: keep them alive until Step.
  SqliteStatement& BindNull(int index);
  SqliteStatement& BindInt64(int index, std::int64_t value);
  SqliteStatement& BindDouble(int index, double value);
  SqliteStatement& BindText(int index, std::string_view value);
  SqliteStatement& Bind(int index, const SqlValue& value);

  // Runs one step: true when a row is ready, false when done.
  bool Step();
  // Runs a statement without result to its end; returns the changed rows.
  int Run();
  // Ready for new values: resets and clears the bindings.
  void Reset();

  int ColumnCount() const;
  std::string_view ColumnName(int column) const;
  // The declared type of a table column ("INTEGER", "TEXT"), empty for expressions.
  std::string_view ColumnDeclType(int column) const;
  // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB or SQLITE_NULL of the current row.
  int ColumnType(int column) const;
  bool IsNull(int column) const;
  std::int64_t ColumnInt64(int column) const;
  double ColumnDouble(int column) const;
  // Valid until the next Step or Reset.
  std::string_view ColumnText(int column) const;

  sqlite3_stmt* Handle() const { return stmt_; }

 private:
  friend class SqliteStore;
  SqliteStatement(const SqliteStore& store, std::string_view sql);
  [[noreturn]] void Fail(int rc) const;

  std::unique_lock<TStoreMutex> lock_;
  const SqliteStore* store_;
  sqlite3_stmt* stmt_ = nullptr;
};

// How a database file is opened: kept to one connection (the program's own
// store), or shared in WAL mode by one writer and read-only readers.
enum class TStoreSharing { Exclusive, SharedWriter, SharedReader };

class SqliteStore {
 public:
  // Opens a private in-memory database (or a file when a path is given).
  SqliteStore();
  explicit SqliteStore(const std::string& path, TStoreSharing sharing = TStoreSharing::Exclusive);
  ~SqliteStore();
  SqliteStore(const SqliteStore&) = delete;
  SqliteStore& operator=(const SqliteStore&) = delete;

  using Lock = std::unique_lock<TStoreMutex>;
  // Takes the store's lock: hold it around a transaction or a group of statements.
  Lock Acquire() const { return Lock(mutex_); }
  // The raw connection; use it only while holding the lock.
  sqlite3* Handle() const { return db_; }

  SqliteStatement Prepare(std::string_view sql) const;
  // Runs one statement with bound values; returns the changed rows.
  int Execute(std::string_view sql, std::initializer_list<SqlValue> values = {}) const;
  // Runs several statements separated by ";" without values.
  void ExecuteBatch(std::string_view sql) const;
  // The first column of the first row as text; nullopt for no row or NULL.
  std::optional<std::string> QueryText(std::string_view sql,
                                       std::initializer_list<SqlValue> values = {}) const;
  std::optional<std::int64_t> QueryInt64(std::string_view sql,
                                         std::initializer_list<SqlValue> values = {}) const;

  std::int64_t LastInsertRowId() const;
  // A count that grows with every release of the lock after rows were
  // inserted, changed or deleted or the main database's schema changed: any
  // thread, without the lock. Equal counts mean nothing changed in between.
  std::int64_t ChangeCount() const { return mutex_.changes_.load(std::memory_order_acquire); }
  // Unique to this store in the process: with ChangeCount, a key for what was
  // read from it that a later store at the same address cannot match.
  std::uint64_t Serial() const { return serial_; }

  // Tables by SQL name; names are checked against [A-Za-z0-9_] and compared
  // without regard to case. DropTable raises ETolvaException when the DROP fails.
  bool TableExists(std::string_view table) const;
  void DropTable(std::string_view table) const;

  // A transaction under the store's lock: rolled back unless committed.
  class Transaction {
   public:
    explicit Transaction(const SqliteStore& store);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void Commit();

   private:
    const SqliteStore& store_;
    Lock lock_;
    bool open_ = true;
  };

 private:
  static std::uint64_t NextSerial();
  friend class SqliteStatement;
  void Open(const std::string& path, TStoreSharing sharing);
  [[noreturn]] void Fail(std::string_view what, std::string_view sql) const;

  mutable TStoreMutex mutex_;
  sqlite3* db_ = nullptr;
  const std::uint64_t serial_ = NextSerial();
};
