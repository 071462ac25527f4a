// The HTTP(S) listener of the stand-in service (Boost.Beast) on loopback:
// one session per connection, bounded reads, time-outs, body decoding by
// "Content-Encoding" and answer encoding by "Accept-Encoding".
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "data_service.h"

struct THttpServerOptions {
  std::uint16_t port = 0;               // 0: any free port
  bool https = false;
  std::size_t maxBody = 8u << 20;       // largest request body accepted, encoded or not
  int threads = 4;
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
