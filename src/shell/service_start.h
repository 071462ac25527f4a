// The start of the service host and of its configuration tool, the two
// start modes besides the desktop program. Main thread.
#pragma once

#include <functional>
#include <string>

// Runs the service host's command of argv; the process's exit code.
int RunServiceHost(int argc, char** argv);

// What a start of the configuration tool can be told apart by (tests
// replace the service test, the administrator test and the channel).
struct TConfigToolStartOptions {
  std::function<bool()> serviceRunning;   // empty: asks systemd for "TolvaService"
  std::function<bool()> administrator;    // empty: effective user root
  // Sends a channel command; empty: SendIPCRequest to instance 0.
  std::function<std::string(const std::string& command, const std::string& data)> send;
  // Run once inside the message loop after the window shows; empty: nothing.
  std::function<void(class TWebApiConfigForm&)> onShown;
};
// Runs the configuration tool; the process's exit code.
int RunConfigTool(int argc, char** argv, const TConfigToolStartOptions& options = {});
