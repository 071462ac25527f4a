/*
 * Reads typed text through the shared float reader and also turns infinities and NaN into nothing.
 */
#include "foundation/typed_number.h"

#include <cmath>

#include "foundation/text_conversion.h"

std::optional<double> ReadTypedNumber(std::string_view text) {
  double value = 0;
  if (!TryUTF8ToFloatAny(text, value) || !std::isfinite(value)) return std::nullopt;
  return value;
}
