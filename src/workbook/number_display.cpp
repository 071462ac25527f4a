// Number format codes applied to values. Codes in files always use "." for the
// decimal point and "," for grouping; the locale decides the characters shown.
#include "workbook/number_display.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <charconv>
#include <cstdio>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "workbook/number_format.h"
#include "foundation/text_conversion.h"

namespace workbook {
namespace {

struct LocaleText {
  std::string_view decimal, group, trueText, falseText, shortDate;
  std::array<std::string_view, 12> months, monthsShort;
  std::array<std::string_view, 7> days, daysShort;  // from Sunday
};

const LocaleText kCzech{",", "\xC2\xA0", "PRAVDA", "NEPRAVDA", "d.m.yyyy",
                        {"leden", "únor", "březen", "duben", "květen", "červen", "červenec", "srpen", "září",
                         "říjen", "listopad", "prosinec"},
                        {"led", "úno", "bře", "dub", "kvě", "čvn", "čvc", "srp", "zář", "říj", "lis", "pro"},
                        {"neděle", "pondělí", "úterý", "středa", "čtvrtek", "pátek", "sobota"},
                        {"ne", "po", "út", "st", "čt", "pá", "so"}};
const LocaleText kEnglish{".", ",", "TRUE", "FALSE", "m/d/yyyy",
                          {"January", "February", "March", "April", "May", "June", "July", "August",
                           "September", "October", "November", "December"},
                          {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"},
                          {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"},
                          {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"}};

const LocaleText& textsOf(NumberLocale l) { return l == NumberLocale::Czech ? kCzech : kEnglish; }

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// Splits a format into its sections at ";" outside quotes, escapes and brackets.
std::vector<std::string_view> splitSections(std::string_view f) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  bool quoted = false;
  int bracket = 0;
  for (std::size_t i = 0; i < f.size(); ++i) {
    char c = f[i];
    if (quoted) {
      if (c == '"') quoted = false;
    } else if (c == '"') {
      quoted = true;
    } else if (c == '\\' || c == '_' || c == '*') {
      ++i;
    } else if (c == '[') {
      ++bracket;
    } else if (c == ']') {
      bracket = std::max(0, bracket - 1);
    } else if (c == ';' && bracket == 0) {
      out.push_back(f.substr(start, i - start));
      start = i + 1;
    }
  }
  out.push_back(f.substr(start));
  return out;
}

struct Condition {
  std::string op;
  double value = 0;
  bool holds(double v) const {
    if (op == ">") return v > value;
    if (op == ">=") return v >= value;
    if (op == "<") return v < value;
    if (op == "<=") return v <= value;
    if (op == "=") return v == value;
    if (op == "<>") return v != value;
    return true;
  }
};

Color namedColor(std::string_view name) {
  static const std::array<std::pair<std::string_view, std::uint32_t>, 8> kNames{{{"black", 0x000000},
                                                                               {"blue", 0x0000FF},
                                                                               {"cyan", 0x00FFFF},
                                                                               {"green", 0x00FF00},
                                                                               {"magenta", 0xFF00FF},
                                                                               {"red", 0xFF0000},
                                                                               {"white", 0xFFFFFF},
                                                                               {"yellow", 0xFFFF00}}};
  std::string l;
  for (char c : name) l += lower(c);
  for (const auto& [n, rgb] : kNames)
    if (l == n) return Color::rgb(rgb);
  return {};
}

// One section taken apart: its tokens in order and what its brackets said.
struct Token {
  enum Kind { Literal, Placeholder, Point, Comma, Percent, Exponent, At, DatePart, AmPm } kind;
  std::string text;
};

struct Section {
  std::string raw;  // the section's code as written
  std::vector<Token> tokens;
  Color color;
  std::optional<Condition> condition;
  bool isDate = false;
  bool general = false;
  bool fraction = false;  // "# ?/?", "?/8": a '/' between placeholders
};

Section parseSection(std::string_view s) {
  Section sec;
  sec.raw = std::string(s);
  auto literal = [&](std::string t) {
    if (!sec.tokens.empty() && sec.tokens.back().kind == Token::Literal)
      sec.tokens.back().text += t;
    else
      sec.tokens.push_back({Token::Literal, std::move(t)});
  };
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    char lc = lower(c);
    if (c == '"') {
      std::size_t end = s.find('"', i + 1);
      if (end == std::string_view::npos) end = s.size();
      literal(std::string(s.substr(i + 1, end - i - 1)));
      i = end;
    } else if (c == '\\') {
      if (i + 1 < s.size()) literal(std::string(1, s[++i]));
    } else if (c == '_') {
      ++i;
      literal(" ");
    } else if (c == '*') {
      ++i;  // repeat-to-fill does not apply to printed text
    } else if (c == '[') {
      std::size_t end = s.find(']', i);
      if (end == std::string_view::npos) end = s.size();
      std::string_view inner = s.substr(i + 1, end - i - 1);
      i = end;
      if (inner.empty()) continue;
      if (inner[0] == '$') {  // [$€-405]: a currency text and a locale
        std::size_t dash = inner.find('-');
        literal(std::string(inner.substr(1, dash == std::string_view::npos ? inner.size() - 1 : dash - 1)));
      } else if (inner[0] == '<' || inner[0] == '>' || inner[0] == '=') {
        Condition cond;
        std::size_t k = 0;
        while (k < inner.size() && (inner[k] == '<' || inner[k] == '>' || inner[k] == '=')) cond.op += inner[k++];
        const std::string_view number = inner.substr(k);
        std::from_chars(number.data(), number.data() + number.size(), cond.value);
        sec.condition = cond;
      } else if (lower(inner[0]) == 'h' || lower(inner[0]) == 'm' || lower(inner[0]) == 's') {
        sec.tokens.push_back({Token::DatePart, "[" + std::string(1, lower(inner[0])) + "]"});
        sec.isDate = true;
      } else if (Color named = namedColor(inner); named.isSet) {
        sec.color = named;
      }
    } else if (c == '0' || c == '#' || c == '?') {
      sec.tokens.push_back({Token::Placeholder, std::string(1, c)});
    } else if (c == '.') {
      sec.tokens.push_back({Token::Point, "."});
    } else if (c == ',') {
      sec.tokens.push_back({Token::Comma, ","});
    } else if (c == '%') {
      sec.tokens.push_back({Token::Percent, "%"});
    } else if ((c == 'E' || c == 'e') && i + 1 < s.size() && (s[i + 1] == '+' || s[i + 1] == '-')) {
      sec.tokens.push_back({Token::Exponent, std::string(1, s[i + 1])});
      ++i;
    } else if (c == '@') {
      sec.tokens.push_back({Token::At, "@"});
    } else if (lc == 'g' && s.substr(i).size() >= 7 && lower(s[i + 1]) == 'e' && lower(s[i + 2]) == 'n') {
      sec.general = true;
      i += 6;
    } else if (lc == 'a' && (s.substr(i, 5) == "AM/PM" || s.substr(i, 5) == "am/pm")) {
      sec.tokens.push_back({Token::AmPm, std::string(s.substr(i, 5))});  // its case is the marker's
      sec.isDate = true;
      i += 4;
    } else if (lc == 'a' && (s.substr(i, 3) == "A/P" || s.substr(i, 3) == "a/p")) {
      sec.tokens.push_back({Token::AmPm, std::string(s.substr(i, 3))});
      sec.isDate = true;
      i += 2;
    } else if (lc == 'y' || lc == 'm' || lc == 'd' || lc == 'h' || lc == 's' || lc == 'e') {
      std::size_t j = i;
      while (j < s.size() && lower(s[j]) == lc) ++j;
      sec.tokens.push_back({Token::DatePart, std::string(j - i, lc)});
      sec.isDate = true;
      i = j - 1;
    } else {
      if (c == '/' && !sec.tokens.empty() && sec.tokens.back().kind == Token::Placeholder) sec.fraction = true;
      literal(std::string(1, c));
    }
  }
  sec.fraction = sec.fraction && !sec.isDate;
  return sec;
}

// The decimal digits of a value as spreadsheet programs see it: rounded to 15
// significant digits first, so that 43.625 (stored as 43.62499999...) is 43.625.
struct Decimal {
  std::string digits;  // without leading zeros; empty for 0
  int point = 0;       // digits before the decimal point (may be negative or beyond the digits)
};

Decimal decimalOf(double a) {
  Decimal d;
  if (!(a > 0) || !std::isfinite(a)) return d;
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, 14);
  const std::string_view s(buf, static_cast<std::size_t>(res.ptr - buf));
  const std::size_t e = s.find('e');
  for (char c : s.substr(0, e))
    if (c >= '0' && c <= '9') d.digits += c;
  int exp = 0;
  std::from_chars(s.data() + e + (s[e + 1] == '+' ? 2 : 1), s.data() + s.size(), exp);
  d.point = exp + 1;
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  return d;
}

// A non-negative value with `decimals` digits after the point, rounded half away
// from zero on its decimal digits: "43.63" for 43.625 and two decimals. Always "."
// as the point; "0" for an empty integer part.
std::string fixedText(double a, int decimals) {
  Decimal d = decimalOf(a);
  const int keep = d.point + decimals;  // digits of d.digits that stay
  if (keep < static_cast<int>(d.digits.size())) {
    const bool up = keep >= 0 && d.digits[static_cast<std::size_t>(keep)] >= '5';
    if (keep < 0) {
      d.digits.clear();
    } else {
      d.digits.resize(static_cast<std::size_t>(keep));
      if (up) {
        int i = keep - 1;
        for (; i >= 0; --i) {
          char& c = d.digits[static_cast<std::size_t>(i)];
          if (c < '9') {
            ++c;
            break;
          }
          c = '0';
        }
        if (i < 0) {
          d.digits.insert(0, "1");
          ++d.point;
        }
      }
    }
    if (d.digits.find_first_not_of('0') == std::string::npos) d.digits.clear();
  }
  auto digitAt = [&](int i) {  // i counts from the first digit of d.digits
    return i >= 0 && i < static_cast<int>(d.digits.size()) ? d.digits[static_cast<std::size_t>(i)] : '0';
  };
  std::string out;
  if (d.digits.empty() || d.point <= 0) out = "0";
  else
    for (int i = 0; i < d.point; ++i) out += digitAt(i);
  if (decimals > 0) {
    out += '.';
    for (int i = 0; i < decimals; ++i) out += d.digits.empty() ? '0' : digitAt(d.point + i);
  }
  return out;
}

std::string groupDigits(const std::string& digits, std::string_view group) {
  std::string out;
  const int n = static_cast<int>(digits.size());
  for (int i = 0; i < n; ++i) {
    out += digits[static_cast<std::size_t>(i)];
    int left = n - 1 - i;
    if (left > 0 && left % 3 == 0) out += group;
  }
  return out;
}

std::string withoutTrailingZeros(std::string s) {
  if (s.find('.') == std::string::npos) return s;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s;
}

// The mantissa of a positive value for a power of ten: a / 10^exp10, from its
// 15-digit decimal form so that no division error creeps in.
double scaledBy(const Decimal& d, int exp10) {
  if (d.digits.empty()) return 0;
  const std::string text =
      d.digits + "e" + std::to_string(d.point - static_cast<int>(d.digits.size()) - exp10);
  double m = 0;
  std::from_chars(text.data(), text.data() + text.size(), m);
  return m;
}

// "1.23457E+11": a mantissa of up to `decimals` places, a signed two-digit exponent.
std::string generalScientific(double a, int decimals) {
  const Decimal d = decimalOf(a);
  int exp10 = d.point - 1;
  std::string m = fixedText(scaledBy(d, exp10), decimals);
  if (m.rfind("10", 0) == 0) {  // rounding carried into a new digit
    ++exp10;
    m = fixedText(1, decimals);
  }
  const std::string e = std::to_string(std::abs(exp10));
  return withoutTrailingZeros(m) + "E" + (exp10 < 0 ? "-" : "+") + (e.size() < 2 ? "0" : "") + e;
}

// Most figures of a list are short decimals ("12.5"): when the shortest form that reads
// back as the same double already has no more decimals than "General" allows, it is the
// 15-digit rounding itself (any decimal of 15 digits or fewer survives the round trip),
// so it is what the long way gives. Nothing when the long way must decide.
std::optional<std::string> shortGeneralNumber(double v, double a, const LocaleText& lt) {
  if (!(a >= 1e-9 && a < 1e11)) return std::nullopt;
  char buf[48];
  const auto res = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::fixed);
  if (res.ec != std::errc()) return std::nullopt;
  const std::string_view t(buf, static_cast<std::size_t>(res.ptr - buf));
  const std::size_t point = t.find('.');
  const int intDigits = a < 1 ? 1 : static_cast<int>(point == std::string_view::npos ? t.size() : point);
  const int decimals = point == std::string_view::npos ? 0 : static_cast<int>(t.size() - point - 1);
  if (decimals > std::clamp(10 - intDigits, 0, 9)) return std::nullopt;
  std::string out;
  out.reserve(t.size() + lt.decimal.size() + 1);
  if (v < 0) out += '-';
  if (point == std::string_view::npos) {
    out += t;
  } else {
    out += t.substr(0, point);
    out += lt.decimal;
    out += t.substr(point + 1);
  }
  return out;
}

// A number under "General": fixed up to 10 significant places below 1E+11, otherwise
// scientific. With maxChars > 0 the text is rounded to take at most that many
// characters; empty when even the shortest form takes more.
std::string generalNumber(double v, const LocaleText& lt, int maxChars = 0) {
  if (v == 0) return "0";
  const double a = std::fabs(v);
  if (maxChars <= 0)
    if (auto quick = shortGeneralNumber(v, a, lt)) return *quick;
  const std::string sign = v < 0 ? "-" : "";
  const int room = maxChars > 0 ? maxChars - static_cast<int>(sign.size()) : 1000;
  const int intDigits = std::max(decimalOf(a).point, 1);
  auto localized = [&](std::string t) {
    if (std::size_t p = t.find('.'); p != std::string::npos) t.replace(p, 1, lt.decimal);
    return sign + t;
  };
  const bool fixedRange = a >= 1e-9 && a < 1e11;
  if (fixedRange && intDigits <= room) {
    const int decimals = std::clamp(std::min(10 - intDigits, room - intDigits - 1), 0, 9);
    const std::string t = withoutTrailingZeros(fixedText(a, decimals));
    // A small value rounded away to nothing reads better in scientific form.
    if (static_cast<int>(t.size()) <= room && t.find_first_not_of("0.") != std::string::npos) return localized(t);
  }
  for (int decimals = 5; decimals >= 0; --decimals) {
    const std::string t = generalScientific(a, decimals);
    if (static_cast<int>(t.size()) <= room) return localized(t);
  }
  return {};
}

// What a placeholder shows where the value has no digit for it.
std::string_view padOf(const std::string& placeholder) {
  return placeholder == "0" ? "0" : placeholder == "?" ? " " : "";
}

// Lays the digits into the section's placeholders one by one, so that literal text
// between them stays where it is written ("00000\-0000", "#-#"): the integer digits
// fill from the right, the leftmost placeholder taking any the format has no room for;
// the decimals fill from the left. A minus sign goes before everything, leading
// literals included ("$"0.00 shows -$1.20).
std::string placeDigits(const Section& sec, const std::string& wholeText, const std::string& decimals, int intAll,
                        bool grouping, const LocaleText& lt, bool negative) {
  const std::string whole = wholeText == "0" ? "" : wholeText;
  const int len = static_cast<int>(whole.size());
  auto position = [&](int r, std::string& out) {  // r counts integer places from the right
    const int p = intAll - 1 - std::min(r, intAll - 1);  // the placeholder holding place r
    std::string_view c;
    if (r < len) c = std::string_view(whole).substr(static_cast<std::size_t>(len - 1 - r), 1);
    else {
      int k = 0;
      for (const Token& t : sec.tokens)
        if (t.kind == Token::Placeholder && k++ == p) c = padOf(t.text);
    }
    out += c;
    if (grouping && r > 0 && r % 3 == 0 && !c.empty() && c != " ") out += lt.group;
  };
  std::string out;
  bool afterPoint = false, anyDigit = false;
  int intIndex = 0;
  std::size_t decIndex = 0;
  for (const Token& t : sec.tokens) {
    switch (t.kind) {
      case Token::Placeholder:
        if (afterPoint) {
          if (decIndex < decimals.size()) out += decimals[decIndex];
          else out += padOf(t.text);
          ++decIndex;
        } else {
          const int r = intAll - 1 - intIndex;
          const int top = intIndex == 0 ? std::max(len, intAll) - 1 : r;
          for (int k = top; k >= r; --k) position(k, out);
          ++intIndex;
        }
        break;
      case Token::Point:
        if (intAll == 0 && !afterPoint) out += whole;  // ".00" still shows whole units
        afterPoint = true;
        out += lt.decimal;
        break;
      case Token::Literal:
      case Token::Percent:
        out += t.text;
        break;
      default:
        break;
    }
  }
  for (char c : whole + decimals) anyDigit = anyDigit || (c >= '1' && c <= '9');
  if (negative && anyDigit) out.insert(0, "-");
  return out;
}

std::string formatNumberSection(const Section& sec, double v, const LocaleText& lt, bool showMinus) {
  // The shape of the digits: placeholders before and after the point, grouping,
  // scaling by trailing commas, percent, exponent.
  int intZeros = 0, intAll = 0, decZeros = 0, decAll = 0, expDigits = 0, percents = 0, scaling = 0;
  int decShown = 0;  // decimal zeros that show as zeros ('?' shows a blank)
  bool afterPoint = false, grouping = false, exponent = false, expPlus = false;
  std::size_t firstPh = sec.tokens.size(), lastPh = 0;
  for (std::size_t i = 0; i < sec.tokens.size(); ++i) {
    const Token& t = sec.tokens[i];
    switch (t.kind) {
      case Token::Placeholder:
        firstPh = std::min(firstPh, i);
        lastPh = i;
        if (exponent) {
          ++expDigits;
        } else if (afterPoint) {
          ++decAll;
          if (t.text != "#") ++decZeros;
          if (t.text == "0") ++decShown;
        } else {
          ++intAll;
          if (t.text != "#") ++intZeros;
        }
        break;
      case Token::Point:
        if (!exponent) afterPoint = true;
        if (firstPh == sec.tokens.size()) firstPh = i;
        lastPh = std::max(lastPh, i);
        break;
      case Token::Comma: {
        bool digitAfter = false;
        for (std::size_t k = i + 1; k < sec.tokens.size() && !digitAfter; ++k) {
          if (sec.tokens[k].kind == Token::Placeholder) digitAfter = true;
          if (sec.tokens[k].kind != Token::Comma) break;
        }
        if (digitAfter && !afterPoint)
          grouping = true;
        else if (firstPh < i)
          ++scaling;
        break;
      }
      case Token::Percent:
        ++percents;
        break;
      case Token::Exponent:
        exponent = true;
        expPlus = t.text == "+";
        lastPh = i;
        break;
      default:
        break;
    }
  }
  double a = std::fabs(v) * std::pow(100.0, percents) / std::pow(1000.0, scaling);
  std::string number;
  if (firstPh < sec.tokens.size()) {
    int exp10 = 0;
    std::string s;
    if (exponent && a != 0) {
      // "##0.0E+0" keeps the exponent a multiple of the integer places (engineering
      // notation); "00.0E+0" fills its integer zeros.
      const int step = intAll > intZeros && intAll > 1 ? intAll : 1;
      const int lead = step > 1 ? step : std::max(intZeros, 1);
      const Decimal d = decimalOf(a);
      const int e = d.point - 1;
      exp10 = step > 1 ? (e >= 0 ? e / step : -((-e + step - 1) / step)) * step : e - (lead - 1);
      for (int tries = 0; tries < 3; ++tries) {
        s = fixedText(scaledBy(d, exp10), decAll);
        const std::size_t whole = s.find('.') == std::string::npos ? s.size() : s.find('.');
        if (static_cast<int>(whole) <= lead) break;  // rounding may carry into a new place
        exp10 += step;
      }
    } else {
      s = fixedText(a, decAll);
    }
    std::size_t point = s.find('.');
    std::string intPart = s.substr(0, point);
    std::string decPart = point == std::string::npos ? "" : s.substr(point + 1);
    while (static_cast<int>(decPart.size()) > decZeros && !decPart.empty() && decPart.back() == '0') decPart.pop_back();
    if (!exponent) {
      while (static_cast<int>(decPart.size()) > decShown && !decPart.empty() && decPart.back() == '0') decPart.pop_back();
      return placeDigits(sec, intPart, decPart, intAll, grouping, lt, showMinus && v < 0);
    }
    if (intPart == "0" && intZeros == 0) intPart.clear();
    while (static_cast<int>(intPart.size()) < intZeros) intPart.insert(0, "0");
    if (grouping) intPart = groupDigits(intPart, lt.group);
    number = intPart;
    if (afterPoint) number += std::string(lt.decimal) + decPart;
    std::string e = std::to_string(std::abs(exp10));
    if (static_cast<int>(e.size()) < std::clamp(expDigits, 1, 9)) e.insert(0, std::clamp(expDigits, 1, 9) - e.size(), '0');
    number += std::string("E") + (exp10 < 0 ? "-" : (expPlus ? "+" : "")) + e;
  }
  std::string out;
  bool placed = false;
  for (std::size_t i = 0; i < sec.tokens.size(); ++i) {
    const Token& t = sec.tokens[i];
    if (i >= firstPh && i <= lastPh && firstPh < sec.tokens.size()) {
      if (!placed) out += number;
      placed = true;
      continue;
    }
    if (t.kind == Token::Literal || t.kind == Token::Percent) out += t.text;
    else if (t.kind == Token::Point) out += lt.decimal;
  }
  if (!placed) out.insert(0, number);
  const bool allZero = number.find_first_of("123456789") == std::string::npos;
  if (showMinus && v < 0 && (!allZero || firstPh == sec.tokens.size())) out.insert(0, "-");
  return out;
}

// A fraction section: an optional whole part, a numerator and a denominator of
// placeholders ("# ?/?", "# ??/??") or a fixed denominator ("?/8"). '?' pads with
// spaces, '0' with zeros, '#' with nothing.
std::string formatFraction(const Section& sec, double v, bool showMinus) {
  // Items of the code: placeholder runs ('p'), the slash, digits after it ('d'), and literals.
  struct Item {
    char kind;
    std::string text;
  };
  std::vector<Item> items;
  const std::string_view raw = sec.raw;
  auto add = [&](char kind, std::string_view t) {
    if (!items.empty() && items.back().kind == kind && kind != '/') items.back().text += t;
    else items.push_back({kind, std::string(t)});
  };
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (c == '"') {
      const std::size_t end = std::min(raw.find('"', i + 1), raw.size());
      add('l', raw.substr(i + 1, end - i - 1));
      i = end;
    } else if (c == '\\' || c == '_') {
      if (i + 1 < raw.size()) add('l', c == '_' ? std::string_view(" ") : raw.substr(i + 1, 1));
      ++i;
    } else if (c == '*') {
      ++i;
    } else if (c == '[') {
      const std::size_t end = std::min(raw.find(']', i), raw.size());
      if (end > i + 1 && raw[i + 1] == '$') {
        const std::string_view inner = raw.substr(i + 2, end - i - 2);
        add('l', inner.substr(0, inner.find('-')));
      }
      i = end;
    } else if (c >= '0' && c <= '9' && !items.empty() && items.back().kind == 'd') {
      add('d', raw.substr(i, 1));
    } else if (c == '?' || c == '#' || c == '0') {
      add('p', raw.substr(i, 1));
    } else if (c == ',' && !items.empty() && items.back().kind == 'p') {
      // grouping inside the whole part is not shown in fractions
    } else if (c == '/') {
      add('/', "/");
    } else if (c >= '1' && c <= '9' && !items.empty() && (items.back().kind == '/' || items.back().kind == 'd')) {
      add('d', raw.substr(i, 1));
    } else {
      add('l', raw.substr(i, 1));
    }
  }
  std::size_t slash = 0;
  while (slash < items.size() && items[slash].kind != '/') ++slash;
  if (slash == 0 || slash + 1 >= items.size() || items[slash - 1].kind != 'p') return {};
  const std::size_t numAt = slash - 1, denAt = slash + 1;
  std::optional<std::size_t> wholeAt;
  for (std::size_t k = numAt; k-- > 0;)
    if (items[k].kind == 'p') {
      wholeAt = k;
      break;
    }

