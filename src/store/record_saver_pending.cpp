/*
 * Sends each operation through a pending thread of the service client, which starts it and polls
 * for its answer. The saver keeps no copy of the outcome: answer, error, status and state are read
 * from the latest thread, and have empty or neutral values before the first Send. Window and table
 * name are handed over when Send makes the thread, so they must be set before it.
 */
#include "store/record_saver_pending.h"

#include "client/service_endpoint.h"
#include "client/static_thread.h"
#include "store/account_routines.h"
#include "store/service_client.h"

TPendingRecordSaver::TPendingRecordSaver(TServiceClient& client, int pollCount, int pollMs)
    : client_(client), pollCount_(pollCount), pollMs_(pollMs) {}

TPendingRecordSaver::~TPendingRecordSaver() { Stop(); }

bool TPendingRecordSaver::Reachable(bool silent) { return CheckConnection(client_, silent ? TReport::Silent : TReport::Show); }

bool TPendingRecordSaver::Send(const std::string& function, const std::string& body, const std::string& uploads,
                               bool /*wait*/) {
  // A status set by the record belongs to the previous send and would otherwise hide the new one.
  statusOverride_.reset();
  // One thread per operation: the poll leaves the thread on the poll endpoint
  // and its poll count used up.
  Stop();
  thread_ = client_.NewPendingThread(pollCount_, pollMs_, window_, TServiceEndpoint::Script);
  thread_->SetResultCaption(tableName_);
  const TServiceResult started = thread_->Run(function, body, uploads);
  // With a window the end arrives there; without one Run waited for it.
  return window_.IsNull() ? thread_->State() == TServiceResult::Ok : started == TServiceResult::Ok;
}

void TPendingRecordSaver::SetTableName(const std::string& name) { tableName_ = name; }

std::string TPendingRecordSaver::LastAnswer() const {
  if (!thread_) return {};
  return thread_->GetResult();
}

std::string TPendingRecordSaver::LastError() const {
  if (!thread_) return {};
  return thread_->LastError();
}

int TPendingRecordSaver::HttpStatus() const {
  // A status set by the record wins over the thread's, even before any send; for example, after
  // SetHttpStatus(200) this gives 200 until the next Send.
  if (statusOverride_) return *statusOverride_;
  if (!thread_) return 0;
  // An answer that never came counts as "no connection" for the record.
  return thread_->State() == TServiceResult::NoConnection ? 503 : thread_->HTTPStatus();
}

void TPendingRecordSaver::SetHttpStatus(int status) { statusOverride_ = status; }

TServiceResult TPendingRecordSaver::State() const {
  if (!thread_) return TServiceResult::NA;
  return thread_->State();
}

void TPendingRecordSaver::Stop() {
  if (!thread_) return;
  const TServiceResult state = thread_->State();
  // Only an operation still under way is cancelled. A finished thread is left alone and kept, so
  // its answer stays readable after Stop.
  if (thread_->Busy() || state == TServiceResult::Request || state == TServiceResult::Pending ||
      state == TServiceResult::Partial)
    thread_->Cancel();
}

void TPendingRecordSaver::SetProgressWindow(const TWindowHandle& window) { window_ = window; }

TWindowHandle TPendingRecordSaver::ProgressWindow() const { return window_; }

TRecordSaverFactory PendingRecordSaverFactory(TServiceClient& client, int pollCount, int pollMs) {
  // The poll settings are copied, but the client is held by reference and must outlive the factory
  // and its savers.
  return [&client, pollCount, pollMs](TAllData&) -> std::unique_ptr<IRecordSaver> {
    return std::make_unique<TPendingRecordSaver>(client, pollCount, pollMs);
  };
}
