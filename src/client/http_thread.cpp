// The service call thread: one exchange per run, its outcome kept for callers.
#include "client/http_thread.h"

#include <algorithm>

#include "client/exchange_setup.h"
#include "client/request_envelope.h"
#include "foundation/log.h"
#include "platform/event_pump.h"

// The exchange's client, known to the thread while it exists so that a
// caller can break off the running request.
class TTrackedTransport final : public IHttpTransport {
 public:
  // Registers the wrapper, not the inner client. The owner keeps a bare pointer to it until the
  // destructor takes it back.
  TTrackedTransport(THTTPThread& owner, std::unique_ptr<IHttpTransport> inner)
      : owner_(owner), inner_(std::move(inner)) {
    owner_.Track(this);
  }
  // Runs before inner_ is destroyed. Cancel calls through the pointer under the same lock, so this
  // waits for a cancel under way and later ones find no client.
  ~TTrackedTransport() override { owner_.Track(nullptr); }
  TTransportResult Send(const THttpRequest& request, const TReceiveProgress& progress) override {
    return inner_->Send(request, progress);
  }
  void Cancel() override { inner_->Cancel(); }

 private:
  THTTPThread& owner_;
  std::unique_ptr<IHttpTransport> inner_;
};

THTTPThread::THTTPThread(IServiceTables& tables, int intervalMs, int timeoutMs)
    : TBackgroundThread("THTTPThread", intervalMs), tables_(tables), timeoutMs_(timeoutMs) {
  exchange_.afterProcess = [this](std::string& result, TServiceResult& state) {
    AfterProcess(result, state);
  };
  exchange_.onNoConnection = [this](std::string& result, TServiceResult& state) {
    OnNoConnection(result, state);
  };
  // The guard ends before PostProgress, which takes lock_ itself. Without a window the step is not
  // even recorded.
  exchange_.onProgress = [this](TServiceResult state, TExchangeProgressKind kind) {
    {
      std::lock_guard lock(lock_);
      if (progressWindow_.IsNull()) return;
      progress_.State = static_cast<std::uint8_t>(state);
      progress_.Kind = static_cast<std::uint8_t>(kind);
    }
    PostProgress();
  };
  exchange_.onReceiveProgress = [this](std::int64_t current, std::int64_t total) {
    OnReceiveProgress(current, total);
  };
  // A trial client, dropped at once: it only tells whether one can be made. Each run gets its
  // clients from the factory again.
  const auto factory = tables_.Transports();
  clientCreated_ = factory && factory() != nullptr;
}

// Run works with the members of this object, so the thread is stopped before they go.
THTTPThread::~THTTPThread() { Stop(); }

void THTTPThread::Track(IHttpTransport* transport) {
  std::lock_guard lock(lock_);
  transport_ = transport;
}

// True only on the thread that last entered Run. SetRequest uses it to tell a caller's request
// from one stored within a run.
bool THTTPThread::OnServiceThread() const {
  std::lock_guard lock(lock_);
  return serviceThreadId_ == std::this_thread::get_id();
}

// The code is put in without quotes, so it must be a valid JSON value: 17 gives {"lic":17}. An
// empty code gives no claims, and with them no token.
std::string THTTPThread::ClaimsOf(const std::string& customerCode) {
  return customerCode.empty() ? std::string() : "{\"lic\":" + customerCode + "}";
}

// ---- the call ----

TServiceResult THTTPThread::Request(const std::string& function, const std::string& payload, bool wait,
                                    const std::string& upload, const std::string& language) {
  BeforeRequest();
  int log;
  {
    std::lock_guard lock(lock_);
    // Set before the text is stored, so that a waiting caller cannot take the outcome of an
    // earlier request for its own. The raised serial keeps a run already under way from
    // overwriting it.
    state_ = TServiceResult::Request;
    updates_.clear();
    functionName_ = function;
    ++callerSerial_;
    log = logFlag_;
  }
  std::string text = InsertPayload(tables_.BuildRequest(function, language, log), payload);
  if (!upload.empty()) text = AppendUpload(text, upload);
  SetRequest(text);
  // Ok means here only that the request was handed over, not that it was answered.
  if (!wait) return TServiceResult::Ok;
  return WaitWhile({TServiceResult::Request});
}

// A call from within a run neither raises the serial nor signals; only other threads count as
// callers.
void THTTPThread::SetRequest(const std::string& text) {
  const bool fromCaller = !OnServiceThread();
  if (fromCaller) BeforeRequest();
  {
    std::lock_guard lock(lock_);
    // An inactive thread keeps no request, whatever text is given.
    requestText_ = active_ ? text : std::string();
    if (fromCaller) ++callerSerial_;
  }
  if (IntervalMs() < 0 && fromCaller) Signal();
}

