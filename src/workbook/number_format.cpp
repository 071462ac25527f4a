// Built-in number formats, date format detection and date serials.
#include "workbook/number_format.h"

#include <array>
#include <cctype>
#include <cmath>

namespace workbook {

namespace {

// Looks up built-in number formats, classifies format texts by scanning them, and converts between
// calendar dates and serial day numbers. The time-only test first asks the date test, then reduces
// the format to a short string of code letters and judges each "m" by its neighbours. Both date
// conversions go through a count of days from 1970-01-01 and share one epoch constant, so the
// epoch and the correction for early 1900 must stay matched in both directions.
struct Builtin {
  int id;
  std::string_view format;
};

constexpr std::array<Builtin, 30> kBuiltins = {{
    {0, "General"},          {1, "0"},           {2, "0.00"},          {3, "#,##0"},
    {4, "#,##0.00"},         {9, "0%"},          {10, "0.00%"},        {11, "0.00E+00"},
    {12, "# ?/?"},           {13, "# ?" "?/?" "?"},    {14, "mm-dd-yy"},     {15, "d-mmm-yy"},
    {16, "d-mmm"},           {17, "mmm-yy"},     {18, "h:mm AM/PM"},   {19, "h:mm:ss AM/PM"},
    {20, "h:mm"},            {21, "h:mm:ss"},    {22, "m/d/yy h:mm"},  {37, "#,##0 ;(#,##0)"},
    {38, "#,##0 ;[Red](#,##0)"}, {39, "#,##0.00;(#,##0.00)"}, {40, "#,##0.00;[Red](#,##0.00)"},
    {45, "mm:ss"},           {46, "[h]:mm:ss"},  {47, "mm:ss.0"},      {48, "##0.0E+0"},
    {49, "@"},               {5, "#,##0 \"Kč\";-#,##0 \"Kč\""}, {6, "#,##0 \"Kč\";[Red]-#,##0 \"Kč\""},
}};

// Days from 1970-01-01 of a civil date (proleptic Gregorian).
long long daysFromCivil(long long y, unsigned m, unsigned d) {
  // Years are counted from March, which puts the leap day last and lets one formula give the month
  // starts; January and February belong to the year before.
  y -= m <= 2;
  // Integer division truncates towards zero, so negative years are shifted first to round down to
  // their 400-year cycle.
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

// Inverse of daysFromCivil. Day 0 becomes 719468: era 4, year 369 of the era, day 306 counted from
// 1 March, month index 10, hence 1970-01-01.
void civilFromDays(long long z, int& y, int& m, int& d) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long yy = static_cast<long long>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yy + (m <= 2));
}

// Counting from 1899-12-30 makes 1900-03-01 day 61, its proper serial; earlier dates need a
// correction by one.
const long long kEpoch = daysFromCivil(1899, 12, 30);

}  // namespace

std::string_view builtinNumberFormat(int id) {
  for (const auto& b : kBuiltins)
    if (b.id == id) return b.format;
  // Locale-dependent date formats of East Asian versions.
  if ((id >= 27 && id <= 36) || (id >= 50 && id <= 58)) return "mm-dd-yy";
  return {};
}

// Compares the exact text and passes over numbers 5 to 8, so the two "Kč" formats give -1.
int builtinNumberFormatId(std::string_view format) {
  for (const auto& b : kBuiltins)
    if (b.id < 5 || b.id > 8)
      if (b.format == format) return b.id;
  return -1;
}

bool isDateFormat(std::string_view f) {
  for (std::size_t i = 0; i < f.size(); ++i) {
    char c = f[i];
    switch (c) {
      case ';':
        return false;  // only the first section decides
      case '"': {
        auto end = f.find('"', i + 1);
        if (end == std::string_view::npos) return false;
        i = end;
        break;
      }
      case '\\':
      case '_':
      case '*':
        ++i;
        break;
      case '[': {
        auto end = f.find(']', i + 1);
        if (end == std::string_view::npos) return false;
        std::string_view inside = f.substr(i + 1, end - i - 1);
        if (!inside.empty()) {
          char k = static_cast<char>(std::tolower(static_cast<unsigned char>(inside[0])));
          // Needs one repeated letter: "[hh]" counts as elapsed time, while "[Magenta]" is
          // skipped.
          if ((k == 'h' || k == 'm' || k == 's') && inside.find_first_not_of(inside[0]) == std::string_view::npos)
            return true;  // elapsed time
        }
        i = end;
        break;
      }
      default: {
        char k = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (k == 'd' || k == 'm' || k == 'y' || k == 'h' || k == 's') return true;
        break;
      }
    }
  }
  return false;
}

