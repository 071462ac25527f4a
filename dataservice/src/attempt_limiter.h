// Counts attempts per key (a customer's user) in a sliding window and locks a
// key out for a while once it has had too many: failed logins, lost-password
// mails. Any thread.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>

class TAttemptLimiter {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  // `clock` may be empty (the steady clock).
  TAttemptLimiter(int maxAttempts, std::chrono::seconds window, std::chrono::seconds lockout,
                  Clock clock);

  // True while the key is locked out.
  bool Locked(const std::string& key);
  // Counts one attempt; true when it is the one that locks the key out.
  bool Count(const std::string& key);

 private:
  struct Entry {
    std::deque<std::chrono::steady_clock::time_point> attempts;
    std::chrono::steady_clock::time_point lockedUntil{};
  };
  std::chrono::steady_clock::time_point Now() const;
  void Prune(std::chrono::steady_clock::time_point now);

  int maxAttempts_;
  std::chrono::seconds window_, lockout_;
  Clock clock_;
  std::mutex mutex_;
  std::map<std::string, Entry> entries_;
};
