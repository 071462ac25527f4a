// The service's log lines: to standard error with the time, and to the
// program log when one is open. Any thread.
#pragma once

#include <string_view>

void LogService(std::string_view operation, std::string_view message);
