// The service test through systemd.
#include "shell/service_state.h"

// Maps the service name to its unit and asks systemd; a unit still starting counts as running, an
// empty unit name does not.
bool IsServiceRunning(const std::string& serviceName) {
  const std::string unit = ServiceUnitName(serviceName);
  if (unit.empty()) return false;
  const TServiceStatus status = TServiceControl(TServiceManager::FromEnvironment(), unit).Status();
  return status == TServiceStatus::Running || status == TServiceStatus::StartPending;
}
