// Date formats of data and screen.
#include "foundation/dates_locale.h"

#include <algorithm>
#include <array>
#include <vector>

#include "foundation/state_settings.h"

namespace {

bool IsBlank(char c) { return static_cast<unsigned char>(c) < 33; }

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

std::vector<std::string_view> SplitAt(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (size_t hit; (hit = text.find(separator, start)) != std::string_view::npos; start = hit + 1) {
    parts.push_back(text.substr(start, hit - start));
  }
  parts.push_back(text.substr(start));
  return parts;
}

// The order of day, month and year as the pattern first names them ("d.M.yyyy"
// gives d, M, y); the data order when the pattern names fewer than three.
std::array<char, 3> FieldOrder(std::string_view pattern) {
  std::array<char, 3> order{};
  size_t n = 0;
  for (char c : pattern) {
    if (c != 'd' && c != 'M' && c != 'y') continue;
    if (std::find(order.begin(), order.begin() + n, c) != order.begin() + n) continue;
    order[n++] = c;
    if (n == 3) return order;
  }
  return {'y', 'M', 'd'};
}

// Digits only, 1 to maxDigits of them; -1 otherwise.
int ReadField(std::string_view text, size_t maxDigits, size_t& digits) {
  text = Trimmed(text);
  digits = text.size();
  if (text.empty() || text.size() > maxDigits) return -1;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

// A two-digit year lies within 50 years of today.
int FullYear(int year) {
  const int now = QDate::currentDate().year();
  const int base = now - 50;
  year += base / 100 * 100;
  if (year < base) year += 100;
  return year;
}

}  // namespace

void FixLocaleFormats(TFormatSettings& settings, std::string_view localeDateSeparator) {
  settings.thousandSeparator = ' ';
  if (localeDateSeparator.size() <= 1) return;
  const std::string_view trimmed = Trimmed(localeDateSeparator);
  if (trimmed.empty() || static_cast<unsigned char>(trimmed.front()) > 0x7E) return;
  const char separator = trimmed.front();
  std::string& pattern = settings.shortDateFormat;
  std::string out;
  size_t pos = 0;
  for (size_t hit; (hit = pattern.find(localeDateSeparator, pos)) != std::string::npos;
       pos = hit + localeDateSeparator.size()) {
    out.append(pattern, pos, hit - pos);
    out.push_back(separator);
  }
  out.append(pattern, pos);
  pattern = std::move(out);
  settings.dateSeparator = separator;
}

void FixLocaleFormats() {
  const std::string separator = DateSeparatorText(SystemLocaleFormatSettings().shortDateFormat);
  FixLocaleFormats(ProcessFormatSettings(), separator);
}

QString DateEditMask(const TFormatSettings& settings) {
  const std::vector<std::string_view> parts =
      SplitAt(settings.shortDateFormat, settings.dateSeparator);
  if (parts.size() != 3) return QStringLiteral("!99.99.9999;1; ");
  QString mask = QStringLiteral("!");
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) mask += QLatin1Char(settings.dateSeparator);
    mask += parts[i].find('y') != std::string_view::npos ? QStringLiteral("9999")
                                                         : QStringLiteral("#9");
  }
  return mask + QStringLiteral(";1; ");
}

QString DateEditMask() { return DateEditMask(ProcessFormatSettings()); }

std::string DateToText(const QDate& date, const TFormatSettings& settings) {
  if (!date.isValid()) return {};
  return date.toString(QString::fromStdString(settings.shortDateFormat)).toStdString();
}

std::optional<QDate> TextToDate(std::string_view text, const TFormatSettings& settings) {
  const std::vector<std::string_view> parts = SplitAt(Trimmed(text), settings.dateSeparator);
  if (parts.size() != 3) return std::nullopt;
  const std::array<char, 3> order = FieldOrder(settings.shortDateFormat);
  int day = -1, month = -1, year = -1;
  for (size_t i = 0; i < 3; ++i) {
    size_t digits = 0;
    if (order[i] == 'y') {
      year = ReadField(parts[i], 4, digits);
      if (year >= 0 && digits <= 2) year = FullYear(year);
    } else if (order[i] == 'M') {
      month = ReadField(parts[i], 2, digits);
    } else {
      day = ReadField(parts[i], 2, digits);
    }
  }
  if (day < 0 || month < 0 || year <= 0) return std::nullopt;
  const QDate date(year, month, day);
  if (!date.isValid()) return std::nullopt;
  return date;
}

std::string FormatDateLang(std::string_view language, const QDate& date) {
  const std::string current = language.empty() ? DataLanguage() : std::string(language);
  return DateToText(date, current == "EN" ? DataFormatSettings() : ProcessFormatSettings());
}

QString ReformatDate(std::string_view text, const TFormatSettings& source,
                     const TFormatSettings& target) {
  const std::optional<QDate> date = TextToDate(text, source);
  if (!date) return {};
  return QString::fromStdString(DateToText(*date, target));
}
