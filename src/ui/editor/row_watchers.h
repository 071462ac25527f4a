// Windows that follow rows changed elsewhere. The main window hands every row
// the update pull announces to the watchers (an open product editor notices a
// colleague's save of its record). Main thread only.
#pragma once

#include <functional>

#include "foundation/update_record.h"
#include "store/load_data.h"

using TRowWatcher = std::function<void(LoadData table, const TUpdateRecord& record)>;

// A handle for RemoveRowWatcher; never 0.
int AddRowWatcher(TRowWatcher watcher);
void RemoveRowWatcher(int handle);
// Calls every watcher; one may remove itself or another while it runs.
void NotifyRowWatchers(LoadData table, const TUpdateRecord& record);

// One registration for the guard's lifetime.
class TRowWatch {
 public:
  explicit TRowWatch(TRowWatcher watcher) : handle_(AddRowWatcher(std::move(watcher))) {}
  ~TRowWatch() { RemoveRowWatcher(handle_); }
  TRowWatch(const TRowWatch&) = delete;
  TRowWatch& operator=(const TRowWatch&) = delete;

 private:
  int handle_;
};
