// FormulaValue and the conversions every operator and function shares.
#include "workbook/formula_value.h"

#include <charconv>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "foundation/char_classes.h"
#include "foundation/text_conversion.h"

namespace workbook {

namespace {
// Builds formula values and converts them between number, text, logical and error by one set of
// rules. This table pairs the error codes with their spellings and serves both directions of
// lookup. The factory functions keep a value's kind and its payload in step, and the conversions
// switch on the kind. Problems travel as Error values instead of exceptions: an error put into a
// conversion to number or logical comes out unchanged, and text that cannot be converted becomes
// #VALUE!.
constexpr std::array<std::pair<FormulaError, std::string_view>, 7> kErrorTexts{{
    {FormulaError::Null, "#NULL!"},
    {FormulaError::Div0, "#DIV/0!"},
    {FormulaError::Value, "#VALUE!"},
    {FormulaError::Ref, "#REF!"},
    {FormulaError::Name, "#NAME?"},
    {FormulaError::Num, "#NUM!"},
    {FormulaError::NA, "#N/A"},
}};

bool EqualsAsciiNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    // Only ASCII letters are folded, by hand, so the result does not depend on the C locale and
    // bytes of UTF-8 characters must match exactly.
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return true;
}
}  // namespace

std::string_view formulaErrorText(FormulaError error) {
  for (const auto& [e, text] : kErrorTexts)
    if (e == error) return text;
  return "#VALUE!";
}

std::optional<FormulaError> formulaErrorFromText(std::string_view text) {
  // The whole text must match, in either case: "#n/a" is found, "#N/A " with a trailing space is
  // not.
  for (const auto& [e, t] : kErrorTexts)
    if (EqualsAsciiNoCase(t, text)) return e;
  return std::nullopt;
}

FormulaValue FormulaValue::number(double v) {
  FormulaValue r;
  // Infinity and NaN become #NUM! here, so a value of kind Number is finite and callers can pass
  // on the result of an overflowing calculation unchecked.
  if (!std::isfinite(v)) return error(FormulaError::Num);
  r.kind_ = Kind::Number;
  r.number_ = v;
  return r;
}

FormulaValue FormulaValue::text(std::string v) {
  FormulaValue r;
  r.kind_ = Kind::Text;
  r.text_ = std::move(v);
  return r;
}

FormulaValue FormulaValue::boolean(bool v) {
  FormulaValue r;
  r.kind_ = Kind::Bool;
  // Logicals share number_ with numbers, which is why numberValue() of TRUE is 1 and boolValue()
  // works for both kinds.
  r.number_ = v ? 1 : 0;
  return r;
}

FormulaValue FormulaValue::error(FormulaError e) {
  FormulaValue r;
  r.kind_ = Kind::Error;
  r.error_ = e;
  return r;
}

bool FormulaValue::operator==(const FormulaValue& other) const {
  // Kinds are compared first, so the number 1 and TRUE are different although both hold 1 in
  // number_. Texts are compared with case.
  if (kind_ != other.kind_) return false;
  switch (kind_) {
    case Kind::Empty: return true;
    case Kind::Number:
    case Kind::Bool: return number_ == other.number_;
    case Kind::Text: return text_ == other.text_;
    case Kind::Error: return error_ == other.error_;
  }
  return false;
}

std::string formatGeneralNumber(double value, char decimalSeparator) {
  // Also catches negative zero, which would otherwise be written with its sign.
  if (value == 0) return "0";
  char buf[64];
  // With 15 digits, the binary noise of 0.1 + 0.2 disappears and the text is 0.3. From 1E+15
  // upwards, and for very small values, this format switches to an exponent.
  const auto written = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
  std::string s(buf, written.ptr);
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Keep the exponent form as the spreadsheet writes it ("1E+21").
  auto e = s.find('E');
  // The exponent is split off before zeros are trimmed, so that those of "1E+20" are not taken for
  // trailing ones. Without an 'E', find gives npos and the mantissa is the whole text.
  std::string mantissa = s.substr(0, e);
  std::string exponent = e == std::string::npos ? "" : s.substr(e);
  // Only zeros after a decimal point may go; without this test 100 would shrink to 1.
  if (mantissa.find('.') != std::string::npos) {
    while (!mantissa.empty() && mantissa.back() == '0') mantissa.pop_back();
    if (!mantissa.empty() && mantissa.back() == '.') mantissa.pop_back();
  }
  if (decimalSeparator != '.') {
    auto dot = mantissa.find('.');
    if (dot != std::string::npos) mantissa[dot] = decimalSeparator;
  }
  return mantissa + exponent;
}