void THTTPThread::ClearRequest() {
  std::lock_guard lock(lock_);
  requestText_.clear();
}

// Returns Cancel even when nothing is running. It does not set cancelled_, so waiting callers go
// on until the run ends; Interrupt is the call that releases them.
TServiceResult THTTPThread::Cancel() {
  std::lock_guard lock(lock_);
  if (transport_) transport_->Cancel();
  return TServiceResult::Cancel;
}

// Waiting callers are released first, then the transfer is broken off. The guard must end before
// Cancel, which takes the lock again.
void THTTPThread::Interrupt() {
  {
    std::lock_guard lock(lock_);
    cancelled_ = true;
    ++endings_;
    ended_.notify_all();
  }
  Cancel();
}

void THTTPThread::Wait(int ms) {
  bool pump;
  std::uint64_t seen;
  {
    std::lock_guard lock(lock_);
    pump = pumpMessages_;
    seen = endings_;
  }
  // On the main thread of the desktop program the events keep flowing; the
  // short block keeps the loop from spinning. An ending while the events ran
  // returns at once instead of after the block.
  if (pump && PumpEvents(ms)) ms = std::min(ms, 5);
  std::unique_lock lock(lock_);
  // Comparing a counter instead of a flag lets several waiters notice the same ending with nothing
  // to reset, and a spurious wake-up goes back to waiting.
  ended_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return endings_ != seen; });
}

TServiceResult THTTPThread::WaitWhile(std::initializer_list<TServiceResult> states) {
  for (;;) {
    const TServiceResult now = State();
    // Checked before the state, so a cancelled thread answers Cancel even when its exchange has
    // already finished.
    if (Cancelled()) return Cancel();
    if (std::find(states.begin(), states.end(), now) == states.end()) return now;
    Wait(50);
  }
}

// ---- the run ----

void THTTPThread::Run() {
  {
    // Decisions left from the previous run are dropped before BeforeProcess, the first hook of
    // this run.
    std::lock_guard lock(lock_);
    busy_ = true;
    serviceThreadId_ = std::this_thread::get_id();
    requeueState_.reset();
    runAgain_ = false;
  }
  // Runs without the lock and before the settings are copied, so what it changes through the
  // setters still counts for this exchange.
  BeforeProcess();
  std::uint64_t serial;
  std::string claims;
  {
    // Text, settings and serial are taken under one lock, so the serial belongs to exactly this
    // text. From here on the exchange works on its own copies.
    std::lock_guard lock(lock_);
    exchange_.className = ClassName();
    exchange_.requestText = requestText_;
    exchange_.active = active_;
    exchange_.functionName = functionName_;
    exchange_.endpoint = endpoint_;
    exchange_.timeoutMs = timeoutMs_;
    exchange_.rawAnswer = rawAnswer_;
    exchange_.connectionTest = connectionTest_;
    exchange_.keepAlive = keepAlive_;
    exchange_.contentType = contentType_;
    claims = tokenClaims_;
    serial = callerSerial_;
  }
  AddressExchange(exchange_, tables_, claims);
  {
    // Copied after AddressExchange, so the thread's own setting stands whatever the choice of
    // encoding for the address did to it.
    std::lock_guard lock(lock_);
    exchange_.compress = compress_;
  }
  // Otherwise an answer without a server time would report that of the run before.
  exchange_.serverTime.reset();

  const TTransportFactory base = tables_.Transports();
  // Wraps each client so that Cancel can reach it. A missing factory or client is passed on as
  // nullptr instead of an empty wrapper.
  const TTransportFactory tracked = [this, base]() -> std::unique_ptr<IHttpTransport> {
    auto inner = base ? base() : nullptr;
    if (!inner) return nullptr;
    return std::make_unique<TTrackedTransport>(*this, std::move(inner));
  };
  // The lock is not held during the exchange: the progress hooks and the tracking of the client
  // take it themselves.
  RunExchange(exchange_, tracked, [this](int ms) { SleepFor(ms); });

  if (exchange_.serverTime && *exchange_.serverTime > 0) tables_.SetServerTime(*exchange_.serverTime);
  bool again = false;
  {
    std::lock_guard lock(lock_);
    result_ = std::move(exchange_.result);
    httpStatus_ = exchange_.httpStatus;
    lastError_ = exchange_.lastError;
    responseHeaders_ = exchange_.responseHeaders;
    // With serial 7 taken at the start, a SetRequest from a caller makes it 8, and its text and
    // state are left alone. Result, status and error are stored in both cases.
    if (serial == callerSerial_) {
      requestText_.clear();
      // A state given through KeepState or Requeue goes before the one the exchange ended with.
      state_ = requeueState_ ? *requeueState_ : exchange_.state;
      again = runAgain_;
    } else {
      // A caller stored a new request meanwhile: it is sent next, and its
      // waiting caller sees that exchange's state, not this one's.
      again = true;
    }
    busy_ = false;
    // Counted under the same lock as the state, so a woken waiter finds the final state and
    // result.
    ++endings_;
    ended_.notify_all();
  }
  // Called without the lock and after the waiters were woken: a caller may already be reading the
  // outcome while this runs.
  AfterStore();
  if (again) Signal();
}

