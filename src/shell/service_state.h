// Whether the program's system service runs on this machine: a systemd unit
// named after the service in lower case ("TolvaService" is
// "tolvaservice.service"). Blocks for the systemctl call; any failure counts
// as not running. Any thread.
#pragma once

#include <string>

#include "platform/service_control.h"

// True when the unit is installed and systemd reports it active.
bool IsServiceRunning(const std::string& serviceName);
