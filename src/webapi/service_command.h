// The service host's command line and names: which command the first
// parameter asks for, the names of an instance, the command line the
// service manager runs, the unit file it reads and the provisioning of the
// first server entry. Pure functions. Any thread.
#pragma once

#include <string>
#include <vector>

#include "core/service_web_records.h"

// Commands of the service command line, in the program's order.
enum class TExecuteCommandLineCmd {
  cNone, cVersion, cVerbose, cStart, cStop, cState, cSilentKill, cService,
  cHelp, cInstall, cRun, cFork, cUninstall, cConsole, cKill
};
// The command of the first parameter: a first letter of "HIRFUCK", else the
// prefixes VERS, VERB, START, STOP, STAT, SILENTK, SERVIC; else cNone.
TExecuteCommandLineCmd ParseServiceCommand(const std::vector<std::string>& params);
// The name without its leading lower-case letters ("Install", "Console").
std::string ServiceCommandText(TExecuteCommandLineCmd command);

// Kinds of GetServiceNames.
enum class TServiceNameKind { Service = 0, Display = 1, Channel = 2 };
// "TolvaService", "Tolva Intranet Service", the channel name; an instance
// above 0 gets its number ("TolvaService2", "… [2]", "…-2").
std::string GetServiceNames(int instance, TServiceNameKind kind);

// The index of the first parameter that is the switch ("-" or "/" then the
// name, any case) or, when contained, whose upper-cased text contains the
// name; -1 when none.
int FindSwitch(const std::vector<std::string>& params, const std::string& name, bool contained = false);
// The instance number after "clone"; 0 when absent or not a number.
int CloneInstance(const std::vector<std::string>& params);

// The command line the service manager runs: executable, " /service",
// " /v" when given, " /IS:" with the port after "port" (8080 when it is not
// a non-negative number) and " /clone n" for a clone.
std::string ServiceCommandLine(const std::string& executable, const std::vector<std::string>& params, int instance);

// The systemd unit of an instance: its own dynamic user, systemd's
// hardening, /var/lib/tolva as state and /run/tolva as runtime folder.
std::string ServiceUnitText(int instance, const std::string& commandLine);

// The port of a "/IS:" parameter; empty when there is none.
std::string ProvisionedPort(const std::vector<std::string>& params);
// Adds an active entry for the port when no entry has it; without a port, a
// default entry on 8080 when the list is empty. True when the list changed.
bool ProvisionServerList(TServiceWebRecords& list, const std::string& port);

// This process may install and control services (effective user root).
bool IsAdministrator();
