// The start modes of the command line and the usage text.
#include "shell/start_mode.h"

#include <cstdio>

#include "core/cmd_line.h"
#include "platform/known_folders.h"
#include "platform/shell_open.h"
#include "webapi/service_command.h"

namespace {

// The lines after the heading; the double blanks are part of the texts.
constexpr const char* kUsageLines[] = {
    ("/install /port [port] /v - spusti a nainstaluje program v html modu jako sluzbu (spustit jako spravce), "
     "default port 8080"),
    "/uninstall - odstrani program ze seznamu sluzeb  (spustit jako spravce)",
    "/config - konfigurace html modu spustene sluzby  (spustit jako spravce)",
    "/verbose - rozsirene logovani",
    "/showlog - otevre adresar s logem",
    "/html - spusti program v html modu",
    "/port    [hodnota] - port html modu (/port 8092)",
    "/inipath [cesta] - umisteni konfiguracniho souboru",
    "/inipath currentuser - umisteni konfiguracniho souboru podle profilu uzivatele",
    "/user [username] automaticky login uzivatele, ma vyznam spolecne s heslem",
    "/pass [password] automaticky login uzivatele, ma vyznam spolecne s jmenem",
};

}  // namespace

bool IsHelpSwitch(const std::vector<std::string>& params) {
  return HasSwitch(params, "?") || HasSwitch(params, "help");
}

// The order of the tests is the priority, not the order of the parameters: "/install /help" prints
// the usage and installs nothing.
TStartMode SelectStartMode(const std::vector<std::string>& params) {
  if (IsHelpSwitch(params)) return TStartMode::Usage;
  if (HasSwitch(params, "showlog")) return TStartMode::ShowLog;
  if (HasSwitch(params, "config")) return TStartMode::Config;
  // These three count anywhere among the parameters, unlike the commands parsed below.
  if (HasSwitch(params, "service") || HasSwitch(params, "install") || HasSwitch(params, "uninstall"))
    return TStartMode::Service;
  // The service host's own commands, read from the first parameter as the host reads them.
  using enum TExecuteCommandLineCmd;
  switch (ParseServiceCommand(params)) {
    case cConsole:
    case cStart:
    case cStop:
    case cState:
    case cVersion: return TStartMode::Service;
    // Any other result, also that of a line without a command, falls through to the desktop
    // program.
    default: break;
  }
  return TStartMode::Desktop;
}

std::string UsageText() {
  // Two empty lines, the heading and one more empty line, then the eleven usage lines.
  std::string text = "\n\nTolva 2.0\n\n";
  for (const char* line : kUsageLines) text.append(line).append("\n");
  return text;
}

void ShowUsage() {
  const std::string text = UsageText();
  // Written by length and flushed at once, so the text is out even if the process then ends
  // without closing its streams.
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

std::string LogFolderPath() {
  const std::string data = DataFolder();
  // "log/" is added without a separator, so the data folder must end in "/" itself: "/a/data/"
  // gives "/a/data/log/". An empty data folder gives an empty path, not a "log/" relative to the
  // working folder.
  return data.empty() ? std::string() : data + "log/";
}

bool ShowLogFolder() {
  const std::string folder = LogFolderPath();
  if (folder.empty()) return false;
  // Comes before the opening, which needs a folder to show; the return value is that of ShellOpen
  // alone.
  EnsurePrivateFolder(folder);
  return ShellOpen({}, folder);
}
