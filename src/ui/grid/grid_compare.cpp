// Sort comparisons of grid rows. The readings are total functions of the text
// (no NaN, no overflow), so the keys built from them order strictly.
#include "ui/grid/grid_compare.h"

#include <unicode/ucol.h>

#include <QDate>
#include <algorithm>
#include <cmath>

#include "foundation/char_classes.h"
#include "foundation/dates_locale.h"
#include "foundation/format_settings.h"
#include "foundation/text_conversion.h"

namespace {

// Reduces a result to -1, 0 or 1. CompareSortKeys needs this before it negates, because
// std::string::compare may return an int of any size and the lowest int has no positive
// counterpart.
int Sign(double d) { return d < 0 ? -1 : (d > 0 ? 1 : 0); }
int Cmp(double a, double b) { return a < b ? -1 : (a > b ? 1 : 0); }
// The integer overload compares without going through double: kHPMarkE and kHPMarkSlash differ by
// 1 near 2^63, where a double would round them to the same value.
int Cmp(std::int64_t a, std::int64_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

// A NaN is neither below nor above anything, so Cmp would call it equal to every number and the
// sort order would break; infinities are dropped with it.
double SafeNumber(double d) { return std::isfinite(d) ? d : 0.0; }


constexpr std::string_view kCodeSeparators = "#(-./_";

}  // namespace

// An unreadable date reads as 0, which puts it before present-day dates: 1 May 2024, for example,
// is Julian day 2460432.
double ScreenDateReading(std::string_view text) {
  const auto date = TextToDate(text, ProcessFormatSettings());
  return date ? static_cast<double>(date->toJulianDay()) : 0.0;
}

// A text that is a finite number is taken as the day count as it stands; otherwise only the first
// 10 bytes are parsed, so "2024-05-01T10:00" gives the same day as "2024-05-01".
double DataDateReading(std::string_view text) {
  double days = 0;
  if (IsFloatUTF8(text) && TryUTF8ToFloatAny(text, days) && std::isfinite(days)) return days;
  const QDate date = QDate::fromString(UTF8ToStr(text.substr(0, 10)), Qt::ISODate);
  return date.isValid() ? static_cast<double>(date.toJulianDay()) : 0.0;
}

// Scans left to right and joins the digits across all separators. The first "E" or "/" that has
// something after it ends the scan and discards the digits so far: "EUH066" gives kHPMarkE,
// "H301/H311" gives kHPMarkSlash. As the last character, either one is skipped like a letter.
std::int64_t HPNumber(std::string_view text) {
  std::int64_t value = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool beforeEnd = i + 1 < text.size();
    if (c == 'E' && beforeEnd) return kHPMarkE;
    if (c == '/' && beforeEnd) return kHPMarkSlash;
    if (!IsDigit(c)) continue;
    const int digit = c - '0';
    // Tested before the multiplication, since signed overflow would be undefined. The cap stays
    // below both marks, so a long plain code still sorts before them.
    if (value > (kHPMaxPlain - digit) / 10) return kHPMaxPlain;
    value = value * 10 + digit;
  }
  return value;
}

// Splits at the first separator only; later ones are skipped as non-digits. "3.1-2" gives the
// integer 3 and the fraction 0.1 + 0.02, so 3.12.
double CodeNumber(std::string_view text) {
  const std::size_t sep = text.find_first_of(kCodeSeparators);
  const std::string_view head = sep == std::string_view::npos ? text : text.substr(0, sep);
  double integer = 0;
  for (char c : head) {
    if (!IsDigit(c)) continue;
    integer = std::min(integer * 10 + (c - '0'), kNotACode);
  }
  if (integer <= 0) return kNotACode;
  if (sep == std::string_view::npos) return integer;
  double fraction = 0;
  double scale = 0.1;
  for (char c : text.substr(sep + 1)) {
    if (!IsDigit(c)) continue;
    fraction += (c - '0') * scale;
    scale /= 10;
  }
  // The cap keeps a code with a fraction below kNotACode, which CompareCode and CompareSortKeys
  // test for by exact equality.
  return std::min(integer + fraction, kNotACode - 0.5);
}

double ListSum(std::string_view text) {
  double sum = 0;
  std::size_t start = 0;
  while (start <= text.size()) {
    // Splitting on comma plus space leaves decimal commas whole: "1,5, 2" becomes "1,5" and "2",
    // sum 3.5. Pieces that don't parse add nothing.
    const std::size_t end = text.find(", ", start);
    const std::string_view piece = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    double v = 0;
    if (TryUTF8ToFloatAny(piece, v)) sum += SafeNumber(v);
    if (end == std::string_view::npos) break;
    start = end + 2;
  }
  // Finite pieces can still add up to infinity, so the total is checked again.
  return SafeNumber(sum);
}

// Reads the fraction digits as a whole number so that subcategories count upwards: "2.4" gives 204
// and "2.10" gives 210, while as plain decimals 2.10 would come before 2.4.
double CategoryNumber(std::string_view text) {
  double v = 0;
  if (!TryUTF8ToFloatAny(text, v) || !std::isfinite(v)) v = 0;
  const double integer = std::trunc(v);
  double result = integer * 100;
  if (text.find("10") != std::string_view::npos) return result + 10;
  const std::size_t sep = text.find_first_of(".,");
  if (sep == std::string_view::npos) return result;
  double digits = 0;
  for (char c : text.substr(sep + 1)) {
    if (!IsDigit(c)) break;
    digits = std::min(digits * 10 + (c - '0'), 1e9);
  }
  return result + digits;
}

int CompareHP(std::string_view a, std::string_view b) { return a == b ? 0 : Cmp(HPNumber(a), HPNumber(b)); }

