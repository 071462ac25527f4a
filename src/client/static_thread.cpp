// One-off calls and asynchronous operations polled by "oid".
#include "client/static_thread.h"

#include <boost/json.hpp>

#include "client/request_envelope.h"
#include "client/service_endpoint.h"
#include "foundation/log.h"
#include "foundation/text_editing.h"

namespace json = boost::json;

namespace {
// The answer payload as an object, one pair of enclosing brackets removed.
json::object ResultObject(const std::string& result) {
  json::error_code ec;
  json::value v = json::parse(result, ec);
  // The brackets are removed only when the text does not parse as it stands.
  if (ec) v = json::parse(StripBrackets(result), ec);
  if (ec) return {};
  // An array of one object is unwrapped as well. An empty array, several elements or a scalar end
  // in the empty object, where each member then counts as missing.
  if (auto* a = v.if_array(); a && a->size() == 1 && (*a)[0].is_object()) return (*a)[0].as_object();
  if (auto* o = v.if_object()) return std::move(*o);
  return {};
}

// A string comes back without its quotes, other values as JSON text: 12 gives "12" and null gives
// "null". A missing member gives an empty text.
std::string MemberText(const json::object& o, std::string_view name) {
  const auto* v = o.if_contains(name);
  if (!v) return {};
  if (const auto* s = v->if_string()) return std::string(*s);
  return json::serialize(*v);
}
}  // namespace

// ---- THTTPStaticThread ----

THTTPStaticThread::THTTPStaticThread(IServiceTables& tables, int intervalMs, int timeoutMs, int endpoint,
                                     NoStart)
    : TDatabaseHTTPThread(tables, intervalMs, timeoutMs) {
  SetEndpoint(endpoint);
  SetTokenClaims(ClaimsOf(tables.CustomerCode()));
}

THTTPStaticThread::THTTPStaticThread(IServiceTables& tables, int intervalMs, int timeoutMs, int endpoint)
    : THTTPStaticThread(tables, intervalMs, timeoutMs, endpoint, NoStart{}) {
  // Started only after the delegated constructor has set the endpoint and the claims, so the first
  // run finds both.
  Start();
}

THTTPStaticThread::~THTTPStaticThread() { Stop(); }

void THTTPStaticThread::BeforeRequest() {
  // A running exchange clears the request text when it ends: store only after it.
  while (Busy() && !Cancelled()) Wait(50);
}

std::string GetResultValue(const THTTPThread& thread, const std::string& name) {
  json::error_code ec;
  const json::value v = json::parse(thread.GetResult(), ec);
  // Unlike ResultObject this unwraps nothing: an answer inside an array gives an empty text, just
  // as a failed parse, another status or a missing member does.
  const json::object* o = ec ? nullptr : v.if_object();
  if (!o) return {};
  const auto* status = o->if_contains("status");
  if (!status || !status->is_string() || status->as_string() != "Ok") return {};
  return MemberText(*o, name);
}

// ---- THTTPPendingThread ----

THTTPPendingThread::THTTPPendingThread(IServiceTables& tables, int pollCount, int pollMs, int endpoint,
                                       const TWindowHandle& resultWindow)
    : THTTPStaticThread(tables, pollMs, 30000, endpoint, NoStart{}),
      resultWindow_(resultWindow),
      pollsLeft_(pollCount),
      pollMs_(pollMs) {
  SetIntervalMs(-1);  // polls start with the operation
  Start();
}

// Stopped here as well as in the base destructor, because the hooks running on the thread use
// pendingLock_ and the texts, which are destroyed right after this body.
THTTPPendingThread::~THTTPPendingThread() { Stop(); }

TServiceResult THTTPPendingThread::Run(const std::string& function, const std::string& payload,
                                       const std::string& upload, const std::string& language) {
  {
    // Cleared before the new request is stored: with an old oid still in place, BeforeProcess
    // would replace that request with a poll.
    std::lock_guard lock(pendingLock_);
    oid_.clear();
    partialResults_.clear();
    startState_.reset();
  }
  // Signalled at once rather than waited on: the poll interval would delay the start.
  Request(function, payload, false, upload, language);
  Signal();
  if (!resultWindow_.IsNull()) return TServiceResult::Ok;
  const TServiceResult final = WaitWhile({TServiceResult::Request, TServiceResult::Pending, TServiceResult::Partial});
  std::lock_guard lock(pendingLock_);
  // A polled operation gives the state of its first exchange, so Pending followed by Ok returns
  // Pending. The state waited for stands in when AfterProcess has recorded none.
  return startState_.value_or(final);
}

void THTTPPendingThread::SetResultCaption(const std::string& caption) {
  std::lock_guard lock(pendingLock_);
  resultCaption_ = caption;
}

void THTTPPendingThread::SetResultTarget(const void* target) {
  std::lock_guard lock(pendingLock_);
  resultTarget_ = target;
}

const void* THTTPPendingThread::ResultTarget() const {
  std::lock_guard lock(pendingLock_);
  return resultTarget_;
}

std::string THTTPPendingThread::Oid() const {
  std::lock_guard lock(pendingLock_);
  return oid_;
}

