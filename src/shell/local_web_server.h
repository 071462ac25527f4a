// The local web server as the desktop window sees it: started from the home
// page's web tile, shown as the server page's tray icon while it runs. The
// server is built elsewhere and installed here; without one nothing starts.
#pragma once

#include <string>

class ILocalWebServer {
 public:
  virtual ~ILocalWebServer() = default;
  // Starts listening (nothing when it runs already); false when it cannot.
  virtual bool Start() = 0;
  virtual void Stop() = 0;
  virtual bool Running() const = 0;
  // "http://host:port/" as the desktop shows and opens it.
  virtual std::string BaseURL() const = 0;
};

// Not owned; nullptr removes it.
void SetLocalWebServer(ILocalWebServer* server);
// nullptr while no server is installed.
ILocalWebServer* LocalWebServer();
// Whether one is installed and runs.
bool LocalWebServerRuns();
