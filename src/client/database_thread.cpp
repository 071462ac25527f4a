// Applying table answers to the store.
#include "client/database_thread.h"

#include "client/table_answer.h"
#include "foundation/update_message.h"

TDatabaseHTTPThread::TDatabaseHTTPThread(IServiceTables& tables, int intervalMs, int timeoutMs)
    : THTTPThread(tables, intervalMs, timeoutMs) {}

// The lock is taken anew for each table and cannot be taken twice by one thread, so ApplyResult
// gives it up before it calls here.
void TDatabaseHTTPThread::ApplyTable(std::string_view rows, const std::string& schema,
                                     const std::string& tableName) {
  std::lock_guard guard(applyLock_);
  TAppliedTable applied = Tables().ApplyTable(rows, schema, tableName, targetTable_);
  if (!applied.found) return;
  SetProgress(applied.name, applied.title, State(), pkProgress);
  if (!applied.updates.empty()) Tables().SynchronizeGrids(applied.loadData, applied.updates);
  // Set before the check for an empty list, so that a merge without changes also clears the
  // records of the table before it.
  SetUpdates(applied.updates);
  if (applied.updates.empty()) return;
  if (!applied.announceRows) return;
  const TWindowHandle window = ProgressWindowHandle();
  if (window.IsNull()) return;
  for (const TUpdateRecord& record : applied.updates) PostUpdateMessage(window, applied.loadData, record);
}

void TDatabaseHTTPThread::ApplyResult(int loadData, const std::string& text) {
  {
    // An empty target leaves each part to the table it names; a loadData other than 0 sends all
    // parts into that one table.
    std::lock_guard guard(applyLock_);
    targetTable_ = loadData != 0 ? Tables().TableNameOf(loadData) : std::string();
  }
  if (!text.empty()) SetResult(text);
  // A copy of its own, so the stored result may change while the parts are applied.
  const std::string answer = GetResult();
  for (const TTableAnswerPart& part : SplitTableAnswer(answer))
    ApplyTable(part.rows, part.schema, part.table);
  {
    std::lock_guard guard(applyLock_);
    targetTable_.clear();
  }
  ClearRequest();
}

void TDatabaseHTTPThread::ResultToTemp(int tempLoadData) { ApplyResult(tempLoadData); }
