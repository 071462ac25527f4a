// Text and number conversion: UTF-8/UTF-16, integer and decimal readers.
#include "foundation/text_conversion.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

#include "foundation/char_classes.h"
#include "foundation/format_settings.h"

#include <QStringList>

namespace {

// Identifiers 0..999 are written into SQL, JSON and requests all the time;
// their texts are made once and fit the small-string buffer, so handing one
// out allocates nothing.
const std::array<std::string, 1000>& IntegerTexts() {
  // A function-local static is built once, on first use, even when several threads arrive
  // together. It is const afterwards, so the references handed out can be read without a lock.
  static const std::array<std::string, 1000> table = [] {
    std::array<std::string, 1000> t;
    for (int i = 0; i < 1000; ++i) t[i] = std::to_string(i);
    return t;
  }();
  return table;
}

// The integer rule (see the header) with a range check against [lo, hi].
bool ReadIntegerRule(std::string_view s, int64_t lo, int64_t hi, int64_t& value) {
  size_t i = 0;
  while (i < s.size() && IsBlankChar(s[i])) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) {
    negative = s[i] == '-';
    ++i;
    while (i < s.size() && s[i] == ' ') ++i;
  }
  if (i >= s.size() || !IsDigit(s[i])) return false;
  // Accumulate negatively so that the lowest value fits.
  int64_t v = 0;
  for (; i < s.size(); ++i) {
    if (!IsDigit(s[i])) return false;
    const int d = s[i] - '0';
    // Tests whether v * 10 - d would pass the lowest 64-bit value before computing it, because
    // signed overflow is undefined. With v = -922337203685477580, the digit 8 still fits and gives
    // exactly the minimum; with 9 the bound becomes -922337203685477579 and the text is refused.
    if (v < (std::numeric_limits<int64_t>::min() + d) / 10) return false;
    v = v * 10 - d;
  }
  if (!negative) {
    // The minimum has no positive counterpart, so "9223372036854775808" without a minus must fail
    // before the negation.
    if (v == std::numeric_limits<int64_t>::min()) return false;
    v = -v;
  }
  if (v < lo || v > hi) return false;
  // Written only on success; a failed read leaves the caller's variable as it was.
  value = v;
  return true;
}

}  // namespace

// A different rule from ReadIntegerRule: only spaces are skipped in front, none may follow the
// sign, and hexadecimal is accepted. "-$10" gives -16 and "x1F" gives 31, while "- 5" fails.
bool TryTextToInt64(std::string_view s, int64_t& value) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) {
    negative = s[i] == '-';
    ++i;
  }
  int base = 10;
  if (i < s.size() && (s[i] == '$' || s[i] == 'x' || s[i] == 'X')) {
    base = 16;
    ++i;
  } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i >= s.size()) return false;
  uint64_t magnitude = 0;
  const char* first = s.data() + i;
  const char* last = s.data() + s.size();
  // from_chars takes no sign or prefix, which is what is left here.
  const auto [end, ec] = std::from_chars(first, last, magnitude, base);
  // Refuses characters left over after the digits as well as magnitudes beyond 64 bits. A second
  // sign, as in "--5", fails here too.
  if (ec != std::errc() || end != last) return false;
  // The negative side reaches one further than the positive: a magnitude of 2^63 is accepted only
  // after a minus.
  const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
  if (magnitude > limit) return false;
  // The negation is done unsigned, where wrapping is defined; negating a signed value would
  // overflow for a magnitude of 2^63.
  value = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
  return true;
}

namespace {

// A decimal number with the given separator: optional sign, digits, separator,
// digits, optional exponent; blanks around it are ignored. No thousands.
bool ReadDecimal(std::string_view s, char separator, double& value) {
  size_t b = 0, e = s.size();
  while (b < e && IsBlankChar(s[b])) ++b;
  while (e > b && IsBlankChar(s[e - 1])) --e;
  s = s.substr(b, e - b);
  if (s.empty() || s.size() > 400) return false;
  // The number is rebuilt in the form from_chars takes: "." as separator and no leading "+", which
  // it would refuse. With "," as separator, "+1,5E+3" becomes "1.5e3" and reads as 1500.
  std::string buf;
  buf.reserve(s.size());
  size_t i = 0;
  if (s[i] == '-' || s[i] == '+') {
    if (s[i] == '-') buf += '-';
    ++i;
  }
  size_t digits = 0;
  for (; i < s.size() && IsDigit(s[i]); ++i, ++digits) buf += s[i];
  if (i < s.size() && s[i] == separator) {
    buf += '.';
    for (++i; i < s.size() && IsDigit(s[i]); ++i, ++digits) buf += s[i];
  }
  // Digits on either side of the separator are enough, so ",5" and "5," read. This also keeps out
  // words such as "inf" and "nan", which from_chars would accept.
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    buf += 'e';
    ++i;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) {
      if (s[i] == '-') buf += '-';
      ++i;
    }
    size_t expDigits = 0;
    for (; i < s.size() && IsDigit(s[i]); ++i, ++expDigits) buf += s[i];
    if (expDigits == 0) return false;
  }
  if (i != s.size()) return false;
  double v = 0;
  const auto [end, ec] = std::from_chars(buf.data(), buf.data() + buf.size(), v);
  // A well-formed number outside the range of a double, such as "1e999", also fails, and value
  // stays untouched.
  if (ec != std::errc() || end != buf.data() + buf.size()) return false;
  value = v;
  return true;
}