  const double a = std::fabs(v);
  long long whole = wholeAt ? static_cast<long long>(std::floor(a)) : 0;
  const double part = a - static_cast<double>(whole);
  long long num = 0, den = 1;
  if (items[denAt].kind == 'd') {
    den = std::max(1LL, std::stoll(items[denAt].text.substr(0, 9)));
    num = std::llround(part * static_cast<double>(den));
  } else {
    const int places = std::clamp(static_cast<int>(items[denAt].text.size()), 1, 4);
    long long maxDen = 1;
    for (int k = 0; k < places; ++k) maxDen *= 10;
    double best = 2;
    for (long long d = 1; d < maxDen; ++d) {
      const long long n = std::llround(part * static_cast<double>(d));
      const double err = std::fabs(part - static_cast<double>(n) / static_cast<double>(d));
      if (err < best - 1e-12) {
        best = err;
        num = n;
        den = d;
      }
      if (err == 0) break;
    }
  }
  if (wholeAt && num == den) {
    ++whole;
    num = 0;
  }

  auto placed = [](std::string digits, const std::string& ph, bool padLeft) {
    // Places beyond the digits: '0' shows a zero, '?' a space, '#' nothing.
    for (std::size_t k = digits.size(); k < ph.size(); ++k) {
      const char c = ph[ph.size() - 1 - k];
      const std::string pad = c == '0' ? "0" : c == '?' ? " " : "";
      if (padLeft || c == '0') digits.insert(0, pad);
      else digits += pad;
    }
    return digits;
  };
  const bool noFraction = wholeAt && num == 0;
  const std::string wholeText =
      wholeAt ? placed(whole != 0 || noFraction ? std::to_string(whole) : "", items[*wholeAt].text, true) : "";
  std::string out;
  bool signPlaced = !(showMinus && v < 0 && (whole != 0 || num != 0));
  for (std::size_t k = 0; k < items.size(); ++k) {
    const Item& it = items[k];
    if (wholeAt && k == *wholeAt) {
      if (!signPlaced) out += '-';
      signPlaced = true;
      out += wholeText;
    } else if (wholeAt && wholeText.empty() && k > *wholeAt && k < numAt) {
      // "# ?/?" of 3/4: no whole part, and no blank before the fraction either
    } else if (k == numAt || k == slash || k == denAt || (wholeAt && k > *wholeAt && k < numAt)) {
      std::string t;
      if (k == numAt) {
        if (!signPlaced) t += '-';
        signPlaced = true;
        t += placed(std::to_string(num), it.text, true);
      } else if (k == denAt) {
        t = it.kind == 'd' ? it.text : placed(std::to_string(den), it.text, false);
      } else {
        t = it.text;
      }
      // A whole number shows no fraction; spaces keep it aligned with those that do.
      out += noFraction ? std::string(t.size(), ' ') : t;
    } else if (it.kind == 'l') {
      out += it.text;
    } else {
      out += it.text;
    }
  }
  return out;
}

std::string twoDigits(int v) {
  char b[8];
  std::snprintf(b, sizeof b, "%02d", v);
  return b;
}

int weekday(double serial) {  // 0 Sunday; serial 1 (1900-01-01) was a Sunday in the 1900 system
  long long d = static_cast<long long>(std::floor(serial));
  return static_cast<int>(((d % 7) + 7 + 6) % 7);
}

std::string formatDateSection(const Section& sec, double serial, const LocaleText& lt) {
  if (serial < 0) return "#######";
  // Fractions of a second ("ss.000"): zeros right after a point. Every part is taken
  // from the time rounded to the places shown, so 59.9996 s with "ss.000" is a minute.
  int places = 0;
  std::size_t fractionAt = sec.tokens.size();
  for (std::size_t i = 0; i + 1 < sec.tokens.size() && fractionAt == sec.tokens.size(); ++i)
    if (sec.tokens[i].kind == Token::Point && sec.tokens[i + 1].kind == Token::Placeholder) {
      fractionAt = i;
      for (std::size_t k = i + 1; k < sec.tokens.size() && sec.tokens[k].kind == Token::Placeholder; ++k) ++places;
    }
  places = std::min(places, 3);
  long long unit = 1;
  for (int k = 0; k < places; ++k) unit *= 10;
  const long long ticks = std::llround(serial * 86400.0 * static_cast<double>(unit));
  const long long seconds = ticks / unit;
  const DateTime dt = serialToDate(static_cast<double>(seconds) / 86400.0);
  bool ampm = false;
  for (const auto& t : sec.tokens) ampm |= t.kind == Token::AmPm;
  std::string out;
  for (std::size_t i = 0; i < sec.tokens.size(); ++i) {
    const Token& t = sec.tokens[i];
    if (t.kind == Token::Literal) {
      out += t.text;
      continue;
    }
    if (i == fractionAt) {
      std::string digits = std::to_string(ticks % unit);
      if (static_cast<int>(digits.size()) < places) digits.insert(0, places - digits.size(), '0');
      out += std::string(lt.decimal) + digits.substr(0, static_cast<std::size_t>(places));
      while (i + 1 < sec.tokens.size() && sec.tokens[i + 1].kind == Token::Placeholder) ++i;
      continue;
    }
    if (t.kind == Token::Point) {
      out += '.';
      continue;
    }
    if (t.kind == Token::Comma || t.kind == Token::Percent || t.kind == Token::Placeholder) {
      out += t.text;
      continue;
    }
    if (t.kind == Token::AmPm) {
      // "AM/PM" -> AM or PM, "a/p" -> a or p: the half before or after the slash.
      const std::size_t slash = t.text.find('/');
      out += dt.hour < 12 ? t.text.substr(0, slash) : t.text.substr(slash + 1);
      continue;
    }
    if (t.kind != Token::DatePart) continue;
    const std::string& p = t.text;
    const std::size_t n = p.size();
    if (p == "[h]") {
      out += std::to_string(seconds / 3600);
    } else if (p == "[m]") {
      out += std::to_string(seconds / 60);
    } else if (p == "[s]") {
      out += std::to_string(seconds);
    } else if (p[0] == 'y' || p[0] == 'e') {
      out += n <= 2 && p[0] == 'y' ? twoDigits(dt.year % 100) : std::to_string(dt.year);
    } else if (p[0] == 'd') {
      if (n == 1) out += std::to_string(dt.day);
      else if (n == 2) out += twoDigits(dt.day);
      else if (n == 3) out += lt.daysShort[static_cast<std::size_t>(weekday(serial))];
      else out += lt.days[static_cast<std::size_t>(weekday(serial))];
    } else if (p[0] == 'h') {
      int h = dt.hour;
      if (ampm) h = h % 12 == 0 ? 12 : h % 12;
      out += n == 1 ? std::to_string(h) : twoDigits(h);
    } else if (p[0] == 's') {
      out += n == 1 ? std::to_string(dt.second) : twoDigits(dt.second);
    } else if (p[0] == 'm') {
      // Minutes right after hours or right before seconds; months otherwise.
      bool minutes = false;
      for (std::size_t k = i; k-- > 0;) {
        if (sec.tokens[k].kind != Token::DatePart) continue;
        minutes = sec.tokens[k].text[0] == 'h' || sec.tokens[k].text == "[h]";
        break;
      }
      for (std::size_t k = i + 1; k < sec.tokens.size() && !minutes; ++k) {
        if (sec.tokens[k].kind != Token::DatePart) continue;
        minutes = sec.tokens[k].text[0] == 's' || sec.tokens[k].text == "[s]";
        break;
      }
      if (minutes && n <= 2) out += n == 1 ? std::to_string(dt.minute) : twoDigits(dt.minute);
      else if (n == 1) out += std::to_string(dt.month);
      else if (n == 2) out += twoDigits(dt.month);
      else if (n == 3) out += lt.monthsShort[static_cast<std::size_t>(dt.month - 1)];
      else if (n == 5) out += std::string(lt.months[static_cast<std::size_t>(dt.month - 1)].substr(0, 1));
      else out += lt.months[static_cast<std::size_t>(dt.month - 1)];
    }
  }
  return out;
}

std::string textSection(const Section& sec, const std::string& text) {
  std::string out;
  for (const auto& t : sec.tokens) {
    if (t.kind == Token::At) out += text;
    else if (t.kind == Token::Literal) out += t.text;
  }
  return out;
}

// The sections of a format, parsed once per thread: a document shows thousands of
// values in a few formats.
const std::vector<Section>& parsedSections(std::string_view code) {
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
  };
  thread_local std::unordered_map<std::string, std::vector<Section>, Hash, std::equal_to<>> parsed;
  if (auto it = parsed.find(code); it != parsed.end()) return it->second;
  if (parsed.size() > 512) parsed.clear();
  std::vector<Section> sections;
  for (auto p : splitSections(code)) sections.push_back(parseSection(p));
  return parsed.emplace(std::string(code), std::move(sections)).first->second;
}

}  // namespace

