// THTTPThread: the base of every call to the data service. It runs one
// exchange (RunExchange) whenever it is signalled or its interval elapses,
// keeps the answer, its state and HTTP status for the caller, and reports
// progress to a window. Hooks: BeforeProcess (start of every run),
// BeforeRequest (when a request is stored), AfterProcess (after a parsed
// answer) and OnNoConnection. Service calls never throw to their callers:
// callers test State() ("Ok" for success) and read Result().
//
// Threads: the hooks run on the service thread; everything public may be
// called from any thread. Waits on the main thread keep handling events (the
// desktop program); with PumpMessages off (service mode) they block on the
// thread's own condition variable.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "client/background_thread.h"
#include "client/service_exchange.h"
#include "client/service_result.h"
#include "client/service_tables.h"
#include "foundation/thread_progress.h"
#include "foundation/update_record.h"
#include "platform/window_messages.h"

class THTTPThread : public TBackgroundThread {
 public:
  // Interval 0: runs only when signalled. Does not start; concrete classes do.
  THTTPThread(IServiceTables& tables, int intervalMs, int timeoutMs);
  ~THTTPThread() override;
  const char* ClassName() const override { return "THTTPThread"; }

  IServiceTables& Tables() const { return tables_; }

  // ---- the call ----
  // Builds the envelope of function with payload in place of "%" (and the
  // upload object), stores it and, with wait, waits for the exchange: its
  // state, or Cancel when the thread was cancelled. Without wait: Ok at once.
  TServiceResult Request(const std::string& function, const std::string& payload, bool wait,
                         const std::string& upload = {}, const std::string& language = {});
  // Stores the text to send (nothing while inactive) and, for a thread that
  // runs only when signalled, signals it.
  void SetRequest(const std::string& text);
  // Drops a stored request that has not been sent (no signal).
  void ClearRequest();
  // Breaks off the running request; gives Cancel.
  TServiceResult Cancel();
  // One step of a caller's wait: handles events once (PumpMessages on the main
  // thread), or blocks up to ms until the thread's next exchange ends.
  void Wait(int ms);
  // Waits (Wait steps of 50 ms) while the state is one of the given ones and
  // the thread is not cancelled; the state afterwards (Cancel when cancelled).
  TServiceResult WaitWhile(std::initializer_list<TServiceResult> states);

  // ---- outcome of the last exchange ----
  TServiceResult State() const;
  void SetState(TServiceResult state);
  std::string GetResult() const;
  void SetResult(std::string result);
  int HTTPStatus() const;
  std::string LastError() const;
  std::string ResponseHeaders() const;
  TUpdateRecordArray Updates() const;
  bool Busy() const;
  bool Cancelled() const;
  void SetCancelled(bool on);
  std::string RequestText() const;
  std::string FunctionName() const;
  void SetFunctionName(const std::string& name);
  // Seconds of the interval.
  int GetInterval() const;

  // ---- settings ----
  bool Active() const;
  void SetActive(bool on);
  void SetEndpoint(int endpoint);
  int Endpoint() const;
  // Not empty: requests carry a bearer token (with the account's "lic" and "user").
  void SetTokenClaims(const std::string& claims);
  std::string TokenClaims() const;
  void SetRawAnswer(bool on);
  // The connection test: a slow failed attempt means the service is unreachable.
  void SetConnectionTest(bool on);
  void SetKeepAlive(bool on);
  void SetCompress(bool on);
  void SetContentType(const std::string& type);
  void SetLogFlag(int log);
  int LogFlag() const;
  void SetPumpMessages(bool on);
  bool ClientCreated() const { return clientCreated_; }
  void SetProgressWindow(const TWindowHandle& window, unsigned message = WM_SERVICE_PROGRESS);
  TWindowHandle ProgressWindowHandle() const;

  // ---- progress ----
  // Only with a progress window: stores the values and posts the record.
  void SetProgress(const std::string& caption, const std::string& detail, TServiceResult state,
                   std::uint8_t kind);
  // Posts the progress record to the progress window while active.
  void PostProgress();
  TThreadProgressInfo Progress() const;
  // Receive progress of the HTTP client (current and total bytes).
  void OnReceiveProgress(std::int64_t current, std::int64_t total);

  // The claims text that switches the token on for an account.
  static std::string ClaimsOf(const std::string& customerCode);

 protected:
  void Run() override;
  void Interrupt() override;

  // Hooks (service thread unless said otherwise).
  virtual void BeforeProcess() {}
  // Caller's thread, before a request is stored.
  virtual void BeforeRequest() {}
  virtual void AfterProcess(std::string& /*result*/, TServiceResult& /*state*/) {}
  virtual void OnNoConnection(std::string& /*result*/, TServiceResult& /*state*/) {}
  // After a run stored its answer and state for the callers.
  virtual void AfterStore() {}

  // From a hook: after this run the state is the given one, whatever the
  // exchange's end makes of it (an HTTP error status ends as "Error" there).
  void KeepState(TServiceResult state);
  // KeepState, and the thread runs again at once.
  void Requeue(TServiceResult keepState);
  void SetUpdates(TUpdateRecordArray updates);
  // The class name and fields used by the exchange (service thread only).
  TServiceExchange& Exchange() { return exchange_; }
  void ModifyProgress(const std::function<void(TThreadProgressInfo&)>& change);
  void SetHeadersContentType(const std::string& type);
  // True while the calling thread is this thread.
  bool OnServiceThread() const;

 private:
  friend class TTrackedTransport;
  void Track(IHttpTransport* transport);

  IServiceTables& tables_;
  TServiceExchange exchange_;  // service thread only
  bool clientCreated_ = false;

  mutable std::mutex lock_;  // everything below
  std::condition_variable ended_;  // an exchange ended or the state changed
  std::uint64_t endings_ = 0;      // raised with every notification of ended_
  std::string requestText_;
  std::string functionName_;
  std::uint64_t callerSerial_ = 0;  // raised when a caller stores a request or asks for a state
  TServiceResult state_ = TServiceResult::NA;
  std::string result_, lastError_, responseHeaders_;
  int httpStatus_ = 0;
  int endpoint_ = 0;
  int timeoutMs_;
  bool active_ = true;
  bool busy_ = false;
  bool cancelled_ = false;
  bool rawAnswer_ = false;
  bool connectionTest_ = false;
  bool keepAlive_ = true;
  bool compress_ = true;
  bool pumpMessages_ = true;
  std::string contentType_ = "application/json; charset=UTF-8";
  std::string tokenClaims_;
  int logFlag_ = 1;
  std::optional<TServiceResult> requeueState_;
  bool runAgain_ = false;
  TUpdateRecordArray updates_;
  TWindowHandle progressWindow_;
  unsigned progressMessage_ = WM_SERVICE_PROGRESS;
  TThreadProgressInfo progress_;
  std::int64_t progressTotal_ = 0;  // total of the running receive count; 0 none
  int lastPercent_ = 0;
  std::thread::id serviceThreadId_;
  IHttpTransport* transport_ = nullptr;  // the running exchange's client
};
