// Operation workers and their result queues.
#include "operation_registry.h"

#include <boost/json.hpp>
#include <algorithm>

#include "foundation/unique_id.h"
#include "service_log.h"

// Runs queued work on worker threads and holds each answer under its oid until a poll takes it.
// Start puts an operation into both operations_ and queue_; a worker takes the job, runs it
// without the lock, then stores the answer and marks it done. Poll hands out parts first and the
// final answer last, which removes the entry. The maps, queues and counters are shared under
// mutex_, and methods ending in "Locked" expect their caller to hold it.
TOperationRegistry::TOperationRegistry(Clock clock) : clock_(std::move(clock)) {
  for (int i = 0; i < kWorkers; ++i) workers_.emplace_back([this] { RunWorker(); });
}

TOperationRegistry::~TOperationRegistry() {
  {
    // The flag is set under the mutex so that a worker which has just tested its wait condition
    // cannot miss the wake-up and sleep on, which would block the join.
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
    // Age counts from the finish, so waiting and running operations are never forgotten here. One
    // finished at 12:00 goes at the first Start, Poll or Held from 12:10 on.
    if (it->second->done && it->second->finished + kKeepFinished <= now) it = operations_.erase(it);
    else ++it;
  }
}

namespace {
constexpr std::size_t kRememberDropped = 4096;

std::size_t SizeOf(const boost::json::value& v) { return boost::json::serialize(v).size(); }
}  // namespace

void TOperationRegistry::DropLocked(std::map<std::string, std::shared_ptr<Operation>>::iterator it,
                                    const char* why) {
  LogService("operation", std::string("finished operation dropped unfetched: ") + why);
  // The oid and owner are noted before the erase because both are read through the iterator. Poll
  // uses them to tell the owner that the answer was dropped; after 4096 remembered drops the
  // oldest note gives way.
  dropped_[it->first] = it->second->owner;
  droppedOrder_.push_back(it->first);
  if (droppedOrder_.size() > kRememberDropped) {
    dropped_.erase(droppedOrder_.front());
    droppedOrder_.pop_front();
  }
  operations_.erase(it);
}

// Drops the oldest finished operations of the owner, then of anyone, until
// both are within their limits.
void TOperationRegistry::KeepWithinLimitsLocked(const std::string& owner) {
  std::size_t ownCount = 0, ownBytes = 0, allCount = 0, allBytes = 0;
  for (const auto& [oid, op] : operations_) {
    if (!op->done) continue;
    ++allCount;
    allBytes += op->bytes;
    if (op->owner == owner) {
      ++ownCount;
      ownBytes += op->bytes;
    }
  }
  for (auto at = finishedOrder_.begin(); at != finishedOrder_.end();) {
    // The limits themselves are allowed: with 65 small answers of one owner the oldest droppable
    // one goes, the count becomes 64 and the loop stops.
    const bool ownOver = ownCount > kMaxKeptPerOwner || ownBytes > kMaxKeptBytesPerOwner;
    const bool allOver = allCount > kMaxKept || allBytes > kMaxKeptBytes;
    if (!ownOver && !allOver) break;
    auto it = operations_.find(*at);
    if (it == operations_.end()) {  // fetched or forgotten already
      at = finishedOrder_.erase(at);
      continue;
    }
    const bool own = it->second->owner == owner;
    // A successful write is passed over even when a limit is exceeded, so the loop can end with
    // the totals still too high. A failed write may be dropped like a query.
    const bool storedWrite = it->second->kind == TKind::Write && !it->second->failed;
    // When only this owner is over its share, other owners' answers are left alone; when the whole
    // service is over, the oldest droppable answer goes, whoever owns it.
    if ((!allOver && !own) || storedWrite) {
      ++at;
      continue;
    }
    --allCount;
    allBytes -= it->second->bytes;
    if (own) {
      --ownCount;
      ownBytes -= it->second->bytes;
    }
    DropLocked(it, allOver ? "the service keeps too many" : "its caller keeps too many");
    at = finishedOrder_.erase(at);
  }
  // The order list only grows by finished operations: keep it from
  // collecting the oids of fetched ones.
  if (finishedOrder_.size() > 2 * (operations_.size() + 16))
    std::erase_if(finishedOrder_, [this](const std::string& oid) { return !operations_.contains(oid); });
}

