// TAllData: tables filled by the data service (other languages, change
// history) and the translation lookup.
#include <boost/json.hpp>

#include "foundation/tolva_exception.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/table_catalogue.h"

namespace json = boost::json;

bool TAllData::GetHistory(LoadData ld, const std::string& tableName, const std::string& schema,
                          std::int64_t rowId, bool clearFirst, bool skipCountCheck) {
  // Needs the service call threads; until they exist the call fails openly.
  json::object body;
  body["t"] = tableName;
  body["s"] = schema;
  body["row"] = rowId;
  throw ETolvaException(TError::Err_Service_Not_Available,
                        {"TAllData.GetHistory", "table: " + tableName, json::serialize(body)});
}

bool TAllData::FetchTable(const std::string& function, const std::string& payload, LoadData ld,
                          const std::string& language) {
  TServiceFetcher fetcher;
  {
    std::lock_guard lock(hooksLock_);
    fetcher = serviceFetcher_;
  }
  if (!fetcher)
    throw ETolvaException(TError::Err_Service_Not_Available, {"TAllData.FetchTable", function});
  TBasicData* table = GetObject(ld);
  if (!table) return true;
  const std::optional<std::string> answer = fetcher(function, payload, language);
  if (!answer) return true;
  table->EmptyTable();
  std::int64_t stamp = 0;
  TUpdateRecordArray actions;
  table->MergeRows(*answer, stamp, actions, false);
  return false;
}

bool TAllData::LoadLanguageTable(const std::string& language, const std::string& schema, LoadData ld,
                                 const std::string& tableName) {
  TBasicData* table = GetObject(ld);
  if (!table) return false;
  if (table->OtherLanguage() == language) return true;
  json::array payload{json::string(schema), json::string(tableName), 0};
  if (FetchTable("requestupdate", json::serialize(payload), ld, language)) return false;
  table->SetOtherLanguage(language);
  return true;
}

