// Asynchronous operations of the service: started by a function on
// "api/script/", answered "Pending" with {"oid": ...}, polled with the
// function "oid" on "api/oid/" until "Partial" results and the final answer
// have been fetched. Each operation runs on its own thread and belongs to the
// customer that started it.
#pragma once

#include <boost/json/value.hpp>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "client/service_result.h"

// What a poll answers.
struct TOperationPoll {
  TServiceResult state = TServiceResult::Error;
  boost::json::value payload;
  std::string error;  // text of a failed operation
};

class TOperationRegistry {
 public:
  // Lets a running operation hand out a part of its result.
  using PartialSink = std::function<void(boost::json::value)>;
  // The work: returns the final payload or throws (the text becomes the error).
  using Work = std::function<boost::json::value(const PartialSink&)>;

  static constexpr std::size_t kMaxRunning = 32;

  ~TOperationRegistry();  // waits for running operations

  // Starts the work; the new oid, or empty when too many operations run.
  std::string Start(const std::string& owner, Work work);
  // Next answer of an operation; Error for an unknown oid or another owner.
  TOperationPoll Poll(const std::string& oid, const std::string& owner);

 private:
  struct Operation {
    std::string owner;
    std::deque<boost::json::value> partials;
    bool done = false;
    bool failed = false;
    boost::json::value result;
    std::string error;
    std::thread worker;
  };
  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<Operation>> operations_;
  std::vector<std::thread> finished_;  // joined at destruction
};
