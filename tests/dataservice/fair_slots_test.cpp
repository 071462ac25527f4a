// Slots handed out in the order they were asked for.
#include "fair_slots.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <set>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

TEST(FairSlots, AWaiterIsServedBeforeANewcomer) {
  TFairSlots pool(1);
  auto first = std::make_unique<TFairSlots::THeld>(pool.Acquire(0ms));
  ASSERT_TRUE(first->Held());
  EXPECT_FALSE(pool.Acquire(0ms).Held()) << "the only slot is taken";
  std::promise<void> done;
  auto finished = done.get_future().share();
  std::promise<bool> served;
  auto waiter = std::async(std::launch::async, [&] {
    const TFairSlots::THeld mine = pool.Acquire(20s);
    served.set_value(mine.Held());
    finished.wait();  // keeps the slot until the newcomer has tried
  });
  while (pool.Waiting() == 0) std::this_thread::sleep_for(1ms);
  first.reset();
  // A newcomer does not pass the one who waits (under load, one who lost
  // every such race waited hundreds of milliseconds).
  EXPECT_FALSE(pool.Acquire(0ms).Held());
  EXPECT_TRUE(served.get_future().get());
  done.set_value();
  waiter.get();
}

TEST(FairSlots, EverySlotIsUsedAndComesBack) {
  TFairSlots pool(3);
  std::vector<TFairSlots::THeld> held;
  std::set<int> indexes;
  for (int i = 0; i < 3; ++i) {
    held.push_back(pool.Acquire(0ms));
    ASSERT_TRUE(held.back().Held());
    indexes.insert(held.back().Index());
  }
  EXPECT_EQ(indexes, (std::set<int>{0, 1, 2}));
  EXPECT_FALSE(pool.Acquire(10ms).Held());
  held.clear();
  EXPECT_TRUE(pool.Acquire(0ms).Held());
}
