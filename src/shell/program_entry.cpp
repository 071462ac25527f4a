// The start modes, first match wins.
#include "shell/program_entry.h"

#include <cstdio>
#include <string>
#include <vector>

#include "shell/desktop_start.h"
#include "shell/service_start.h"
#include "shell/start_mode.h"

int RunTolva(int argc, char** argv) {
  // The program name is skipped; the min keeps the range valid even when argc is 0.
  const std::vector<std::string> params(argv + std::min(argc, 1), argv + argc);
  const TStartMode mode = SelectStartMode(params);
  switch (mode) {
    case TStartMode::Usage:
      ShowUsage();
      return 0;
    case TStartMode::ShowLog:
      // A log folder that could not be shown gives exit code 1.
      return ShowLogFolder() ? 0 : 1;
    case TStartMode::Config:
      return RunConfigTool(argc, argv);
    case TStartMode::Service:
      return RunServiceHost(argc, argv);
    case TStartMode::Desktop:
      // Leaves the switch for the shared return below, which also ends the function for a value no
      // case names.
      break;
  }
  return RunDesktop(argc, argv);
}
