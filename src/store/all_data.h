// TAllData: the registry of all table objects of the store, one per LoadData
// value in use, found by value, by service-side table name or by position. It
// also carries the follow-up work after merges into a few tables, the loading
// of tables of another language and the translation lookups.
//
// Threads: lookups from any thread; registration and removal on the main
// thread. The other-language scratch table is used by one query at a time.
#pragma once

#include <array>
#include <atomic>
#include <boost/json/fwd.hpp>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "foundation/translation_source.h"
#include "store/columns_info.h"
#include "store/history_options.h"
#include "store/load_data.h"
#include "store/query_builder.h"
#include "store/update_record.h"

class TBasicData;
class TSQLTolvaTableDB;
struct TEnvelopeFields;
class tState;

// The schemas whose tables an update request asks for: the main one alone
// (no user signed in yet), or also the customer's.
enum class TPulledSchemas { MainOnly, All };

class TAllData : public ITranslationSource {
 public:
  // Loads the column definitions of a table name in a language (empty: the current one).
  using TColumnsLoader = std::function<TColumnsInfo(TAllData&, const std::string& tableName,
                                                    const std::string& language)>;
  // Runs one service function with a JSON payload in a language and gives the
  // answer's rows, or nothing when the call failed.
  using TServiceFetcher = std::function<std::optional<std::string>(
      const std::string& function, const std::string& payload, const std::string& language)>;

  explicit TAllData(tState& state);
  ~TAllData() override;
  TAllData(const TAllData&) = delete;
  TAllData& operator=(const TAllData&) = delete;

  tState& State() const { return state_; }

  // The table of a value, of a service-side name, or at a position; nullptr when none.
  TBasicData* GetObject(LoadData ld) const;
  TBasicData* GetObject(std::string_view serviceName) const;
  TBasicData* GetObjectAt(int index) const;
  int IndexOfLD(LoadData ld) const;
  // The first table, in position order, whose service-side name is name (no cache).
  TBasicData* FindObject(std::string_view name) const;
  int Count() const;

  // Registers the table of a value (fileId for data-file tables, else -1);
  // the value of the new table, or ldNone when it could not be created.
  LoadData AddTable(LoadData ld, std::int64_t fileId = -1);
  // True when there is no table of that value or it was removed.
  bool DropTable(LoadData ld);
  // True when there is no table at the position or its SQL table is gone
  // afterwards (a snapshot table keeps its SQL table). A DROP that fails gives
  // false and leaves the table registered, so its slot is not reused.
  bool DropTableAt(int index);

  // Marks every non-local table with a schema as pulled; missing stamps become "0".
  void MarkPulledTables();
  // Every table but the table-info table reloads its column definitions.
  void RefreshColumnsInfo();
  // The merge hook of the tables with catalogue flag 0x200.
  void AfterMerge(LoadData ld, const TUpdateRecordArray& rows);

  // Fetches the change history of a row into the change-log table.
  bool GetHistory(LoadData ld, const std::string& tableName, const std::string& schema, std::int64_t rowId,
                  THistoryLog log, TNoHistory none);
  // True when the table of ld holds the language afterwards.
  bool LoadLanguageTable(const std::string& language, const std::string& schema, LoadData ld,
                         const std::string& tableName);
  // The rows "n", "t", "h", "t2", "h2" of the translation keys in a language
  // (empty: the current one); nullptr when keys is empty.
  std::unique_ptr<TSQLTolvaTableDB> SelectTranslation(const std::vector<std::string>& keys,
                                                      TSelectOptions options, const std::string& language);
  // Refills the table of ld from one service call; true when the call FAILED.
  bool FetchTable(const std::string& function, const std::string& payload, LoadData ld,
                  const std::string& language);
  // The request envelope of a service function with the literal "%" standing
  // between the brackets of "data" (callers put their payload there): the
  // logged-in user, the user's rights, the customer code, the language (the
  // current data language when empty), the version, the system description
  // with the home-mode suffix of the page the main window shows, and "log".
  std::string BuildRequest(const std::string& function, const std::string& language, int log) const;
  // The same for an account given by the caller (function, user, rights,
  // customer code, language and log taken from fields): any thread.
  std::string BuildRequestAs(TEnvelopeFields fields) const;
  // The envelope of "requestupdate": the data member holds one array with the
  // schema, service name and stamp of every pulled table (UpdateRequestItems).
  // With MainOnly only the main schema is asked for (no user yet).
  std::string BuildUpdateRequest(TEnvelopeFields fields, TPulledSchemas schemas = TPulledSchemas::All) const;
  // Which page the main window's page switcher shows; nothing without a main window.
  using THomePageSource = std::function<std::optional<int>()>;
  void SetHomePageSource(THomePageSource source);

