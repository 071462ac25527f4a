// The desktop program's one local web server: the web API listener over the
// data module, installed as the local web server that the web tile starts
// and stops and whose address the server page and its tray show.
// Main thread.
#pragma once

#include <memory>
#include <string>

#include "shell/local_web_server.h"

class TDataModul;
class TTolvaHttpServer;

class TDesktopWebServer final : public ILocalWebServer {
 public:
  // Installs itself as the local web server; the data module must outlive it.
  explicit TDesktopWebServer(TDataModul& dm);
  ~TDesktopWebServer() override;  // stops and uninstalls
  TDesktopWebServer(const TDesktopWebServer&) = delete;
  TDesktopWebServer& operator=(const TDesktopWebServer&) = delete;

  // The port of the next start; empty: the local setting's.
  void SetPort(const std::string& port) { port_ = port; }

  bool Start() override;
  void Stop() override;
  bool Running() const override;
  std::string BaseURL() const override;

 private:
  TDataModul& dm_;
  std::string port_;
  std::unique_ptr<TTolvaHttpServer> server_;
};
