/*
 * Answers from the value a test has set, otherwise asks Qt on each call.
 */
#include "shell/system_tray.h"

#include <QSystemTrayIcon>

namespace {
std::optional<bool> givenAnswer;
}

bool SystemTrayAvailable() { return givenAnswer ? *givenAnswer : QSystemTrayIcon::isSystemTrayAvailable(); }

void SetSystemTrayAvailableForTest(std::optional<bool> answer) { givenAnswer = answer; }