namespace {
// Only s is lowered, so the prefix must be given in lower case.
bool startsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  return true;
}

// The date and time codes of the first section, one letter per run ("d.m.yyyy h:mm"
// gives "dmyhm"); "n" stands for minutes in brackets, AM/PM markers are left out.
std::string dateCodes(std::string_view f) {
  std::string codes;
  for (std::size_t i = 0; i < f.size(); ++i) {
    const char c = f[i];
    if (c == ';') break;
    if (c == '"') {
      auto end = f.find('"', i + 1);
      if (end == std::string_view::npos) break;
      i = end;
      continue;
    }
    if (c == '\\' || c == '_' || c == '*') {
      ++i;
      continue;
    }
    if (c == '[') {
      auto end = f.find(']', i + 1);
      if (end == std::string_view::npos) break;
      const char k = end > i + 1 ? static_cast<char>(std::tolower(static_cast<unsigned char>(f[i + 1]))) : 0;
      if (k == 'h' || k == 's') codes.push_back(k);
      if (k == 'm') codes.push_back('n');
      i = end;
      continue;
    }
    if (startsWithNoCase(f.substr(i), "am/pm")) {
      // Four here and one from the loop pass all five characters; otherwise the M would be taken
      // for a month or minute code.
      i += 4;
      continue;
    }
    if (startsWithNoCase(f.substr(i), "a/p")) {
      i += 2;
      continue;
    }
    const char k = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (k != 'd' && k != 'm' && k != 'y' && k != 'h' && k != 's') continue;
    // A letter extends a run only when the character just before it is the same: "mm" gives one m,
    // "d d" gives two d.
    if (codes.empty() || codes.back() != k || (i > 0 && std::tolower(static_cast<unsigned char>(f[i - 1])) != k))
      codes.push_back(k);
  }
  return codes;
}
}  // namespace

// "mm:ss" reduces to "ms" and passes; "mmm" reduces to a lone "m", a month, and fails.
bool isTimeOnlyFormat(std::string_view format) {
  if (!isDateFormat(format)) return false;
  const std::string codes = dateCodes(format);
  for (std::size_t i = 0; i < codes.size(); ++i) {
    if (codes[i] == 'd' || codes[i] == 'y') return false;
    // "m" next to an hour or before seconds counts minutes, else months.
    const bool minutes = (i > 0 && codes[i - 1] == 'h') || (i + 1 < codes.size() && codes[i + 1] == 's');
    if (codes[i] == 'm' && !minutes) return false;
  }
  return true;
}

// 1900-01-01 lies 2 days after the epoch and becomes 1; 1900-03-01 lies 61 days after it and stays
// 61. Noon adds 0.5.
double dateToSerial(const DateTime& t) {
  if (t.year < 1900) return 0;
  long long days = daysFromCivil(t.year, static_cast<unsigned>(t.month), static_cast<unsigned>(t.day)) - kEpoch;
  if (days < 61) --days;  // before 1900-03-01 the count skips the fictitious 1900-02-29
  return static_cast<double>(days) + (t.hour * 3600.0 + t.minute * 60.0 + t.second) / 86400.0;
}

DateTime serialToDate(double serial) {
  DateTime t;
  // Written as a negation so that NaN fails too; rejected serials return the default 1900-01-01 at
  // midnight.
  if (!(serial >= 0) || serial > 2958466) return t;
  // Rounding before the split lets the time carry into the day: 1.999999 becomes 172800 seconds,
  // day 2 at 0:00, not 24:00 of day 1.
  long long totalSeconds = std::llround(serial * 86400.0);
  long long days = totalSeconds / 86400;
  long long secs = totalSeconds % 86400;
  if (days == 60) {
    t = {1900, 2, 29};
  } else {
    long long z = days < 60 ? days + 1 : days;
    civilFromDays(z + kEpoch, t.year, t.month, t.day);
    if (days == 0) t = {1900, 1, 0};
  }
  // The time is set last because the whole-struct assignments above reset it to zero.
  t.hour = static_cast<int>(secs / 3600);
  t.minute = static_cast<int>(secs / 60 % 60);
  t.second = static_cast<int>(secs % 60);
  return t;
}

}  // namespace workbook
