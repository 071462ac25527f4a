// Sessions of the HTTP listener: what they share, and how one is started on
// an accepted connection. Internal to the listener's units.
#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/thread_pool.hpp>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "fair_slots.h"
#include "http_server.h"

namespace boost::asio::ssl {
class context;
}

// What every session of one server shares; outlives them all.
struct TSessionShared {
  TDataService& service;
  THttpServerOptions options;
  std::atomic<int> open{0};          // sessions running now
  TFairSlots decoding;  // the decoding slots
  std::mutex peersLock;
  std::map<std::string, int> peers;  // open sessions per client address
  std::unique_ptr<boost::asio::thread_pool> workers;  // while the server runs

  TSessionShared(TDataService& s, const THttpServerOptions& o)
      : service(s), options(o), decoding(std::max(1, o.decodeSlots)) {
    if (options.maxPerPeer <= 0) options.maxPerPeer = std::max(1, options.maxConnections / 2);
  }
  // How many connections `peer` may hold now. Its share leaves room for one
  // more address, so that a few addresses together cannot fill the cap; an
  // address alone keeps the configured share. Called under peersLock.
  int PeerShareLocked(const std::string& peer) const {
    const bool known = peers.count(peer) != 0;
    const std::size_t others = peers.size() - (known ? 1 : 0);
    if (others == 0) return options.maxPerPeer;
    const int room = options.maxConnections / static_cast<int>(others + 2);
    return std::min(options.maxPerPeer, std::max(1, room));
  }
  // Near the cap: idle connections are closed sooner.
  bool Crowded() const { return open.load() * 4 >= options.maxConnections * 3; }
};

// Holds one of the shared open-connection places (and one of its client
// address's) until the session ends.
class TConnectionSlot {
 public:
  TConnectionSlot(TSessionShared& shared, std::string peer) : shared_(&shared), peer_(std::move(peer)) {
    ++shared.open;
    std::lock_guard lock(shared.peersLock);
    ++shared.peers[peer_];
  }
  TConnectionSlot(TConnectionSlot&& other) noexcept
      : shared_(other.shared_), peer_(std::move(other.peer_)) {
    other.shared_ = nullptr;
  }
  TConnectionSlot& operator=(TConnectionSlot&&) = delete;
  ~TConnectionSlot() {
    if (!shared_) return;
    --shared_->open;
    std::lock_guard lock(shared_->peersLock);
    if (auto it = shared_->peers.find(peer_); it != shared_->peers.end() && --it->second <= 0)
      shared_->peers.erase(it);
  }
  const std::string& Peer() const { return peer_; }

 private:
  TSessionShared* shared_;
  std::string peer_;
};

// Serve one accepted connection (its socket runs on a strand of its own)
// until it closes; a session that fails leaves a line in the service log.
void StartPlainSession(boost::asio::ip::tcp::socket socket, TSessionShared& shared,
                       TConnectionSlot slot);
void StartTlsSession(boost::asio::ip::tcp::socket socket, boost::asio::ssl::context& tls,
                     TSessionShared& shared, TConnectionSlot slot);