char LocalDecimalSeparator() { return ProcessFormatSettings().decimalSeparator; }

// The result has at least one piece, even for an empty text, so callers may use front() and back()
// unchecked. A leading minus gives an empty first piece: "-5" becomes "" and "5".
std::vector<QString> SplitAtMinus(const QString& text) {
  std::vector<QString> pieces;
  for (const QString& p : text.split(u'-')) pieces.push_back(p);
  return pieces;
}

}  // namespace

// --- UTF-8 and UTF-16 ---

QString UTF8ToStr(std::string_view text) {
  if (text.empty()) return {};
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string StrToUTF8(const QString& text) {
  const QByteArray bytes = text.toUtf8();
  return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

int64_t StrLenUTF8(std::string_view text) {
  const size_t zero = text.find('\0');
  return static_cast<int64_t>(zero == std::string_view::npos ? text.size() : zero);
}

QString UTF8ToLowerStr(std::string_view text) {
  QString s = UTF8ToStr(text);
  for (QChar& c : s) {
    if (c >= u'A' && c <= u'Z') c = QChar(c.unicode() + 32);
  }
  return s;
}

// --- Integers, identifiers, booleans ---

std::string IntToUTF8Cached(int64_t value) {
  if (value >= 0 && value < 1000) return IntegerTexts()[static_cast<size_t>(value)];
  // The longest 64-bit value takes 20 characters with its sign, so the conversion cannot run out
  // of room and the error code needs no check.
  char buf[24];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, end);
}

std::string Int64ToUTF8Cached(int64_t value) { return IntToUTF8Cached(value); }

// The text "-1" gives the same result as an unreadable one; a caller that must tell them apart
// needs TryTextToInt64 or another default.
int64_t UTF8ToInt64(std::string_view text) { return UTF8ToInt64Def(text, -1); }

int64_t UTF8ToIDDef(std::string_view text) { return UTF8ToInt64Def(text, -1); }

int64_t UTF8ToInt64Def(std::string_view text, int32_t defaultValue) {
  int64_t v = 0;
  if (!ReadIntegerRule(text, std::numeric_limits<int64_t>::min(),
                       std::numeric_limits<int64_t>::max(), v))
    return defaultValue;
  return v;
}

// Skips to the first digit and hands the rest to ReadIntegerRule, which wants digits up to the
// end. "No. 12" gives 12 and "A-5" gives 5, but "12 kg" gives 0, as does a number above
// 2147483647.
int32_t IntFromText(std::string_view text) {
  if (text.empty()) return 0;
  size_t first = 0;
  while (first < text.size() && !IsDigit(text[first])) ++first;
  if (first == text.size()) return 0;
  int64_t v = 0;
  if (!ReadIntegerRule(text.substr(first), std::numeric_limits<int32_t>::min(),
                       std::numeric_limits<int32_t>::max(), v))
    return 0;
  return static_cast<int32_t>(v);
}

bool IsIntegerText(const QString& text) { return IsIntegerUTF8(StrToUTF8(text)); }

bool IsIntegerUTF8(std::string_view text) {
  int64_t v = 0;
  // The 64-bit reader accepts more than 32 bits, so the range is checked afterwards. Hexadecimal
  // is not wrapped to a negative value: "$FFFFFFFF" is 4294967295 and therefore no 32-bit integer.
  return TryTextToInt64(text, v) && v >= std::numeric_limits<int32_t>::min() &&
         v <= std::numeric_limits<int32_t>::max();
}

std::string BoolToUTF8(bool value) { return value ? "1" : "0"; }

bool IsTrue(uint8_t value) { return value != 0; }

int32_t SetToInteger(const void* set, int size) {
  uint32_t v = 0;
  if (!set || size < 1) return 0;
  const unsigned char* bytes = static_cast<const unsigned char*>(set);
  // The first byte becomes the lowest one whatever the machine's byte order: the bytes 1 and 2
  // give 1 + 2 * 256 = 513. Bytes after the fourth are ignored.
  for (int i = 0; i < size && i < 4; ++i) v |= static_cast<uint32_t>(bytes[i]) << (8 * i);
  return static_cast<int32_t>(v);
}

void IntegerToSet(int32_t value, void* set, int size) {
  if (!set || size < 1) return;
  const uint32_t v = static_cast<uint32_t>(value);
  unsigned char* bytes = static_cast<unsigned char*>(set);
  // The inverse of SetToInteger; in a set of more than four bytes the later ones keep their
  // content.
  for (int i = 0; i < size && i < 4; ++i) bytes[i] = static_cast<unsigned char>(v >> (8 * i));
}

// --- Decimal numbers ---

bool TryUTF8ToFloatAny(std::string_view text, double& value) {
  // Whole numbers, most amounts, read exactly without the general path.
  if (!text.empty() && text.size() <= 15) {
    // Fifteen digits stay below 2^53, up to which a double holds each whole number, so neither the
    // sum nor the cast loses anything. A sign, blank or separator ends the loop early and sends
    // the text to the general path.
    std::uint64_t whole = 0;
    std::size_t i = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i) whole = whole * 10 + static_cast<std::uint64_t>(text[i] - '0');
    if (i == text.size()) {
      value = static_cast<double>(whole);
      return true;
    }
  }
  const char separator = LocalDecimalSeparator();
  std::string s(text);
  // Both signs become the local separator, so a thousands separator is not recognised: "1.234"
  // reads as 1.234, not 1234. "1.234,5" ends up with two separators, and ReadDecimal refuses it.
  for (char& c : s) {
    if (separator == ',') {
      if (c == '.') c = ',';
    } else if (c == ',') {
      c = separator;
    }
  }
  return ReadDecimal(s, separator, value);
}

