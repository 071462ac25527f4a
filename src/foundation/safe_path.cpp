// Path component sanitiser.
#include "foundation/safe_path.h"

bool IsInvalidFileNameChar(char c) {
  // Without the cast, a signed char would put UTF-8 bytes from 0x80 up below 32 and mark them
  // invalid.
  if (static_cast<unsigned char>(c) < 32) return true;
  switch (c) {
    case '<': case '>': case ':': case '"': case '/': case '\\': case '|': case '?': case '*':
      return true;
    default:
      return false;
  }
}

std::string SafePathComponent(std::string_view name) {
  std::string out(name);
  bool dotsOnly = true;
  for (char& c : out) {
    if (IsInvalidFileNameChar(c)) c = '_';
    // Judged after the replacement: "..:" becomes ".._" and keeps its dots.
    dotsOnly = dotsOnly && c == '.';
  }
  if (dotsOnly) {
    for (char& c : out) c = '_';
  }
  return out;
}
