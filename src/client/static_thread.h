// THTTPStaticThread: a one-off call to the data service (run only when
// signalled, token on for the account, waits for a running exchange before a
// new request is stored). THTTPPendingThread: an asynchronous operation that
// the service answers "Pending" with an "oid" and that is polled to its end.
//
// Threads: callers on any thread; the poll hooks run on the service thread.
#pragma once

#include <optional>
#include <string>

#include "client/database_thread.h"

class THTTPStaticThread : public TDatabaseHTTPThread {
 public:
  // Callers pass interval 0 and time-out 30000 (10000 for the connection test).
  THTTPStaticThread(IServiceTables& tables, int intervalMs, int timeoutMs, int endpoint);
  ~THTTPStaticThread() override;
  const char* ClassName() const override { return "THTTPStaticThread"; }

 protected:
  // Not started: for derived classes that start themselves.
  struct NoStart {};
  THTTPStaticThread(IServiceTables& tables, int intervalMs, int timeoutMs, int endpoint, NoStart);
  void BeforeRequest() override;
};

// The named member of the result object when its "status" is "Ok", else an
// empty text (an object or array member as JSON text).
std::string GetResultValue(const THTTPThread& thread, const std::string& name);

class THTTPPendingThread : public THTTPStaticThread {
 public:
  // Polls at most pollCount times, every pollMs; with a result window the
  // outcome arrives there as WM_USER+6.
  THTTPPendingThread(IServiceTables& tables, int pollCount, int pollMs, int endpoint,
                     const TWindowHandle& resultWindow = {});
  ~THTTPPendingThread() override;
  const char* ClassName() const override { return "THTTPPendingThread"; }

  // Starts the operation. With a result window: Ok at once. Without one: waits
  // while the state is Request or Pending and gives the state the starting
  // exchange ended with ("Pending" for an operation that was polled); the
  // outcome is State() and GetResult().
  TServiceResult Run(const std::string& function, const std::string& payload,
                     const std::string& upload = {}, const std::string& language = {});

  void SetResultCaption(const std::string& caption);
  // Opaque reference to what the result belongs to, read by the receiver.
  void SetResultTarget(const void* target);
  const void* ResultTarget() const;
  std::string Oid() const;
  std::string PartialResults() const;
  int PollsLeft() const;

 protected:
  using THTTPStaticThread::Run;  // the thread's body, beside the public Run above
  void BeforeProcess() override;
  void AfterProcess(std::string& result, TServiceResult& state) override;
  void OnNoConnection(std::string& result, TServiceResult& state) override { AfterProcess(result, state); }
  // Posts the record of the run only now, so its receiver reads the final answer and state.
  void AfterStore() override;

 private:
  void PostResult();
  void EndOperation();
  // The poll evaluator: ends the operation or sets up the next poll.
  void EvaluatePoll(std::string& result, TServiceResult& state);

  TWindowHandle resultWindow_;
  mutable std::mutex pendingLock_;
  int pollsLeft_;
  int pollMs_;
  std::string oid_;
  std::string resultCaption_;
  const void* resultTarget_ = nullptr;
  std::string partialResults_;
  bool postAfterStore_ = false;
  std::optional<TServiceResult> startState_;  // of the first exchange after Run
};