std::string THTTPPendingThread::PartialResults() const {
  std::lock_guard lock(pendingLock_);
  return partialResults_;
}

int THTTPPendingThread::PollsLeft() const {
  std::lock_guard lock(pendingLock_);
  return pollsLeft_;
}

void THTTPPendingThread::BeforeProcess() {
  std::string oid;
  {
    std::lock_guard lock(pendingLock_);
    oid = oid_;
  }
  // Empty until an answer has brought an oid, so the starting request goes out unchanged.
  if (oid.empty()) return;
  // The poll stays in place between runs: each interval sends one.
  SetFunctionName("oid");
  const std::string envelope = Tables().BuildRequest("oid", std::string(), LogFlag());
  // The oid is kept as text and sent as a JSON string: a numeric 17 in the answer goes back as
  // {"oid":"17"}.
  SetRequest(InsertPayload(envelope, json::serialize(json::object{{"oid", oid}})));
}

// Removes what a later run could poll with: the oid, the interval and the stored request. The
// result is only flagged here and posted by AfterStore. The lock is taken in two short spans so
// that it is not held across the base class calls.
void THTTPPendingThread::EndOperation() {
  {
    std::lock_guard lock(pendingLock_);
    oid_.clear();
  }
  SetIntervalMs(-1);
  ClearRequest();
  std::lock_guard lock(pendingLock_);
  postAfterStore_ = true;
}

void THTTPPendingThread::AfterStore() {
  {
    std::lock_guard lock(pendingLock_);
    if (!postAfterStore_) return;
    postAfterStore_ = false;
  }
  // Called after the lock is released, because PostResult takes pendingLock_ itself and a
  // std::mutex must not be locked twice by one thread.
  PostResult();
}

void THTTPPendingThread::AfterProcess(std::string& result, TServiceResult& state) {
  // Evaluated first because it may turn the state into Error: a first answer "Pending" without an
  // oid is recorded as Error, not as Pending.
  EvaluatePoll(result, state);
  std::lock_guard lock(pendingLock_);
  if (!startState_) startState_ = state;
}

void THTTPPendingThread::EvaluatePoll(std::string& result, TServiceResult& state) {
  ModifyProgress([&](TThreadProgressInfo& p) { p.State = static_cast<std::uint8_t>(state); });
  switch (state) {
    case TServiceResult::Ok:
    case TServiceResult::NA:
    case TServiceResult::Error:
    case TServiceResult::NoConnection:
      EndOperation();
      return;
    case TServiceResult::Pending:
    case TServiceResult::Partial:
      break;
    // Cancel, Request, Conflict and Uploading leave the oid, the interval and the poll count as
    // they are.
    default:
      return;
  }
  bool more;
  {
    std::lock_guard lock(pendingLock_);
    // The answer to the starting request counts as well. With a count of 3, the first two Pending
    // answers leave 2 and 1 and each sets up a poll; the third leaves 0 and ends in Error.
    more = --pollsLeft_ > 0;
  }
  if (more) {
    const json::object answer = ResultObject(result);
    std::string oid;
    {
      std::lock_guard lock(pendingLock_);
      // The first oid is kept for the whole operation, so later answers need not repeat it.
      if (oid_.empty()) oid_ = MemberText(answer, "oid");
      oid = oid_;
      if (state == TServiceResult::Partial) {
        // The pieces are joined by commas without outer brackets: {"a":1} and then {"a":2} give
        // {"a":1},{"a":2}.
        if (!partialResults_.empty()) partialResults_ += ',';
        partialResults_ += MemberText(answer, "Result");
      }
    }
    if (oid.empty()) {
      // Nothing to poll: the operation cannot end any other way.
      TTolvaLog::Write(TLogLevel::HTTP, ClassName(), "a \"Pending\" answer without \"oid\"");
      state = TServiceResult::Error;
      ModifyProgress([](TThreadProgressInfo& p) { p.State = static_cast<std::uint8_t>(TServiceResult::Error); });
      EndOperation();
      return;
    }
    SetEndpoint(static_cast<int>(TServiceEndpoint::Oid));
    SetIntervalMs(pollMs_);
    // A partial answer is announced to the window while polling goes on; a plain Pending posts
    // nothing.
    if (state == TServiceResult::Partial) {
      std::lock_guard lock(pendingLock_);
      postAfterStore_ = true;
    }
    return;
  }
  // The polls are used up. The state is written through the reference, so AfterProcess sees Error
  // too.
  state = TServiceResult::Error;
  ModifyProgress([](TThreadProgressInfo& p) { p.State = static_cast<std::uint8_t>(TServiceResult::Error); });
  EndOperation();
}

void THTTPPendingThread::PostResult() {
  if (resultWindow_.IsNull()) return;
  std::string caption;
  {
    std::lock_guard lock(pendingLock_);
    caption = resultCaption_;
  }
  // The caption was copied beforehand so that pendingLock_ is not held during this call. With the
  // pool id a receiver can look the thread up through TThreadPool::FindById.
  ModifyProgress([&](TThreadProgressInfo& p) {
    p.Caption = caption;
    p.ThreadIndex = PoolId();
  });
  PostProgressInfo(resultWindow_, WM_ASYNC_RESULT, Progress());
}
