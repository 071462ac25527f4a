/*
 * Hands a data file's table to a callback, either the open one or the shared scratch table ldTemp
 * filled from the service. The scratch rows live only during the callback, so it must copy what it
 * needs.
 */
#include "reporting/data_file_rows.h"

#include <algorithm>

#include <boost/json.hpp>

#include "store/all_data.h"
#include "store/basic_data.h"

namespace reporting {

bool PlainTableName(const std::string& id) {
  return !id.empty() && std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  });
}

bool ReadDataFileRows(TAllData& registry, const std::string& fileId, const std::string& customer,
                      const std::string& language, const std::function<void(TBasicData&)>& read) {
  if (fileId.empty()) return false;
  if (TBasicData* open = registry.GetObject(fileId)) {
    read(*open);
    return true;
  }
  if (!PlainTableName(fileId)) return false;
  if (!registry.GetObject(ldTemp)) registry.AddTable(ldTemp);
  TBasicData* temp = registry.GetObject(ldTemp);
  if (!temp) return false;
  // Empties the scratch table on every way out from here, including a failed fetch or an exception
  // in the callback.
  struct TEmptyAfter {
    TBasicData& table;
    ~TEmptyAfter() { table.EmptyTable(); }
  } emptyAfter{*temp};
  const boost::json::object body{{"t", fileId}, {"s", customer}, {"lmd", 0}};
  // A true result from FetchTable counts as failure, and the callback is then not run.
  if (registry.FetchTable("requestdata", boost::json::serialize(body), ldTemp, language)) return false;
  read(*temp);
  return true;
}

void EmptyScratchRows(TAllData& registry) {
  if (TBasicData* temp = registry.GetObject(ldTemp)) temp->EmptyTable();
}

}  // namespace reporting