// Takes effect when the current run ends, and is ignored if a caller stored a new request
// meanwhile. The last call of KeepState or Requeue decides.
void THTTPThread::KeepState(TServiceResult state) {
  std::lock_guard lock(lock_);
  requeueState_ = state;
  runAgain_ = false;
}

// Like KeepState, but with another run signalled after this one. The request text is still cleared
// at the end of the current run.
void THTTPThread::Requeue(TServiceResult keepState) {
  std::lock_guard lock(lock_);
  requeueState_ = keepState;
  runAgain_ = true;
}

// ---- outcome ----

TServiceResult THTTPThread::State() const {
  std::lock_guard lock(lock_);
  return state_;
}

void THTTPThread::SetState(TServiceResult state) {
  std::lock_guard lock(lock_);
  state_ = state;
  // A state set by another thread counts as a caller's action, so a run under way does not replace
  // it at its end. One set on the service thread is replaced there.
  if (serviceThreadId_ != std::this_thread::get_id()) ++callerSerial_;
  ++endings_;
  ended_.notify_all();
}

std::string THTTPThread::GetResult() const {
  std::lock_guard lock(lock_);
  return result_;
}

void THTTPThread::SetResult(std::string result) {
  std::lock_guard lock(lock_);
  result_ = std::move(result);
}

int THTTPThread::HTTPStatus() const {
  std::lock_guard lock(lock_);
  return httpStatus_;
}

std::string THTTPThread::LastError() const {
  std::lock_guard lock(lock_);
  return lastError_;
}

std::string THTTPThread::ResponseHeaders() const {
  std::lock_guard lock(lock_);
  return responseHeaders_;
}

TUpdateRecordArray THTTPThread::Updates() const {
  std::lock_guard lock(lock_);
  return updates_;
}

void THTTPThread::SetUpdates(TUpdateRecordArray updates) {
  std::lock_guard lock(lock_);
  updates_ = std::move(updates);
}

bool THTTPThread::Busy() const {
  std::lock_guard lock(lock_);
  return busy_;
}

bool THTTPThread::Cancelled() const {
  std::lock_guard lock(lock_);
  return cancelled_;
}

// Wakes the waiters so that they look at the flag at once. Unlike Interrupt it leaves a running
// transfer alone.
void THTTPThread::SetCancelled(bool on) {
  std::lock_guard lock(lock_);
  cancelled_ = on;
  ++endings_;
  ended_.notify_all();
}

std::string THTTPThread::RequestText() const {
  std::lock_guard lock(lock_);
  return requestText_;
}

std::string THTTPThread::FunctionName() const {
  std::lock_guard lock(lock_);
  return functionName_;
}

void THTTPThread::SetFunctionName(const std::string& name) {
  std::lock_guard lock(lock_);
  functionName_ = name;
}

// Whole seconds, the rest cut off: 1500 ms gives 1.
int THTTPThread::GetInterval() const { return IntervalMs() / 1000; }

// ---- settings ----

bool THTTPThread::Active() const {
  std::lock_guard lock(lock_);
  return active_;
}

// Switching off drops a request not yet taken up. A running exchange has its own copy of the flag
// and text.
void THTTPThread::SetActive(bool on) {
  std::lock_guard lock(lock_);
  active_ = on;
  if (!on) requestText_.clear();
}

// Like the other exchange settings, copied by Run at its start: a change during an exchange counts
// from the next one.
void THTTPThread::SetEndpoint(int endpoint) {
  std::lock_guard lock(lock_);
  endpoint_ = endpoint;
}

int THTTPThread::Endpoint() const {
  std::lock_guard lock(lock_);
  return endpoint_;
}