double StrToFloatAny(const QString& text, int32_t defaultValue) {
  double v = 0;
  return TryUTF8ToFloatAny(StrToUTF8(text), v) ? v : defaultValue;
}

double UTF8ToFloatAny(std::string_view text) {
  double v = 0;
  return TryUTF8ToFloatAny(text, v) ? v : 0.0;
}

double NumberFromText(const QString& text) {
  // Dropping the other characters joins what remains: "12,5 kg" gives 12.5, but "3 - 5" becomes
  // "3-5", which does not read and gives 0. An exponent letter is dropped too, so "1e3" gives 13.
  std::string kept;
  for (QChar c : text) {
    const char16_t u = c.unicode();
    if (u == u',' || u == u'.') {
      kept += '.';
    } else if (u == u'-' || (u >= u'0' && u <= u'9')) {
      kept += static_cast<char>(u);
    }
  }
  double v = 0;
  return ReadDecimal(kept, '.', v) ? v : 0.0;
}

std::string NonNumericPart(std::string_view text) {
  std::string out;
  // Working byte by byte is enough for UTF-8, since the bytes of longer characters never equal an
  // ASCII digit, comma or point. Signs and blanks stay: "12,5 kg" gives " kg".
  for (char c : text) {
    if (!IsDigit(c) && c != ',' && c != '.') out += c;
  }
  return out;
}

bool IsFloatText(const QString& text) {
  // The lowest 32-bit integer is exact as a double, so the comparison recognises the returned
  // default without rounding trouble.
  constexpr int32_t kMarker = std::numeric_limits<int32_t>::min();
  return StrToFloatAny(text, kMarker) != kMarker;
}

bool IsFloatUTF8(std::string_view text) {
  double v = 0;
  // The text "-2147483648" reads well but is refused, so that the answer agrees with IsFloatText.
  return TryUTF8ToFloatAny(text, v) && v != std::numeric_limits<int32_t>::min();
}

// The default is used only for an empty text; an end that does not read gives 0. A single number
// serves as both ends, and of "2-3-4" the upper end is 4, the last piece.
double RangeEndValue(const QString& text, TRangeEnd end, double defaultValue) {
  if (text.isEmpty()) return defaultValue;
  const std::vector<QString> pieces = SplitAtMinus(text);
  // An empty first piece means the text starts with a minus, so the whole text is read: "-5" gives
  // -5 for both ends.
  if (pieces.front().trimmed().isEmpty()) return StrToFloatAny(text, 0);
  return StrToFloatAny(end == TRangeEnd::Upper ? pieces.back() : pieces.front(), 0);
}

