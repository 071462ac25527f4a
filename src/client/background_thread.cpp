// The loop of the periodic background thread.
#include "client/background_thread.h"

#include "foundation/log.h"
#include "platform/event_pump.h"

TBackgroundThread::TBackgroundThread(std::string name, int intervalMs)
    : name_(std::move(name)), intervalMs_(intervalMs > 0 ? intervalMs : -1) {}

// A derived class's part is already gone here, so this call reaches the base Interrupt and no
// override.
TBackgroundThread::~TBackgroundThread() { Stop(); }

void TBackgroundThread::Start() {
  std::lock_guard lock(mutex_);
  if (started_) return;
  started_ = true;
  // Counting starts now, so the first timed run comes one interval after the start.
  lastRun_ = std::chrono::steady_clock::now();
  thread_ = std::thread([this] { Loop(); });
}

void TBackgroundThread::Signal() {
  std::lock_guard lock(mutex_);
  // A flag and no counter: three signals during a run bring one further run.
  signalled_ = true;
  wake_.notify_all();
}

void TBackgroundThread::SetIntervalMs(int ms) {
  std::lock_guard lock(mutex_);
  intervalMs_ = ms > 0 ? ms : -1;
  // The loop wakes to work out its due time anew. If 5 s have passed since the last run and the
  // interval drops from 60 s to 1 s, it runs at once.
  wake_.notify_all();
}

int TBackgroundThread::IntervalMs() const {
  std::lock_guard lock(mutex_);
  return intervalMs_;
}

void TBackgroundThread::Terminate() {
  std::lock_guard lock(mutex_);
  terminated_ = true;
  wake_.notify_all();
}

bool TBackgroundThread::Terminated() const {
  std::lock_guard lock(mutex_);
  return terminated_;
}

bool TBackgroundThread::Finished() const {
  std::lock_guard lock(mutex_);
  return finished_ || !started_;
}

std::int32_t TBackgroundThread::PoolId() const {
  std::lock_guard lock(mutex_);
  return poolId_;
}

void TBackgroundThread::SetPoolId(std::int32_t id) {
  std::lock_guard lock(mutex_);
  poolId_ = id;
}

void TBackgroundThread::SetOnEnded(std::function<void(TBackgroundThread&)> ended) {
  std::lock_guard lock(mutex_);
  onEnded_ = std::move(ended);
}

void TBackgroundThread::Stop() {
  {
    std::lock_guard lock(mutex_);
    terminated_ = true;
    stopping_ = true;
    wake_.notify_all();
  }
  // Called without the lock, because an override may use methods that take the same non-recursive
  // mutex.
  Interrupt();
  // A thread that was never started, or was joined by an earlier Stop, ends here.
  if (!thread_.joinable()) return;
  if (thread_.get_id() == std::this_thread::get_id()) {
    thread_.detach();
    return;
  }
  // The run may be handing work to the main thread: keep its events flowing.
  if (OnMainThread()) {
    while (!Finished()) {
      PumpEvents(5);
      std::unique_lock lock(mutex_);
      wake_.wait_for(lock, std::chrono::milliseconds(5), [this] { return finished_; });
    }
  }
  thread_.join();
}

// A Signal does not cut the sleep short, since the condition looks at the stop flag alone.
bool TBackgroundThread::SleepFor(int ms) {
  std::unique_lock lock(mutex_);
  wake_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return terminated_; });
  return !terminated_;
}

void TBackgroundThread::Loop() {
  std::unique_lock lock(mutex_);
  while (!terminated_) {
    while (!terminated_ && !signalled_) {
      if (intervalMs_ < 0) {
        wake_.wait(lock);
        continue;
      }
      const auto due = lastRun_ + std::chrono::milliseconds(intervalMs_);
      if (std::chrono::steady_clock::now() >= due) break;
      wake_.wait_until(lock, due);
    }
    if (terminated_) break;
    // Cleared before the run, so a signal that arrives during it is kept for the next pass.
    signalled_ = false;
    lock.unlock();
    try {
      Run();
    } catch (const std::exception& e) {
      TTolvaLog::Write(TLogLevel::Error, ClassName(), std::string("thread run failed: ") + e.what());
    }
    lock.lock();
    // The interval counts from the end of a run: with 10 s and a run of 3 s, runs start 13 s
    // apart.
    lastRun_ = std::chrono::steady_clock::now();
  }
  finished_ = true;
  wake_.notify_all();
  // Copied while the lock is held, so the callback outlives this object if it frees it.
  auto ended = stopping_ ? nullptr : onEnded_;
  lock.unlock();
  // Last statement: the callback may free this object.
  if (ended) ended(*this);
}
