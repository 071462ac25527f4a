// The service call threads over a scripted service: waiting, request
// hand-over while busy, asynchronous operations, the update pull's log
// values, intervals and forced pulls, and the thread pool's identities.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "client/static_thread.h"
#include "client/thread_pool.h"
#include "client/update_thread.h"
#include "foundation/thread_progress.h"
#include "service_thread_support.h"
#include "support/core_application.h"

namespace json = boost::json;
using namespace service_test;

namespace {

class ServiceThreads : public ::testing::Test {
 protected:
  ScriptedService service;
  // Holds a reference to `service`, so it has to be declared after it. Threads made in a test body
  // are destroyed before both members.
  FakeTables tables{service};
};

// Messages that reached a window on the main thread.
struct Inbox {
  std::vector<TWindowMessage> messages;
  // The handler captures `this`, so an Inbox must stay where it was created. `messages` is
  // declared first and thus exists before the window can deliver anything.
  TMessageWindow window{[this](TWindowMessage& m) { messages.push_back(m); }};
  std::size_t Count(unsigned id) const {
    std::size_t n = 0;
    for (const auto& m : messages) n += m.message == id;
    return n;
  }
};

TEST_F(ServiceThreads, StaticCallWaitsForItsAnswer) {
  service.SetHandler([](const THttpRequest&) { return Answer(TServiceResult::Ok, json::object{{"result", 5}}); });
  THTTPStaticThread thread(tables, 0, 30000, 0);
  EXPECT_EQ(thread.Request("test", R"({"a":1})", true), TServiceResult::Ok);
  EXPECT_EQ(thread.GetResult(), R"({"result":5})");
  const auto sent = service.Sent();
  ASSERT_EQ(sent.size(), 1u);
  // Request puts the given text into an array under "data", so {"a":1} is sent as [{"a":1}].
  EXPECT_EQ(ScriptedService::Envelope(sent[0]).at("data"), json::parse(R"([{"a":1}])"));
  EXPECT_NE(sent[0].url.find("/api/db/"), std::string::npos);
}

TEST_F(ServiceThreads, RequestWithoutWaitIsOkEvenWhenTheCallFails) {
  service.SetHandler([](const THttpRequest&) { return Reply(500, "broken"); });
  THTTPStaticThread thread(tables, 0, 30000, 0);
  // Ok only says that the request was taken. The state stays Request until the exchange ends,
  // which is why the loop below waits for it to change before the real outcome is checked.
  EXPECT_EQ(thread.Request("test", "1", false), TServiceResult::Ok);
  while (thread.State() == TServiceResult::Request) thread.Wait(20);
  EXPECT_EQ(thread.State(), TServiceResult::Error);
}

TEST_F(ServiceThreads, RequestStoredWhileBusyIsSentAfterTheRunningOne) {
  Gate gate;
  std::atomic<int> calls{0};
  service.SetHandler([&](const THttpRequest& r) {
    // calls++ yields the old value, so only the first request waits at the gate. The two answers
    // differ in state, which shows whether the second caller gets its own result or that of the
    // first.
    if (calls++ == 0) {
      gate.WaitOpen();
      return Answer(TServiceResult::Error, "first");
    }
    return Answer(TServiceResult::Ok, ScriptedService::Envelope(r).at("function"));
  });
  THTTPStaticThread thread(tables, 0, 30000, 0);
  // The loop below waits until this exchange is running; only then is the second request certain
  // to meet a busy thread.
  thread.Request("first", "1", false);
  while (!thread.Busy()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // The main thread is about to block in Request, so another thread has to open the gate. The
  // delay gives the second request time to be stored first.
  std::thread opener([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    gate.Open();
  });
  // Waits for the running exchange, then its own; sees its own state.
  EXPECT_EQ(thread.Request("second", "1", true), TServiceResult::Ok);
  EXPECT_EQ(thread.GetResult(), "second");
  opener.join();
  // Two requests prove that the stored one neither replaced the running one nor was dropped.
  EXPECT_EQ(service.SentCount(), 2u);
}

TEST_F(ServiceThreads, ResultValueOnlyFromAnOkObject) {
  struct Case {
    std::string result, value;
  } cases[] = {
      {R"({"status":"Ok","result":"text"})", "text"},
      {R"({"status":"Ok","result":{"a":[1]}})", R"({"a":[1]})"},
      {R"({"status":"Error","result":"text"})", ""},
      {R"(["no object"])", ""},
  };
  THTTPStaticThread thread(tables, 0, 30000, 0);
  for (const auto& c : cases) {
    // The answer is set directly, so no request is sent. A text value comes back without quotes,
    // an object as JSON text, and an answer that is not Ok or not an object gives an empty string.
    thread.SetResult(c.result);
    EXPECT_EQ(GetResultValue(thread, "result"), c.value) << c.result;
  }
}

TEST_F(ServiceThreads, PendingOperationPollsToItsEnd) {
  // Messages to a window arrive through the event loop of the main thread, so an application
  // object is needed before the inbox is made.
  testing_support::CoreApplication();
  Inbox inbox;
  std::atomic<int> polls{0};
  // Plays one whole operation: the start gives Pending with an oid, the first poll a partial
  // result, the second Pending, the third the final answer. The poll counter is atomic because the
  // handler runs on the service thread.
  service.SetHandler([&](const THttpRequest& r) {
    const auto env = ScriptedService::Envelope(r);
    if (env.at("function") != "oid") return Answer(TServiceResult::Pending, json::object{{"oid", "op-1"}});
    EXPECT_EQ(env.at("data"), json::parse(R"([{"oid":"op-1"}])"));
    EXPECT_NE(r.url.find("/api/oid/"), std::string::npos);
    const int n = ++polls;
    if (n == 1) return Answer(TServiceResult::Partial, json::object{{"Result", "part"}});
    if (n < 3) return Answer(TServiceResult::Pending, json::object{});
    return Answer(TServiceResult::Ok, json::object{{"result", "done"}});
  });
  THTTPPendingThread thread(tables, 20, 10, 4, inbox.window.Handle());
  thread.SetResultCaption("translate");
  // With a result window Run reports Ok although the start was answered with Pending; the outcome
  // follows as a message.
  EXPECT_EQ(thread.Run("translate", R"({"word":"x"})"), TServiceResult::Ok);
  // Two messages are expected from three polls: one for the partial result and one for the end.
  // The Pending poll between them announces nothing.
  ASSERT_TRUE(testing_support::PumpEventsUntil([&] { return inbox.Count(WM_ASYNC_RESULT) == 2; }));
  EXPECT_EQ(thread.State(), TServiceResult::Ok);
  EXPECT_EQ(thread.PartialResults(), "part");
  // The oid is cleared once the operation has ended.
  EXPECT_EQ(thread.Oid(), "");
  TThreadProgressInfo info;
  ReadProgressMessage(inbox.messages.back(), info);
  EXPECT_EQ(info.Caption, "translate");
  EXPECT_EQ(info.State, static_cast<int>(TServiceResult::Ok));
}

// A run that goes on after its answer was parsed (as a slow decode or log
// write would): the end record must not arrive before the outcome is stored.
class SlowEndingPendingThread : public THTTPPendingThread {
 public:
  using THTTPPendingThread::THTTPPendingThread;

 protected:
  void AfterProcess(std::string& result, TServiceResult& state) override {
    THTTPPendingThread::AfterProcess(result, state);
    // Holds the run open between handling the answer and finishing. An end record posted too early
    // would reach the window within these 60 ms and show a state that is not final.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
  }
};

TEST_F(ServiceThreads, PendingEndRecordArrivesAfterTheOutcomeIsStored) {
  testing_support::CoreApplication();
  service.SetHandler([&](const THttpRequest& r) {
    if (ScriptedService::Envelope(r).at("function") != "oid")
      return Answer(TServiceResult::Pending, json::object{{"oid", "op-2"}});
    return Answer(TServiceResult::Ok, json::object{{"result", "final"}});
  });
  std::vector<std::pair<TServiceResult, std::string>> seen;
  // The window must exist before the thread, which takes its handle, while the window's handler
  // needs the thread. The pointer closes this circle and has to be set before Run, as the handler
  // uses it unchecked.
  SlowEndingPendingThread* running = nullptr;
  TMessageWindow window([&](TWindowMessage& m) {
    // State and result are read at the moment of delivery, not after the test has waited, because
    // that order is what is being tested.
    if (m.message == WM_ASYNC_RESULT) seen.emplace_back(running->State(), running->GetResult());
  });
  SlowEndingPendingThread thread(tables, 20, 10, 4, window.Handle());
  running = &thread;
  thread.Run("ares", "{}");
  ASSERT_TRUE(testing_support::PumpEventsUntil([&] { return !seen.empty(); }));
  EXPECT_EQ(seen[0].first, TServiceResult::Ok);
  EXPECT_EQ(seen[0].second, R"({"result":"final"})");
  EXPECT_FALSE(thread.Busy());
}

TEST_F(ServiceThreads, PendingOperationEndsAsErrorWhenPollsRunOutOrNoOid) {
  service.SetHandler([](const THttpRequest&) { return Answer(TServiceResult::Pending, json::object{{"oid", "o"}}); });
  // Without a result window Run gives the state the starting exchange ended with.
  THTTPPendingThread polled(tables, 20, 1, 4);
  EXPECT_EQ(polled.Run("ares", "{}"), TServiceResult::Pending);
  // Read without any wait, so the polling is already over when Run returns. Run still reports the
  // Pending of the start, while State gives the final outcome.
  EXPECT_EQ(polled.State(), TServiceResult::Error);
  // The count covers the starting request and the polls together. The service is shared by all
  // three threads here, so the next check expects 21 and not 1.
  EXPECT_EQ(service.SentCount(), 20u);
  EXPECT_EQ(polled.PollsLeft(), 0);

  service.SetHandler([](const THttpRequest&) { return Answer(TServiceResult::Pending, json::object{}); });
  THTTPPendingThread orphan(tables, 20, 1, 4);
  EXPECT_EQ(orphan.Run("ares", "{}"), TServiceResult::Error) << "a Pending answer without oid ends at once";
  EXPECT_EQ(orphan.State(), TServiceResult::Error);
  EXPECT_EQ(service.SentCount(), 21u);  // nothing to poll: no further request

  service.SetHandler([](const THttpRequest&) { return Answer(TServiceResult::NA, json::object{}); });
  THTTPPendingThread refused(tables, 20, 1, 4);
  EXPECT_EQ(refused.Run("ares", "{}"), TServiceResult::NA);
}

TEST_F(ServiceThreads, UpdatePullLogsTheFirstAndEveryTwentiethPull) {
  std::vector<std::int64_t> logs;
  // The handler fills `logs` on the pull's thread, so both sides lock this mutex.
  std::mutex m;
  service.SetHandler([&](const THttpRequest& r) {
    std::lock_guard lock(m);
    logs.push_back(ScriptedService::Envelope(r).at("log").as_int64());
    return Answer(TServiceResult::Ok, json::array{});
  });
  THTTPUpdateThread pull(tables, 600000, 30000);
  for (std::size_t i = 1; i <= 21; ++i) {
    // The loop below needs both conditions. A request is counted before it is answered, so without
    // the Busy check the next signal could fall into a pull that is still running.
    pull.Signal();
    while (service.SentCount() < i || pull.Busy()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  pull.ForceUpdate(true, 5000);
  std::lock_guard lock(m);
  std::vector<std::int64_t> expected(22, 0);
  // The list counts from 0: pull 1 is entry 0, pull 21 is entry 20, and the forced pull is the
  // 22nd request, entry 21.
  expected[0] = expected[20] = expected[21] = 1;  // the first, the 21st, and a forced pull
  EXPECT_EQ(logs, expected);
  // Forcing a pull raises the log value for that one pull only; afterwards the flag is 0 again.
  EXPECT_EQ(pull.LogFlag(), 0);
}

TEST_F(ServiceThreads, UnreachableServiceShortensThePullInterval) {
  // Atomic, since the test changes it while the handler reads it on the pull's thread.
  std::atomic<int> status{503};
  service.SetHandler([&](const THttpRequest&) {
    if (status == 503) return Reply(503, MakeErrorAnswer("down"));
    return Answer(TServiceResult::Ok, json::array{});
  });
  THTTPUpdateThread pull(tables, 600000, 30000);
  // Set in seconds but read back in milliseconds: 30 becomes 30000.
  pull.SetInterval(30);
  EXPECT_EQ(pull.IntervalMs(), 30000);
  // The interval is chosen when a pull is built, from the status of the pull before it, so each
  // change shows one pull late. This one meets the 503, and the next one shortens the interval.
  pull.ForceUpdate(true, 5000);
  EXPECT_EQ(pull.HTTPStatus(), 503);
  pull.ForceUpdate(true, 5000);  // built after the 503
  EXPECT_EQ(pull.IntervalMs(), kUnreachablePullMs);
  status = 200;
  pull.ForceUpdate(true, 5000);
  EXPECT_EQ(pull.IntervalMs(), kUnreachablePullMs);  // this pull was built after the 503 as well
  // The first pull built after a 200, so the interval set above is back.
  pull.ForceUpdate(true, 5000);
  EXPECT_EQ(pull.IntervalMs(), 30000);
}

TEST_F(ServiceThreads, UpdatePullAppliesTablesAndAnnouncesRows) {
  testing_support::CoreApplication();
  Inbox inbox;
  service.SetHandler([](const THttpRequest&) {
    return Reply(200, R"({"status":"Ok","result":[{"table":"languages","schema":"tolva","Rows":[{"id":1}]},)"
                      R"({"table":"empty","schema":"tolva","Rows":[]},)"
                      R"({"table":"unknown","schema":"'_x'","Rows":[{"id":2}]}],"time":5})");
  });
  THTTPUpdateThread pull(tables, 600000, 30000);
  pull.SetProgressWindow(inbox.window.Handle());
  EXPECT_EQ(pull.ForceUpdate(true, 5000), TServiceResult::Ok);
  // The table with no rows is not applied at all. The schema '_x' arrives without its quotes and
  // leading underscore, as x. ForceUpdate has waited for the pull, so the list is complete here.
  EXPECT_EQ(tables.Applied(), (std::vector<std::string>{R"(tolva.languages=[{"id":1}])", R"(x.unknown=[{"id":2}])"}));
  // Row messages come through the event loop, so they have to be pumped even though the pull has
  // ended.
  ASSERT_TRUE(testing_support::PumpEventsUntil([&] { return inbox.Count(WM_ROW_UPDATE) == 2; }));
  EXPECT_EQ(inbox.messages.front().message, WM_SERVICE_PROGRESS);  // the pull's start
}

TEST_F(ServiceThreads, ForcedPullTimesOutAsCancelAndTheNextOneWaitsAgain) {
  Gate gate;
  std::atomic<int> calls{0};
  service.SetHandler([&](const THttpRequest&) {
    // Only the first pull is held back. The forced wait of 200 ms therefore runs out while its
    // exchange is still going on.
    if (calls++ == 0) gate.WaitOpen();
    return Answer(TServiceResult::Ok, json::array{});
  });
  THTTPUpdateThread pull(tables, 600000, 30000);
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(pull.ForceUpdate(true, 200), TServiceResult::Cancel);
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(200));
  EXPECT_TRUE(pull.Cancelled());
  // Opened before the second forced pull, because the held exchange has to end before that pull
  // can get its answer. That pull also resets the cancelled mark.
  gate.Open();
  EXPECT_EQ(pull.ForceUpdate(true, 5000), TServiceResult::Ok);
  EXPECT_FALSE(pull.Cancelled());
}

TEST_F(ServiceThreads, PoolKeepsIdentitiesAcrossRemovals) {
  testing_support::CoreApplication();
  QObject window;
  window.setObjectName("ProductList");
  TThreadPool pool;
  // The pool takes over ownership, so these are plain pointers for comparison. After Delete(0) the
  // first one must not be used any more.
  std::vector<THTTPStaticThread*> threads;
  for (int i = 0; i < 3; ++i) {
    auto t = std::make_unique<THTTPStaticThread>(tables, 0, 30000, 0);
    threads.push_back(t.get());
    EXPECT_EQ(pool.Add(std::move(t), &window), i);
  }
  // Taken before the removal. Deleting entry 0 moves this thread from index 2 to 1, but its id
  // stays the same, so messages should carry the id and not the index.
  const auto id2 = threads[2]->PoolId();
  EXPECT_EQ(pool.GetObjectI(-1), nullptr);
  EXPECT_EQ(pool.GetObjectI(3), nullptr);
  pool.Delete(0);
  EXPECT_EQ(pool.Count(), 2);
  EXPECT_EQ(pool.GetObjectI(1), threads[2]);
  EXPECT_EQ(pool.FindById(id2), threads[2]);  // a message of the former third thread still finds it
  EXPECT_EQ(pool.IndexOf(threads[2]), 1);
  // Added without an owner but with a name. Of the three threads then in the pool, DeleteByOwner
  // removes the two that belong to the window and leaves this one for DeleteByName.
  pool.Add(std::make_unique<THTTPStaticThread>(tables, 0, 30000, 0), nullptr, "manualthread");
  pool.DeleteByOwner(&window);
  EXPECT_EQ(pool.Count(), 1);
  pool.DeleteByName("manualthread");
  EXPECT_EQ(pool.Count(), 0);
}

TEST_F(ServiceThreads, StoppingBreaksOffARunningExchange) {
  // Declared before the pool, so it still exists while the pool's threads are being stopped.
  Gate gate;
  service.SetHandler([&](const THttpRequest&) {
    gate.WaitOpen();
    return Answer(TServiceResult::Ok, json::array{});
  });
  TThreadPool pool;
  auto thread = std::make_unique<THTTPStaticThread>(tables, 0, 30000, 0);
  THTTPStaticThread* raw = thread.get();
  pool.Add(std::move(thread));
  raw->Request("slow", "1", false);
  while (!raw->Busy()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // Clear blocks the main thread until the exchange ends, and the scripted transport does nothing
  // on Cancel, so the gate has to be opened from another thread.
  std::thread opener([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    gate.Open();
  });
  pool.Clear();  // joins once the exchange ends
  opener.join();
  EXPECT_EQ(pool.Count(), 0);
}

}  // namespace
