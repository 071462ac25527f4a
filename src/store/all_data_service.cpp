// TAllData: tables filled by the data service (other languages, change
// history) and the translation lookup.
#include <boost/json.hpp>

#include "foundation/tolva_exception.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/result_table.h"
#include "store/table_catalogue.h"
#include "store/visual_data.h"

namespace json = boost::json;

// Fills the change log table with the history of one row. True means that the fetch worked and,
// with TNoHistory::Fails, that the log holds at least one row.
bool TAllData::GetHistory(LoadData ld, const std::string& tableName, const std::string& schema,
                          std::int64_t rowId, THistoryLog log, TNoHistory none) {
  json::object body;
  body["t"] = tableName;
  body["s"] = schema;
  body["row"] = rowId;
  const std::string payload = json::serialize(body);
  TServiceFetcher fetcher;
  {
    // The fetcher is copied under the lock and called after its release, so a slow service call
    // doesn't block others that need hooksLock_.
    std::lock_guard lock(hooksLock_);
    fetcher = serviceFetcher_;
  }
  TBasicData* changeLog = GetObject(ldChangeLog);
  if (!changeLog) return false;
  // This runs before the fetch, so with Replace a failed fetch leaves the log empty instead of
  // showing the history of another row.
  if (log == THistoryLog::Replace) changeLog->EmptyTable();
  if (auto* visual = dynamic_cast<TVisualData*>(changeLog)) visual->LoggedTable = ld;
  // A missing fetcher is treated like a failed fetch.
  const std::optional<std::string> rows = fetcher ? fetcher("history", payload, std::string()) : std::nullopt;
  if (!rows) {
    // The user asked for the history: a failed fetch is told, not only logged.
    ETolvaException(TError::Err_connection_server, {"TAllData.GetHistory", "table: " + tableName, payload})
        .ShowError();
    return false;
  }
  // The answer names the change log; whatever it names, it goes nowhere else.
  std::int64_t stamp = 0;
  TUpdateRecordArray actions;
  // Rows already present, left there without Replace, call for Update mode; an empty log can take
  // plain inserts.
  changeLog->MergeRows(*rows, stamp, actions, changeLog->Count() > 0 ? TMergeMode::Update : TMergeMode::Insert);
  // The count covers the whole log: when earlier entries were kept, an answer without rows doesn't
  // fail.
  if (none == TNoHistory::Fails && changeLog->Count() == 0) {
    ETolvaException(TError::Err_no_report_data).ShowError();
    return false;
  }
  return true;
}

// The result reads the other way round: false means the table was filled, true that nothing was
// fetched and the old rows stand. LoadLanguageTable depends on this sense.
bool TAllData::FetchTable(const std::string& function, const std::string& payload, LoadData ld,
                          const std::string& language) {
  TServiceFetcher fetcher;
  {
    std::lock_guard lock(hooksLock_);
    fetcher = serviceFetcher_;
  }
  TBasicData* table = GetObject(ld);
  if (!fetcher || !table) return true;
  const std::optional<std::string> answer = fetcher(function, payload, language);
  if (!answer) return true;
  // Emptied only once an answer has arrived, so a failed fetch keeps the rows.
  table->EmptyTable();
  std::int64_t stamp = 0;
  TUpdateRecordArray actions;
  table->MergeRows(*answer, stamp, actions, TMergeMode::Insert);
  return false;
}

bool TAllData::LoadLanguageTable(const std::string& language, const std::string& schema, LoadData ld,
                                 const std::string& tableName) {
  TBasicData* table = GetObject(ld);
  if (!table) return false;
  // The mark names the language the rows are in, so a repeated request for it costs no service
  // call.
  if (table->OtherLanguage() == language) return true;
  json::array payload{json::string(schema), json::string(tableName), 0};
  if (FetchTable("requestupdate", json::serialize(payload), ld, language)) return false;
  // Set only after a successful fetch; after a failure the old mark still fits the old rows, and
  // the next call tries again.
  table->SetOtherLanguage(language);
  return true;
}

// No keys give a null pointer, while a missing table gives an empty result, so callers must handle
// both.
std::unique_ptr<TSQLTolvaTableDB> TAllData::SelectTranslation(const std::vector<std::string>& keys,
                                                              TSelectOptions options,
                                                              const std::string& language) {
  if (keys.empty()) return nullptr;
  LoadData ld = ldTranslator;
  if (!language.empty() && language != state_.GetLanguage()) {
    // If the language can't be loaded, the result is that of the key "xxx" in ldTranslator. The
    // call goes only one level deep, because an empty language skips this branch.
    if (!LoadLanguageTable(language, std::string(kMainSchema), ldExtTranslator, "translator"))
      return SelectTranslation({"xxx"}, options, std::string());
    ld = ldExtTranslator;
  }
  TBasicData* table = GetObject(ld);
  if (!table) return TSQLTolvaTableDB::CreateEmpty();
  // One "n" condition for each key, joined by Or: keys "a" and "b" select the rows where n is "a"
  // or n is "b".
  const std::vector<std::string> fields(keys.size(), "n");
  return table->Select(fields, keys, {"n", "t", "h", "t2", "h2"}, options | SelectOption::Or, std::string());
}
