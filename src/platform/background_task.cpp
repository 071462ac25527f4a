// Work on a thread of its own, with its steps and a stop.
#include "platform/background_task.h"

#include <utility>

namespace {

std::mutex taskObserverLock;
std::function<void()> taskStepObserver;

void ObserveTaskStep() {
  std::function<void()> observer;
  {
    const std::lock_guard lock(taskObserverLock);
    // Copied under the lock but called outside it, so an observer that blocks does not hold up
    // other tasks or the end of a scope.
    observer = taskStepObserver;
  }
  if (observer) observer();
}

}  // namespace

bool TTaskSteps::Step(int done, int total) {
  ObserveTaskStep();
  done_ = done;
  total_ = total;
  return !stop_;
}

TBackgroundTask::TBackgroundTask(TWork work, std::function<void()> ended) {
  thread_ = std::thread([this, work = std::move(work), ended = std::move(ended)] {
    try {
      work(steps_);
    } catch (...) {
      // An exception leaving the thread's function would end the program. It is stored before
      // ended runs.
      failure_ = std::current_exception();
    }
    if (ended) ended();
  });
}

TBackgroundTask::~TBackgroundTask() {
  // The thread uses this object's members, so it must be joined before they go.
  Stop();
  Wait();
}

void TBackgroundTask::Wait() {
  // A second call finds nothing to join and returns at once.
  if (thread_.joinable()) thread_.join();
}

TTaskStepObserverScope::TTaskStepObserverScope(std::function<void()> observer) {
  const std::lock_guard lock(taskObserverLock);
  previous_ = std::exchange(taskStepObserver, std::move(observer));
}

TTaskStepObserverScope::~TTaskStepObserverScope() {
  const std::lock_guard lock(taskObserverLock);
  taskStepObserver = std::move(previous_);
}
