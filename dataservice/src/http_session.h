// Sessions of the HTTP listener: what they share, and how one is started on
// an accepted connection. Internal to the listener's units.
#pragma once

#include <boost/asio/ip/tcp.hpp>

#include <algorithm>
#include <atomic>
#include <semaphore>

#include "http_server.h"

namespace boost::asio::ssl {
class context;
}

// What every session of one server shares; outlives them all.
struct TSessionShared {
  TDataService& service;
  THttpServerOptions options;
  std::atomic<int> open{0};          // sessions running now
  std::counting_semaphore<> decoding;  // free decoding slots

  TSessionShared(TDataService& s, const THttpServerOptions& o)
      : service(s), options(o), decoding(std::max(1, o.decodeSlots)) {}
};

// Holds one of the shared open-connection places until the session ends.
class TConnectionSlot {
 public:
  explicit TConnectionSlot(TSessionShared& shared) : shared_(&shared) { ++shared.open; }
  TConnectionSlot(TConnectionSlot&& other) noexcept : shared_(other.shared_) { other.shared_ = nullptr; }
  TConnectionSlot& operator=(TConnectionSlot&&) = delete;
  ~TConnectionSlot() {
    if (shared_) --shared_->open;
  }

 private:
  TSessionShared* shared_;
};

// Serve one accepted connection (its socket runs on a strand of its own)
// until it closes; a session that fails leaves a line in the service log.
void StartPlainSession(boost::asio::ip::tcp::socket socket, TSessionShared& shared,
                       TConnectionSlot slot);
void StartTlsSession(boost::asio::ip::tcp::socket socket, boost::asio::ssl::context& tls,
                     TSessionShared& shared, TConnectionSlot slot);
