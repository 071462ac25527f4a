// FormulaValue: the value a formula or a template expression works with:
// empty, number, text, logical or error. Dates are numbers (day serials).
#pragma once

#include <string>
#include <string_view>
#include <optional>

namespace workbook {

enum class FormulaError { Null, Div0, Value, Ref, Name, Num, NA };

// "#DIV/0!" and friends, as written in cells and files.
std::string_view formulaErrorText(FormulaError error);
// The error of a text such as "#N/A"; none for any other text.
std::optional<FormulaError> formulaErrorFromText(std::string_view text);

class FormulaValue {
 public:
  enum class Kind { Empty, Number, Text, Bool, Error };

  FormulaValue() = default;
  static FormulaValue number(double v);
  static FormulaValue text(std::string v);
  static FormulaValue boolean(bool v);
  static FormulaValue error(FormulaError e);

  Kind kind() const { return kind_; }
  bool isEmpty() const { return kind_ == Kind::Empty; }
  bool isNumber() const { return kind_ == Kind::Number; }
  bool isText() const { return kind_ == Kind::Text; }
  bool isBool() const { return kind_ == Kind::Bool; }
  bool isError() const { return kind_ == Kind::Error; }

  double numberValue() const { return number_; }
  bool boolValue() const { return number_ != 0; }
  const std::string& textValue() const { return text_; }
  FormulaError errorValue() const { return error_; }

  bool operator==(const FormulaValue& other) const;

 private:
  Kind kind_ = Kind::Empty;
  double number_ = 0;
  std::string text_;
  FormulaError error_ = FormulaError::Value;
};

// A number in the general form of a spreadsheet: up to 15 significant digits,
// no trailing zeros, the given decimal separator.
std::string formatGeneralNumber(double value, char decimalSeparator = '.');

// The text of a value as concatenation sees it (TRUE/FALSE, errors by name).
std::string formulaValueToText(const FormulaValue& value, char decimalSeparator = '.');

// A value as a number for arithmetic: empty is 0, logicals 1/0, texts that
// read as numbers (point as decimal separator) their number; else #VALUE!.
FormulaValue formulaValueToNumber(const FormulaValue& value);

// A value as a logical for IF, AND, OR, NOT; texts TRUE/FALSE only, else #VALUE!.
FormulaValue formulaValueToBool(const FormulaValue& value);

// For debugging and test output.
std::string describeFormulaValue(const FormulaValue& value);

}  // namespace workbook
