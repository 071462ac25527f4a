// Format settings read from the system locale through Qt.
#include "foundation/format_settings.h"

#include <QLocale>

namespace {
TFormatSettings FromSystemLocale() {
  const QLocale locale = QLocale::system();
  TFormatSettings f;
  f.shortDateFormat = locale.dateFormat(QLocale::ShortFormat).toStdString();
  const QString dec = locale.decimalPoint();
  f.decimalSeparator = dec.isEmpty() ? '.' : static_cast<char>(dec.at(0).toLatin1());
  const QString group = locale.groupSeparator();
  f.thousandSeparator = group.isEmpty() ? ' ' : static_cast<char>(group.at(0).toLatin1());
  f.dateSeparator = '.';
  for (char c : f.shortDateFormat) {
    if (c != 'd' && c != 'M' && c != 'y') {
      f.dateSeparator = c;
      break;
    }
  }
  return f;
}
}  // namespace

const TFormatSettings& DataFormatSettings() {
  static const TFormatSettings data{};
  return data;
}

TFormatSettings& ProcessFormatSettings() {
  static TFormatSettings process = FromSystemLocale();
  return process;
}