std::deque<TOperationRegistry::Job>::iterator TOperationRegistry::NextRunnableLocked() {
  // While a write runs, every later write waits: the next one taken is then
  // the oldest waiting.
  return std::find_if(queue_.begin(), queue_.end(),
                      [this](const Job& j) { return j.op->kind != TKind::Write || !writeRunning_; });
}

void TOperationRegistry::RunWorker() {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      // The condition asks for a runnable job, not just a non-empty queue: when only writes wait
      // behind a running write, the worker must sleep, since there is no job to take.
      wake_.wait(lock, [this] { return stopping_ || NextRunnableLocked() != queue_.end(); });
      if (stopping_) return;
      const auto next = NextRunnableLocked();
      job = std::move(*next);
      queue_.erase(next);
      if (job.op->kind == TKind::Write) writeRunning_ = true;
    }
    auto op = job.op;
    // The sink locks mutex_ itself, so the work has to run with the mutex released; otherwise the
    // first part handed out would deadlock.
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
    // The answer is serialized for its size before the lock is taken, so a large one does not hold
    // up polls. Parts do not count towards the limit for a single answer, but those still
    // unfetched are added to the kept bytes below.
    std::size_t bytes = failed ? error.size() : SizeOf(result);
    if (bytes > kMaxAnswerBytes) {
      failed = true;
      error = "the answer of the operation is larger than " + std::to_string(kMaxAnswerBytes) +
              " bytes and was not kept";
      LogService("operation", "failed: " + error);
      result = nullptr;
      bytes = error.size();
    }
    std::lock_guard guard(mutex_);
    for (const auto& part : op->partials) bytes += SizeOf(part);
    op->result = std::move(result);
    op->error = std::move(error);
    op->failed = failed;
    op->done = true;
    op->finished = Now();
    op->bytes = bytes;
    if (op->kind == TKind::Write) {
      writeRunning_ = false;
      // A worker may be waiting for this write to end.
      if (!queue_.empty()) wake_.notify_all();
    }
    if (--unfinished_ == 0) idle_.notify_all();
    // The operation may have been fetched in parts meanwhile; it is kept until polled.
    for (auto it = operations_.begin(); it != operations_.end(); ++it)
      if (it->second == op) {
        finishedOrder_.push_back(it->first);
        KeepWithinLimitsLocked(op->owner);
        break;
      }
  }
}

std::string TOperationRegistry::Start(const std::string& owner, Work work, TKind kind) {
  std::string oid;
  {
    std::lock_guard lock(mutex_);
    ForgetOldLocked();
    // Waiting and running operations count together: with 32 unfinished, the next start gets an
    // empty oid and nothing is queued.
    if (unfinished_ >= kMaxUnfinished) return {};
    oid = NewGUIDText();
    auto op = std::make_shared<Operation>();
    op->owner = owner;
    op->kind = kind;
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
  // An oid of another owner gets the same "unknown operation" as one that does not exist, so the
  // answer does not reveal that it is in use.
  if (it == operations_.end() || it->second->owner != owner) {
    const auto gone = dropped_.find(oid);
    poll.error = gone != dropped_.end() && gone->second == owner
                     ? "the operation's answer was dropped: too many finished operations were left "
                       "unfetched; start it again"
                     : "unknown operation";
    return poll;
  }
  auto& op = *it->second;
  // Parts are checked before the done flag, so none is lost when the work ends early. An operation
  // finished with two parts unfetched needs three polls: Partial, Partial, then the final answer.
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
  // The reference op points into this entry, so the result and error must be moved out before the
  // erase. A second poll for the same oid then finds nothing.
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
