// Sliding-window attempt counts; entries with nothing left to remember are
// dropped, so made-up user names cannot grow the table for ever.
#include "attempt_limiter.h"

// Remembers recent attempts per key and bars a key for a while once too many fall within the
// window. Count records an attempt and may set the lockout, which Locked then reads; both hold
// mutex_ while they read the clock, so the clock function must not call back into the limiter.
TAttemptLimiter::TAttemptLimiter(int maxAttempts, std::chrono::seconds window,
                                 std::chrono::seconds lockout, Clock clock)
    : maxAttempts_(maxAttempts), window_(window), lockout_(lockout), clock_(std::move(clock)) {}

std::chrono::steady_clock::time_point TAttemptLimiter::Now() const {
  return clock_ ? clock_() : std::chrono::steady_clock::now();
}

void TAttemptLimiter::Prune(std::chrono::steady_clock::time_point now) {
  for (auto it = entries_.begin(); it != entries_.end();) {
    auto& attempts = it->second.attempts;
    while (!attempts.empty() && attempts.front() + window_ <= now) attempts.pop_front();
    // An entry still locked stays although its attempts were cleared when the lock was set;
    // erasing it would lift the lockout early.
    if (attempts.empty() && it->second.lockedUntil <= now) it = entries_.erase(it);
    else ++it;
  }
}

bool TAttemptLimiter::Locked(const std::string& key) {
  std::lock_guard lock(mutex_);
  const auto it = entries_.find(key);
  return it != entries_.end() && Now() < it->second.lockedUntil;
}

bool TAttemptLimiter::Count(const std::string& key) {
  std::lock_guard lock(mutex_);
  const auto now = Now();
  // Pruning comes before the entry is fetched, since it may erase that same key and leave the
  // reference dangling.
  if (entries_.size() > 4096) Prune(now);
  auto& entry = entries_[key];
  while (!entry.attempts.empty() && entry.attempts.front() + window_ <= now)
    entry.attempts.pop_front();
  entry.attempts.push_back(now);
  // With a limit of 5, a window of 60 s and a lockout of 60 s, attempts at 0, 10, 20, 30 and 40 s
  // lock at the fifth, until 100 s.
  if (static_cast<int>(entry.attempts.size()) < maxAttempts_) return false;
  entry.attempts.clear();
  entry.lockedUntil = now + lockout_;
  return true;
}
