// Decoding of UTF-8 sequence boundaries with the well-formedness rules.
#include "foundation/utf8_sequences.h"

#include <cstdint>

size_t UTF8SequenceAt(std::string_view s, size_t pos) {
  if (pos >= s.size()) return 0;
  const unsigned char c = static_cast<unsigned char>(s[pos]);
  if (c < 0x80) return 1;
  size_t n = 0;
  // C0 and C1 could only begin overlong two-byte forms, and F5 upwards would exceed U+10FFFF, so
  // the lead byte already excludes them and the two-byte case needs no range check below.
  if (c >= 0xC2 && c <= 0xDF) n = 2;
  else if (c >= 0xE0 && c <= 0xEF) n = 3;
  else if (c >= 0xF0 && c <= 0xF4) n = 4;
  else return 0;
  if (pos + n > s.size()) return 0;
  // Keeps the payload bits of the lead byte: for E2 82 AC the mask is 0x0F, leaving 2, and the
  // loop then builds 0x82 and 0x20AC.
  uint32_t cp = c & (0xFF >> (n + 1));
  for (size_t k = 1; k < n; ++k) {
    const unsigned char t = static_cast<unsigned char>(s[pos + k]);
    if ((t & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (t & 0x3F);
  }
  // Needs the whole code point: E0 80 80 has a proper shape but decodes to 0, which is overlong.
  if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
      (cp >= 0xD800 && cp <= 0xDFFF))
    return 0;
  return n;
}

bool IsValidUTF8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    const size_t n = UTF8SequenceAt(s, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

// The lead byte takes the top bits and each further byte six more: U+20AC gives E2 82 AC.
void AppendUTF8CodePoint(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp <= 0x10FFFF) {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}
