// Command-line switches of the data module.
#include "core/cmd_line.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "foundation/text_conversion.h"
#include "foundation/text_editing.h"
#include "platform/known_folders.h"

namespace {

// Callers drop exactly one character after this test, so "--html" leaves "-html" and does not
// match "html".
bool IsSwitch(const std::string& param) { return !param.empty() && (param[0] == '-' || param[0] == '/'); }

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && SameTextASCII(text.substr(0, prefix.size()), prefix);
}

// An empty folder stays empty instead of becoming "/", so the caller can still tell that no folder
// was given.
std::string WithTrailingSlash(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

}  // namespace

TEnvLookup ProcessEnvironment() {
  return [](const std::string& name) -> std::optional<std::string> {
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
}

bool HasSwitch(const std::vector<std::string>& params, const std::string& name) {
  for (const auto& p : params)
    if (IsSwitch(p) && SameTextASCII(std::string_view(p).substr(1), name)) return true;
  return false;
}

// The first parameter that begins with the name decides. With "port", both "-port:8080" and
// "-port8080" give "8080", while "-port:" gives an empty text without looking at the next
// parameter.
std::optional<std::string> FindSwitchValue(const std::vector<std::string>& params, const std::string& name) {
  for (std::size_t i = 0; i < params.size(); ++i) {
    const std::string& p = params[i];
    if (!IsSwitch(p) || !StartsWithNoCase(std::string_view(p).substr(1), name)) continue;
    std::string rest = p.substr(1 + name.size());
    if (!rest.empty()) {
      if (rest[0] == ':') rest.erase(0, 1);
      return rest;
    }
    if (i + 1 < params.size() && !IsSwitch(params[i + 1])) return params[i + 1];
    return std::string();
  }
  return std::nullopt;
}

void ParseCmdLine(TCmdLineRecord& record, const std::vector<std::string>& params, const TEnvLookup& env) {
  record.IniPath.clear();
  record.Port.clear();
  record.User.clear();
  record.Pass.clear();
  record.ServiceMode = HasSwitch(params, "service") || HasSwitch(params, "install") || HasSwitch(params, "uninstall");
  record.Verbose = HasSwitch(params, "verbose");
  record.Html = HasSwitch(params, "html");

  if (record.Html) {
    if (auto port = FindSwitchValue(params, "port")) {
      std::int64_t n = 0;
      // The text is kept as typed, not the parsed number; a zero or unreadable value leaves Port
      // empty, and StartWebServer then keeps the port from the settings.
      if (TryTextToInt64(*port, n) && n != 0) record.Port = *port;
    }
  }

  auto user = FindSwitchValue(params, "user");
  auto pass = FindSwitchValue(params, "pass");
  // The environment is asked only when both switches are absent. A lone "-user:anna" therefore
  // leaves User and Pass empty, because the next test needs both.
  if (!user && !pass && env) {
    // The environment keeps the password out of the process list.
    user = env("TOLVA_USER");
    pass = env("TOLVA_PASS");
  }
  if (user && pass && !user->empty() && !pass->empty()) {
    record.User = *user;
    record.Pass = *pass;
  }

  if (auto iniPath = FindSwitchValue(params, "inipath")) {
    std::string folder;
    if (UpperUTF8(TrimUTF8(*iniPath)) == "CURRENTUSER") {
      folder = SettingsFolder(FolderOwner::User);
    } else {
      for (char c : *iniPath)
        if (c != '"') folder += c;
      // Quotes go first: in "/srv/a/" with its quotes, the closing quote would hide the slash and
      // a second one would be added.
      folder = WithTrailingSlash(folder);
    }
    // An empty IniPath makes SetUpFolders keep the settings folder that InitPaths chose.
    record.IniPath = !folder.empty() && EnsurePrivateFolder(folder) ? folder : std::string();
  }
}

std::vector<std::string> ProcessParameters() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> params;
  std::size_t at = 0;
  // Parameters are separated by zero bytes, so two in a row yield an empty parameter, which keeps
  // its place. An unreadable file yields an empty list.
  while (at < all.size()) {
    const std::size_t end = all.find('\0', at);
    params.push_back(all.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  if (!params.empty()) params.erase(params.begin());  // the program itself
  return params;
}

// Logins can come from the process environment here too, through the default third argument.
void ParseCmdLine(TCmdLineRecord& record) { ParseCmdLine(record, ProcessParameters()); }
