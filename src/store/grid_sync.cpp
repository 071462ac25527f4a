// TVisualData: the hand-over of merged rows to the bound grids.
#include <algorithm>

#include "foundation/log.h"
#include "platform/event_pump.h"
#include "store/query_builder.h"
#include "store/result_table.h"
#include "store/visual_data.h"

namespace {
// The select clause of the binding's rows among ids: its own condition and the
// ID list as two conditions, never text appended to a statement.
std::string RowsClause(const std::string& condition, const std::vector<std::int64_t>& ids) {
  std::string list;
  for (std::int64_t id : ids) list += (list.empty() ? "" : ",") + std::to_string(id);
  std::string clause = "where ";
  if (!condition.empty()) clause += "(" + condition + ") and ";
  return clause + "id in (" + list + ")";
}
// Aliased columns take the clause for their names: the rows are read one by
// one by their ID instead.
std::unique_ptr<TSQLTolvaTableDB> ReadAliased(TBasicData& table, const TGridRowQuery& query,
                                              const std::vector<std::int64_t>& ids) {
  std::unique_ptr<TSQLTolvaTableDB> rows;
  for (std::int64_t id : ids) {
    auto row = table.Select({"id"}, {std::to_string(id)}, query.columns, SelectOption::Aliases, query.aliases);
    if (!row || !row->HasData()) continue;
    if (!rows) rows = std::move(row);
    else rows->MergeByID(*row);
  }
  return rows;
}
}  // namespace

void TVisualData::SynchronizeGrids(TUpdateRecordArray& updates) {
  if (updates.empty()) return;
  std::vector<TGridBinding*> refresh;
  {
    std::lock_guard lock(wrapsLock_);
    for (auto it = wraps_.rbegin(); it != wraps_.rend(); ++it) {
      TGridBinding* wrap = it->get();
      const std::optional<TGridRowQuery> query = wrap->RowQuery();
      if (!query) continue;
      bool changed = false;
      std::vector<std::int64_t> reread;
      for (const TUpdateRecord& u : updates) {
        if (u.Action == uaDeleted) changed = true;
        if (u.Action == uaAdded || u.Action == uaUpdated) reread.push_back(u.ID);
      }
      if (!reread.empty()) {
        try {
          auto rows = query->aliases.empty() ? Select({}, {}, query->columns, 0, RowsClause(query->condition, reread))
                                             : ReadAliased(*this, *query, reread);
          std::vector<std::int64_t> found;
          if (rows && rows->HasData()) {
            rows->GetIDs(found);
            wrap->MergeRows(*rows);
            changed = true;
          }
          for (TUpdateRecord& u : updates) {
            if ((u.Action != uaAdded && u.Action != uaUpdated) ||
                std::find(found.begin(), found.end(), u.ID) != found.end())
              continue;
            // Outside the grid's condition or gone again: nothing to show.
            u.Action = uaIgnored;
            TTolvaLog::Write(TLogLevel::Warning, "THTTPUpdateThread",
                             ".SynchronizeVT: row " + std::to_string(u.ID) + " of " + TableName() +
                                 " not re-read for its grid");
          }
        } catch (const std::exception& e) {
          TTolvaLog::Write(TLogLevel::Error, "THTTPUpdateThread",
                           ".SynchronizeVT Error: " + TableName() + ": " + e.what());
        }
      }
      if (changed) refresh.push_back(wrap);
    }
  }
  if (refresh.empty()) return;
  const TUpdateRecordArray applied = updates;
  RunOnMainThread([this, &refresh, &applied] {
    std::lock_guard lock(wrapsLock_);
    for (TGridBinding* wrap : refresh) {
      // A window may have closed its grid meanwhile.
      const bool alive = std::any_of(wraps_.begin(), wraps_.end(), [wrap](const auto& w) { return w.get() == wrap; });
      if (alive) wrap->ApplyRowUpdates(applied);
    }
  });
}
