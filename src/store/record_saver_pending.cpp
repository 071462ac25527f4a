#include "store/record_saver_pending.h"

#include <chrono>
#include <thread>

#include "client/service_endpoint.h"
#include "client/static_thread.h"
#include "store/account_routines.h"
#include "store/service_client.h"

namespace {
// The end record of an operation is posted from inside the thread's last
// run, a moment before that run stores its answer and state: whoever reads
// the outcome on the end record waits for the run to finish storing.
void AwaitStoredOutcome(const THTTPPendingThread& thread) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (thread.Busy() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}
}  // namespace

TPendingRecordSaver::TPendingRecordSaver(TServiceClient& client, int pollCount, int pollMs)
    : client_(client), pollCount_(pollCount), pollMs_(pollMs) {}

TPendingRecordSaver::~TPendingRecordSaver() { Stop(); }

bool TPendingRecordSaver::Reachable(bool silent) { return CheckConnection(client_, silent); }

bool TPendingRecordSaver::Send(const std::string& function, const std::string& body, const std::string& uploads,
                               bool /*wait*/) {
  statusOverride_.reset();
  // One thread per operation: the poll leaves the thread on the poll endpoint
  // and its poll count used up.
  Stop();
  thread_ = client_.NewPendingThread(pollCount_, pollMs_, window_, TServiceEndpoint::Script);
  thread_->SetResultCaption(tableName_);
  const TServiceResult result = thread_->Run(function, body, uploads);
  return result == TServiceResult::Ok && (!window_.IsNull() || thread_->State() == TServiceResult::Ok);
}

void TPendingRecordSaver::SetTableName(const std::string& name) { tableName_ = name; }

std::string TPendingRecordSaver::LastAnswer() const {
  if (!thread_) return {};
  AwaitStoredOutcome(*thread_);
  return thread_->GetResult();
}

std::string TPendingRecordSaver::LastError() const {
  if (!thread_) return {};
  AwaitStoredOutcome(*thread_);
  return thread_->LastError();
}

int TPendingRecordSaver::HttpStatus() const {
  if (statusOverride_) return *statusOverride_;
  if (!thread_) return 0;
  AwaitStoredOutcome(*thread_);
  // An answer that never came counts as "no connection" for the record.
  return thread_->State() == TServiceResult::NoConnection ? 503 : thread_->HTTPStatus();
}

void TPendingRecordSaver::SetHttpStatus(int status) { statusOverride_ = status; }

TServiceResult TPendingRecordSaver::State() const {
  if (!thread_) return TServiceResult::NA;
  AwaitStoredOutcome(*thread_);
  return thread_->State();
}

void TPendingRecordSaver::Stop() {
  if (!thread_) return;
  const TServiceResult state = thread_->State();
  if (thread_->Busy() || state == TServiceResult::Request || state == TServiceResult::Pending ||
      state == TServiceResult::Partial)
    thread_->Cancel();
}

void TPendingRecordSaver::SetProgressWindow(const TWindowHandle& window) { window_ = window; }

TWindowHandle TPendingRecordSaver::ProgressWindow() const { return window_; }

TRecordSaverFactory PendingRecordSaverFactory(TServiceClient& client, int pollCount, int pollMs) {
  return [&client, pollCount, pollMs](TAllData&) -> std::unique_ptr<IRecordSaver> {
    return std::make_unique<TPendingRecordSaver>(client, pollCount, pollMs);
  };
}
