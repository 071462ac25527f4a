// TBackgroundThread: the periodic thread under every service, timer and
// worker thread. It waits on its own condition variable for at most its
// interval (-1: only when signalled), then runs once, until told to stop.
// Stopping never deadlocks: on the main thread the join keeps handling events,
// and a thread that stops itself detaches.
//
// Threads: Signal, SetIntervalMs, Terminate and the pool identity from any
// thread; Start and Stop from the owner. The most derived class calls Stop()
// in its destructor, before its own members go.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

class TBackgroundThread {
 public:
  // An interval of 0 or below means "only when signalled" and is held as -1.
  TBackgroundThread(std::string name, int intervalMs);
  virtual ~TBackgroundThread();
  TBackgroundThread(const TBackgroundThread&) = delete;
  TBackgroundThread& operator=(const TBackgroundThread&) = delete;

  const std::string& Name() const { return name_; }
  // The class name, for logs and pool look-ups.
  virtual const char* ClassName() const { return "TBackgroundThread"; }

  // Starts the thread (once).
  void Start();
  // Runs at once, or after the running run.
  void Signal();
  void SetIntervalMs(int ms);  // -1 (or 0): only when signalled
  int IntervalMs() const;
  // Asks the thread to end after its current run.
  void Terminate();
  bool Terminated() const;
  // Terminate, interrupt the running work, and join (keeps handling events on
  // the main thread); from the thread itself it only detaches.
  void Stop();
  // True once the thread's loop has ended (or was never started).
  bool Finished() const;

  // Stable identity given by the thread pool; 0 while unregistered.
  std::int32_t PoolId() const;
  void SetPoolId(std::int32_t id);
  // Called on the thread when its loop ends by itself (not by Stop); the
  // thread object may be freed inside it.
  void SetOnEnded(std::function<void(TBackgroundThread&)> ended);

 protected:
  // One run; exceptions are logged and the loop goes on.
  virtual void Run() = 0;
  // Breaks off blocking work of a run (Stop calls it).
  virtual void Interrupt() {}
  // Sleeps on the thread's condition variable up to ms; false when told to stop.
  bool SleepFor(int ms);

 private:
  void Loop();

  std::string name_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::thread thread_;
  int intervalMs_;
  bool signalled_ = false;
  bool terminated_ = false;
  bool stopping_ = false;  // Stop() asked: no ended callback
  bool started_ = false;
  bool finished_ = false;
  std::int32_t poolId_ = 0;
  std::chrono::steady_clock::time_point lastRun_;
  std::function<void(TBackgroundThread&)> onEnded_;
};
