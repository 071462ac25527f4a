// Slots in the order they were asked for.
#include "fair_slots.h"

#include <algorithm>

TFairSlots::TFairSlots(int count) {
  for (int i = std::max(1, count) - 1; i >= 0; --i) free_.push_back(i);
}

TFairSlots::THeld::~THeld() {
  if (owner_) owner_->Release(index_);
}

TFairSlots::THeld TFairSlots::Acquire(std::chrono::milliseconds wait) {
  std::unique_lock guard(lock_);
  const auto mine = waiting_.insert(waiting_.end(), nextTicket_++);
  const bool got = changed_.wait_for(guard, wait, [&] { return waiting_.begin() == mine && !free_.empty(); });
  waiting_.erase(mine);
  int index = -1;
  if (got) {
    index = free_.back();
    free_.pop_back();
  }
  // The next in line may take a slot that is still free, or move up.
  if (!waiting_.empty()) changed_.notify_all();
  return got ? THeld(this, index) : THeld();
}

std::size_t TFairSlots::Waiting() {
  std::lock_guard guard(lock_);
  return waiting_.size();
}

void TFairSlots::Release(int index) {
  {
    std::lock_guard guard(lock_);
    free_.push_back(index);
  }
  changed_.notify_all();
}
