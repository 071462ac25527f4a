// The service command line, names, unit text and provisioning.
#include "webapi/service_command.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>

namespace {

// Turns the parameters of the service host into decisions and text: the command to run, the names
// of an instance, the command line and unit for systemd, and the first server entry. The functions
// keep no state and share FindSwitch for lookups and GetServiceNames for names. The command line
// built here carries /v, /IS: and /clone, and the started service reads them back through
// FindSwitch, ProvisionedPort and CloneInstance, so the writing and the reading side must change
// together.
constexpr const char* kServiceName = "TolvaService";
constexpr const char* kDisplayName = "Tolva Intranet Service";
// The channel's name; it names the socket and is no secret (the socket's
// mode and the peer check guard it).
constexpr const char* kChannelName = "LgutpClkorxlhIilwsab-t673-84ny-r45c-83626-TDH";
constexpr const char* kDefaultPort = "8080";

std::string Upper(std::string text) {
  // The cast to unsigned char keeps a byte above 127, such as part of a UTF-8 letter, from
  // reaching toupper as a negative value, which is undefined.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string Trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

bool IsSwitch(const std::string& p) { return !p.empty() && (p[0] == '-' || p[0] == '/'); }

// from_chars takes no leading blank or plus sign, and the end check refuses trailing text: "8080"
// passes, "80x" and "-1" do not. A refused text may still have changed value, so callers use it
// only after true.
bool NonNegativeNumber(const std::string& text, long& value) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size() && value >= 0;
}

}  // namespace

TExecuteCommandLineCmd ParseServiceCommand(const std::vector<std::string>& params) {
  using enum TExecuteCommandLineCmd;
  if (params.empty()) return cNone;
  std::string p = Trim(params.front());
  if (!IsSwitch(p)) return cNone;
  p.erase(0, 1);
  if (!p.empty() && p[0] == '-') p.erase(0, 1);  // --fork
  if (p.empty()) return cNone;
  p = Upper(p);
  // The order matches the letters of the search text below, so the position found is the index:
  // "--fork" becomes "FORK", F is at 3 and kLetters[3] is cFork. The first letter alone decides,
  // so "/inst" also means cInstall.
  static constexpr TExecuteCommandLineCmd kLetters[] = {cHelp, cInstall, cRun, cFork, cUninstall, cConsole, cKill};
  if (const auto at = std::string_view("HIRFUCK").find(p[0]); at != std::string_view::npos) return kLetters[at];
  static constexpr std::pair<const char*, TExecuteCommandLineCmd> kPrefixes[] = {
      {"VERS", cVersion}, {"VERB", cVerbose}, {"START", cStart}, {"STOP", cStop},
      {"STAT", cState},   {"SILENTK", cSilentKill}, {"SERVIC", cService}};
  for (const auto& [prefix, command] : kPrefixes)
    if (p.starts_with(prefix)) return command;
  return cNone;
}

std::string ServiceCommandText(TExecuteCommandLineCmd command) {
  // The enumerator's value is the index, so the texts must keep the order and length of
  // TExecuteCommandLineCmd: cService is 7 and gives "Service".
  static constexpr const char* kTexts[] = {"None", "Version", "Verbose", "Start", "Stop", "State", "SilentKill", "Service",
                                           "Help", "Install", "Run", "Fork", "Uninstall", "Console", "Kill"};
  return kTexts[static_cast<int>(command)];
}

std::string GetServiceNames(int instance, TServiceNameKind kind) {
  const std::string n = std::to_string(instance);
  switch (kind) {
    case TServiceNameKind::Service: return instance > 0 ? kServiceName + n : kServiceName;
    case TServiceNameKind::Display: return instance > 0 ? std::string(kDisplayName) + " [" + n + "]" : kDisplayName;
    case TServiceNameKind::Channel: return instance > 0 ? std::string(kChannelName) + "-" + n : kChannelName;
  }
  return {};
}

int FindSwitch(const std::vector<std::string>& params, const std::string& name, bool contained) {
  const std::string upperName = Upper(name);
  for (std::size_t i = 0; i < params.size(); ++i) {
    const std::string& p = params[i];
    if (!IsSwitch(p)) continue;
    // The exact form drops one switch character and compares the rest, so "v" does not match
    // "/verbose". The contained form searches the whole parameter, so "IS:" is found in
    // "/IS:8080".
    if (contained ? Upper(p).find(upperName) != std::string::npos : Upper(p.substr(1)) == upperName)
      return static_cast<int>(i);
  }
  return -1;
}

