// Running a system tool (systemctl) and reading what it prints: the
// arguments are passed as they are, without a shell, and the tool gets none
// of our handles. Blocks until it ends. Any thread.
#pragma once

#include <string>
#include <vector>

struct TProgramResult {
  bool started = false;  // the program could be run at all
  int exitCode = -1;     // its exit status; -1 when it did not end normally
  std::string output;    // standard output, at most 64 KiB
};

// Runs argv[0] (found on PATH) and collects its standard output.
TProgramResult RunProgramOutput(const std::vector<std::string>& argv);
