// Whether the desktop shows tray icons (many desktops do not by default);
// a test can give the answer itself. Main thread.
#pragma once

#include <optional>

bool SystemTrayAvailable();
// nullopt: ask the desktop again.
void SetSystemTrayAvailableForTest(std::optional<bool> answer);