DisplayText displayText(const CellValue& raw, std::string_view format, NumberLocale locale) {
  const CellValue& value = raw.kind() == CellKind::Formula ? raw.cachedValue() : raw;
  const LocaleText& lt = textsOf(locale);
  DisplayText out;
  switch (value.kind()) {
    case CellKind::Empty:
      return out;
    case CellKind::Boolean:
      out.text = value.boolean() ? lt.trueText : lt.falseText;
      return out;
    case CellKind::Error:
      out.text = value.text();
      return out;
    case CellKind::Text:
    case CellKind::RichText: {
      out.text = value.kind() == CellKind::Text ? value.text() : value.richText().plainText();
      if (format.empty() || format == "General" || format == "@") return out;
      const auto& sections = parsedSections(format);
      static const Section kNone;
      const Section& sec = sections.size() >= 4 ? sections[3] : sections.size() == 1 ? sections[0] : kNone;
      bool hasAt = false;
      for (const auto& t : sec.tokens) hasAt |= t.kind == Token::At;
      if (hasAt) out.text = textSection(sec, out.text);
      if (hasAt || sections.size() >= 4) out.color = sec.color;
      return out;
    }
    default:
      break;
  }
  const double v = value.number();
  out.numeric = true;
  // The built-in short date is written in files as "mm-dd-yy" and shown in the locale's form.
  std::string_view code = format;
  if (code == "mm-dd-yy" || code == builtinNumberFormat(14)) code = lt.shortDate;
  if (isGeneralFormat(code)) {
    out.text = generalNumber(v, lt);
    return out;
  }
  const auto& sections = parsedSections(code);
  const Section* sec = &sections[0];
  bool showMinus = true;
  if (sections[0].condition || (sections.size() > 1 && sections[1].condition)) {
    sec = nullptr;
    for (const auto& s : sections)
      if (!s.condition || s.condition->holds(v)) {
        sec = &s;
        break;
      }
    if (!sec) sec = &sections.back();
    showMinus = !sec->condition || v < 0;
  } else if (sections.size() >= 2) {
    if (v < 0) {
      sec = &sections[1];
      showMinus = false;
    } else if (v == 0 && sections.size() >= 3) {
      sec = &sections[2];
    }
  }
  out.color = sec->color;
  if (sec->general) {
    std::string g = generalNumber(showMinus ? v : std::fabs(v), lt);
    std::string rest;
    for (const auto& t : sec->tokens)
      if (t.kind == Token::Literal) rest += t.text;
    out.text = g + rest;
    return out;
  }
  if (sec->isDate) {
    out.text = formatDateSection(*sec, v, lt);
    return out;
  }
  if (sec->fraction) {
    out.text = formatFraction(*sec, v, showMinus);
    if (!out.text.empty()) return out;
  }
  out.text = formatNumberSection(*sec, v, lt, showMinus);
  return out;
}

std::string generalNumberText(double value, NumberLocale locale, int maxChars) {
  if (maxChars <= 0) return {};
  return generalNumber(value, textsOf(locale), maxChars);
}

bool isGeneralFormat(std::string_view format) {
  return format.empty() || format == "General" || format == "general" || format == "@";
}

}  // namespace workbook
