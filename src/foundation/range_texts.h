// Number ranges typed as text ("a - b", either decimal separator).
#pragma once

#include <QString>

#include "foundation/text_conversion.h"

// One end of a range text "a - b" as a number (either decimal separator); a
// negative single number is read whole; 0 when empty.
double RangeValue(const QString& text, TRangeEnd end);
// Without "-": the text's number equals value; otherwise value lies between the ends.
bool InRange(const QString& text, double value);
