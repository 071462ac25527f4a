// One instance per user: the lock, and the hand-over to the running one.
#include "shell/single_instance.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <atomic>
#include <future>
#include <QLocalSocket>

#include "support/temp_dir.h"

namespace {

using testing_support::TempDir;

// Handles the running instance's events until the future is ready.
template <typename T>
T WaitPumping(std::future<T>& result) {
  // Polls the future without blocking and gives the event loop up to 5 ms per round, since the
  // other thread needs this thread's answers. The 10 second limit lies above the callers' own: 5
  // seconds for the hand-over, three waits of 2 seconds for the stranger. After it, get() simply
  // blocks.
  QElapsedTimer clock;
  clock.start();
  while (result.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready && clock.elapsed() < 10000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  return result.get();
}

TEST(SingleInstance, SecondStartHandsOverToTheRunningWindow) {
  TempDir folder;
  const QString path = QString::fromStdString(folder.path());
  TSingleInstance first(path);
  ASSERT_TRUE(first.TryLock());
  int woken = 0;
  ASSERT_TRUE(first.Listen([&] { ++woken; }));

  TSingleInstance second(path);
  EXPECT_FALSE(second.TryLock());
  // The second start blocks while the first one's loop answers.
  std::future<bool> handed = std::async(std::launch::async, [&] { return second.HandOver(5000); });
  EXPECT_TRUE(WaitPumping(handed));
  // Exactly one wake-up: a hand-over must not call the handler twice.
  EXPECT_EQ(woken, 1);
}

// The first instance holds the lock but has not called Listen, the state between start and first
// window. HandOver has to report false after its short limit, so that the caller can go on.
TEST(SingleInstance, WithoutAWindowYetTheSecondStartGoesOn) {
  TempDir folder;
  const QString path = QString::fromStdString(folder.path());
  TSingleInstance first(path);
  ASSERT_TRUE(first.TryLock());
  TSingleInstance second(path);
  EXPECT_FALSE(second.TryLock());
  EXPECT_FALSE(second.HandOver(200));  // nobody listens: the start continues
}

TEST(SingleInstance, LockIsFreeAgainAfterTheFirstEnds) {
  TempDir folder;
  // The inner block ends the first instance, and its destructor must give the lock back for the
  // same folder.
  const QString path = QString::fromStdString(folder.path());
  {
    TSingleInstance first(path);
    ASSERT_TRUE(first.TryLock());
  }
  TSingleInstance next(path);
  EXPECT_TRUE(next.TryLock());
}

TEST(SingleInstance, AStrangerOnTheSocketWakesNobody) {
  TempDir folder;
  const QString path = QString::fromStdString(folder.path());
  TSingleInstance first(path);
  ASSERT_TRUE(first.TryLock());
  int woken = 0;
  ASSERT_TRUE(first.Listen([&] { ++woken; }));
  // The socket is created inside the task so that it lives on the thread that uses it. True means
  // just that the connection was made; the results of the later waits are ignored, as the test is
  // about the handler staying uncalled.
  std::future<bool> junk = std::async(std::launch::async, [&] {
    QLocalSocket socket;
    socket.connectToServer(first.SocketPath());
    if (!socket.waitForConnected(2000)) return false;
    socket.write("hello\n");
    socket.waitForBytesWritten(2000);
    socket.waitForDisconnected(2000);
    return true;
  });
  EXPECT_TRUE(WaitPumping(junk));
  EXPECT_EQ(woken, 0);
}

}  // namespace
