// The watchers of rows changed by the update pull.
#include "ui/editor/row_watchers.h"

#include <map>
#include <vector>

namespace {
std::map<int, TRowWatcher>& RowWatcherMap() {
  static std::map<int, TRowWatcher> watchers;
  return watchers;
}
int g_nextRowWatcher = 0;
}  // namespace

int AddRowWatcher(TRowWatcher watcher) {
  const int handle = ++g_nextRowWatcher;
  RowWatcherMap().emplace(handle, std::move(watcher));
  return handle;
}

void RemoveRowWatcher(int handle) { RowWatcherMap().erase(handle); }

void NotifyRowWatchers(LoadData table, const TUpdateRecord& record) {
  // A watcher may close its window and so remove itself: walk the handles, not the map.
  std::vector<int> handles;
  for (const auto& entry : RowWatcherMap()) handles.push_back(entry.first);
  for (int handle : handles) {
    auto it = RowWatcherMap().find(handle);
    if (it == RowWatcherMap().end()) continue;
    const TRowWatcher watcher = it->second;
    if (watcher) watcher(table, record);
  }
}