double RangeValue(const QString& text, double defaultValue) {
  if (text.isEmpty()) return defaultValue;
  const std::vector<QString> pieces = SplitAtMinus(text);
  if (pieces.size() == 1) return StrToFloatAny(pieces[0], 0);
  if (pieces[0].trimmed().isEmpty()) return StrToFloatAny(text, 0);
  const double a = StrToFloatAny(pieces[0], 0);
  const double b = StrToFloatAny(pieces[1], 0);
  // This test must come before the next one: "8-10" has both ends above 7 and gives 10, not the
  // middle. "6-8" goes on to the middle, 7, and "2-4" falls through to the lower end, 2. A lower
  // end of exactly 7 counts as reaching across: "7-9" gives 8.
  if (a > 7) return b;
  if (b >= 7) return (a + b) / 2;
  return a;
}

bool FloatInRange(double value, double lower, double upper) {
  // Both bounds belong to the range. A NaN anywhere gives false, and so does a lower bound above
  // the upper one.
  return lower <= value && value <= upper;
}

int32_t CeilInt(double value) {
  if (std::isnan(value)) return 0;
  const double whole = std::trunc(value);
  // trunc cuts toward zero, so only a positive remainder needs the step up: 1.2 gives 2. For an
  // infinity the difference is NaN, the comparison fails, and the limits below take over.
  const double result = value - whole > 0 ? whole + 1 : whole;
  // The limits are applied while the value is still a double, because casting one outside the
  // 32-bit range is undefined.
  if (result >= std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (result <= std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(result);
}

QString FormatDecimals(int decimals, double value) {
  decimals = std::clamp(decimals, 0, 18);
  const double scale = std::pow(10.0, decimals);
  // The product for 2.675 and two decimals lands on 267.5, which round takes to 268, hence 2.68.
  // From 1e15 on, a double has hardly any fraction left to round, so such values stay as they are.
  const double scaled = value * scale;
  // Round half away from zero first, as users expect (2.675 shows 2.68).
  if (std::isfinite(scaled) && std::fabs(scaled) < 1e15) value = std::round(scaled) / scale;
  // to_chars: the C library's printf would follow the process locale.
  char buf[400];
  // The largest double has 309 digits before the point; with a sign, the point and 18 decimals it
  // still fits the buffer.
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
  std::string s = ec == std::errc() ? std::string(buf, end) : std::string("0");
  // Pads on the left only, so longer texts are never cut: "2.68" gets four blanks. The separator
  // is exchanged one for one below, which keeps the width.
  if (s.size() < 8) s.insert(0, 8 - s.size(), ' ');
  const char separator = LocalDecimalSeparator();
  if (separator != '.') {
    for (char& c : s) {
      if (c == '.') c = separator;
    }
  }
  return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}

std::string FloatToUTF8(double value) {
  char buf[64];
  // Fifteen digits hide the binary noise of sums: 0.1 + 0.2 gives "0.3". The text may therefore
  // not read back to the identical double. Large values switch to an exponent, so 1e15 gives
  // "1e+15".
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
  return ec == std::errc() ? std::string(buf, end) : std::string("0");
}

std::string FixedToUTF8(double value, int decimals) {
  char buf[400];
  // Rounds the stored binary value, without the half-up step of FormatDecimals: 2.675 is held
  // slightly below and gives "2.67" here, "2.68" there.
  const auto [end, ec] =
      std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, std::clamp(decimals, 0, 30));
  return ec == std::errc() ? std::string(buf, end) : FloatToUTF8(value);
}

std::size_t ReadLeadingFloat(std::string_view text, double& value) {
  std::size_t i = 0;
  while (i < text.size() && IsBlankChar(text[i])) ++i;
  std::size_t start = i;
  // from_chars accepts a leading minus but no plus, so the plus is stepped over by hand.
  if (start < text.size() && text[start] == '+') {
    ++start;
    if (start < text.size() && text[start] == '-') return 0;  // "+-1" is no number
  }
  double v = 0;
  const char* first = text.data() + start;
  const auto [end, ec] = std::from_chars(first, text.data() + text.size(), v);
  // Nothing numeric starts here; value keeps its content.
  if (end == first) return 0;
  // Out of range: from_chars leaves the value alone; strtod gives +-HUGE_VAL or 0.
  if (ec == std::errc::result_out_of_range) {
    const bool negative = *first == '-';
    const std::string_view digits(first, static_cast<std::size_t>(end - first));
    // from_chars reports too large and too small with the same error, so the exponent's sign
    // decides: "1e-400" gives 0 and "-1e400" gives minus infinity.
    const auto e = digits.find_first_of("eE");
    const bool tiny = e != std::string_view::npos && digits.find('-', e) != std::string_view::npos;
    v = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    if (negative) v = -v;
  } else if (ec != std::errc()) {
    return 0;
  }
  value = v;
  // Counted from the start of text, including skipped blanks and the plus, so a caller can go on
  // from there: " +12.5abc" gives 6.
  return static_cast<std::size_t>(end - text.data());
}
