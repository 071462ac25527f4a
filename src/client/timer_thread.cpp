// Timer and shell-open worker threads.
#include "client/timer_thread.h"

#include <thread>

#include "foundation/log.h"
#include "platform/event_pump.h"
#include "platform/shell_open.h"

TTimerThread::TTimerThread(const TWindowHandle& window, bool once, int startAfter,
                           std::function<void()> method, int intervalMs)
    : TBackgroundThread("TTimerThread", intervalMs),
      window_(window),
      once_(once),
      startAfter_(startAfter),
      method_(std::move(method)) {
  progress_.Kind = pkProgress;
  progress_.ThreadIndex = -1;
  // Start comes last because the new thread may enter Run at once, and Run reads window_, method_
  // and progress_.
  Start();
}

// Stop is called here, while the members and the Run override of this class still exist for the
// thread to use.
TTimerThread::~TTimerThread() { Stop(); }

void TTimerThread::StopTimer() {
  {
    std::lock_guard lock(lock_);
    enabled_ = false;
  }
  SetIntervalMs(-1);
}

void TTimerThread::SetEnabled(bool on) {
  std::lock_guard lock(lock_);
  enabled_ = on;
}

bool TTimerThread::Enabled() const {
  std::lock_guard lock(lock_);
  return enabled_;
}

int TTimerThread::Ticks() const {
  std::lock_guard lock(lock_);
  return ticks_;
}

void TTimerThread::Run() {
  std::unique_lock lock(lock_);
  if (!enabled_) return;
  ++ticks_;
  // The first startAfter_ enabled ticks only count. With startAfter_ 2, the ticks that find
  // counter_ at 0 and 1 return, and the third tick does the work.
  if (counter_++ < startAfter_) return;
  auto method = method_;
  const bool once = once_;
  // The lock is released before the method runs, since the method may call StopTimer, SetEnabled
  // or Ticks, which take the same non-recursive mutex.
  lock.unlock();
  bool failed = false;
  if (method) {
    try {
      RunOnMainThread(method);
    } catch (const std::exception& e) {
      TTolvaLog::Write(TLogLevel::Error, ClassName(), std::string("timer method failed: ") + e.what());
      failed = true;
    }
  } else if (!window_.IsNull()) {
    TThreadProgressInfo info;
    {
      std::lock_guard guard(lock_);
      progress_.ThreadIndex = PoolId() ? PoolId() : -1;
      info = progress_;
    }
    PostProgressInfo(window_, WM_SERVICE_PROGRESS, info);
  }
  // A method that threw ends the timer just as a single-shot run does, so a failing method is not
  // called again at each interval.
  if (failed || once) {
    {
      std::lock_guard guard(lock_);
      method_ = nullptr;
    }
    StopTimer();
    Terminate();
  }
}

void StartExecuteThread(const std::string& file, const std::string& folder) {
  // The strings are captured by value because the detached thread can outlive the caller.
  // Exceptions are caught inside, as one leaving a thread function would end the program.
  std::thread([file, folder] {
    try {
      if (!ShellOpen(file, folder))
        TTolvaLog::Write(TLogLevel::Warning, "TExecuteThread", "cannot open " + (folder.empty() ? file : folder));
    } catch (const std::exception& e) {
      TTolvaLog::Write(TLogLevel::Error, "TExecuteThread", e.what());
    }
  }).detach();
}
