// TThreadPool: the registry of the program's background threads. Each entry
// holds the thread (owned), the component that owns it (usually the window
// that started it) and a name. A window that closes removes the threads it
// owns; a thread that ends by itself removes its own entry; the pool's
// destruction removes everything. Every thread gets a stable identity
// (PoolId) that its messages carry, so a result reaches the right thread even
// after the entries before it were removed.
//
// Threads: any thread; the pool is locked, and threads are stopped outside
// the lock (a stopping thread may be removing its own entry).
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "client/background_thread.h"

class QObject;

class TThreadPool {
 public:
  TThreadPool() = default;
  ~TThreadPool();  // removes every entry, last first
  TThreadPool(const TThreadPool&) = delete;
  TThreadPool& operator=(const TThreadPool&) = delete;

  // Appends an entry; Name is the owner's object name unless a name is
  // given. Gives the entry's index; the thread learns its PoolId.
  int Add(std::unique_ptr<TBackgroundThread> thread, const QObject* owner = nullptr,
          const std::string& name = {});
  // The thread at an index; nullptr out of range.
  TBackgroundThread* GetObjectI(int index) const;
  // The thread of a stable identity (a message's ThreadIndex); nullptr when gone.
  TBackgroundThread* FindById(std::int32_t id) const;
  int Count() const;
  int IndexOf(const TBackgroundThread* thread) const;

  // Removals stop (or free) the threads; they never throw.
  void Delete(int index);
  void DeleteByOwner(const QObject* owner);
  void DeleteByName(const std::string& name);
  void DeleteThread(const TBackgroundThread* thread);
  void Clear();

 private:
  struct TThreadItem {
    std::unique_ptr<TBackgroundThread> thread;
    const QObject* owner = nullptr;
    std::string name;
  };
  // Takes the matching entries out under the lock; frees them afterwards.
  template <typename Match>
  void RemoveWhere(Match match);
  void ThreadEnded(TBackgroundThread& thread);

  mutable std::mutex lock_;
  std::vector<TThreadItem> items_;
  std::int32_t nextId_ = 1;
};
