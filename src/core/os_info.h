// TOS: the operating-system facts the program shows and sends: system name,
// host, user, the 64-bit flag and the UI font. Any thread.
#pragma once

#include <cstdint>
#include <string>

struct TOS {
  std::uint8_t FontKind = 0;
  std::string SystemName;  // such as "Linux 6.1.0 x86_64"
  std::string HostName;
  std::string UserName;
  bool Wow64 = false;  // a 32-bit program on a 64-bit system
  std::string FontName = "Sans";
  int FontSize = 8;  // 8 at 96 pixels per inch, else 7
};

// The facts of this system; standardDpi gives the font size.
TOS ReadOSInfo(bool standardDpi = true);
