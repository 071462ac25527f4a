// TBasicData: one table of the store with its catalogue flags, names, schemas,
// last-modified stamps, row count and column definitions, and the operations
// every part uses on it: counting, emptying, deleting, stamps, queries and
// merges. Created and owned by the table registry (TAllData).
//
// Threads: used from the main thread and the update thread. Statements run
// under the store's lock; names, stamps and flags under the object's own lock.
#pragma once

#include <array>
#include <atomic>
#include <boost/json/fwd.hpp>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "store/columns_info.h"
#include "store/history_options.h"
#include "store/load_data.h"
#include "store/query_builder.h"
#include "store/update_record.h"

class SqliteStore;
class TAllData;
class TSQLTolvaTableDB;
class tState;

// Whether a table object creates its SQL table at once or when it is first loaded.
enum class TTableCreation { Later, Now };

class TBasicData {
 public:
  // Called after every merge with the table's value and the per-row actions.
  using TMergeHook = std::function<void(LoadData, const TUpdateRecordArray&)>;

  // Takes names and flags from the catalogue entry of value; the first table
  // object opens the store. With Now the SQL table is created at once.
  TBasicData(TAllData& registry, TTableCreation creation, LoadData value);
  virtual ~TBasicData();
  TBasicData(const TBasicData&) = delete;
  TBasicData& operator=(const TBasicData&) = delete;

  TAllData& Registry() const { return registry_; }
  tState& State() const { return state_; }
  const SqliteStore& Store() const;
  LoadData GetLoadData() const { return loadData_; }
  const std::string& TableName() const { return tableName_; }  // lower case
  std::string SqlName() const;                                 // as created, upper case
  std::string ServiceName() const;
  const std::string& RecordClass() const { return recordClass_; }
  bool IsMultiLang() const;

  // The low 16 bits of the catalogue flags; cfPulled changes at run time.
  std::uint16_t Flags() const;
  bool HasFlag(std::uint32_t flag) const { return (Flags() & flag) != 0; }
  void SetPulled(bool pulled);
  // Sets or clears run-time flags (such as cfCustomerOnly, cfRowMessages).
  void SetFlag(std::uint32_t flag, bool on);

  // Schema 0 is the main schema "tolva", schema 1 the customer's (may be empty).
  std::string GetSchema(int index) const;
  void SetSchema(int index, const std::string& name);
  // Stamp 0 or 1 as text ("0" when none is known).
  std::string GetLastModifieddate(int index) const;
  // Stores the value; an empty value computes the stamp from the table's rows.
  void SetLastModifiedDate(int index, const std::string& value);
  // By schema name: "tolva" addresses stamp 0, any other name stamp 1.
  std::string GetLastModifieddateS(const std::string& schema) const;
  void SetLastModifiedDateS(const std::string& schema, const std::string& value);
  // The customer schema for customer-only tables and for IDs from 2000000 on
  // two-schema tables; the main schema otherwise.
  std::string GetSchemaOfID(std::int64_t id) const;

  // Rows as the database reports them; stored and returned.
  std::int64_t Count();
  std::int64_t RowCount() const { return rowCount_.load(); }  // as last counted
  // The highest rowid; 0 for an empty table.
  std::int64_t GetLastRowID() const;
  // The one value a statement yields as text; empty when none.
  std::string ExecuteValue(const std::string& sql) const;

  // Deletes every row and restarts the identifiers; true when empty afterwards.
  bool EmptyTable();
  // Deletes the customer's rows (ID from 2000000); true on success.
  bool DeleteOwnRows();
  void DeleteRow(std::int64_t id);

  // The caption telling where a row comes from: entry 0 ("userlist" "v") for
  // global rows, entry 1 for own rows; empty when missing.
  std::string GetOriginText(std::int64_t id) const;
  // Fetches the change history of a row into the change-log table.
  bool LoadHistory(std::int64_t id, const std::string& schema, THistoryLog log, TNoHistory none);
  // Reloads the column definitions through the registry's loader.
  void RefreshColumnsInfo();
  TColumnsInfo ColumnsInfo() const;
  void SetColumnsInfo(TColumnsInfo cols);
  // The workplace list of a data-file table (ldtableN + 50); ldNone otherwise.
  LoadData AouListLD() const;

  // Language of the rows when filled for a language other than the current one.
  std::string OtherLanguage() const;
  void SetOtherLanguage(const std::string& language);

  void SetMergeHook(TMergeHook hook);

  // Queries: each returns a new result table that the caller owns.
  std::unique_ptr<TSQLTolvaTableDB> Select(const std::vector<std::string>& fields,
                                           const std::vector<std::string>& values,
                                           const std::vector<std::string>& selectFields,
                                           TSelectOptions options, const std::string& clause);
  // The row with that identifier ("rowid" on the multi-language table, else "id").
  std::unique_ptr<TSQLTolvaTableDB> SelectByID(const std::vector<std::string>& selectFields,
                                               TSelectOptions options, std::int64_t id);
  std::unique_ptr<TSQLTolvaTableDB> SelectIDs(const std::vector<std::string>& fields,
                                              const std::vector<std::string>& values,
                                              TSelectOptions options);
  // Rows whose key "n" is one of names, returning field, ordered by "n".
  std::unique_ptr<TSQLTolvaTableDB> SelectByName(const std::vector<std::string>& names,
                                                 const std::string& field, const std::string& language);
  // Select in a language: the current one reads this table, another one the
  // rows that the data service sends (unless the external translator holds them).
  std::unique_ptr<TSQLTolvaTableDB> SelectLang(const std::vector<std::string>& fields,
                                               const std::vector<std::string>& values,
                                               const std::vector<std::string>& selectFields,
                                               TSelectOptions options, const std::string& clause,
                                               const std::string& language, const std::string& schema = {},
                                               const std::string& tableName = {}, bool force = false);
  // What the statement builder needs to know of this table.
  TQueryTable QueryTarget() const;

  // Merges rows of a service answer; counts the rows and calls the merge hook
  // afterwards, also when the merge fails.
  void MergeRows(std::string_view text, std::int64_t& highestStamp, TUpdateRecordArray& actions,
                 TMergeMode mode);
  void UpdateRows(std::string_view text, std::int64_t& highestStamp, TUpdateRecordArray& actions);
  // Inserts documents as rows 1, 2, 3 ... in the language.
  void FillRows(const boost::json::array& documents, TFillStart start, const std::string& language);

 protected:
  void SetServiceName(const std::string& name);

 private:
  void ComputeStamp(int index);

  TAllData& registry_;
  tState& state_;
  mutable std::mutex lock_;  // names, schemas, stamps, flags, columns, hook
  std::array<std::string, 2> schemas_;
  std::array<std::string, 2> stamps_{"0", "0"};
  std::atomic<std::int64_t> rowCount_{0};
  LoadData loadData_;
  std::uint16_t flags_ = 0;
  std::string tableName_;
  std::string serviceName_;
  std::string recordClass_;
  TColumnsInfo columns_;
  TMergeHook mergeHook_;
  std::string otherLanguage_;
};
