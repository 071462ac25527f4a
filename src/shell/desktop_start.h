// The desktop program's start: the service test, one instance per user, the
// splash, the data module, the main window and the message loop; and the
// session's end (the desktop's commit-data request and SIGTERM), which
// holds the process until the snapshot is written. Main thread.
#pragma once

#include <functional>
#include <string>

// The message shown when the service runs on this machine.
std::string ServiceRunningText();

// What a desktop start can be told apart by (tests replace the service test
// and the instance folder).
class TMainForm;

struct TDesktopStartOptions {
  std::function<bool()> serviceRunning;  // empty: asks systemd for "TolvaService"
  std::string instanceFolder;            // empty: the user's runtime folder
  // Run once inside the message loop after the main window shows (the
  // journey tests drive the program from here); empty: nothing.
  std::function<void(TMainForm&)> onShown;
};

// Runs the desktop program with the switches of argv; the process's exit code.
int RunDesktop(int argc, char** argv, const TDesktopStartOptions& options = {});
