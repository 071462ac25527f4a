// The service host's start; the configuration tool's is in config_tool_start.cpp.
#include "shell/service_start.h"

#include <QGuiApplication>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/descriptor_limit.h"
#include "webapi/tolva_daemon.h"

int RunServiceHost(int argc, char** argv) {
  const std::vector<std::string> params(argv + std::min(argc, 1), argv + argc);
  const TExecuteCommandLineCmd command = ParseServiceCommand(params);
  const bool serves = command == TExecuteCommandLineCmd::cNone || command == TExecuteCommandLineCmd::cService ||
                      command == TExecuteCommandLineCmd::cConsole || command == TExecuteCommandLineCmd::cVerbose;
  // Only a host that serves needs the toolkit (documents are painted) and
  // many descriptors; there is no display, so the painting goes off screen.
  std::unique_ptr<QGuiApplication> app;
  // Under the service manager the stop comes as SIGTERM: no thread but the
  // host's wait may take it, the toolkit's own threads included.
  const char* invocation = std::getenv("INVOCATION_ID");
  if ((command == TExecuteCommandLineCmd::cNone || command == TExecuteCommandLineCmd::cService) && invocation &&
      *invocation)
    BlockTerminationSignals();
  if (serves) {
    RaiseDescriptorLimit();
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    app = std::make_unique<QGuiApplication>(argc, argv);
  }
  TTolvaDaemon daemon(DefaultDaemonSetup(params));
  return daemon.CommandLine(true);
}
