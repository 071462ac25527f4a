// Progress records through posted and sent window messages, and their reader.
#include <gtest/gtest.h>

#include <thread>

#include "foundation/thread_progress.h"
#include "support/core_application.h"

using testing_support::CoreApplication;
using testing_support::PumpEventsUntil;

namespace {

// Carries progress records from worker threads to a message window and reads them back. The
// window's handler appends each message to a vector, and the tests pump events until the expected
// messages are there. A record travels in the message payload, which ReadProgressMessage empties,
// so a message can be read once. Posts wait for the event loop, while SendProgress returns after
// the handler has run.
struct Inbox {
  std::vector<TWindowMessage> messages;
  // Declared after messages so that it is destroyed first; the handler then cannot append to a
  // vector that is already gone.
  std::unique_ptr<TMessageWindow> window;
  Inbox() {
    CoreApplication();
    // The handler captures this, so an Inbox must stay at the address where it was built.
    window = std::make_unique<TMessageWindow>([this](TWindowMessage& m) { messages.push_back(m); });
  }
};

}  // namespace

TEST(ThreadProgress, RecordRoundTripsThroughAPost) {
  Inbox inbox;
  TThreadProgressInfo sent;
  // The quotes, line end and non-ASCII letters must survive the text form of the payload.
  sent.Caption = "Bezpečnostní list \"A\"\n";
  sent.Detail = std::string(3000, 'd');  // far beyond what one atom held
  sent.Kind = pkProgress;
  // Position and Total exceed 32 bits, so a narrowed field would show up in the comparison.
  sent.Position = 5'000'000'000;
  sent.Total = 9'000'000'000;
  sent.Percent = 55;
  sent.State = 4;
  sent.Event = 3;
  sent.ThreadIndex = 7;
  sent.SizeKnown = 1;
  const TWindowHandle handle = inbox.window->Handle();
  // The thread has ended before events are pumped, so posting must not wait for the receiver.
  std::thread([&] { EXPECT_TRUE(PostProgressInfo(handle, WM_DOWNLOAD_PROGRESS, sent)); }).join();
  ASSERT_TRUE(PumpEventsUntil([&] { return inbox.messages.size() == 1; }));
  TWindowMessage& m = inbox.messages[0];
  EXPECT_EQ(m.message, WM_USER + 4);
  EXPECT_EQ(m.wParam, 0);
  TThreadProgressInfo got;
  ReadProgressMessage(m, got);
  EXPECT_EQ(got, sent);
  // The reader consumed the payload: a second read gives a failed record.
  ReadProgressMessage(m, got);
  EXPECT_EQ(got.Kind, pkFailed);
  EXPECT_EQ(got.Caption, "");
}

// Percent is rounded to the nearest whole number: 1 of 3 gives 33 and 2 of 3 gives 67. State 5
// arrives as 0, while 0, 1, 2 and 6 pass unchanged.
TEST(ThreadProgress, SendProgressBlocksAndFillsTheRecord) {
  Inbox inbox;
  const TWindowHandle handle = inbox.window->Handle();
  struct Case {
    std::int64_t position, total;
    std::uint8_t state;
    std::int32_t percent;
    std::uint8_t expectedState;
  } cases[] = {{50, 100, 0, 50, 0}, {1, 3, 2, 33, 2}, {2, 3, 5, 67, 0},
               {7, 0, 1, 0, 1},  // no total: no percent (and no division by zero)
               {100, 100, 6, 100, 6}};
  std::atomic<bool> done{false};
  const std::string longCaption(256, 'c');
  std::thread sender([&] {
    for (const auto& c : cases) {
      const std::size_t before = inbox.messages.size();
      SendProgress(longCaption, pkProgress, c.position, c.state, WM_TASK_PROGRESS, handle, c.total);
      EXPECT_EQ(inbox.messages.size(), before + 1);  // handled before the send returned
    }
    // With no window to handle it, the send must return instead of blocking; the message count
    // checked below shows that nothing arrived.
    SendProgress("nobody", pkDone, 1, 0, WM_TASK_PROGRESS, TWindowHandle(), 100);
    done = true;
  });
  // Pumping has to come before the join: each send waits for this thread to handle its message, so
  // joining first would deadlock.
  ASSERT_TRUE(PumpEventsUntil([&] { return done.load(); }));
  sender.join();
  ASSERT_EQ(inbox.messages.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    TThreadProgressInfo got;
    ReadProgressMessage(inbox.messages[i], got);
    EXPECT_EQ(inbox.messages[i].message, WM_USER + 7);
    EXPECT_EQ(got.Caption, longCaption);
    EXPECT_EQ(got.Kind, pkProgress);
    EXPECT_EQ(got.Percent, cases[i].percent) << i;
    EXPECT_EQ(got.State, cases[i].expectedState) << i;
  }
}

TEST(ThreadProgress, PostThreadProgressAndForceClose) {
  Inbox inbox;
  EXPECT_TRUE(PostThreadProgress("Uloženo", inbox.window->Handle(), WM_SAVE_PROGRESS, pkDone));
  SetMainWindowHandle(inbox.window->Handle());
  EXPECT_TRUE(PostForceClose(true));
  EXPECT_TRUE(PostForceClose(false));
  ASSERT_TRUE(PumpEventsUntil([&] { return inbox.messages.size() == 3; }));
  TThreadProgressInfo got;
  ReadProgressMessage(inbox.messages[0], got);
  // The text given to PostThreadProgress travels in Detail, not in Caption.
  EXPECT_EQ(got.Detail, "Uloženo");
  EXPECT_EQ(got.Kind, pkDone);
  EXPECT_EQ(inbox.messages[1].message, WM_USER + 11);
  EXPECT_EQ(inbox.messages[1].wParam, 0);
  // The flag of PostForceClose travels in lParam as 1 or 0.
  EXPECT_EQ(inbox.messages[1].lParam, 1);
  EXPECT_EQ(inbox.messages[2].lParam, 0);
  inbox.window.reset();
  EXPECT_FALSE(PostForceClose(true));  // no main window any more: dropped
  // Clears the registered handle, which would otherwise outlive this test; an empty handle is
  // refused just like one whose window is gone.
  SetMainWindowHandle(TWindowHandle());
  EXPECT_FALSE(PostForceClose(true));
}

TEST(ThreadProgress, UnreadablePayloadsGiveAFailedRecord) {
  // Valid JSON that is not an object, such as "[1,2]", counts as unreadable too.
  for (const char* payload : {"", "not json", "[1,2]", "\"text\"", "{\"Kind\":"}) {
    TWindowMessage m{WM_USER, 0, 0, payload};
    TThreadProgressInfo got;
    // A leftover caption shows that a failed read resets the whole record instead of just setting
    // Kind.
    got.Caption = "stale";
    ReadProgressMessage(m, got);
    EXPECT_EQ(got.Kind, pkFailed) << payload;
    EXPECT_EQ(got.Caption, "") << payload;
    EXPECT_TRUE(m.payload.empty());
  }
  // A record with missing members keeps the defaults for them.
  TWindowMessage partial{WM_USER, 0, 0, R"({"Caption":"x","Kind":2})"};
  TThreadProgressInfo got;
  ReadProgressMessage(partial, got);
  EXPECT_EQ(got.Caption, "x");
  EXPECT_EQ(got.Kind, pkDone);
  EXPECT_EQ(got.Total, 0);
}
