// Operation threads and their result queues.
#include "operation_registry.h"

#include <boost/json.hpp>

#include "foundation/unique_id.h"

TOperationRegistry::~TOperationRegistry() {
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(mutex_);
    for (auto& [oid, op] : operations_)
      if (op->worker.joinable()) threads.push_back(std::move(op->worker));
    for (auto& t : finished_) threads.push_back(std::move(t));
  }
  for (auto& t : threads) t.join();
}

std::string TOperationRegistry::Start(const std::string& owner, Work work) {
  std::lock_guard lock(mutex_);
  std::size_t running = 0;
  for (const auto& [oid, op] : operations_)
    if (!op->done) ++running;
  if (running >= kMaxRunning) return {};
  const std::string oid = NewGUIDText();
  auto op = std::make_shared<Operation>();
  op->owner = owner;
  operations_[oid] = op;
  op->worker = std::thread([this, op, work = std::move(work)] {
    auto sink = [this, op](boost::json::value part) {
      std::lock_guard guard(mutex_);
      op->partials.push_back(std::move(part));
    };
    boost::json::value result;
    std::string error;
    bool failed = false;
    try {
      result = work(sink);
    } catch (const std::exception& e) {
      failed = true;
      error = e.what();
    }
    std::lock_guard guard(mutex_);
    op->result = std::move(result);
    op->error = std::move(error);
    op->failed = failed;
    op->done = true;
  });
  return oid;
}

TOperationPoll TOperationRegistry::Poll(const std::string& oid, const std::string& owner) {
  std::lock_guard lock(mutex_);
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
  if (op.worker.joinable()) finished_.push_back(std::move(op.worker));
  operations_.erase(it);
  return poll;
}
