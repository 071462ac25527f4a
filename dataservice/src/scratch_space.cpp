// Scratch room bookkeeping.
#include "scratch_space.h"

// Counts the bytes reserved per caller and in all, and refuses a reservation that would pass
// either bound. The counters live in a shared State that each hold co-owns, so a hold released
// after this object is gone still has counters to correct.
TScratchSpace::TScratchSpace(std::uint64_t perCaller, std::uint64_t total)
    : state_(std::make_shared<State>()) {
  state_->perCaller = perCaller;
  state_->total = total;
}

std::shared_ptr<void> TScratchSpace::Reserve(const std::string& caller, std::uint64_t bytes) {
  auto& s = *state_;
  {
    std::lock_guard lock(s.mutex);
    auto& mine = s.byCaller[caller];
    if (s.held + bytes > s.total || mine + bytes > s.perCaller) {
      // The lookup above created an entry for a new caller; removing it keeps refused callers from
      // piling up in the map.
      if (mine == 0) s.byCaller.erase(caller);
      return nullptr;
    }
    s.held += bytes;
    mine += bytes;
  }
  // Given back when the last holder of the file lets go.
  auto state = state_;
  // The pointer serves only as a non-null token: its deleter frees no memory and just gives the
  // bytes back.
  return std::shared_ptr<void>(state.get(), [state, caller, bytes](void*) {
    std::lock_guard lock(state->mutex);
    state->held -= bytes;
    if (auto it = state->byCaller.find(caller); it != state->byCaller.end() && (it->second -= bytes) == 0)
      state->byCaller.erase(it);
  });
}

std::uint64_t TScratchSpace::Held() const {
  std::lock_guard lock(state_->mutex);
  return state_->held;
}
