// A fixed number of slots (connections, decoding room) handed out in the
// order they were asked for. A waiter is woken as soon as a slot comes back:
// the standard semaphore's timed wait polls with ever longer sleeps and lets
// newcomers pass, so under load some requests waited hundreds of milliseconds
// for a slot that was free most of that time. Any thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <list>
#include <mutex>
#include <vector>

class TFairSlots {
 public:
  explicit TFairSlots(int count);
  TFairSlots(const TFairSlots&) = delete;
  TFairSlots& operator=(const TFairSlots&) = delete;

  // One slot held until destroyed; none when the wait ended without one.
  class THeld {
   public:
    THeld() = default;
    THeld(THeld&& other) noexcept : owner_(other.owner_), index_(other.index_) { other.owner_ = nullptr; }
    THeld& operator=(THeld&&) = delete;
    ~THeld();
    bool Held() const { return owner_ != nullptr; }
    int Index() const { return index_; }  // 0 .. count - 1

   private:
    friend class TFairSlots;
    THeld(TFairSlots* owner, int index) : owner_(owner), index_(index) {}
    TFairSlots* owner_ = nullptr;
    int index_ = -1;
  };

  // A free slot, waiting at most `wait` behind those who asked before.
  THeld Acquire(std::chrono::milliseconds wait);
  // How many wait for a slot now.
  std::size_t Waiting();

 private:
  void Release(int index);

  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<int> free_;               // indexes of the free slots
  std::list<std::uint64_t> waiting_;    // tickets, oldest first
  std::uint64_t nextTicket_ = 0;
};
