// Asynchronous operations of the service: started by a function on
// "api/script/", answered "Pending" with {"oid": ...}, polled with the
// function "oid" on "api/oid/" until "Partial" results and the final answer
// have been fetched. Operations run on a small fixed pool of workers, a
// bounded number wait or run at once, and finished operations nobody fetched
// are forgotten after a while, or sooner when a customer or the service keeps
// too many or too large ones (oldest first; a late poll is told so). Each
// belongs to the customer that started it.
#pragma once

#include <boost/json/value.hpp>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "client/service_result.h"

// What a poll answers.
struct TOperationPoll {
  TServiceResult state = TServiceResult::Error;
  boost::json::value payload;
  std::string error;  // text of a failed operation
};

class TOperationRegistry {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  // Lets a running operation hand out a part of its result.
  using PartialSink = std::function<void(boost::json::value)>;
  // The work: returns the final payload or throws (the text becomes the error).
  using Work = std::function<boost::json::value(const PartialSink&)>;

  static constexpr std::size_t kMaxUnfinished = 32;  // waiting or running
  static constexpr int kWorkers = 2;
  static constexpr std::chrono::minutes kKeepFinished{10};
  // Finished operations kept for a poll, per customer and in all.
  static constexpr std::size_t kMaxKeptPerOwner = 64;
  static constexpr std::size_t kMaxKept = 512;
  static constexpr std::size_t kMaxKeptBytesPerOwner = 32u << 20;
  static constexpr std::size_t kMaxKeptBytes = 128u << 20;
  // A larger final answer is not kept: the operation fails saying so.
  static constexpr std::size_t kMaxAnswerBytes = 16u << 20;

  // `clock` may be empty (the steady clock).
  explicit TOperationRegistry(Clock clock = {});
  ~TOperationRegistry();  // finishes the running operations, drops the waiting ones

  // Writes run one at a time in the order they were queued (a write's re-check
  // of the caller's rights must see every write queued before it); queries run
  // beside them. A write's finished answer is never dropped for the limits (it
  // is kept until fetched or forgotten with age): its poll must not say "start
  // it again" for rows that are stored.
  enum class TKind { Query, Write };
  // Queues the work; the new oid, or empty when too many are unfinished.
  std::string Start(const std::string& owner, Work work, TKind kind = TKind::Query);
  // Next answer of an operation; Error for an unknown oid or another owner.
  TOperationPoll Poll(const std::string& oid, const std::string& owner);
  // Operations held now (unfinished, or finished and not yet fetched).
  std::size_t Held();
  // Waits until no operation is waiting or running (tests).
  void WaitIdle();

 private:
  struct Operation {
    std::string owner;
    TKind kind = TKind::Query;
    std::deque<boost::json::value> partials;
    bool done = false;
    bool failed = false;
    boost::json::value result;
    std::string error;
    std::chrono::steady_clock::time_point finished{};
    std::size_t bytes = 0;  // of the kept answer and parts
  };
  struct Job {
    std::shared_ptr<Operation> op;
    Work work;
  };
  std::chrono::steady_clock::time_point Now() const;
  void ForgetOldLocked();
  void KeepWithinLimitsLocked(const std::string& owner);
  void DropLocked(std::map<std::string, std::shared_ptr<Operation>>::iterator it, const char* why);
  void RunWorker();
  // The first waiting job a worker may take now (end() when none).
  std::deque<Job>::iterator NextRunnableLocked();

  Clock clock_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  bool stopping_ = false;
  std::size_t unfinished_ = 0;
  bool writeRunning_ = false;
  std::deque<Job> queue_;
  std::map<std::string, std::shared_ptr<Operation>> operations_;
  std::deque<std::string> finishedOrder_;  // oids, oldest finished first (some gone since)
  std::map<std::string, std::string> dropped_;  // oid of a dropped operation -> owner
  std::deque<std::string> droppedOrder_;
  std::vector<std::thread> workers_;
};
