// Version texts from the build's project version.
#include "shell/program_version.h"

#ifndef TOLVA_VERSION_TEXT
#define TOLVA_VERSION_TEXT "0.1.0"
#endif

namespace {

int DotCount(const std::string& text) {
  int dots = 0;
  for (char c : text) dots += c == '.';
  return dots;
}

}  // namespace

std::string ProgramFullVersion() {
  // Pads with zero parts up to three dots: 0.1.0 becomes 0.1.0.0. A longer text stays as it is.
  std::string version = TOLVA_VERSION_TEXT;
  while (DotCount(version) < 3) version += ".0";
  return version;
}

std::string ProgramShortVersion() {
  const std::string full = ProgramFullVersion();
  return full.substr(0, full.rfind('.'));
}
