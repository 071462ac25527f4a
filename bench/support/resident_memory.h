// The resident memory of a process as the kernel reports it.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// Resident kB of the process (0: this one); 0 when it cannot be read.
inline double ResidentKb(pid_t pid = 0) {
  const std::string path = pid == 0 ? std::string("/proc/self/status") : "/proc/" + std::to_string(pid) + "/status";
  std::FILE* f = std::fopen(path.c_str(), "r");
  if (!f) return 0;
  char line[256];
  double kb = 0;
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, "VmRSS:", 6) == 0) kb = static_cast<double>(std::strtol(line + 6, nullptr, 10));
  std::fclose(f);
  return kb;
}
