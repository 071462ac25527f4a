// TDatabaseHTTPThread: a service thread whose answers can be table answers,
// applied to the store table by table (merge, stamp, grid hand-over, row
// announcements WM_USER+2 to the progress window).
//
// Threads: ApplyTable and ApplyResult run on the calling thread under the
// thread's own apply lock; nothing on the main thread takes that lock.
#pragma once

#include <mutex>
#include <string>
#include <string_view>

#include "client/http_thread.h"

class TDatabaseHTTPThread : public THTTPThread {
 public:
  TDatabaseHTTPThread(IServiceTables& tables, int intervalMs, int timeoutMs);
  const char* ClassName() const override { return "TDatabaseHTTPThread"; }

  // Applies one table's rows: merge, stamp, grids, announcements. Throws
  // ETolvaException when the rows cannot be merged.
  void ApplyTable(std::string_view rows, const std::string& schema, const std::string& tableName);
  // Applies a table answer (text, or the thread's result when text is empty)
  // to the tables it names, or all into the table of loadData (when not 0);
  // clears the request text. Throws ETolvaException when a table cannot be merged.
  void ApplyResult(int loadData, const std::string& text = {});
  // ApplyResult into the working table with the thread's own result.
  void ResultToTemp(int tempLoadData);

 private:
  std::mutex applyLock_;
  std::string targetTable_;  // under applyLock_
};
