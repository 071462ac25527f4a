/*
 * Reads typed number ranges such as "2 - 5": RangeValue picks one end, and InRange tests a value
 * against both, ends included.
 */
#include "foundation/range_texts.h"

#include <QStringList>

#include "foundation/text_conversion.h"

double RangeValue(const QString& text, TRangeEnd end) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return 0;
  const QStringList parts = trimmed.split(QLatin1Char('-'));
  // A leading "-" leaves the first piece empty, so "-5" is read whole.
  if (parts.size() < 2 || parts.first().trimmed().isEmpty()) return NumberFromText(trimmed);
  return NumberFromText((end == TRangeEnd::Lower ? parts.first() : parts.last()).trimmed());
}

bool InRange(const QString& text, double value) {
  if (!text.contains(QLatin1Char('-'))) return NumberFromText(text.trimmed()) == value;
  return value >= RangeValue(text, TRangeEnd::Lower) && value <= RangeValue(text, TRangeEnd::Upper);
}
