// CellValue: construction, access and the plain text form.
#include "workbook/cell_value.h"

#include <charconv>
#include <cmath>

namespace workbook {

namespace {
// The accessors return references, so the empties they hand out for a kind without such a part
// must outlive every call.
const std::string kEmptyText;
const RichText kEmptyRich;
const CellValue kEmptyValue;
}  // namespace

std::string RichText::plainText() const {
  std::string s;
  for (const auto& r : runs) s += r.text;
  return s;
}

CellValue CellValue::fromNumber(double value) {
  CellValue v;
  v.kind_ = CellKind::Number;
  v.number_ = value;
  return v;
}

CellValue CellValue::fromText(std::string text) {
  CellValue v;
  v.kind_ = CellKind::Text;
  v.text_ = std::move(text);
  return v;
}

CellValue CellValue::fromBoolean(bool value) {
  CellValue v;
  v.kind_ = CellKind::Boolean;
  // Held as 1 or 0 in the field numbers and dates use, so number(), boolean() and equality need no
  // case of their own for it.
  v.number_ = value ? 1 : 0;
  return v;
}

CellValue CellValue::fromDate(double serial) {
  CellValue v;
  v.kind_ = CellKind::Date;
  v.number_ = serial;
  return v;
}

CellValue CellValue::fromError(std::string code) {
  CellValue v;
  v.kind_ = CellKind::Error;
  v.text_ = std::move(code);
  return v;
}

CellValue CellValue::fromRichText(RichText text) {
  CellValue v;
  v.kind_ = CellKind::RichText;
  // The plain text is joined before the next line moves the runs away; text() and toText() then
  // return it without walking the runs.
  v.text_ = text.plainText();
  v.rich_ = std::make_shared<const RichText>(std::move(text));
  return v;
}

CellValue CellValue::fromFormula(std::string expression, CellValue cached) {
  CellValue v;
  v.kind_ = CellKind::Formula;
  // One sign goes at most: "=A1" is kept as "A1", "==A1" as "=A1".
  if (!expression.empty() && expression.front() == '=') expression.erase(0, 1);
  v.text_ = std::move(expression);
  // A formula given as the result is replaced by its own result, so a cached value is never itself
  // a formula and the accessors go one step down at most.
  if (cached.kind_ == CellKind::Formula) cached = cached.cachedValue();
  v.cached_ = std::make_shared<const CellValue>(std::move(cached));
  return v;
}

CellValue CellValue::fromFormula(std::string expression) {
  return fromFormula(std::move(expression), CellValue());
}

double CellValue::number() const {
  switch (kind_) {
    case CellKind::Number:
    case CellKind::Date:
    case CellKind::Boolean:
      return number_;
    case CellKind::Formula:
      // The pointer is null once a formula has been moved from, which keeps its kind; it then
      // reads as 0.
      return cached_ ? cached_->number() : 0;
    default:
      return 0;
  }
}

// Follows number(), so a date other than 0 is true, while the text "TRUE" is false because text
// counts as 0.
bool CellValue::boolean() const { return number() != 0; }

const std::string& CellValue::text() const {
  switch (kind_) {
    case CellKind::Text:
    case CellKind::Error:
    case CellKind::RichText:
      return text_;
    case CellKind::Formula:
      return cached_ ? cached_->text() : kEmptyText;
    default:
      return kEmptyText;
  }
}

const RichText& CellValue::richText() const { return rich_ ? *rich_ : kEmptyRich; }

const std::string& CellValue::formula() const {
  return kind_ == CellKind::Formula ? text_ : kEmptyText;
}

const CellValue& CellValue::cachedValue() const { return cached_ ? *cached_ : kEmptyValue; }

std::string CellValue::toText() const {
  switch (kind_) {
    case CellKind::Empty:
      return {};
    case CellKind::Number:
    case CellKind::Date:
      return formatNumber(number_);
    case CellKind::Boolean:
      return number_ != 0 ? "TRUE" : "FALSE";
    case CellKind::Formula:
      return cached_ ? cached_->toText() : std::string();
    default:
      return text_;
  }
}

// Kinds must match first: the number 1 differs from the date 1, and a formula from its bare
// result.
bool CellValue::operator==(const CellValue& o) const {
  if (kind_ != o.kind_) return false;
  switch (kind_) {
    case CellKind::Empty:
      return true;
    case CellKind::Number:
    case CellKind::Date:
    case CellKind::Boolean:
      return number_ == o.number_;
    case CellKind::RichText:
      // Compares run by run, so the same words split or formatted differently are unequal.
      return richText() == o.richText();
    case CellKind::Formula:
      return text_ == o.text_ && cachedValue() == o.cachedValue();
    default:
      return text_ == o.text_;
  }
}

std::string formatNumber(double value) {
  if (std::isnan(value) || std::isinf(value)) return "0";
  // Also catches negative zero, which to_chars would write as "-0".
  if (value == 0) return "0";
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  // to_chars writes no terminating zero, so the end comes from r.ptr; the shortest form of a
  // double takes at most 24 characters and fits the buffer.
  return std::string(buf, r.ptr);
}

}  // namespace workbook
