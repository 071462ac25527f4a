// The asynchronous-operation channel of editable records: "updatedata" is
// started on the service's script endpoint, answered "Pending" with an
// "oid", and polled to its end by a THTTPPendingThread of the service
// client. With a progress window the end arrives there as WM_USER+6 (the
// receiver then calls the record's Failed and ApplyResponse); without one a
// send waits for the end.
//
// Threads: made and used on the main thread, like the record it serves.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "store/record_saver.h"

class TServiceClient;
class THTTPPendingThread;

class TPendingRecordSaver : public IRecordSaver {
 public:
  // Polls at most pollCount times, every pollMs.
  TPendingRecordSaver(TServiceClient& client, int pollCount, int pollMs);
  ~TPendingRecordSaver() override;

  // The connection check of the client (CheckConnection).
  bool Reachable(bool silent) override;
  // Starts the operation; wait is the result window's business (none: waits).
  bool Send(const std::string& function, const std::string& body, const std::string& uploads, bool wait) override;
  bool IsPending() const override { return true; }
  void SetTableName(const std::string& name) override;
  std::string LastAnswer() const override;
  std::string LastError() const override;
  int HttpStatus() const override;
  void SetHttpStatus(int status) override;
  TServiceResult State() const override;
  void Stop() override;
  // The result window; a change takes effect with the next send.
  void SetProgressWindow(const TWindowHandle& window) override;
  TWindowHandle ProgressWindow() const override;

  // The thread of the last send; nullptr before the first.
  THTTPPendingThread* Thread() const { return thread_.get(); }

 private:
  TServiceClient& client_;
  int pollCount_, pollMs_;
  TWindowHandle window_;
  std::string tableName_;
  std::optional<int> statusOverride_;  // set by the record when nothing was sent
  std::unique_ptr<THTTPPendingThread> thread_;
};

// The factory of pending savers over the client, for SetRecordSaverFactory
// (or for a record whose saver is replaced).
TRecordSaverFactory PendingRecordSaverFactory(TServiceClient& client, int pollCount, int pollMs);
