// systemd through its unit folder and systemctl.
#include "platform/service_control.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/program_output.h"

// The two settings are independent: a variable that is unset or rejected leaves its member at the
// default from the header.
TServiceManager TServiceManager::FromEnvironment() {
  TServiceManager manager;
  // Only an absolute folder is accepted. UnitPath() joins folder and unit name by plain
  // concatenation, so "/tmp/units" has to become "/tmp/units/".
  if (const char* folder = std::getenv("TOLVA_SYSTEMD_UNIT_DIR"); folder && folder[0] == '/') {
    manager.unitFolder = folder;
    if (manager.unitFolder.back() != '/') manager.unitFolder.push_back('/');
  }
  // A program and its fixed arguments, separated by blanks ("systemctl --user").
  if (const char* tool = std::getenv("TOLVA_SYSTEMCTL"); tool && *tool) {
    manager.systemctl.clear();
    std::string word;
    // The loop also visits the terminating zero, so the last word is stored by the same branch as
    // the others. "systemctl --user" gives two words, and doubled blanks add no empty one. There
    // is no quoting: a program path with a blank in it would be split.
    for (const char* c = tool;; ++c) {
      if (*c == ' ' || *c == '\0') {
        if (!word.empty()) manager.systemctl.push_back(word);
        word.clear();
        if (*c == '\0') break;
      } else {
        word.push_back(*c);
      }
    }
  }
  return manager;
}

// One character outside the set rejects the whole name instead of being dropped. That covers "."
// and "/", so "a.service" gives an empty result and a valid name stays a single file inside the
// unit folder.
std::string ServiceUnitName(const std::string& serviceName) {
  std::string unit;
  for (char c : serviceName) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    // Only plain unit names reach systemctl.
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_')) return {};
    unit += c;
  }
  return unit.empty() ? unit : unit + ".service";
}

const char* ServiceStatusText(TServiceStatus status) {
  switch (status) {
    case TServiceStatus::NotInstalled: return "NotInstalled";
    case TServiceStatus::Stopped: return "Stopped";
    case TServiceStatus::StartPending: return "StartPending";
    case TServiceStatus::StopPending: return "StopPending";
    case TServiceStatus::Running: return "Running";
    case TServiceStatus::Failed: return "Failed";
  }
  return "Failed";
}

// An empty unit is tested first because UnitPath() would then be the folder itself, which may well
// exist. The error_code overload makes a failed lookup count as not installed instead of throwing.
bool TServiceControl::Installed() const {
  std::error_code ec;
  return !unit_.empty() && std::filesystem::exists(UnitPath(), ec);
}

TServiceStatus TServiceControl::Status() const {
  if (!Installed()) return TServiceStatus::NotInstalled;
  std::vector<std::string> argv = manager_.systemctl;
  argv.insert(argv.end(), {"is-active", unit_});
  const TProgramResult result = RunProgramOutput(argv);
  // Only the first line counts; without a line break, find gives npos and substr keeps the whole
  // output. The exit code is not consulted, since is-active also ends non-zero for states that are
  // perfectly ordinary.
  std::string state = result.output.substr(0, result.output.find('\n'));
  if (state == "active" || state == "reloading") return TServiceStatus::Running;
  if (state == "activating") return TServiceStatus::StartPending;
  if (state == "deactivating") return TServiceStatus::StopPending;
  // A systemctl that could not be started is reported as Failed. Other words, such as "inactive",
  // fall through to Stopped.
  if (state == "failed" || !result.started) return TServiceStatus::Failed;
  return TServiceStatus::Stopped;
}

bool TServiceControl::Systemctl(const std::vector<std::string>& arguments, const char* step) {
  std::vector<std::string> argv = manager_.systemctl;
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  const TProgramResult result = RunProgramOutput(argv);
  if (result.started && result.exitCode == 0) return true;
  // Reads like "enable failed with 1" or "enable could not run".
  error_ = std::string(step) + (result.started ? " failed with " + std::to_string(result.exitCode) : " could not run");
  return false;
}

bool TServiceControl::Install(const std::string& unitText, bool enableAtBoot) {
  error_.clear();
  if (unit_.empty()) {
    error_ = "no unit name";
    return false;
  }
  // Written beside and renamed: a half-written unit is never loaded.
  const std::string path = UnitPath();
  const std::string temporary = path + ".new";
  // The "x" makes fopen fail when the name already exists, so nothing is written through a file or
  // link found there. A leftover is removed and creation is tried once more.
  std::FILE* file = std::fopen(temporary.c_str(), "wbx");
  if (file == nullptr && errno == EEXIST && ::unlink(temporary.c_str()) == 0) file = std::fopen(temporary.c_str(), "wbx");
  if (file == nullptr) {
    error_ = std::string("unit file: ") + std::strerror(errno);
    return false;
  }
  const bool written = std::fwrite(unitText.data(), 1, unitText.size(), file) == unitText.size();
  // fclose flushes the buffer, so a full disk may show up only here. It runs after a short write
  // too, which keeps the handle from leaking.
  const bool closed = std::fclose(file) == 0;
  // The mode is set before the rename, so the unit has it from the moment it appears under its
  // real name. The rename replaces an older unit in one step.
  if (!written || !closed || ::chmod(temporary.c_str(), 0644) != 0 || ::rename(temporary.c_str(), path.c_str()) != 0) {
    error_ = std::string("unit file: ") + std::strerror(errno);
    ::unlink(temporary.c_str());
    return false;
  }
  // systemd works from the units it has loaded, so it must reread them before enable. If either
  // call fails, the new file stays in place.
  if (!Systemctl({"daemon-reload"}, "daemon-reload")) return false;
  return !enableAtBoot || Systemctl({"enable", unit_}, "enable");
}

bool TServiceControl::Uninstall() {
  error_.clear();
  if (!Installed()) return true;
  // A unit that does not run or is not enabled is no reason to keep it.
  Systemctl({"stop", unit_}, "stop");
  Systemctl({"disable", unit_}, "disable");
  if (::unlink(UnitPath().c_str()) != 0) {
    error_ = std::string("unit file: ") + std::strerror(errno);
    return false;
  }
  // Lets systemd drop the removed unit. The file is already gone, so a failure here does not
  // change the result.
  Systemctl({"daemon-reload"}, "daemon-reload");
  return true;
}

bool TServiceControl::Start() {
  error_.clear();
  return Systemctl({"start", unit_}, "start");
}

bool TServiceControl::Stop() {
  error_.clear();
  return Systemctl({"stop", unit_}, "stop");
}
