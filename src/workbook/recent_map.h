// A bounded map of values worth keeping while they are used: a long list repeats a few
// texts (units, classifications) among thousands met once, and emptying a full map
// would forget the repeated ones with the rest. One thread.
#pragma once

#include <QHash>
#include <utility>

namespace workbook::detail {

// Two generations: when the newer holds `generation` entries it becomes the older and
// the former older goes; a key found in the older moves back into the newer. At most
// twice `generation` entries are kept.
template <typename Key, typename Value>
class RecentMap {
 public:
  explicit RecentMap(qsizetype generation) : generation_(generation) {}

  // The kept value, or null; valid until the next find or insert.
  const Value* find(const Key& key) {
    if (auto it = newer_.constFind(key); it != newer_.constEnd()) return &*it;
    auto old = older_.find(key);
    if (old == older_.end()) return nullptr;
    Value value = std::move(*old);
    older_.erase(old);
    return &*put(key, std::move(value));
  }

  const Value& insert(const Key& key, Value value) { return *put(key, std::move(value)); }

  qsizetype size() const { return newer_.size() + older_.size(); }

 private:
  typename QHash<Key, Value>::iterator put(const Key& key, Value value) {
    if (newer_.size() >= generation_) {
      older_ = std::move(newer_);
      newer_ = {};
    }
    return newer_.insert(key, std::move(value));
  }

  qsizetype generation_;
  QHash<Key, Value> newer_, older_;
};

}  // namespace workbook::detail
