// Window messages: posting and blocking sends across threads, delivery on the
// window's thread, and windows that go while messages are on their way.
#include <gtest/gtest.h>

#include <QtCore/QEvent>
#include <QtCore/QEventLoop>
#include <QtCore/QThread>

#include <atomic>
#include <future>
#include <thread>
#include <vector>

#include "platform/window_messages.h"
#include "support/core_application.h"

using testing_support::CoreApplication;
using testing_support::PumpEventsUntil;

namespace {

// Exercises window messages between threads: a TMessageWindow passes what reaches it to a handler,
// and others address it through a TWindowHandle that can outlive it. Posting queues a message and
// returns, while sending waits until the handler has run or the window is gone. Delivery from
// another thread needs the window's thread to process events, so the tests pump events or run a
// loop there. Received records what arrived and on which thread.
struct Received {
  std::vector<TWindowMessage> messages;
  std::vector<QThread*> threads;
};

// The handler keeps a reference to the record, so the record must outlive the window; the tests
// declare it first for that reason. The application object is set up before the window because
// Qt's event delivery relies on it.
std::unique_ptr<TMessageWindow> MakeWindow(Received& into) {
  CoreApplication();
  return std::make_unique<TMessageWindow>([&into](TWindowMessage& m) {
    into.messages.push_back(std::move(m));
    into.threads.push_back(QThread::currentThread());
  });
}

}  // namespace

TEST(WindowMessages, PostedFromThreadsArriveInOrderOnTheWindowThread) {
  Received got;
  auto window = MakeWindow(got);
  const TWindowHandle handle = window->Handle();
  std::thread sender([handle] {
    for (int i = 0; i < 50; ++i)
      EXPECT_TRUE(PostWindowMessage(handle, {WM_USER + 3, i, -i, "{\"n\":" + std::to_string(i) + "}"}));
  });
  // Joining before any events are pumped works because posting does not wait for the window. The
  // 50 messages are still queued here and reach the handler during the pump below.
  sender.join();
  ASSERT_TRUE(PumpEventsUntil([&] { return got.messages.size() == 50; }));
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(got.messages[i].message, WM_USER + 3);
    EXPECT_EQ(got.messages[i].wParam, i);
    EXPECT_EQ(got.messages[i].lParam, -i);
    EXPECT_EQ(got.messages[i].payload, "{\"n\":" + std::to_string(i) + "}");
    EXPECT_EQ(got.threads[i], QThread::currentThread());
  }
}

TEST(WindowMessages, SendWaitsUntilTheWindowHasHandledIt) {
  Received got;
  auto window = MakeWindow(got);
  const TWindowHandle handle = window->Handle();
  std::atomic<int> returned{0};
  std::thread sender([&] {
    for (int i = 0; i < 20; ++i) {
      EXPECT_TRUE(SendWindowMessage(handle, {WM_USER + 7, 0, i, std::string(1000, 'x')}));
      // Handled before the send returned: the window has seen i + 1 messages.
      returned = i + 1;
    }
  });
  // The pump has to come before the join: the sender is blocked in its first send until this
  // thread handles it, so joining first would leave both threads waiting on each other.
  ASSERT_TRUE(PumpEventsUntil([&] { return returned == 20; }));
  sender.join();
  ASSERT_EQ(got.messages.size(), 20u);
  EXPECT_EQ(got.messages.back().lParam, 19);
  EXPECT_EQ(got.messages.back().payload.size(), 1000u);
}

TEST(WindowMessages, SendOnTheWindowThreadRunsAtOnce) {
  Received got;
  auto window = MakeWindow(got);
  // No events are pumped here. A send from the window's own thread must call the handler directly,
  // since waiting for its own queue would never end.
  EXPECT_TRUE(SendWindowMessage(window->Handle(), {WM_USER + 8, 0, 0, {}}));
  EXPECT_EQ(got.messages.size(), 1u);
}

