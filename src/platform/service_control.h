// The service manager's side of a system service on Linux: systemd. A unit
// file is written into the unit folder and systemctl is run with a fixed
// argument list (never through a shell). Tests and a per-user install point
// both elsewhere: TOLVA_SYSTEMD_UNIT_DIR and TOLVA_SYSTEMCTL (a program
// standing in for systemctl; "systemctl --user" is given as that program and
// "--user"). Blocks for the systemctl calls. Any thread.
#pragma once

#include <string>
#include <vector>

struct TServiceManager {
  std::string unitFolder = "/etc/systemd/system/";  // with a trailing "/"
  std::vector<std::string> systemctl = {"systemctl"};
  // From the environment (see above), else the defaults.
  static TServiceManager FromEnvironment();
};

// The unit file name of a service name, lower case ("TolvaService" is
// "tolvaservice.service"); empty when the name holds anything but letters,
// digits, "-" and "_".
std::string ServiceUnitName(const std::string& serviceName);

// The states the program reports, as the service manager names them.
enum class TServiceStatus { NotInstalled, Stopped, StartPending, StopPending, Running, Failed };
// "NotInstalled", "Stopped", "StartPending", "StopPending", "Running", "Failed".
const char* ServiceStatusText(TServiceStatus status);

class TServiceControl {
 public:
  TServiceControl(TServiceManager manager, std::string unitName)
      : manager_(std::move(manager)), unit_(std::move(unitName)) {}

  const std::string& Unit() const { return unit_; }
  std::string UnitPath() const { return manager_.unitFolder + unit_; }
  bool Installed() const;
  TServiceStatus Status() const;

  // Writes the unit file (mode 0644), reloads the manager and, with
  // enableAtBoot, enables the unit; false with the failing step in Error().
  bool Install(const std::string& unitText, bool enableAtBoot = true);
  // Stops and disables the unit and removes its file; false when the file stays.
  bool Uninstall();
  bool Start();
  bool Stop();
  const std::string& Error() const { return error_; }

 private:
  bool Systemctl(const std::vector<std::string>& arguments, const char* step);

  TServiceManager manager_;
  std::string unit_;
  std::string error_;
};
