// Format settings read from the system locale through Qt.
#include "foundation/format_settings.h"

#include <QLocale>

#include "foundation/date_patterns.h"

namespace {

bool IsDateField(char c) { return c == 'd' || c == 'M' || c == 'y'; }

// Separators live in char-sized fields: a separator outside ASCII (such as the
// no-break space of many locales) would put a broken UTF-8 byte into texts.
char AsciiOr(const QString& text, char fallback) {
  if (text.isEmpty() || text.at(0).unicode() > 0x7E || text.at(0).unicode() < 0x20) {
    return fallback;
  }
  return static_cast<char>(text.at(0).unicode());
}

}  // namespace

std::string DateSeparatorText(std::string_view pattern) {
  size_t i = 0;
  while (i < pattern.size() && !IsDateField(pattern[i])) ++i;
  while (i < pattern.size() && IsDateField(pattern[i])) ++i;
  const size_t start = i;
  while (i < pattern.size() && !IsDateField(pattern[i])) ++i;
  if (i == pattern.size()) return {};
  return std::string(pattern.substr(start, i - start));
}

TFormatSettings SystemLocaleFormatSettings() {
  const QLocale locale = QLocale::system();
  TFormatSettings f;
  // A date is shown as it is typed: numeric, with its century.
  f.shortDateFormat = NumericDatePattern(locale.dateFormat(QLocale::ShortFormat).toStdString());
  f.decimalSeparator = AsciiOr(locale.decimalPoint(), '.');
  f.thousandSeparator = AsciiOr(locale.groupSeparator(), ' ');
  const std::string separator = DateSeparatorText(f.shortDateFormat);
  f.dateSeparator = separator.empty() ? '.' : separator.front();
  return f;
}

const TFormatSettings& DataFormatSettings() {
  static const TFormatSettings data{};
  return data;
}

TFormatSettings& ProcessFormatSettings() {
  static TFormatSettings process = SystemLocaleFormatSettings();
  return process;
}
