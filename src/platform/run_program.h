// Starting a desktop helper program (xdg-open, xdg-email) without a shell:
// the arguments are passed as they are, the program gets none of our handles
// and a session of its own. Blocks until it ends: callers run it off the
// main thread where that matters.
#pragma once

#include <string>
#include <vector>

// Runs argv[0] found on PATH; true when it started and ended with status 0.
bool RunProgram(const std::vector<std::string>& argv);
