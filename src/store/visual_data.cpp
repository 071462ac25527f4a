// TVisualData: grid bindings of a table.
#include "store/visual_data.h"

#include <algorithm>

#include "foundation/log.h"

// Owns the grid bindings of a table in the order they were added, guarded by one mutex. Both ways
// of removal move the binding out of the list under the lock and destroy it after the lock is
// released, so its destructor can call back into this table without a deadlock. The raw pointers
// handed out own nothing and dangle once their binding is removed.
TVisualData::TVisualData(TAllData& registry, TTableCreation creation, LoadData value)
    : TBasicData(registry, creation, value) {}

TVisualData::~TVisualData() {
  // Newest first, as the windows registered them; a failing binding does not
  // keep the others alive.
  while (true) {
    try {
      if (!RemoveLastWrap()) break;
    } catch (...) {
      LogCaughtException(TLogLevel::Error, "TVisualData.RemoveWrap");
    }
  }
}

TGridBinding* TVisualData::AddWrap(std::unique_ptr<TGridBinding> wrap) {
  std::lock_guard lock(wrapsLock_);
  wraps_.push_back(std::move(wrap));
  return wraps_.back().get();
}

bool TVisualData::RemoveWrap(const TGridBinding* wrap) {
  std::unique_ptr<TGridBinding> found;
  {
    std::lock_guard lock(wrapsLock_);
    auto it = std::find_if(wraps_.begin(), wraps_.end(), [wrap](const auto& w) { return w.get() == wrap; });
    if (it == wraps_.end()) return false;
    found = std::move(*it);
    wraps_.erase(it);
  }
  found.reset();
  return true;
}

bool TVisualData::RemoveLastWrap() {
  std::unique_ptr<TGridBinding> last;
  {
    std::lock_guard lock(wrapsLock_);
    if (wraps_.empty()) return false;
    last = std::move(wraps_.back());
    wraps_.pop_back();
  }
  last.reset();
  return true;
}

TGridBinding* TVisualData::GetLastWrap() const {
  std::lock_guard lock(wrapsLock_);
  return wraps_.empty() ? nullptr : wraps_.back().get();
}

std::size_t TVisualData::WrapCount() const {
  std::lock_guard lock(wrapsLock_);
  return wraps_.size();
}

TGridBinding* TVisualData::GetPrevWrap(const TGridBinding* wrap) const {
  std::lock_guard lock(wrapsLock_);
  if (!wrap) return wraps_.empty() ? nullptr : wraps_.back().get();
  // Index 0 has no earlier binding, so the search starts at 1; the oldest binding and an
  // unregistered one both give nullptr.
  for (std::size_t i = 1; i < wraps_.size(); ++i)
    if (wraps_[i].get() == wrap) return wraps_[i - 1].get();
  return nullptr;
}

void TVisualData::ApplyFilters() {
  // GetLastWrap has released the lock by now, so the binding can use the table's own methods while
  // it filters.
  if (TGridBinding* wrap = GetLastWrap()) wrap->ApplyFilterRules(*this);
}

void TVisualData::ClearFilters() {
  for (auto& rule : FilterRules) rule.Active = false;
  ApplyFilters();
}
