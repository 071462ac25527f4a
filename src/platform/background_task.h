// Work on a thread of its own while the thread that started it goes on (a
// window's thread keeps handling its events): the work tells how far it is and
// looks whether it should stop; the starter reads its progress, asks it to stop
// and waits for its end. The work owns what it reads: it touches no window.
//
// Threads: create, Stop, Wait and destroy on the starting thread; Progress and
// StopAsked from any. The ended callback runs once on the task's thread.
#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

// What the work sees of its task.
class TTaskSteps {
 public:
  // How far the work is (done of total); false once the task was asked to stop.
  bool Step(int done, int total);
  bool StopAsked() const { return stop_; }

 private:
  friend class TBackgroundTask;
  std::atomic<bool> stop_{false};
  std::atomic<int> done_{0};
  std::atomic<int> total_{0};
};

class TBackgroundTask {
 public:
  using TWork = std::function<void(TTaskSteps&)>;

  // Starts work at once; ended runs on the task's thread when it returned or threw.
  TBackgroundTask(TWork work, std::function<void()> ended);
  // Asks the work to stop and waits for its end.
  ~TBackgroundTask();
  TBackgroundTask(const TBackgroundTask&) = delete;
  TBackgroundTask& operator=(const TBackgroundTask&) = delete;

  // The work stops at its next step.
  void Stop() { steps_.stop_ = true; }
  bool StopAsked() const { return steps_.stop_; }
  // Blocks until the work has ended.
  void Wait();
  // done of total, as last told.
  std::pair<int, int> Progress() const { return {steps_.done_, steps_.total_}; }
  // What the work threw; read after Wait.
  std::exception_ptr Failure() const { return failure_; }

 private:
  TTaskSteps steps_;
  std::exception_ptr failure_;
  std::thread thread_;
};

// Tests hold a task at its steps to see the starting thread go on: while the
// scope lives, every step calls observer on the task's thread first.
class TTaskStepObserverScope {
 public:
  explicit TTaskStepObserverScope(std::function<void()> observer);
  ~TTaskStepObserverScope();
  TTaskStepObserverScope(const TTaskStepObserverScope&) = delete;
  TTaskStepObserverScope& operator=(const TTaskStepObserverScope&) = delete;

 private:
  std::function<void()> previous_;  // back in place when the scope ends
};
