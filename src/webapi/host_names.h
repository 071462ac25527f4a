// THostNames: the names a request's Host header may carry. A page of an
// outside site that resolves its own name to this machine (DNS rebinding)
// sends that name: it must not read the register through an employee's
// browser. Allowed are "localhost", this machine's host name and addresses,
// the bound address and the configured server names.
// Any thread.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class THostNames {
 public:
  THostNames(const std::string& bindAddress, const std::vector<std::string>& serverNames);
  // Whether a Host header's value (with or without a port) names this server.
  bool Allowed(std::string_view host);
  // The name of a Host value: lower case, without port and IPv6 brackets.
  static std::string NameOf(std::string_view host);

 private:
  using TNames = std::set<std::string>;
  // The machine's names and addresses as they are now.
  static std::shared_ptr<const TNames> ReadMachine();

  TNames configured_;
  std::atomic<std::shared_ptr<const TNames>> machine_;
  std::mutex rereadLock_;
  std::chrono::steady_clock::time_point read_;  // under rereadLock_
};
