// Date formats of data and screen.
#include "foundation/dates_locale.h"

#include <algorithm>
#include <array>
#include <vector>

#include "foundation/document_format.h"
#include "foundation/state_settings.h"
#include "foundation/text_editing.h"

namespace {

// Turns dates into text and back, driven by a settings' short date pattern and separator.
// FixLocaleFormats first reduces the process-wide separator to one character, because the mask and
// the reader both split at a single char. TextToDate splits the text, takes the field order from
// the pattern and checks the result as a calendar date. ReformatDate chains TextToDate and
// DateToText, and FormatDateLang picks the settings by document language.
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
  // The first n entries are the letters found so far, and the search below looks only at those, so
  // repeated letters as in "yyyy" count once.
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
  // The digit count is taken after trimming and reported even on failure. It lets the caller tell
  // "26" from "0026", which have the same value.
  const std::string field = TrimUTF8(text);
  digits = field.size();
  if (field.empty() || field.size() > maxDigits) return -1;
  int value = 0;
  for (char c : field) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

// A two-digit year lies within 50 years of today.
int FullYear(int year) {
  // In 2026 the base is 1976: 76 becomes 1976, while 75 becomes 1975, lies below the base and
  // moves to 2075.
  const int now = QDate::currentDate().year();
  const int base = now - 50;
  year += base / 100 * 100;
  if (year < base) year += 100;
  return year;
}

}  // namespace

void FixLocaleFormats(TFormatSettings& settings, std::string_view localeDateSeparator) {
  settings.thousandSeparator = ' ';
  // A separator of one character already fits the char field, and an empty one gives nothing to
  // replace.
  if (localeDateSeparator.size() <= 1) return;
  const std::string trimmed = TrimUTF8(localeDateSeparator);
  // A blank separator, or one starting with a byte above 0x7E, leaves pattern and separator as
  // they were; a lone byte of a multi-byte UTF-8 character would not be valid text.
  if (trimmed.empty() || static_cast<unsigned char>(trimmed.front()) > 0x7E) return;
  const char separator = trimmed.front();
  // Pattern and separator must change together, or splitting the pattern would fail: ". " turns
  // "d. M. yyyy" into "d.M.yyyy" with '.'.
  ReplaceAllInPlace(settings.shortDateFormat, localeDateSeparator, std::string_view(&separator, 1));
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
    // "M/d/yyyy" with '/' gives "!#9/#9/9999;1; ".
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
  // The parts are views into this string, so it has to outlive them.
  const std::string trimmed = TrimUTF8(text);
  const std::vector<std::string_view> parts = SplitAt(trimmed, settings.dateSeparator);
  if (parts.size() != 3) return std::nullopt;
  const std::array<char, 3> order = FieldOrder(settings.shortDateFormat);
  int day = -1, month = -1, year = -1;
  for (size_t i = 0; i < 3; ++i) {
    size_t digits = 0;
    if (order[i] == 'y') {
      year = ReadField(parts[i], 4, digits);
      // Only one or two typed digits get a century; "0026" stays the year 26.
      if (year >= 0 && digits <= 2) year = FullYear(year);
    } else if (order[i] == 'M') {
      month = ReadField(parts[i], 2, digits);
    } else {
      day = ReadField(parts[i], 2, digits);
    }
  }
  // Catches unreadable fields (-1) and a year typed as "0000"; "00" has already become a full
  // year.
  if (day < 0 || month < 0 || year <= 0) return std::nullopt;
  // QDate rejects days the month does not have, such as 30 February.
  const QDate date(year, month, day);
  if (!date.isValid()) return std::nullopt;
  return date;
}

std::string FormatDateLang(std::string_view language, const QDate& date) {
  const std::string current = language.empty() ? DataLanguage() : std::string(language);
  return DateToText(date, DocumentFormatSettings(current));
}

QString ReformatDate(std::string_view text, const TFormatSettings& source,
                     const TFormatSettings& target) {
  const std::optional<QDate> date = TextToDate(text, source);
  if (!date) return {};
  return QString::fromStdString(DateToText(*date, target));
}
