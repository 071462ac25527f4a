// The thread registry.
#include "client/thread_pool.h"

#include <QtCore/QObject>

#include "foundation/log.h"

// Owns a list of background threads and finds them by position, id or address. Adding a thread
// gives it an id and a callback through which it removes itself when it ends. Removal goes through
// RemoveWhere, which takes entries out under the lock and destroys them after releasing it;
// destroying the pool removes them all. Positions shift when an earlier entry goes, ids do not,
// and a pointer handed out lasts only until its thread is removed.
TThreadPool::~TThreadPool() { Clear(); }

int TThreadPool::Add(std::unique_ptr<TBackgroundThread> thread, const QObject* owner,
                     const std::string& name) {
  if (!thread) return -1;
  TBackgroundThread* raw = thread.get();
  std::lock_guard lock(lock_);
  TThreadItem item;
  item.owner = owner;
  // A given name wins, then the owner's object name; with neither the name stays empty.
  item.name = !name.empty() ? name : owner ? owner->objectName().toStdString() : std::string();
  raw->SetPoolId(nextId_++);
  raw->SetOnEnded([this](TBackgroundThread& ended) { ThreadEnded(ended); });
  item.thread = std::move(thread);
  items_.push_back(std::move(item));
  return static_cast<int>(items_.size()) - 1;
}

TBackgroundThread* TThreadPool::GetObjectI(int index) const {
  std::lock_guard lock(lock_);
  if (index < 0 || index >= static_cast<int>(items_.size())) return nullptr;
  return items_[index].thread.get();
}

TBackgroundThread* TThreadPool::FindById(std::int32_t id) const {
  std::lock_guard lock(lock_);
  for (const auto& item : items_)
    if (item.thread->PoolId() == id) return item.thread.get();
  return nullptr;
}

int TThreadPool::Count() const {
  std::lock_guard lock(lock_);
  return static_cast<int>(items_.size());
}

int TThreadPool::IndexOf(const TBackgroundThread* thread) const {
  std::lock_guard lock(lock_);
  for (std::size_t i = 0; i < items_.size(); ++i)
    if (items_[i].thread.get() == thread) return static_cast<int>(i);
  return -1;
}

template <typename Match>
void TThreadPool::RemoveWhere(Match match) {
  // Collected here and destroyed after the lock is released: destruction joins the thread, and
  // that thread may be waiting for the same lock in ThreadEnded.
  std::vector<std::unique_ptr<TBackgroundThread>> removed;
  {
    std::lock_guard lock(lock_);
    // Runs backwards so that erasing an entry does not shift those still to be tested; match
    // therefore sees the positions from before the removal.
    for (std::size_t i = items_.size(); i-- > 0;) {
      if (!match(i, items_[i])) continue;
      removed.push_back(std::move(items_[i].thread));
      items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
  for (auto& thread : removed) {
    // The try stands inside the loop so that a failure with one thread does not keep the rest from
    // being handled.
    try {
      thread->SetOnEnded(nullptr);
      thread.reset();  // stops and joins
    } catch (const std::exception& e) {
      TTolvaLog::Write(TLogLevel::Error, "TThreadPool", std::string("removing a thread failed: ") + e.what());
    }
  }
}

void TThreadPool::Delete(int index) {
  RemoveWhere([index](std::size_t i, const TThreadItem&) { return static_cast<int>(i) == index; });
}

void TThreadPool::DeleteByOwner(const QObject* owner) {
  // Threads added without an owner hold null here, and a null argument would match them all.
  if (!owner) return;
  RemoveWhere([owner](std::size_t, const TThreadItem& item) { return item.owner == owner; });
}

void TThreadPool::DeleteByName(const std::string& name) {
  RemoveWhere([&name](std::size_t, const TThreadItem& item) { return item.name == name; });
}

void TThreadPool::DeleteThread(const TBackgroundThread* thread) {
  // The pointer is only compared, so a thread that has already been taken out matches nothing.
  RemoveWhere([thread](std::size_t, const TThreadItem& item) { return item.thread.get() == thread; });
}

void TThreadPool::Clear() {
  RemoveWhere([](std::size_t, const TThreadItem&) { return true; });
}

void TThreadPool::ThreadEnded(TBackgroundThread& thread) {
  // Runs on the ending thread itself: its object is freed here, and its
  // Stop() only detaches.
  DeleteThread(&thread);
}
