// Service threads over a scripted service: a fake IServiceTables whose
// transport answers through a handler, thread-safe.
#pragma once

#include <boost/json.hpp>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "client/request_envelope.h"
#include "client/service_answer.h"
#include "client/service_tables.h"

namespace service_test {

// The handler answers one request (body as sent); it runs on the service thread.
using Handler = std::function<TTransportResult(const THttpRequest&)>;

inline TTransportResult Reply(int status, std::string body) {
  TTransportResult r;
  r.reply.status = status;
  r.reply.body = std::move(body);
  return r;
}
// The HTTP status is 200 for every state, Error and Pending included, because the state travels
// inside the body. The fixed time keeps answers the same in each run.
inline TTransportResult Answer(TServiceResult state, const boost::json::value& payload) {
  return Reply(200, MakeAnswer(state, payload, 1700000000));
}

// Shared between the test and the service threads; the mutex guards the handler and the list of
// requests. It must outlive the factories and transports it gives out, as they hold references to
// it.
class ScriptedService {
 public:
  // Takes effect with the next Send; a request already being answered keeps the handler it started
  // with.
  void SetHandler(Handler h) {
    std::lock_guard lock(mutex_);
    handler_ = std::move(h);
  }
  // Returns a copy, so the test can walk through it while service threads add requests.
  std::vector<THttpRequest> Sent() const {
    std::lock_guard lock(mutex_);
    return sent_;
  }
  std::size_t SentCount() const {
    std::lock_guard lock(mutex_);
    return sent_.size();
  }
  // The "function" and "log" members of a sent envelope.
  static boost::json::object Envelope(const THttpRequest& r) {
    // Works only on a body sent as plain JSON text; parse throws on anything else.
    return boost::json::parse(r.body).as_object();
  }

  TTransportFactory Factory() {
    return [this]() -> std::unique_ptr<IHttpTransport> { return std::make_unique<Transport>(*this); };
  }

 private:
  class Transport final : public IHttpTransport {
   public:
    explicit Transport(ScriptedService& s) : s_(s) {}
    TTransportResult Send(const THttpRequest& request, const TReceiveProgress&) override {
      // The handler is copied under the lock and called outside it. It may block at a Gate, and
      // holding the mutex meanwhile would also block SentCount and SetHandler. The request is
      // recorded first, so SentCount includes requests still waiting for their answer.
      Handler h;
      {
        std::lock_guard lock(s_.mutex_);
        s_.sent_.push_back(request);
        h = s_.handler_;
      }
      if (!h) return {TTransportFailure::Other, "no handler", {}};
      return h(request);
    }
    void Cancel() override {}

   private:
    ScriptedService& s_;
  };
  mutable std::mutex mutex_;
  Handler handler_;
  std::vector<THttpRequest> sent_;
};

// The program around the threads, with a plain-text envelope (no encoding).
class FakeTables final : public IServiceTables {
 public:
  explicit FakeTables(ScriptedService& service) : service_(service) {}

  std::string BuildRequest(const std::string& function, const std::string& language, int log) const override {
    TEnvelopeFields f;
    f.function = function;
    f.user = "admin";
    f.lic = "demo";
    f.lang = language.empty() ? "CZ" : language;
    f.log = log;
    return BuildRequestEnvelope(f);
  }
  std::string BuildUpdateRequest(const std::string& language, int log) const override {
    return InsertPayload(BuildRequest("requestupdate", language, log), R"(["tolva","languages",0])");
  }
  std::string Language() const override { return "CZ"; }
  std::string CustomerCode() const override { return "demo"; }
  std::string UserName() const override { return "admin"; }
  TServiceConnection Connection() const override { return {"https://service.test/", "", "", false}; }
  TTransportFactory Transports() const override { return service_.Factory(); }
  void SetServerTime(std::int64_t) override {}
  TAppliedTable ApplyTable(std::string_view rows, const std::string& schema, const std::string& table,
                           const std::string& target) override {
    // Pulls apply tables on their own thread while the test reads Applied, so both take the mutex.
    std::lock_guard lock(mutex_);
    // A non-empty target replaces the table name in the record, for example
    // "tolva.languages=[...]".
    applied.push_back(schema + "." + (target.empty() ? table : target) + "=" + std::string(rows));
    TAppliedTable a;
    // The table name "unknown" plays a table the program does not have; it is still recorded
    // above.
    a.found = table != "unknown";
    a.loadData = 7;
    a.name = table;
    a.announceRows = true;
    a.updates = {{0, 1}, {2, 2}};
    return a;
  }
  void SynchronizeGrids(int, TUpdateRecordArray&) override {}
  void EmptyTable(int) override {}
  std::string TableNameOf(int) const override { return "temp"; }

  std::vector<std::string> Applied() const {
    std::lock_guard lock(mutex_);
    return applied;
  }

 private:
  ScriptedService& service_;
  mutable std::mutex mutex_;
  std::vector<std::string> applied;
};

// A gate a handler waits at until the test opens it.
class Gate {
 public:
  // There is no way to close the gate again, so later waits pass at once.
  void Open() {
    std::lock_guard lock(m_);
    open_ = true;
    cv_.notify_all();
  }
  void WaitOpen() {
    std::unique_lock lock(m_);
    // The predicate covers both a spurious wake-up and a gate opened before anyone waits.
    cv_.wait(lock, [this] { return open_; });
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool open_ = false;
};

}  // namespace service_test
