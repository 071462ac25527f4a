/*
 * Looks up stored views for the callers of list windows, reading through the table object they
 * pass in and keeping nothing between calls.
 */
#include "records/view_queries.h"

#include "store/basic_data.h"
#include "store/result_table.h"
#include "store/sqlite_store.h"

std::optional<std::string> StoredViewColumns(TBasicData& views, std::int64_t viewId) {
  const auto row = views.SelectByID({"cols"}, 0, viewId);
  if (!row || !row->HasData() || row->IsNull(1, 0)) return std::nullopt;
  return std::string(row->GetU(1, 0));
}

bool ViewNameTaken(TBasicData& views, const std::string& name, std::int64_t ownId) {
  const auto lock = views.Store().Acquire();
  SqliteStatement same = views.Store().Prepare("select ID from " + views.SqlName() + " where JsonGet(Data,'n')=?");
  same.BindText(1, name);
  // The row of ownId itself is passed over, so a view saved under its unchanged name does not
  // clash with itself.
  while (same.Step())
    if (same.ColumnInt64(0) != ownId) return true;
  return false;
}

bool ViewExists(TBasicData& views, std::int64_t viewId) {
  const auto row = views.SelectByID({"id"}, 0, viewId);
  return row && row->HasData();
}
