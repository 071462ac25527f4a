// Safe conversions of TVariant values to texts and numbers.
#include "foundation/variant_conversion.h"

#include <cmath>
#include <limits>

#include "foundation/format_settings.h"
#include "foundation/text_conversion.h"

namespace {

// Numbers of a variant (after references) as a double; booleans are 1 and 0.
double NumericValue(const TVariant& v) {
  // Text, empty and null end in the default and give 0.0, so a caller that must parse text has to
  // test the kind before calling.
  switch (v.valueKind()) {
    case TVariant::Kind::Integer:
      return static_cast<double>(v.asInteger());
    case TVariant::Kind::Float:
      return v.asFloat();
    case TVariant::Kind::Boolean:
      return v.asBool() ? 1.0 : 0.0;
    default:
      return 0.0;
  }
}

bool TextIsTrue(std::string_view text) {
  // Setting bit 0x20 lowers an ASCII letter, so "TRUE" and "True" both match. The length must be
  // exactly 4; "true " with a blank goes on to the number test.
  if (text.size() == 4) {
    bool isTrue = true;
    for (size_t i = 0; i < 4; ++i) isTrue = isTrue && (text[i] | 0x20) == "true"[i];
    if (isTrue) return true;
  }
  double number = 0;
  return TryUTF8ToFloatAny(text, number) && number != 0;
}

}  // namespace

QString VarToText(const TVariant& value) {
  const TVariant& v = value.Deref();
  if (v.isEmptyOrNull()) return {};
  // Empty and null have already returned, so the "null" text that VarToUTF8Safe gives for them
  // does not reach the user here.
  if (v.kind() != TVariant::Kind::Float) return UTF8ToStr(VarToUTF8Safe(v));
  std::string s = FloatToUTF8(v.asFloat());
  const char separator = ProcessFormatSettings().decimalSeparator;
  // With ',' as the separator, "1.5" becomes "1,5".
  for (char& c : s) {
    if (c == '.') c = separator;
  }
  return UTF8ToStr(s);
}

std::string VarToUTF8Safe(const TVariant& value) {
  const TVariant& v = value.Deref();
  switch (v.kind()) {
    case TVariant::Kind::Integer:
      return IntToUTF8Cached(v.asInteger());
    case TVariant::Kind::Float:
      return FloatToUTF8(v.asFloat());
    case TVariant::Kind::Boolean:
      return BoolToUTF8(v.asBool());
    case TVariant::Kind::Text:
      return v.asText();
    default:
      return "null";
  }
}

double VarToFloatAny(const TVariant& value) {
  if (value.isNumeric()) return NumericValue(value);
  if (value.valueKind() == TVariant::Kind::Text) return UTF8ToFloatAny(value.asText());
  return 0.0;
}

int64_t VarToInt64Safe(const TVariant& value) {
  const TVariant& v = value.Deref();
  switch (v.kind()) {
    case TVariant::Kind::Text: {
      int64_t n = 0;
      // The result of the parse decides, so whatever a failed read left in n is dropped.
      return TryTextToInt64(v.asText(), n) ? n : 0;
    }
    case TVariant::Kind::Integer:
      return v.asInteger();
    case TVariant::Kind::Float:
    case TVariant::Kind::Boolean: {
      const double d = NumericValue(v);
      // 2^63 itself is out of range; the lowest value is exactly -2^63.
      if (!std::isfinite(d) || d >= 9223372036854775808.0 || d < -9223372036854775808.0) return 0;
      // The cast is defined only inside the range tested above. Rounding cannot leave it, because
      // doubles this close to 2^63 are already whole. 2.5 gives 2 and 3.5 gives 4.
      return static_cast<int64_t>(std::nearbyint(d));  // default mode: halves to even
    }
    default:
      return 0;
  }
}

int64_t VarToID(const TVariant& value) { return VarToInt64Safe(value); }

bool VarToBoolSafe(const TVariant& value) {
  const TVariant& v = value.Deref();
  switch (v.kind()) {
    case TVariant::Kind::Text:
      return TextIsTrue(v.asText());
    case TVariant::Kind::Integer:
    case TVariant::Kind::Float:
    case TVariant::Kind::Boolean:
      // The number is rounded before the test, so 0.4 counts as false here, while VarHasValue
      // compares the unrounded number and says true.
      return VarToInt64Safe(v) != 0;
    default:
      return false;
  }
}

bool VarHasValue(const TVariant& value) {
  const TVariant& v = value.Deref();
  if (v.isNumeric()) return NumericValue(v) != 0;
  if (v.kind() == TVariant::Kind::Text) return !v.asText().empty();
  return !v.isEmptyOrNull();
}