TEST(WindowMessages, WindowOnAnotherThreadGetsThemThere) {
  CoreApplication();
  std::promise<TWindowHandle> ready;
  std::vector<TWindowMessage> got;
  std::vector<std::thread::id> threads;
  std::thread worker([&] {
    QEventLoop loop;
    TMessageWindow window([&](TWindowMessage& m) {
      threads.push_back(std::this_thread::get_id());
      got.push_back(std::move(m));
      // The message has just been moved into the vector, so its number is read from there.
      // Quitting from the handler means the loop is already running, so the request cannot be
      // lost.
      if (got.back().message == WM_USER + 11) loop.quit();
    });
    // The handle is published before the loop starts. Messages that arrive in between wait in the
    // worker's queue until exec() takes them.
    ready.set_value(window.Handle());
    loop.exec();
  });
  const TWindowHandle handle = ready.get_future().get();
  EXPECT_TRUE(PostWindowMessage(handle, {WM_USER, 0, 1, "a"}));
  EXPECT_TRUE(SendWindowMessage(handle, {WM_USER, 0, 2, "b"}));  // from the main thread
  EXPECT_TRUE(PostWindowMessage(handle, {WM_USER + 11, 0, 0, {}}));
  // Read before the join, because a joined std::thread reports an empty id.
  const std::thread::id workerId = worker.get_id();
  worker.join();
  // The join makes the worker's writes to both vectors visible here, so they need no lock. It also
  // guarantees that the window, a local of the worker, has been destroyed before the handle is
  // checked.
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].payload, "a");
  EXPECT_EQ(got[1].payload, "b");
  for (const auto& id : threads) EXPECT_EQ(id, workerId);
  EXPECT_FALSE(handle.IsAlive());
  EXPECT_FALSE(PostWindowMessage(handle, {WM_USER, 0, 3, "dropped"}));
}

TEST(WindowMessages, MessagesToAGoneWindowAreDropped) {
  Received got;
  auto window = MakeWindow(got);
  const TWindowHandle handle = window->Handle();
  EXPECT_TRUE(handle.IsAlive());
  EXPECT_TRUE(PostWindowMessage(handle, {WM_USER + 4, 0, 0, "queued"}));
  window.reset();  // goes with a message still queued
  EXPECT_FALSE(handle.IsAlive());
  EXPECT_FALSE(PostWindowMessage(handle, {WM_USER + 4, 0, 0, "late"}));
  EXPECT_FALSE(SendWindowMessage(handle, {WM_USER + 4, 0, 0, "late"}));
  // Gives a message left behind in the queue the chance to turn up, so that the empty record below
  // means something.
  QCoreApplication::processEvents();
  EXPECT_TRUE(got.messages.empty());
  EXPECT_FALSE(PostWindowMessage(TWindowHandle(), {WM_USER, 0, 0, {}}));
  EXPECT_FALSE(SendWindowMessage(TWindowHandle(), {WM_USER, 0, 0, {}}));
}

// Destroys the window the moment a message reaches it, before it is handled;
// returning true keeps the event away from the gone receiver.
class DestroyOnArrival : public QObject {
 public:
  explicit DestroyOnArrival(std::unique_ptr<TMessageWindow>& window) : window_(window) {}
  bool eventFilter(QObject*, QEvent* event) override {
    // Types below QEvent::User are Qt's own events and pass through. The empty pointer check
    // covers events that come after the window has gone.
    if (event->type() < QEvent::User || !window_) return false;
    window_.reset();
    return true;
  }

 private:
  // A reference to the test's own pointer, so the reset here is what the test later sees as
  // nullptr.
  std::unique_ptr<TMessageWindow>& window_;
};

TEST(WindowMessages, SenderWaitingOnAWindowThatGoesIsReleased) {
  Received got;
  auto window = MakeWindow(got);
  const TWindowHandle handle = window->Handle();
  DestroyOnArrival gate(window);
  window->installEventFilter(&gate);
  // The result starts as true, so a false at the end must come from the send itself. It is stored
  // before finished, which is what the pump waits for.
  std::atomic<bool> finished{false}, result{true};
  std::thread sender([&] {
    result = SendWindowMessage(handle, {WM_USER + 7, 0, 0, "never handled"});
    finished = true;
  });
  // The send is queued for sure once the filter sees it; the window goes there.
  ASSERT_TRUE(PumpEventsUntil([&] { return finished.load(); }));
  sender.join();
  EXPECT_EQ(window, nullptr);
  EXPECT_FALSE(result);
  EXPECT_TRUE(got.messages.empty());
  EXPECT_FALSE(handle.IsAlive());
}

TEST(WindowMessages, MainWindowHandle) {
  Received got;
  auto window = MakeWindow(got);
  SetMainWindowHandle(window->Handle());
  EXPECT_TRUE(MainWindowHandle().IsAlive());
  window.reset();
  // The stored handle does not keep its window alive: once the window goes, the handle stays set
  // but reports it as dead. Storing an empty handle afterwards keeps this one from reaching later
  // tests.
  EXPECT_FALSE(MainWindowHandle().IsAlive());
  SetMainWindowHandle(TWindowHandle());
  EXPECT_TRUE(MainWindowHandle().IsNull());
}
