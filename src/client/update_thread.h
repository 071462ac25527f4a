// THTTPUpdateThread: the periodic update pull. Every interval it sends
// "requestupdate" with the stamps the store holds and merges the answer table
// by table (one transaction each), refreshes bound grids and announces merged
// rows of flagged tables (WM_USER+2). Others switch it on and off, pause it
// while they edit, and force an immediate pull when they need fresh rows.
//
// Threads: SetInterval, SetActive, Pause and ForceUpdate from the main thread
// (their waits keep handling events) or the service host's thread.
#pragma once

#include <atomic>

#include "client/database_thread.h"

class THTTPUpdateThread : public TDatabaseHTTPThread {
 public:
  // The data module passes 10000 and 30000. Starts at once; no token until
  // the account is known (SetTokenClaims).
  THTTPUpdateThread(IServiceTables& tables, int intervalMs, int timeoutMs);
  ~THTTPUpdateThread() override;
  const char* ClassName() const override { return "THTTPUpdateThread"; }

  // The pull interval in seconds (the "spin" setting).
  void SetInterval(int seconds);
  int Spin() const { return spin_.load(); }
  int PullCount() const { return pullCount_.load(); }
  // Switching off also drops a pending request.
  void SetActive(bool on) { THTTPThread::SetActive(on); }
  // Waits for a running pull, drops the request and switches off.
  void Pause();
  // Asks for a pull at once; with wait, waits up to timeoutMs for it: its
  // state, or Cancel after the time-out (the running exchange is broken off).
  // A waited pull is sent even while the pull is paused, which it stays.
  TServiceResult ForceUpdate(bool wait, int timeoutMs);

 protected:
  void BeforeProcess() override;  // builds the pull
  void AfterProcess(std::string& result, TServiceResult& state) override;  // applies it

 private:
  std::atomic<int> spin_;
  std::atomic<int> pullCount_{0};
};

// Interval after an answer with HTTP status 503 (the service is unreachable).
inline constexpr int kUnreachablePullMs = 2000;
