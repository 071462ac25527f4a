// The update pull: building the request, applying the answer, forcing a pull.
#include "client/update_thread.h"

#include <chrono>
#include <optional>
#include <vector>

#include "client/table_answer.h"
#include "foundation/tolva_exception.h"

namespace {
constexpr int kLoggedPullEvery = 20;
}

THTTPUpdateThread::THTTPUpdateThread(IServiceTables& tables, int intervalMs, int timeoutMs)
    : TDatabaseHTTPThread(tables, intervalMs, timeoutMs), spin_(intervalMs / 1000) {
  SetFunctionName("requestupdate");
  SetLogFlag(0);
  // The merge reads every row strictly; the answer is not checked twice.
  Exchange().tableAnswer = true;
  Start();
}

THTTPUpdateThread::~THTTPUpdateThread() { Stop(); }

void THTTPUpdateThread::SetInterval(int seconds) {
  if (seconds == spin_.load()) return;
  spin_ = seconds;
  SetIntervalMs(seconds * 1000);
}

void THTTPUpdateThread::Pause() {
  if (!Active()) return;
  while (Busy()) Wait(50);
  ClearRequest();
  SetActive(false);
}

void THTTPUpdateThread::BeforeProcess() {
  SetIntervalMs(HTTPStatus() == 503 ? kUnreachablePullMs : spin_.load() * 1000);
  int log;
  if (LogFlag() == 2) log = 1;
  else log = pullCount_.load() % kLoggedPullEvery == 0 ? 1 : 0;
  SetLogFlag(log);
  ++pullCount_;
  SetFunctionName("requestupdate");
  SetRequest(Tables().BuildUpdateRequest(Tables().Language(), log));
}

void THTTPUpdateThread::AfterProcess(std::string& result, TServiceResult& state) {
  if (!Active() || state != TServiceResult::Ok) return;
  // The parts were mostly found while the answer was read: no second walk.
  const std::optional<std::vector<TTablePartPlace>>& found = Exchange().tableParts;
  const std::vector<TTableAnswerPart> parts = found ? PartsAt(result, *found) : SplitTableAnswer(result);
  for (const TTableAnswerPart& part : parts) {
    if (part.rows == "[]") continue;
    try {
      ApplyTable(part.rows, part.schema, part.table);
    } catch (const std::exception& e) {
      // The exchange logs it and ends as "Error"; the tables after it wait
      // for the next pull, which repeats the same stamps.
      throw ETolvaException::CreateForThread(
          {std::string(ClassName()) + " FExecute ", "Synchronize(UpdateData)", part.schema + " " + part.table,
           "Data:", std::string(part.rows.substr(0, 4096)), e.what()},
          TLogLevel::HTTP, static_cast<int>(TError::Err_data_parse));
    }
  }
}

TServiceResult THTTPUpdateThread::ForceUpdate(bool wait, int timeoutMs) {
  // A caller that waits needs the rows now (a data file being opened) even
  // while an editor has paused the pull: this one run goes out all the same,
  // and the pause holds again after it.
  const bool paused = wait && !Active();
  if (paused) SetActive(true);
  SetLogFlag(2);
  SetCancelled(false);
  while (Busy() && !RequestText().empty()) Wait(50);
  SetState(TServiceResult::Request);
  Signal();
  if (wait) {
    const auto started = std::chrono::steady_clock::now();
    while (State() == TServiceResult::Request) {
      Wait(50);
      if (std::chrono::steady_clock::now() - started > std::chrono::milliseconds(timeoutMs)) {
        SetCancelled(true);
        break;
      }
    }
  }
  TServiceResult result;
  if (Cancelled()) result = Cancel();
  else result = wait ? State() : TServiceResult::Ok;
  SetLogFlag(0);
  if (paused) {
    while (Busy()) Wait(50);
    SetActive(false);
  }
  return result;
}
