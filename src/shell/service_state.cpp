// The service test through systemd.
#include "shell/service_state.h"

#include <filesystem>

#include "platform/run_program.h"

namespace {

// Where systemd keeps installed units; without a unit file there is nothing
// to ask (and no process to start on every program start).
constexpr const char* kUnitFolders[] = {"/etc/systemd/system/", "/lib/systemd/system/", "/usr/lib/systemd/system/"};

}  // namespace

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

bool IsServiceRunning(const std::string& serviceName) {
  const std::string unit = ServiceUnitName(serviceName);
  if (unit.empty()) return false;
  bool installed = false;
  std::error_code ec;
  for (const char* folder : kUnitFolders) installed = installed || std::filesystem::exists(std::string(folder) + unit, ec);
  if (!installed) return false;
  return RunProgram({"systemctl", "is-active", "--quiet", unit});
}
