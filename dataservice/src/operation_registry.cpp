// Operation workers and their result queues.
#include "operation_registry.h"

#include <boost/json.hpp>

#include "foundation/unique_id.h"
#include "service_log.h"

TOperationRegistry::TOperationRegistry(Clock clock) : clock_(std::move(clock)) {
  for (int i = 0; i < kWorkers; ++i) workers_.emplace_back([this] { RunWorker(); });
}

TOperationRegistry::~TOperationRegistry() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& t : workers_) t.join();
}

std::chrono::steady_clock::time_point TOperationRegistry::Now() const {
  return clock_ ? clock_() : std::chrono::steady_clock::now();
}

void TOperationRegistry::ForgetOldLocked() {
  const auto now = Now();
  for (auto it = operations_.begin(); it != operations_.end();) {
    if (it->second->done && it->second->finished + kKeepFinished <= now) it = operations_.erase(it);
    else ++it;
  }
}

void TOperationRegistry::RunWorker() {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (stopping_) return;
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    auto op = job.op;
    auto sink = [this, op](boost::json::value part) {
      std::lock_guard guard(mutex_);
      op->partials.push_back(std::move(part));
    };
    boost::json::value result;
    std::string error;
    bool failed = false;
    try {
      result = job.work(sink);
    } catch (const std::exception& e) {
      failed = true;
      error = e.what();
      LogService("operation", "failed: " + error);
    }
    std::lock_guard guard(mutex_);
    op->result = std::move(result);
    op->error = std::move(error);
    op->failed = failed;
    op->done = true;
    op->finished = Now();
    if (--unfinished_ == 0) idle_.notify_all();
  }
}

std::string TOperationRegistry::Start(const std::string& owner, Work work) {
  std::string oid;
  {
    std::lock_guard lock(mutex_);
    ForgetOldLocked();
    if (unfinished_ >= kMaxUnfinished) return {};
    oid = NewGUIDText();
    auto op = std::make_shared<Operation>();
    op->owner = owner;
    operations_[oid] = op;
    queue_.push_back({op, std::move(work)});
    ++unfinished_;
  }
  wake_.notify_one();
  return oid;
}

TOperationPoll TOperationRegistry::Poll(const std::string& oid, const std::string& owner) {
  std::lock_guard lock(mutex_);
  ForgetOldLocked();
  TOperationPoll poll;
  auto it = operations_.find(oid);
  if (it == operations_.end() || it->second->owner != owner) {
    poll.error = "unknown operation";
    return poll;
  }
  auto& op = *it->second;
  if (!op.partials.empty()) {
    poll.state = TServiceResult::Partial;
    boost::json::object o;
    o["Result"] = std::move(op.partials.front());
    op.partials.pop_front();
    poll.payload = std::move(o);
    return poll;
  }
  if (!op.done) {
    poll.state = TServiceResult::Pending;
    poll.payload = boost::json::object{{"oid", oid}};
    return poll;
  }
  poll.state = op.failed ? TServiceResult::Error : TServiceResult::Ok;
  poll.payload = std::move(op.result);
  poll.error = std::move(op.error);
  operations_.erase(it);
  return poll;
}

std::size_t TOperationRegistry::Held() {
  std::lock_guard lock(mutex_);
  ForgetOldLocked();
  return operations_.size();
}

void TOperationRegistry::WaitIdle() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return unfinished_ == 0; });
}