int CloneInstance(const std::vector<std::string>& params) {
  const int at = FindSwitch(params, "clone");
  if (at < 0 || at + 1 >= static_cast<int>(params.size())) return 0;
  long value = 0;
  // The limit keeps the cast to int in range. "/clone 3" gives 3; "/clone x" and "/clone 1000000"
  // give 0, which the names treat as the unnumbered instance.
  return NonNegativeNumber(params[at + 1], value) && value < 1000000 ? static_cast<int>(value) : 0;
}

std::string ServiceCommandLine(const std::string& executable, const std::vector<std::string>& params, int instance) {
  std::string port = kDefaultPort;
  const int at = FindSwitch(params, "port");
  long value = 0;
  if (at >= 0 && at + 1 < static_cast<int>(params.size()) && NonNegativeNumber(params[at + 1], value))
    port = std::to_string(value);
  // systemd splits the line at blanks: a path with one is quoted.
  std::string line = executable.find(' ') == std::string::npos ? executable : "\"" + executable + "\"";
  line += " /service";
  if (FindSwitch(params, "v") >= 0) line += " /v";
  line += " /IS:" + port;
  if (instance > 0) line += " /clone " + std::to_string(instance);
  return line;
}

std::string ServiceUnitText(int instance, const std::string& commandLine) {
  std::string text;
  text += "[Unit]\n";
  text += "Description=" + GetServiceNames(instance, TServiceNameKind::Display) + "\n";
  text += "After=network-online.target\nWants=network-online.target\n\n";
  text += "[Service]\n";
  text += "Type=exec\n";
  text += "ExecStart=" + commandLine + "\n";
  // The data service's sign-in of the service user (TOLVA_USER, TOLVA_PASS),
  // kept by the administrator in a file only root reads.
  text += "EnvironmentFile=-/etc/tolva/service.env\n";
  text += "Restart=on-failure\nRestartSec=5\n";
  text += "DynamicUser=yes\nUser=tolva\nGroup=tolva\n";
  text += "StateDirectory=tolva\nStateDirectoryMode=0700\n";
  text += "RuntimeDirectory=tolva\nRuntimeDirectoryMode=0750\n";
  // ProtectSystem=strict and ProtectHome=yes below close most of the file system to writing, so
  // home, cache and configuration all point into the state directory.
  text += "Environment=XDG_CACHE_HOME=/var/lib/tolva/cache XDG_CONFIG_HOME=/var/lib/tolva/config HOME=/var/lib/tolva\n";
  text += "UMask=0077\n";
  text += "NoNewPrivileges=yes\nProtectSystem=strict\nProtectHome=yes\nPrivateTmp=yes\nPrivateDevices=yes\n";
  text += "ProtectKernelTunables=yes\nProtectKernelModules=yes\nProtectKernelLogs=yes\nProtectControlGroups=yes\n";
  text += "ProtectClock=yes\nProtectHostname=yes\nProtectProc=invisible\n";
  text += "RestrictAddressFamilies=AF_UNIX AF_INET AF_INET6\nRestrictNamespaces=yes\nRestrictRealtime=yes\n";
  text += "RestrictSUIDSGID=yes\nLockPersonality=yes\nSystemCallArchitectures=native\n";
  text += "SystemCallFilter=@system-service\n";
  text += "CapabilityBoundingSet=\nAmbientCapabilities=\n\n";
  text += "[Install]\nWantedBy=multi-user.target\n";
  return text;
}

std::string ProvisionedPort(const std::vector<std::string>& params) {
  const int at = FindSwitch(params, "IS:", true);
  if (at < 0) return {};
  std::string port = params[at];
  // Upper keeps the length, so a position found in the upper-cased copy is also valid in port:
  // "/IS:8080" loses four characters and leaves "8080".
  for (auto found = Upper(port).find("/IS:"); found != std::string::npos; found = Upper(port).find("/IS:"))
    port.erase(found, 4);
  if (port.starts_with("-IS:") || port.starts_with("-is:")) port.erase(0, 4);
  return Trim(port);
}

bool ProvisionServerList(TServiceWebRecords& list, const std::string& port) {
  const std::string wanted = port.empty() ? kDefaultPort : port;
  // With a port, an entry is added when none uses that port; without one, only an empty list gets
  // the default. Starting again with the same parameters therefore changes nothing.
  if (port.empty() ? !list.empty() : IndexOfServicePort(list, port) >= 0) return false;
  const std::string id = AddServiceWebRecord(list, wanted, "[]", "[]", "1");
  list[static_cast<std::size_t>(IndexOfServerID(list, id))].Active = true;
  return true;
}

bool IsAdministrator() { return ::geteuid() == 0; }