std::string formulaValueToText(const FormulaValue& value, char decimalSeparator) {
  switch (value.kind()) {
    case FormulaValue::Kind::Empty: return {};
    case FormulaValue::Kind::Number: return formatGeneralNumber(value.numberValue(), decimalSeparator);
    case FormulaValue::Kind::Text: return value.textValue();
    case FormulaValue::Kind::Bool: return value.boolValue() ? "TRUE" : "FALSE";
    case FormulaValue::Kind::Error: return std::string(formulaErrorText(value.errorValue()));
  }
  return {};
}

FormulaValue formulaValueToNumber(const FormulaValue& value) {
  switch (value.kind()) {
    case FormulaValue::Kind::Empty: return FormulaValue::number(0);
    case FormulaValue::Kind::Number: return value;
    // A logical already holds 1 or 0, so it only changes its kind.
    case FormulaValue::Kind::Bool: return FormulaValue::number(value.numberValue());
    case FormulaValue::Kind::Error: return value;
    case FormulaValue::Kind::Text: break;
  }
  std::string t(TrimWhiteSpace(value.textValue()));
  // Blank text is #VALUE!, unlike an empty value, which counts as 0. The return also guards the
  // t[0] below.
  if (t.empty()) return FormulaValue::error(FormulaError::Value);
  // Read without the C locale; "inf", "nan" and hex forms are no numbers of a spreadsheet.
  bool plain = t.find_first_not_of("0123456789.+-eE") == std::string::npos;
  // from_chars accepts a minus sign but no plus, so a leading plus is stepped over.
  const char* first = t.data() + (t[0] == '+' ? 1 : 0);
  double d = 0;
  const auto [end, ec] = std::from_chars(first, t.data() + t.size(), d);
  // The number must use up the whole text: "12 kg" stops early and gives #VALUE!, and so does
  // "1e999", which sets ec because it is out of range.
  if (!plain || ec != std::errc() || end != t.data() + t.size()) return FormulaValue::error(FormulaError::Value);
  return FormulaValue::number(d);
}

FormulaValue formulaValueToBool(const FormulaValue& value) {
  switch (value.kind()) {
    case FormulaValue::Kind::Empty: return FormulaValue::boolean(false);
    case FormulaValue::Kind::Number:
    case FormulaValue::Kind::Bool: return FormulaValue::boolean(value.numberValue() != 0);
    case FormulaValue::Kind::Error: return value;
    case FormulaValue::Kind::Text: break;
  }
  // Texts are not read as numbers here, so "1" is #VALUE! while the number 1 is true.
  if (EqualsAsciiNoCase(value.textValue(), "TRUE")) return FormulaValue::boolean(true);
  if (EqualsAsciiNoCase(value.textValue(), "FALSE")) return FormulaValue::boolean(false);
  return FormulaValue::error(FormulaError::Value);
}

std::string describeFormulaValue(const FormulaValue& value) {
  switch (value.kind()) {
    case FormulaValue::Kind::Empty: return "(empty)";
    // The kind is written in front so that the number 1 and the text "1" can be told apart.
    case FormulaValue::Kind::Number: return "number " + formatGeneralNumber(value.numberValue());
    case FormulaValue::Kind::Text: return "text \"" + value.textValue() + "\"";
    case FormulaValue::Kind::Bool: return value.boolValue() ? "TRUE" : "FALSE";
    case FormulaValue::Kind::Error: return "error " + std::string(formulaErrorText(value.errorValue()));
  }
  return {};
}

}  // namespace workbook
