// The typed value of one cell: text, number, boolean, date, error, rich text or a
// formula with its cached result. A value type for passing cells in and out; the
// sheet stores cells in a compact form of its own.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "workbook/style.h"

namespace workbook {

enum class CellKind : std::uint8_t { Empty, Number, Text, RichText, Boolean, Date, Error, Formula };

// One run of formatted text. A run without a font takes the cell's font.
struct RichTextRun {
  std::string text;  // UTF-8; "\n" breaks the line
  std::optional<Font> font;
  bool operator==(const RichTextRun&) const = default;
};

struct RichText {
  std::vector<RichTextRun> runs;
  std::string plainText() const;
  bool operator==(const RichText&) const = default;
};

class CellValue {
 public:
  CellValue() = default;
  static CellValue fromNumber(double value);
  static CellValue fromText(std::string text);
  static CellValue fromBoolean(bool value);
  // A date or time as a serial day number (1900 date system, 1.5 = 1900-01-01 12:00).
  static CellValue fromDate(double serial);
  // An error code such as "#N/A" or "#DIV/0!".
  static CellValue fromError(std::string code);
  static CellValue fromRichText(RichText text);
  // A formula without its leading "=", with the result last computed for it.
  static CellValue fromFormula(std::string expression, CellValue cached);
  static CellValue fromFormula(std::string expression);

  CellKind kind() const { return kind_; }
  bool isEmpty() const { return kind_ == CellKind::Empty; }
  // Number and date value; a boolean gives 1 or 0; a formula its cached number; else 0.
  double number() const;
  bool boolean() const;
  // Text and error code; the plain text of rich text; a formula's cached text; else empty.
  const std::string& text() const;
  // The runs of rich text; empty runs for every other kind.
  const RichText& richText() const;
  // The expression of a formula; empty for every other kind.
  const std::string& formula() const;
  // The cached result of a formula; empty for every other kind.
  const CellValue& cachedValue() const;
  // The value as plain text: numbers in their shortest exact form, booleans as
  // "TRUE"/"FALSE", dates as their serial number, formulas as their cached value.
  std::string toText() const;

  bool operator==(const CellValue& other) const;

 private:
  CellKind kind_ = CellKind::Empty;
  double number_ = 0;
  std::string text_;
  std::shared_ptr<const RichText> rich_;
  std::shared_ptr<const CellValue> cached_;
};

// Shortest text that reads back as the same double ("0.1", "1E+20" is written "1e+20").
std::string formatNumber(double value);

}  // namespace workbook
