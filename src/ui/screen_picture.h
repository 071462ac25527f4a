// A picture of the whole primary screen for error reports. Main thread.
#pragma once

#include <string>

// The screen as PNG bytes; empty without a screen or when it cannot be grabbed.
std::string GrabScreenPng();
