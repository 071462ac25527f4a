// Escaping for the XML writers; invalid UTF-8 becomes U+FFFD so files stay readable.
#include "workbook/xml_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace workbook::detail {

namespace {

// Length of the valid UTF-8 sequence at p, or 0.
std::size_t utf8Length(const unsigned char* p, std::size_t left) {
  // Reads the first byte without a check, so the caller must have at least one byte left.
  unsigned char c = p[0];
  std::size_t n;
  if (c < 0x80) return 1;
  // 0xC0 and 0xC1 could only start overlong forms of ASCII characters, and bytes above 0xF4 would
  // lead past U+10FFFF, so none of them may begin a sequence.
  if (c >= 0xC2 && c <= 0xDF) n = 2;
  else if (c >= 0xE0 && c <= 0xEF) n = 3;
  else if (c >= 0xF0 && c <= 0xF4) n = 4;
  else return 0;
  // A sequence cut off by the end of the text is invalid; checking here keeps the reads below
  // inside the buffer.
  if (left < n) return 0;
  for (std::size_t i = 1; i < n; ++i)
    if ((p[i] & 0xC0) != 0x80) return 0;
  if (n == 3) {
    // 0xE0 followed by less than 0xA0 would be an overlong form of a character that fits in two
    // bytes.
    if (c == 0xE0 && p[1] < 0xA0) return 0;
    if (c == 0xED && p[1] >= 0xA0) return 0;  // surrogates
    if (c == 0xEF && p[1] == 0xBF && (p[2] == 0xBE || p[2] == 0xBF)) return 0;  // U+FFFE/F
  }
  if (n == 4) {
    // The same limits for four bytes: below 0x90 after 0xF0 is overlong, from 0x90 on after 0xF4
    // lies beyond U+10FFFF.
    if (c == 0xF0 && p[1] < 0x90) return 0;
    if (c == 0xF4 && p[1] >= 0x90) return 0;
  }
  return n;
}

bool isHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Matches the seven characters of an escape such as "_x000D_"; the length test comes first so that
// no index runs past the end.
bool isEscapeAt(std::string_view s, std::size_t i) {
  return i + 7 <= s.size() && s[i] == '_' && s[i + 1] == 'x' && isHex(s[i + 2]) && isHex(s[i + 3]) &&
         isHex(s[i + 4]) && isHex(s[i + 5]) && s[i + 6] == '_';
}

}  // namespace

// Copies unchanged stretches in one go and interrupts them only for a replacement. For "a<b" the
// '<' at 1 flushes "a", appends "&lt;" and sets start to 2; the last flush adds "b".
void XmlText::escaped(std::string_view s, bool attribute) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const std::size_t n = s.size();
  std::size_t start = 0;
  auto flush = [&](std::size_t i) {
    if (i > start) out_.append(s.data() + start, i - start);
  };
  for (std::size_t i = 0; i < n;) {
    unsigned char c = p[i];
    const char* rep = nullptr;
    char buf[8];
    std::size_t skip = 1;
    if (c >= 0x80) {
      std::size_t len = utf8Length(p + i, n - i);
      if (len) {
        i += len;
        continue;
      }
      // Only the one bad byte is replaced and the scan goes on with the next, so a three-byte
      // character cut after two bytes gives two replacement characters.
      rep = "\xEF\xBF\xBD";
    } else if (c == '&') {
      rep = "&amp;";
    } else if (c == '<') {
      rep = "&lt;";
    } else if (c == '>') {
      rep = "&gt;";
    } else if (attribute && c == '"') {
      rep = "&quot;";
    } else if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
      // XML 1.0 forbids these characters even as numeric references, hence the workbook format's
      // own escape. 0x01 becomes "_x0001_", which with its terminating zero just fills the 8 bytes
      // of buf.
      std::snprintf(buf, sizeof buf, "_x%04X_", c);
      rep = buf;
    } else if (c == '\r' || (attribute && (c == '\n' || c == '\t'))) {
      // Written as a reference because an XML parser turns a bare carriage return into a line
      // feed, and line breaks and tabs in attributes into blanks.
      std::snprintf(buf, sizeof buf, "&#%d;", c);
      rep = buf;
    } else if (c == '_' && isEscapeAt(s, i)) {
      // Text that merely looks like an escape has its underscore escaped: "_x0041_" is written
      // "_x005F_x0041_" and is read back as typed, not as "A".
      rep = "_x005F_";
    } else {
      ++i;
      continue;
    }
    flush(i);
    out_.append(rep);
    i += skip;
    start = i;
  }
  flush(n);
}

XmlText& XmlText::text(std::string_view s) {
  escaped(s, false);
  return *this;
}

XmlText& XmlText::attrValue(std::string_view s) {
  escaped(s, true);
  return *this;
}

