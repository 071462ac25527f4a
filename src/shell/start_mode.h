// What one start of the program is: the usage text, the log folder, the
// configuration tool, the service host or the desktop program, decided from
// the command line alone (the first mode that matches wins). Main thread.
#pragma once

#include <string>
#include <vector>

enum class TStartMode { Usage, ShowLog, Config, Service, Desktop };

// The mode of the parameters (without the program name).
TStartMode SelectStartMode(const std::vector<std::string>& params);

// "?" or "help" given as a switch.
bool IsHelpSwitch(const std::vector<std::string>& params);

// The usage text exactly as printed, lines ended by "\n".
std::string UsageText();
// Prints the usage text on standard output.
void ShowUsage();

// The folder the program's log is written to, with a trailing "/".
std::string LogFolderPath();
// Asks the desktop to open the log folder and waits for that; false when it could not.
bool ShowLogFolder();
