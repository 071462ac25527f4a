// TConnectionGate: which connections a listener takes. It counts them in all
// and per peer address against caps set below the descriptor limit, so the
// program's own threads, files and data-service connections always find
// descriptors; when the listener is full, the connections that have waited
// longest for a request are closed first to make room.
// Any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

struct TConnectionCaps {
  std::size_t total = 0;
  std::size_t perAddress = 0;
};

// Caps for a descriptor limit: a quarter of it (at least 128) stays for the
// rest of the program, at most kMaxWebConnections go to the listener, and
// one address gets a quarter of that. Given caps (not 0) win when lower.
TConnectionCaps ConnectionCapsFor(std::size_t descriptorLimit, std::size_t total = 0, std::size_t perAddress = 0);
inline constexpr std::size_t kMaxWebConnections = 8192;

class TConnectionGate {
 public:
  using TId = std::uint64_t;
  // Asks a connection to close (any thread; the connection closes on its own thread).
  using TEvict = std::function<void()>;
  enum class TVerdict { Admitted, Full, AddressFull };

  // With `process`, a connection is also admitted there: the process's one
  // cap over all its listeners (two listeners must not together take the
  // descriptors the caps keep free). `process` outlives this gate.
  explicit TConnectionGate(TConnectionCaps caps, TConnectionGate* process = nullptr)
      : caps_(caps), process_(process) {}
  TConnectionCaps Caps() const;
  // New caps (the descriptor limit changed); connections over them stay.
  void SetCaps(TConnectionCaps caps);

  // Takes a connection from an address, closing an idle one to make room
  // when needed; id is set when admitted.
  TVerdict Admit(const std::string& address, TEvict evict, TId& id);
  // A connection waits for a request (idle) or works on one.
  void SetIdle(TId id, bool idle);
  void Leave(TId id);
  std::size_t Count() const;
  std::size_t CountOf(const std::string& address) const;

 private:
  struct TEntry {
    std::string address;
    TEvict evict;
    bool idle = false;
    bool evicting = false;
    std::uint64_t idleSince = 0;  // sequence number: lower waited longer
    TId processId = 0;            // its entry in the process's gate
  };
  TVerdict AdmitHere(const std::string& address, TEvict evict, TId& id);
  // The longest-idle connection (of the address, when given); marked as
  // evicting and its callback returned; empty when none.
  TEvict TakeIdle(const std::string* address);

  TConnectionCaps caps_;
  TConnectionGate* const process_;
  mutable std::mutex lock_;
  std::map<TId, TEntry> entries_;
  std::map<std::string, std::size_t> perAddress_;
  std::size_t evicting_ = 0;
  TId next_ = 1;
  std::uint64_t sequence_ = 0;
};