void THTTPThread::SetTokenClaims(const std::string& claims) {
  std::lock_guard lock(lock_);
  tokenClaims_ = claims;
}

std::string THTTPThread::TokenClaims() const {
  std::lock_guard lock(lock_);
  return tokenClaims_;
}

void THTTPThread::SetRawAnswer(bool on) {
  std::lock_guard lock(lock_);
  rawAnswer_ = on;
}

void THTTPThread::SetConnectionTest(bool on) {
  std::lock_guard lock(lock_);
  connectionTest_ = on;
}

void THTTPThread::SetKeepAlive(bool on) {
  std::lock_guard lock(lock_);
  keepAlive_ = on;
}

void THTTPThread::SetCompress(bool on) {
  std::lock_guard lock(lock_);
  compress_ = on;
}

void THTTPThread::SetContentType(const std::string& type) {
  std::lock_guard lock(lock_);
  contentType_ = type;
}

void THTTPThread::SetHeadersContentType(const std::string& type) { SetContentType(type); }

// Goes into the text that Request builds, so a request already stored keeps the former flag.
void THTTPThread::SetLogFlag(int log) {
  std::lock_guard lock(lock_);
  logFlag_ = log;
}

int THTTPThread::LogFlag() const {
  std::lock_guard lock(lock_);
  return logFlag_;
}

void THTTPThread::SetPumpMessages(bool on) {
  std::lock_guard lock(lock_);
  pumpMessages_ = on;
}

// A null window turns progress reports off.
void THTTPThread::SetProgressWindow(const TWindowHandle& window, unsigned message) {
  std::lock_guard lock(lock_);
  progressWindow_ = window;
  progressMessage_ = message;
}

TWindowHandle THTTPThread::ProgressWindowHandle() const {
  std::lock_guard lock(lock_);
  return progressWindow_;
}

// ---- progress ----

void THTTPThread::SetProgress(const std::string& caption, const std::string& detail, TServiceResult state,
                              std::uint8_t kind) {
  {
    std::lock_guard lock(lock_);
    if (progressWindow_.IsNull()) return;
    progress_.Caption = caption;
    progress_.Detail = detail;
    progress_.State = static_cast<std::uint8_t>(state);
    progress_.Kind = kind;
  }
  PostProgress();
}

// The change runs under the lock, so it must not call methods of this thread that take it. Nothing
// is posted; the next PostProgress carries the change.
void THTTPThread::ModifyProgress(const std::function<void(TThreadProgressInfo&)>& change) {
  std::lock_guard lock(lock_);
  change(progress_);
}

void THTTPThread::PostProgress() {
  TWindowHandle window;
  unsigned message;
  TThreadProgressInfo info;
  {
    // Window, message and record are copied together and posted after the lock is released, so
    // posting never holds up other users of the thread.
    std::lock_guard lock(lock_);
    if (progressWindow_.IsNull() || !active_) return;
    window = progressWindow_;
    message = progressMessage_;
    progress_.ThreadIndex = PoolId();
    info = progress_;
  }
  PostProgressInfo(window, message, info);
}

TThreadProgressInfo THTTPThread::Progress() const {
  std::lock_guard lock(lock_);
  return progress_;
}

void THTTPThread::OnReceiveProgress(std::int64_t current, std::int64_t total) {
  {
    std::lock_guard lock(lock_);
    if (progressWindow_.IsNull()) return;
    // The first report fixes the total. An answer that is complete with it is too short to be
    // worth showing, and nothing is posted.
    if (progress_.Position == 0 && progressTotal_ == 0) {
      progressTotal_ = total;
      if (total > 0 && current >= total) return;
    }
    progress_.Position = current;
    progress_.SizeKnown = 1;
    const std::int64_t known = progressTotal_;
    std::int64_t percent = 100;
    // With a total of 2000000, one percent is 20000 bytes, so 500000 received give 25. The lower
    // bound of 1 avoids a division by zero for totals under 100. An unknown total of 0 counts as
    // 100.
    if (current != 0 && known != 0 && current != known)
      percent = current / std::max<std::int64_t>(known / 100, 1);
    // Posts only in steps of at least 5 to spare the window: after 25, the values up to 29 are
    // dropped and 30 is posted. 100 always passes.
    if (percent <= lastPercent_ + 4 && percent < 100) return;
    progress_.Percent = static_cast<std::int32_t>(percent);
    progress_.Kind = pkProgress;
    lastPercent_ = static_cast<int>(percent);
    if (percent >= 100) {
      progressTotal_ = 0;
      lastPercent_ = 0;
    }
  }
  PostProgress();
}
