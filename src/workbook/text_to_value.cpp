// Recognising numbers and dates in template texts.
#include "workbook/text_to_value.h"

#include <charconv>
#include <chrono>
#include <string>

#include "foundation/char_classes.h"
#include "foundation/text_conversion.h"

namespace workbook {

namespace {
// Decides whether a text as a whole is a number or a date, trying a number first, then
// day.month.year, then the ISO form. Each reader gives nothing unless it uses up the trimmed text,
// so 5 kg stays text. Both date forms become a day count through dateSerial, and the ISO form also
// carries its cell format along.
std::string_view Trim(std::string_view s) { return TrimIf(s, IsSpaceOrTab); }

// Reads a run of digits; returns their count.
size_t Digits(std::string_view s, size_t pos) {
  size_t n = 0;
  while (pos + n < s.size() && IsDigit(s[pos + n])) ++n;
  return n;
}

// A thousands gap: a blank or a no-break space (UTF-8 C2 A0 or the narrow E2 80 AF).
size_t GapLength(std::string_view s, size_t pos) {
  if (pos < s.size() && s[pos] == ' ') return 1;
  // substr throws when pos is past the end, so callers may pass the size of s at most.
  if (s.substr(pos, 2) == "\xC2\xA0") return 2;
  if (s.substr(pos, 3) == "\xE2\x80\xAF") return 3;
  return 0;
}

std::optional<TextAsValue> AsNumber(std::string_view s) {
  size_t pos = 0;
  bool negative = false;
  if (pos < s.size() && (s[pos] == '-' || s[pos] == '+')) {
    negative = s[pos] == '-';
    ++pos;
  }
  std::string digits;
  size_t first = Digits(s, pos);
  if (first == 0) return std::nullopt;
  digits.append(s.substr(pos, first));
  pos += first;
  bool grouped = false;
  while (size_t gap = GapLength(s, pos)) {
    // 12 345 678 passes; 1234 567 and 12 34 do not, since the first run has at most three digits
    // and each later group exactly three.
    if (first > 3 || Digits(s, pos + gap) != 3) return std::nullopt;
    digits.append(s.substr(pos + gap, 3));
    pos += gap + 3;
    grouped = true;
  }
  // Leading zeros mark codes ("007"); "0" and "0,5" are numbers.
  if (!grouped && first > 1 && s[pos - first] == '0') return std::nullopt;
  // Only the digits before the comma are counted; twelve or more stay text.
  if (digits.size() > 11) return std::nullopt;
  std::string text = digits;
  // The comma becomes a point for from_chars: 1 000,5 is read as 1000.5. A point in the text
  // itself is not accepted here.
  if (pos < s.size() && s[pos] == ',') {
    size_t decimals = Digits(s, pos + 1);
    if (decimals == 0) return std::nullopt;
    text += '.';
    text.append(s.substr(pos + 1, decimals));
    pos += 1 + decimals;
  }
  if (pos != s.size()) return std::nullopt;
  double v = 0;
  std::from_chars(text.data(), text.data() + text.size(), v);  // "1000.5" whatever the C locale says
  return TextAsValue{negative ? -v : v, false, {}};
}

std::optional<TextAsValue> AsCzechDate(std::string_view s) {
  // d.M.yyyy, with an optional blank after each point.
  int parts[3] = {0, 0, 0};
  size_t pos = 0;
  for (int i = 0; i < 3; ++i) {
    size_t n = Digits(s, pos);
    size_t maxLen = i < 2 ? 2 : 4;
    // The year needs exactly four digits, so 1.2.24 is no date. The limits also keep stoi within
    // range.
    if (n == 0 || n > maxLen || (i == 2 && n != 4)) return std::nullopt;
    parts[i] = std::stoi(std::string(s.substr(pos, n)));
    pos += n;
    if (i < 2) {
      if (pos >= s.size() || s[pos] != '.') return std::nullopt;
      ++pos;
      if (pos < s.size() && s[pos] == ' ') ++pos;
    }
  }
  if (pos != s.size()) return std::nullopt;
  auto serial = dateSerial(parts[2], parts[1], parts[0]);
  if (!serial) return std::nullopt;
  return TextAsValue{*serial, true, {}};
}

std::optional<TextAsValue> AsIsoDate(std::string_view s) {
  if (s.size() != 10 || s[4] != '-' || s[7] != '-') return std::nullopt;
  for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (!IsDigit(s[i])) return std::nullopt;
  auto serial = dateSerial(std::stoi(std::string(s.substr(0, 4))), std::stoi(std::string(s.substr(5, 2))),
                           std::stoi(std::string(s.substr(8, 2))));
  if (!serial) return std::nullopt;
  // An English document writes its dates this way: the cell keeps the form.
  return TextAsValue{*serial, true, "yyyy-mm-dd"};
}
}  // namespace

std::optional<double> dateSerial(int year, int month, int day) {
  using namespace std::chrono;
  if (year < 1900 || year > 9999) return std::nullopt;
  year_month_day ymd{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                     std::chrono::day{static_cast<unsigned>(day)}};
  // Refuses days that do not exist, such as 30 February, which sys_days would roll over into
  // March.
  if (!ymd.ok()) return std::nullopt;
  constexpr year_month_day kEpoch{std::chrono::year{1899}, December, std::chrono::day{30}};
  // Counted from 30 December 1899, 1 January 1900 is day 2.
  auto days = (sys_days{ymd} - sys_days{kEpoch}).count();
  return static_cast<double>(days);
}

std::optional<TextAsValue> convertTextToValue(std::string_view text) {
  std::string_view s = Trim(text);
  if (s.empty()) return std::nullopt;
  if (auto n = AsNumber(s)) return n;
  if (auto d = AsCzechDate(s)) return d;
  return AsIsoDate(s);
}

}  // namespace workbook
