// The text a cell shows: its value formatted by its number format (sections, digits,
// grouping, percent, scientific, literals, colours, dates and times) in the Czech or
// the English form of numbers, dates and truth values. Any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "workbook/cell_value.h"
#include "workbook/style.h"

namespace workbook {

enum class NumberLocale : std::uint8_t {
  Czech,    // 1 234,5; 14.12.2026; PRAVDA
  English,  // 1,234.5; 12/14/2026 for the built-in short date; TRUE
};

struct DisplayText {
  std::string text;  // UTF-8
  Color color;       // from a [Red]-style code of the format; unset: the font's colour
  bool numeric = false;  // numbers and dates align right under "General" alignment
};

// The shown text of a value under a number format. A formula shows its cached value.
DisplayText displayText(const CellValue& value, std::string_view format, NumberLocale locale);

// A number as "General" shows it in at most maxChars characters (sign, decimal
// separator and exponent included), rounded to fit as a narrow column shows it;
// empty when even the shortest form takes more.
std::string generalNumberText(double value, NumberLocale locale, int maxChars);

// True for a format that shows numbers in the "General" form.
bool isGeneralFormat(std::string_view format);

}  // namespace workbook