XmlText& XmlText::attr(std::string_view name, std::string_view value) {
  out_.push_back(' ');
  out_.append(name);
  out_.append("=\"");
  escaped(value, true);
  out_.push_back('"');
  return *this;
}

XmlText& XmlText::attr(std::string_view name, long long value) {
  out_.push_back(' ');
  out_.append(name);
  out_.append("=\"");
  integer(value);
  out_.push_back('"');
  return *this;
}

XmlText& XmlText::attrNumber(std::string_view name, double value) {
  out_.push_back(' ');
  out_.append(name);
  out_.append("=\"");
  number(value);
  out_.push_back('"');
  return *this;
}

XmlText& XmlText::integer(long long value) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  out_.append(buf, r.ptr);
  return *this;
}

XmlText& XmlText::number(double value) {
  char buf[32];
  out_.append(buf, writeNumber(buf, value));
  return *this;
}

namespace {
// Integers and amounts of up to two decimals, which most sheets hold, written
// without the general shortest-form search: nullptr when the value is not one.
char* writeCents(char* out, double value) {
  // 12.5 gives k = 1250, whole 12 and cents 50, written "12.5". For 1.1 the product is slightly
  // above 110, so the test below turns it down and the general search writes it.
  const double scaled = value * 100;
  // The negated comparison also rejects NaN, and the bound keeps the cast to long long in range.
  if (!(std::fabs(scaled) < 1e15)) return nullptr;
  const auto k = static_cast<long long>(scaled);
  // k / 100 reads back as this very value only when it is its nearest double.
  if (static_cast<double>(k) != scaled || static_cast<double>(k) / 100 != value) return nullptr;
  const unsigned long long a = k < 0 ? -static_cast<unsigned long long>(k) : static_cast<unsigned long long>(k);
  const unsigned long long whole = a / 100;
  unsigned cents = static_cast<unsigned>(a % 100);
  char digits[24];
  const char* digitsEnd = std::to_chars(digits, digits + sizeof digits, whole).ptr;
  const auto length = static_cast<std::size_t>(digitsEnd - digits);
  if (cents == 0) {
    // The exponent form wins when it is shorter ("1e+05" for 100000), as with to_chars.
    std::size_t zeros = 0;
    while (zeros + 1 < length && digits[length - 1 - zeros] == '0') ++zeros;
    // 100000 has one significant digit, and 6 characters are more than the 1 + 4 of "1e+05", so it
    // is left to to_chars. 120000 would need 7 characters as "1.2e+05" and stays as it is.
    const std::size_t significant = length - zeros;
    if (length > significant + (significant > 1 ? 1 : 0) + 4) return nullptr;
  }
  char* p = out;
  // The sign comes from k, since whole is 0 for a value such as -0.05 and could not carry it.
  if (k < 0) *p++ = '-';
  std::memcpy(p, digits, length);
  p += length;
  if (cents) {
    *p++ = '.';
    *p++ = static_cast<char>('0' + cents / 10);
    // A second decimal of zero is dropped, giving "0.5" for 50 cents, while 5 cents keep their
    // leading zero as "0.05".
    if (cents % 10) *p++ = static_cast<char>('0' + cents % 10);
  }
  return p;
}
}  // namespace

char* writeNumber(char* out, double value) {
  if (!std::isfinite(value)) value = 0;
  // Negative zero compares equal to 0 as well and so loses its sign.
  if (value == 0) {
    *out = '0';
    return out + 1;
  }
  if (char* end = writeCents(out, value)) return end;
  return std::to_chars(out, out + 32, value).ptr;
}

bool needsSpacePreserve(std::string_view s) {
  if (s.empty()) return false;
  if (s.front() == ' ' || s.back() == ' ') return true;
  return s.find_first_of("\n\r\t") != std::string_view::npos || s.find("  ") != std::string_view::npos;
}

// Decodes in a single pass and never looks again at what it has produced: "_x005F_x0041_" yields
// an underscore and then the plain "x0041_", so the original text comes back.
std::string decodeEscapedChars(std::string_view s) {
  if (s.find("_x") == std::string_view::npos) return std::string(s);
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    if (isEscapeAt(s, i)) {
      unsigned v = 0;
      std::from_chars(s.data() + i + 2, s.data() + i + 6, v, 16);
      // Encode the code unit as UTF-8 (surrogates are not expected here).
      if (v < 0x80) {
        out.push_back(static_cast<char>(v));
      } else if (v < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (v >> 6)));
        out.push_back(static_cast<char>(0x80 | (v & 0x3F)));
      } else if (v < 0xD800 || v > 0xDFFF) {
        out.push_back(static_cast<char>(0xE0 | (v >> 12)));
        out.push_back(static_cast<char>(0x80 | ((v >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (v & 0x3F)));
      } else {
        out.append("\xEF\xBF\xBD");
      }
      i += 7;
    } else {
      out.push_back(s[i++]);
    }
  }
  return out;
}

}  // namespace workbook::detail
