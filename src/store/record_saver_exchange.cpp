/*
 * Runs one service exchange per save, on the caller's thread or on a worker, and keeps the outcome
 * for the record to read. Send first ends the previous worker, has the maker build the exchange
 * and lets RunExchange fill it. Answer, error, status and state are then copied together into
 * Shared under its lock, where the getters find them. A worker finishes by posting an end record
 * to the progress window. The factory at the end ties such savers to a TServiceClient.
 */
#include "store/record_saver_exchange.h"

#include <mutex>
#include <thread>

#include "client/service_exchange.h"
#include "foundation/log.h"
#include "foundation/thread_progress.h"
#include "foundation/tolva_exception.h"
#include "store/account_routines.h"
#include "store/service_client.h"

// What the sending thread and the record share; the thread keeps it alive.
struct TExchangeRecordSaver::Shared {
  mutable std::mutex lock;
  std::string answer, error;
  int status = 0;
  TServiceResult state = TServiceResult::NA;
  TWindowHandle window;
  // Not guarded by the lock: only the saver's own methods start and join it.
  std::jthread worker;
};

namespace {
// 503 stands for every answer that never came: the record maps it to "no connection".
int StatusOf(const TServiceExchange& x) {
  return x.state == TServiceResult::NoConnection ? 503 : x.httpStatus;
}
}  // namespace

TExchangeRecordSaver::TExchangeRecordSaver(TExchangeMaker maker, TTransportFactory transports, TProbe probe)
    : maker_(std::move(maker)), transports_(std::move(transports)), probe_(std::move(probe)),
      shared_(std::make_shared<Shared>()) {}

// Joining here means the worker has ended before the saver lets go of Shared, which owns the
// thread object.
TExchangeRecordSaver::~TExchangeRecordSaver() { Stop(); }

bool TExchangeRecordSaver::Reachable(bool silent) { return !probe_ || probe_(silent); }

bool TExchangeRecordSaver::Send(const std::string& function, const std::string& body, const std::string& uploads,
                                bool wait) {
  Stop();
  TServiceExchange x = maker_(function, body, uploads);
  auto store = [](Shared& s, const TServiceExchange& done) {
    std::lock_guard lock(s.lock);
    s.answer = done.result;
    s.error = done.lastError;
    s.status = StatusOf(done);
    s.state = done.state;
  };
  if (wait) {
    RunExchange(x, transports_);
    store(*shared_, x);
    return x.state == TServiceResult::Ok;
  }
  {
    std::lock_guard lock(shared_->lock);
    // Set before the thread starts, so that it cannot overwrite the state a quick worker stores.
    shared_->state = TServiceResult::Request;
  }
  // Weak because Shared owns the worker: a strong pointer in its closure would make the two own
  // each other while it runs.
  std::weak_ptr<Shared> weak = shared_;
  shared_->worker = std::jthread([x = std::move(x), transports = transports_, weak, store](std::stop_token stop) mutable {
    try {
      // The token is read only here; once RunExchange has begun, Stop waits for it to return.
      if (stop.stop_requested()) return;
      RunExchange(x, transports);
      auto s = weak.lock();
      if (!s) return;
      // Stored before the post, so whoever handles the end record already reads the new answer and
      // status.
      store(*s, x);
      TThreadProgressInfo end;
      end.Kind = x.state == TServiceResult::Ok ? pkDone : pkFailed;
      end.State = static_cast<std::uint8_t>(x.state);
      TWindowHandle window;
      {
        // The window is read after the exchange, so one set during the send still gets the end
        // record.
        std::lock_guard lock(s->lock);
        window = s->window;
      }
      PostProgressInfo(window, WM_SAVE_PROGRESS, end);
    } catch (const std::exception& e) {
      // An exception leaving the thread function would end the process, so it is logged here.
      TTolvaLog::Write(TLogLevel::Error, "TExchangeRecordSaver", e.what());
    }
  });
  return true;
}

std::string TExchangeRecordSaver::LastAnswer() const {
  std::lock_guard lock(shared_->lock);
  return shared_->answer;
}

std::string TExchangeRecordSaver::LastError() const {
  std::lock_guard lock(shared_->lock);
  return shared_->error;
}

int TExchangeRecordSaver::HttpStatus() const {
  std::lock_guard lock(shared_->lock);
  return shared_->status;
}

// Holds until the next finished send stores its own status.
void TExchangeRecordSaver::SetHttpStatus(int status) {
  std::lock_guard lock(shared_->lock);
  shared_->status = status;
}

TServiceResult TExchangeRecordSaver::State() const {
  std::lock_guard lock(shared_->lock);
  return shared_->state;
}

void TExchangeRecordSaver::Stop() {
  // Joined without taking the lock, because the worker needs it to store its outcome and would
  // otherwise never finish.
  if (shared_->worker.joinable()) {
    shared_->worker.request_stop();
    shared_->worker.join();
  }
}

void TExchangeRecordSaver::SetProgressWindow(const TWindowHandle& window) {
  std::lock_guard lock(shared_->lock);
  shared_->window = window;
}

TWindowHandle TExchangeRecordSaver::ProgressWindow() const {
  std::lock_guard lock(shared_->lock);
  return shared_->window;
}

TRecordSaverFactory DirectRecordSaverFactory(TServiceClient& client) {
  // The client is captured by reference here and in the saver's callbacks, so it must outlive the
  // factory and the savers made from it.
  return [&client](TAllData&) -> std::unique_ptr<IRecordSaver> {
    return std::make_unique<TExchangeRecordSaver>(
        [&client](const std::string& function, const std::string& payload, const std::string& uploads) {
          return client.NewExchange(TServiceEndpoint::Db, function, payload, uploads);
        },
        client.Transports(), [&client](bool silent) {
          // The pull's last answer is no proof: the service may be back since, and
          // the save itself tells. Without a pull (offline) nothing goes out.
          return client.UpdateThread() != nullptr || CheckConnection(client, silent ? TReport::Silent : TReport::Show);
        });
  };
}
