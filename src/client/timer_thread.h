// Small worker threads. TTimerThread calls a method on the main thread (or
// posts its progress record to a window as WM_USER) every interval, after a
// number of ticks, once or until stopped. TExecuteThread opens a file or a
// folder with the user's programs without blocking the caller.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "client/background_thread.h"
#include "foundation/thread_progress.h"
#include "platform/window_messages.h"

class TTimerThread : public TBackgroundThread {
 public:
  // method (or nothing) runs on the main thread; started at once, enabled.
  TTimerThread(const TWindowHandle& window, bool once, int startAfter, std::function<void()> method,
               int intervalMs);
  ~TTimerThread() override;
  const char* ClassName() const override { return "TTimerThread"; }

  // No more runs: disabled, interval -1.
  void StopTimer();
  void SetEnabled(bool on);
  bool Enabled() const;
  int Ticks() const;

 protected:
  void Run() override;

 private:
  mutable std::mutex lock_;
  TWindowHandle window_;
  bool once_;
  int startAfter_;
  std::function<void()> method_;
  bool enabled_ = true;
  int ticks_ = 0;
  int counter_ = 0;
  TThreadProgressInfo progress_;
};

// Opens the folder (when given) or the file on a thread of its own that ends
// by itself; failures are logged.
void StartExecuteThread(const std::string& file, const std::string& folder);
