// TKeptAnswers: answers built from the store, kept by slot under the
// settings they depend on (a key) and the store's change count they were
// read at. After a change one request builds a slot's answer and the others
// wait for that build: a burst of pollers never rebuilds the same thing at once.
// Any thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

template <class T>
class TKeptAnswers {
 public:
  // The kept value when it was kept under that key and count; nullptr otherwise.
  std::shared_ptr<const T> Find(const std::string& slot, const std::string& key, std::int64_t changes) const {
    std::lock_guard guard(lock_);
    return FindLocked(slot, key, changes);
  }

  // The kept value, waiting while another request builds it; nullptr when
  // the caller is to build it (the build is then claimed: end it with
  // EndBuild). A wait longer than waitSeconds builds too. changes is read
  // again after every wake, as a write may come meanwhile.
  template <class TChanges>
  std::shared_ptr<const T> FindOrClaim(const std::string& slot, const std::string& key, TChanges changes,
                                       int waitSeconds) {
    std::unique_lock lock(lock_);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(waitSeconds);
    for (;;) {
      if (auto kept = FindLocked(slot, key, changes())) return kept;
      if (building_.insert(slot).second) return nullptr;
      if (built_.wait_until(lock, until) == std::cv_status::timeout) return nullptr;
    }
  }

  // Keeps a value; changes must be read before the build read the store.
  void Keep(const std::string& slot, std::string key, std::int64_t changes, std::shared_ptr<const T> value) {
    std::lock_guard guard(lock_);
    kept_[slot] = {std::move(key), changes, std::move(value)};
  }

  // Ends a claimed build (kept or not): the waiting requests look again.
  void EndBuild(const std::string& slot) {
    {
      std::lock_guard guard(lock_);
      building_.erase(slot);
    }
    built_.notify_all();
  }

  // Ends a claimed build when it goes out of scope.
  class TClaim {
   public:
    TClaim(TKeptAnswers& owner, std::string slot) : owner_(owner), slot_(std::move(slot)) {}
    TClaim(const TClaim&) = delete;
    TClaim& operator=(const TClaim&) = delete;
    ~TClaim() { owner_.EndBuild(slot_); }

   private:
    TKeptAnswers& owner_;
    std::string slot_;
  };

 private:
  struct TEntry {
    std::string key;
    std::int64_t changes = -1;
    std::shared_ptr<const T> value;
  };
  std::shared_ptr<const T> FindLocked(const std::string& slot, const std::string& key, std::int64_t changes) const {
    const auto it = kept_.find(slot);
    if (it == kept_.end() || it->second.changes != changes || it->second.key != key) return nullptr;
    return it->second.value;
  }

  mutable std::mutex lock_;
  std::condition_variable built_;
  std::map<std::string, TEntry> kept_;
  std::set<std::string> building_;
};