int CompareCode(std::string_view a, std::string_view b) {
  if (a == b) return 0;
  const double x = CodeNumber(a);
  const double y = CodeNumber(b);
  // If just one text is a code, the other reads as kNotACode and lands after it; two non-codes
  // fall through to the text comparison.
  if (x != kNotACode || y != kNotACode) return Cmp(x, y);
  return CompareTextNoCase(a, b);
}

int CompareSum(std::string_view a, std::string_view b) { return a == b ? 0 : Cmp(ListSum(a), ListSum(b)); }

int CompareDateText(std::string_view a, std::string_view b) {
  if (a == b) return 0;
  return Cmp(ScreenDateReading(a), ScreenDateReading(b));
}

int CompareCategory(std::string_view a, std::string_view b) {
  return a == b ? 0 : Cmp(CategoryNumber(a), CategoryNumber(b));
}

int CompareNumericText(std::string_view a, std::string_view b) {
  if (a == b) return 0;
  double x = 0;
  double y = 0;
  if (TryUTF8ToFloatAny(a, x) && TryUTF8ToFloatAny(b, y) && std::isfinite(x) && std::isfinite(y)) return Cmp(x, y);
  return CompareTextNoCase(a, b);
}

int CompareInt64Text(std::string_view a, std::string_view b) {
  std::int64_t x = 0;
  std::int64_t y = 0;
  // Unreadable text counts as 0; the reset makes that hold whatever the failed call left in x.
  if (!TryTextToInt64(a, x)) x = 0;
  if (!TryTextToInt64(b, y)) y = 0;
  return Cmp(x, y);
}

int CompareTextNoCase(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    // Compared as unsigned bytes, because where char is signed the bytes of non-ASCII UTF-8
    // letters would be negative and sort before ASCII.
    if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y) ? -1 : 1;
  }
  // With a common prefix the shorter text comes first. The casts choose the integer Cmp; a bare
  // size_t would be ambiguous between the two overloads.
  return Cmp(static_cast<std::int64_t>(a.size()), static_cast<std::int64_t>(b.size()));
}

TTextCompare GetCompareFunc(std::uint8_t sortType) {
  // The high bit is masked off here but not in CompareSortKeys or IsCollationSort, which need the
  // plain kind: 0x81 would be compared as text there.
  switch (sortType & 0x7F) {
    case soInt: return CompareNumericText;
    case soDate: return CompareDateText;
    case soDateLinux: return CompareInt64Text;
    case soHP: return CompareHP;
    case soKod: return CompareCode;
    case soMFloat: return CompareSum;
    default: return CompareTextNoCase;
  }
}

int CompareSortKeys(std::uint8_t sortType, const TSortKey& a, const TSortKey& b, bool descending) {
  // Decided before the direction is applied, so these rows stay at the bottom in a descending sort
  // too.
  if (a.last != b.last) return a.last ? 1 : -1;
  int r = 0;
  switch (sortType) {
    case soDateLinux:
    case soHP: r = Cmp(a.integer, b.integer); break;
    case soInt:
    case soDate:
    case soMFloat:
    case soDateMSDS:
    case soVersionMSDS: r = Cmp(a.number, b.number); break;
    case soKod:
      r = Cmp(a.number, b.number);
      // Non-codes all share the number kNotACode, so their text breaks the tie.
      if (r == 0 && a.number == kNotACode) r = a.text.compare(b.text);
      break;
    default:
      if (a.collation && b.collation) r = a.collation->compare(*b.collation);  // byte order
      else r = a.collation ? 1 : (b.collation ? -1 : 0);
      break;
  }
  r = Sign(r);
  return descending ? -r : r;
}

TCollationKeys::TCollationKeys() {
  UErrorCode status = U_ZERO_ERROR;
  collator_ = ucol_open("cs_CZ", &status);
  // ICU warnings, such as falling back to default locale data, don't count as failures. After a
  // real failure the null collator_ makes Key use its fallback.
  if (U_FAILURE(status)) {
    if (collator_) ucol_close(collator_);
    collator_ = nullptr;
    return;
  }
  // Case ignored: base letters and accents count, case does not.
  ucol_setStrength(collator_, UCOL_SECONDARY);
}

TCollationKeys::~TCollationKeys() {
  // Copying is deleted, so the collator has one owner and is closed once.
  if (collator_) ucol_close(collator_);
}

void TCollationKeys::Key(QStringView text, std::string& out) const {
  out.clear();
  if (!collator_) {
    // Without collation data: the case-folded text, in code point order.
    out = text.toString().toCaseFolded().toStdString();
    return;
  }
  const auto* chars = reinterpret_cast<const UChar*>(text.utf16());
  const auto length = static_cast<int32_t>(text.size());
  // Offers the whole capacity already held by out, so a caller that reuses one string for many
  // rows seldom allocates or needs the second call.
  out.resize(std::max<std::size_t>(out.capacity(), 64));
  int32_t needed = ucol_getSortKey(collator_, chars, length, reinterpret_cast<uint8_t*>(out.data()),
                                   static_cast<int32_t>(out.size()));
  // ICU returns the full length needed, terminating zero included, even when the buffer was too
  // small; the key must then be made again in a larger one.
  if (needed > static_cast<int32_t>(out.size())) {
    out.resize(static_cast<std::size_t>(needed));
    needed = ucol_getSortKey(collator_, chars, length, reinterpret_cast<uint8_t*>(out.data()), needed);
  }
  // The key ends in a zero byte, which orders nothing.
  out.resize(needed > 0 ? static_cast<std::size_t>(needed - 1) : 0);
}
