// The program's version texts as the build sets them.
#pragma once

#include <string>

// major.minor.release.build, as the splash, the caption and the about box show it.
std::string ProgramFullVersion();
// major.minor.release, the form the offered new version is compared with.
std::string ProgramShortVersion();
