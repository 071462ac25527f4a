// The HTTP(S) listener of the stand-in service (Boost.Beast) on loopback:
// one session per connection on its own strand, a cap on open connections
// (and a share of it per client address; idle ones closed sooner near the cap),
// bounded reads, time-outs, body decoding by "Content-Encoding" (bounded in
// size and in how many run at once) and answer encoding by "Accept-Encoding".
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "client/body_codec.h"
#include "data_service.h"

// Encodes an answer body as the client accepts it; throws when it cannot.
using TAnswerEncoder = std::function<std::string(TBodyEncoding, std::string_view)>;
// Decodes a request body of at most the given decoded size; throws when it cannot.
using TBodyDecoder = std::function<std::string(TBodyEncoding, std::string_view, std::size_t)>;

struct THttpServerOptions {
  std::uint16_t port = 0;               // 0: any free port
  bool https = false;
  std::size_t maxBody = 8u << 20;       // largest request body accepted as it arrives
  int threads = 4;
  // Threads that answer requests: one waiting for the database waits there,
  // and the I/O threads stay free for every other connection.
  int workers = 16;
  int maxConnections = 256;             // open connections; one more is answered 503 and closed
  // Open connections of one client address; 0: half the cap. With other
  // addresses connected, an address gets at most cap / (addresses + 1).
  int maxPerPeer = 0;
  std::chrono::milliseconds idleTimeout{30000};  // a read or write that takes longer ends the connection
  // Once three quarters of the cap are open, a connection waiting this long
  // for its next request is closed, so that idle ones cannot keep others out.
  std::chrono::milliseconds busyIdleTimeout{2000};
  std::size_t maxDecodedJson = 16u << 20;   // an encoded JSON envelope may unfold to this
  std::size_t maxDecodedUpload = 1u << 20;  // an encoded upload part may unfold to this
  int decodeSlots = 2;                       // encoded bodies decoded at once
  std::chrono::milliseconds decodeWait{10000};  // the wait for a decoding slot; then 503
  // The codecs; empty: EncodeBody / DecodeBody (tests inject failures and slow decodes).
  TAnswerEncoder encodeAnswer{};
  TBodyDecoder decodeBody{};
};

class THttpServer {
 public:
  THttpServer(TDataService& service, THttpServerOptions options);
  ~THttpServer();  // stops and joins

  // Binds and starts serving on background threads; throws on failure.
  void Start();
  void Stop();
  std::uint16_t Port() const;
  // "http://127.0.0.1:PORT/" or "https://...".
  std::string Url() const;
  // The certificate clients must trust (HTTPS only).
  std::string CertificateFile() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
