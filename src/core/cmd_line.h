// The program's command line as the data module reads it once at start: the
// settings folder, verbose logging, the local web server's start and port,
// an automatic login and the service mode. Switches begin with "-" or "/",
// names match without regard to case; a value follows the name directly (a
// ":" after it is skipped) or is the next parameter unless that is a switch.
// Main thread.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

struct TCmdLineRecord {
  bool ServiceMode = false;  // "service", "install" or "uninstall"
  bool Verbose = false;
  bool Html = false;
  std::string Port;     // "port", only with "html" and a non-zero integer
  std::string IniPath;  // settings folder with a trailing "/"; empty when not usable
  std::string User;     // set only together with Pass, both non-empty
  std::string Pass;
};

// Reads an environment variable; nothing when unset.
using TEnvLookup = std::function<std::optional<std::string>(const std::string& name)>;
TEnvLookup ProcessEnvironment();

// The value of a value switch: nothing when absent, empty when it has none.
std::optional<std::string> FindSwitchValue(const std::vector<std::string>& params, const std::string& name);
// True when some parameter is exactly "-" or "/" followed by the name.
bool HasSwitch(const std::vector<std::string>& params, const std::string& name);

// Clears IniPath, Port, User and Pass and fills the record from the
// parameters (without the program name). When the command line gives no
// login, TOLVA_USER and TOLVA_PASS give it, so that a password need not show
// in the process list.
void ParseCmdLine(TCmdLineRecord& record, const std::vector<std::string>& params,
                  const TEnvLookup& env = ProcessEnvironment());
// The same over the process's own parameters.
void ParseCmdLine(TCmdLineRecord& record);

// The process's parameters without the program name (from /proc/self/cmdline).
std::vector<std::string> ProcessParameters();
