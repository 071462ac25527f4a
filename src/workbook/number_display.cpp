// Number format codes applied to values. Codes in files always use "." for the
// decimal point and "," for grouping; the locale decides the characters shown.
#include "workbook/number_display.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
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
  std::vector<Token> tokens;
  Color color;
  std::optional<Condition> condition;
  bool isDate = false;
  bool general = false;
};

Section parseSection(std::string_view s) {
  Section sec;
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
        cond.value = 0;
        ReadLeadingFloat(inner.substr(k), cond.value);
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
      sec.tokens.push_back({Token::AmPm, "AM/PM"});
      sec.isDate = true;
      i += 4;
    } else if (lc == 'a' && (s.substr(i, 3) == "A/P" || s.substr(i, 3) == "a/p")) {
      sec.tokens.push_back({Token::AmPm, "A/P"});
      sec.isDate = true;
      i += 2;
    } else if (lc == 'y' || lc == 'm' || lc == 'd' || lc == 'h' || lc == 's' || lc == 'e') {
      std::size_t j = i;
      while (j < s.size() && lower(s[j]) == lc) ++j;
      sec.tokens.push_back({Token::DatePart, std::string(j - i, lc)});
      sec.isDate = true;
      i = j - 1;
    } else {
      literal(std::string(1, c));
    }
  }
  return sec;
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

std::string generalNumber(double v, const LocaleText& lt) {
  if (v == 0) return "0";
  char buf[64];
  const double a = std::fabs(v);
  std::string s;
  if (a >= 1e11 || a < 1e-9) {
    const auto written = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 5);
    s.assign(buf, written.ptr);
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));  // 1.23457E+11: trim zeros of the mantissa, keep two exponent digits
    std::size_t e = s.find('E');
    std::string mant = s.substr(0, e), exp = s.substr(e);
    while (mant.back() == '0') mant.pop_back();
    if (mant.back() == '.') mant.pop_back();
    if (exp.size() > 4 && exp[2] == '0') exp.erase(2, 1);
    s = mant + exp;
  } else {
    const int intDigits = a >= 1 ? static_cast<int>(std::floor(std::log10(a))) + 1 : 1;
    const int decimals = std::clamp(10 - intDigits, 0, 9);
    s = FixedToUTF8(v, decimals);
    if (s.find('.') != std::string::npos) {
      while (s.back() == '0') s.pop_back();
      if (s.back() == '.') s.pop_back();
    }
    if (s == "-0") s = "0";
  }
  if (std::size_t p = s.find('.'); p != std::string::npos) s.replace(p, 1, lt.decimal);
  return s;
}

std::string formatNumberSection(const Section& sec, double v, const LocaleText& lt, bool showMinus) {
  // The shape of the digits: placeholders before and after the point, grouping,
  // scaling by trailing commas, percent, exponent.
  int intZeros = 0, decZeros = 0, decAll = 0, expDigits = 0, percents = 0, scaling = 0;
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
        } else if (t.text != "#") {
          ++intZeros;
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
    if (exponent && a != 0) {
      exp10 = static_cast<int>(std::floor(std::log10(a)));
      a /= std::pow(10.0, exp10);
    }
    std::string s = FixedToUTF8(a, decAll);
    if (exponent && s.rfind("10", 0) == 0) {  // rounding carried into a new digit
      a /= 10;
      ++exp10;
      s = FixedToUTF8(a, decAll);
    }
    std::size_t point = s.find('.');
    std::string intPart = s.substr(0, point);
    std::string decPart = point == std::string::npos ? "" : s.substr(point + 1);
    while (static_cast<int>(decPart.size()) > decZeros && !decPart.empty() && decPart.back() == '0') decPart.pop_back();
    if (intPart == "0" && intZeros == 0) intPart.clear();
    while (static_cast<int>(intPart.size()) < intZeros) intPart.insert(0, "0");
    if (grouping) intPart = groupDigits(intPart, lt.group);
    number = intPart;
    if (afterPoint) number += std::string(lt.decimal) + decPart;
    if (exponent) {
      char eb[16];
      std::snprintf(eb, sizeof eb, "%0*d", std::clamp(expDigits, 1, 9), std::abs(exp10));
      number += std::string("E") + (exp10 < 0 ? "-" : (expPlus ? "+" : "")) + eb;
    }
    const bool allZero = number.find_first_of("123456789") == std::string::npos;
    if (showMinus && v < 0 && !allZero) number.insert(0, "-");
  } else if (showMinus && v < 0) {
    number = "-";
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
  const DateTime dt = serialToDate(serial);
  bool ampm = false;
  for (const auto& t : sec.tokens) ampm |= t.kind == Token::AmPm;
  std::string out;
  for (std::size_t i = 0; i < sec.tokens.size(); ++i) {
    const Token& t = sec.tokens[i];
    if (t.kind == Token::Literal) {
      out += t.text;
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
      out += t.text == "A/P" ? (dt.hour < 12 ? "A" : "P") : (dt.hour < 12 ? "AM" : "PM");
      continue;
    }
    if (t.kind != Token::DatePart) continue;
    const std::string& p = t.text;
    const std::size_t n = p.size();
    if (p == "[h]") {
      out += std::to_string(static_cast<long long>(std::floor(serial * 24 + 1e-9)));
    } else if (p == "[m]") {
      out += std::to_string(static_cast<long long>(std::floor(serial * 1440 + 1e-9)));
    } else if (p == "[s]") {
      out += std::to_string(static_cast<long long>(std::llround(serial * 86400)));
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
  if (code.empty() || code == "General" || code == "general" || code == "@") {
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
  out.text = formatNumberSection(*sec, v, lt, showMinus);
  return out;
}

}  // namespace workbook