  // Schema name, service name and stamp (a number) of every pulled table: all
  // schema-0 entries first, then all schema-1 entries.
  boost::json::array UpdateRequestItems(TPulledSchemas schemas = TPulledSchemas::All) const;

  // Translated texts for exceptions: the translator table exists; the "t"
  // of a key; code 13 forgets the definition stamps, pulls them again through
  // the installed pull and reloads the column definitions.
  bool TranslationTableExists() const override;
  std::string TranslationText(std::string_view key) const override;
  void RefreshDefinitions() override;
  // Forces the update pull and waits for it (the update thread installs it).
  void SetForcedPull(std::function<void()> pull);

  // The column definitions of a table name through the installed loader.
  TColumnsInfo LoadColumns(const std::string& tableName, const std::string& language);
  void SetColumnsLoader(TColumnsLoader loader);
  void SetServiceFetcher(TServiceFetcher fetcher);

  // Held for the whole use of the other-language scratch table (ldLngTemp).
  std::unique_lock<std::mutex> LockLanguageScratch() { return std::unique_lock(lngTempLock_); }

  // ---- Local settings rows (ldLocalIni): one row per setting, named by its "n".
  // Every write sets Modified so that the snapshot is written at shutdown.
  // Main thread.
  // Replaces the row named name by the document (which carries "n" = name).
  bool StoreLocalRecord(const boost::json::object& document, const std::string& name);
  // The same with the document's JSON text; true.
  bool StoreLocalRow(const std::string& jsonText, const std::string& name);
  // Sets named fields of the row name (keyIndex -1), or of the row name whose
  // field names[keyIndex] holds values[keyIndex]. The new row holds "n" and
  // the given fields only; a row whose fields all equal the values (as
  // trimmed text) is left alone. True when no matching row existed before.
  bool StoreLocalValues(const std::string& name, const std::vector<std::string>& names,
                        const std::vector<boost::json::value>& values, int keyIndex);
  // The document of the row name ("data"); nothing when there is none.
  std::optional<std::string> LocalRowData(const std::string& name);

  // Open data-file tables (ldtableN); never below 0.
  int OpenDataFileCount() const;
  void ChangeOpenDataFileCount(int delta);

  std::atomic<bool> Modified{false};  // a snapshot table received rows during the run
  bool StoreOpened = false;  // every fixed table is registered

 private:
  void Reindex(std::size_t from);
  // Files matching our own pattern ("*" for any run of characters).
  void DeleteFilesNamed(const std::string& folderKind, const std::string& pattern) const;
  // Files whose name, or name without extension, is exactly the given one.
  void DeleteFilesWithBaseName(const std::string& folderKind, const std::string& name) const;
  bool FolderExists(const std::string& folderKind) const;
  std::vector<std::string> SelectFieldOfRows(LoadData ld, const std::string& field,
                                             const std::string& idList) const;

  tState& state_;
  mutable std::shared_mutex lock_;  // tables_, index_, nameCache_
  std::vector<std::unique_ptr<TBasicData>> tables_;
  std::array<int, kLoadDataCount> index_;
  std::unordered_map<std::string, int> nameCache_;
  std::mutex lngTempLock_;
  std::mutex hooksLock_;
  TColumnsLoader columnsLoader_;
  TServiceFetcher serviceFetcher_;
  THomePageSource homePage_;
  mutable std::mutex homePageLock_;
  std::function<void()> forcedPull_;
  std::atomic<int> openDataFiles_{0};
};
