// Connection caps and the closing of idle connections.
#include "webapi/connection_gate.h"

#include <algorithm>
#include <utility>

// Works out how many connections a listener may hold and keeps the book of those it has. Admit
// enters a connection here first and then, if there is one, in the process's gate, undoing the
// first entry when the second is refused. SetIdle and Leave pass on to that gate through the
// stored processId. Each gate guards its entries and counters with its own lock, which is released
// before the other gate or an evict callback is called.
TConnectionCaps ConnectionCapsFor(std::size_t descriptorLimit, std::size_t total, std::size_t perAddress) {
  const std::size_t reserve = std::max<std::size_t>(128, descriptorLimit / 4);
  // A limit of 1024 reserves 256 and leaves 768, with 192 per address. A limit of 200 is not above
  // twice its reserve of 128, so half of it, 100, is used.
  std::size_t fromLimit = descriptorLimit > 2 * reserve ? descriptorLimit - reserve : descriptorLimit / 2;
  fromLimit = std::clamp<std::size_t>(fromLimit, 1, kMaxWebConnections);
  TConnectionCaps caps;
  caps.total = total ? std::min(total, fromLimit) : fromLimit;
  const std::size_t share = std::max<std::size_t>(1, caps.total / 4);
  caps.perAddress = perAddress ? std::min(perAddress, caps.total) : share;
  return caps;
}

TConnectionCaps TConnectionGate::Caps() const {
  std::lock_guard guard(lock_);
  return caps_;
}

void TConnectionGate::SetCaps(TConnectionCaps caps) {
  std::lock_guard guard(lock_);
  caps_ = caps;
}

TConnectionGate::TVerdict TConnectionGate::Admit(const std::string& address, TEvict evict, TId& id) {
  // Copied first, because AdmitHere moves the callback into its own entry.
  TEvict forProcess = process_ ? evict : TEvict();
  const TVerdict verdict = AdmitHere(address, std::move(evict), id);
  if (verdict != TVerdict::Admitted || !process_) return verdict;
  TId processId = 0;
  const TVerdict whole = process_->Admit(address, std::move(forProcess), processId);
  if (whole != TVerdict::Admitted) {
    Leave(id);
    id = 0;
    return whole;
  }
  std::lock_guard guard(lock_);
  // The lock was free during the process's admission, so Leave may have removed the entry. Its
  // processId was still 0 then, and the process's entry has to be given back here.
  const auto it = entries_.find(id);
  if (it != entries_.end()) it->second.processId = processId;
  else process_->Leave(processId);  // closed meanwhile
  return TVerdict::Admitted;
}

TConnectionGate::TVerdict TConnectionGate::AdmitHere(const std::string& address, TEvict evict, TId& id) {
  TEvict make_room;
  TVerdict verdict = TVerdict::Admitted;
  {
    std::lock_guard guard(lock_);
    const std::size_t ofAddress = perAddress_.count(address) ? perAddress_.at(address) : 0;
    // Connections being closed still hold their descriptors: a few more may
    // come in meanwhile, never many.
    const std::size_t overshoot = std::max<std::size_t>(8, caps_.total / 16);
    // Connections asked to close no longer count against the total, but they still count in
    // entries_ and for their address.
    const std::size_t live = entries_.size() - evicting_;
    if (ofAddress >= caps_.perAddress) {
      make_room = TakeIdle(&address);
      if (!make_room) verdict = TVerdict::AddressFull;
    } else if (live >= caps_.total) {
      make_room = TakeIdle(nullptr);
      if (!make_room) verdict = TVerdict::Full;
    }
    // The hard bound, even when an idle connection was just chosen: a total of 768 allows 48 more,
    // so at 816 entries nobody comes in.
    if (verdict == TVerdict::Admitted && entries_.size() >= caps_.total + overshoot) verdict = TVerdict::Full;
    if (verdict == TVerdict::Admitted) {
      id = next_++;
      entries_.emplace(id, TEntry{address, std::move(evict), false, false, 0});
      ++perAddress_[address];
    }
  }
  // Called after the lock is released, so a callback that ends in Leave cannot deadlock.
  if (make_room) make_room();
  return verdict;
}

// The caller holds lock_.
TConnectionGate::TEvict TConnectionGate::TakeIdle(const std::string* address) {
  TEntry* oldest = nullptr;
  for (auto& [id, entry] : entries_) {
    if (!entry.idle || entry.evicting || (address && entry.address != *address)) continue;
    if (!oldest || entry.idleSince < oldest->idleSince) oldest = &entry;
  }
  if (!oldest) return {};
  // Marked so that it is not chosen twice; SetIdle ignores it from now on, and Leave takes it off
  // evicting_ again.
  oldest->evicting = true;
  oldest->idle = false;
  ++evicting_;
  return oldest->evict;
}

void TConnectionGate::SetIdle(TId id, bool idle) {
  TId processId = 0;
  {
    std::lock_guard guard(lock_);
    const auto it = entries_.find(id);
    if (it == entries_.end() || it->second.evicting) return;
    it->second.idle = idle;
    // A counter instead of a clock gives a strict order; reporting idle again moves the connection
    // to the back.
    if (idle) it->second.idleSince = ++sequence_;
    processId = it->second.processId;
  }
  if (process_ && processId) process_->SetIdle(processId, idle);
}

void TConnectionGate::Leave(TId id) {
  TId processId = 0;
  {
    std::lock_guard guard(lock_);
    const auto it = entries_.find(id);
    // A second Leave for the same id ends here, so nothing is counted down twice.
    if (it == entries_.end()) return;
    if (it->second.evicting) --evicting_;
    const auto a = perAddress_.find(it->second.address);
    // An address without connections is dropped, so the map does not grow with every peer ever
    // seen.
    if (a != perAddress_.end() && --a->second == 0) perAddress_.erase(a);
    processId = it->second.processId;
    entries_.erase(it);
  }
  if (process_ && processId) process_->Leave(processId);
}

std::size_t TConnectionGate::Count() const {
  std::lock_guard guard(lock_);
  return entries_.size();
}

std::size_t TConnectionGate::CountOf(const std::string& address) const {
  std::lock_guard guard(lock_);
  const auto it = perAddress_.find(address);
  return it == perAddress_.end() ? 0 : it->second;
}
