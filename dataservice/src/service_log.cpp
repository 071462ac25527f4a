// One line per event, written whole so that lines of several threads never mix.
#include "service_log.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>

#include "foundation/log.h"

void LogService(std::string_view operation, std::string_view message) {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm utc{};
  gmtime_r(&now, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &utc);
  const std::string line = std::string(stamp) + " " + std::string(operation) + ": " +
                           std::string(message) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  if (TTolvaLog::Enabled()) TTolvaLog::Write(TLogLevel::Warning, operation, message);
}
