// Shown texts of values under number formats, in the Czech and the English form.
#include <gtest/gtest.h>

#include "workbook/number_display.h"

using namespace workbook;

TEST(NumberDisplay, FormatsInBothForms) {
  const std::string nbsp = "\xC2\xA0";
  struct Case {
    CellValue value;
    const char* format;
    std::string czech, english;
  } cases[] = {
      {CellValue::fromNumber(1234.5), "General", "1234,5", "1234.5"},
      {CellValue::fromNumber(0.1 + 0.2), "General", "0,3", "0.3"},
      {CellValue::fromNumber(1e12), "General", "1E+12", "1E+12"},
      {CellValue::fromNumber(-1234567.891), "#,##0.00", "-1" + nbsp + "234" + nbsp + "567,89", "-1,234,567.89"},
      {CellValue::fromNumber(0.256), "0.0%", "25,6%", "25.6%"},
      {CellValue::fromNumber(5), "000", "005", "005"},
      {CellValue::fromNumber(1234), "#,##0,", "1", "1"},
      {CellValue::fromNumber(12345.678), "0.00E+00", "1,23E+04", "1.23E+04"},
      {CellValue::fromNumber(-5), "#,##0.0;[Red]-#,##0.0", "-5,0", "-5.0"},
      {CellValue::fromNumber(-5), "0;(0);\"nula\"", "(5)", "(5)"},
      {CellValue::fromNumber(0), "0;(0);\"nula\"", "nula", "nula"},
      {CellValue::fromNumber(99.5), "#,##0.00 \"Kč\"", "99,50 Kč", "99.50 Kč"},
      {CellValue::fromNumber(7), "[$€-407] #,##0", "€ 7", "€ 7"},
      {CellValue::fromDate(46005.5), "d.m.yyyy", "14.12.2025", "14.12.2025"},
      {CellValue::fromDate(46005.5), "mm-dd-yy", "14.12.2025", "12/14/2025"},
      {CellValue::fromDate(46005.5), "dddd d. mmmm yyyy h:mm", "neděle 14. prosinec 2025 12:00",
       "Sunday 14. December 2025 12:00"},
      {CellValue::fromDate(1.75), "[h]:mm:ss", "42:00:00", "42:00:00"},
      {CellValue::fromDate(0.25), "h:mm AM/PM", "6:00 AM", "6:00 AM"},
      {CellValue::fromBoolean(true), "General", "PRAVDA", "TRUE"},
      {CellValue::fromText("vzorek"), "@\" (text)\"", "vzorek (text)", "vzorek (text)"},
      {CellValue::fromError("#DIV/0!"), "0.00", "#DIV/0!", "#DIV/0!"},
      {CellValue::fromFormula("A1*2", CellValue::fromNumber(2.5)), "0.0", "2,5", "2.5"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(displayText(c.value, c.format, NumberLocale::Czech).text, c.czech) << c.format;
    EXPECT_EQ(displayText(c.value, c.format, NumberLocale::English).text, c.english) << c.format;
  }
  const DisplayText red = displayText(CellValue::fromNumber(-1), "0;[Red]-0", NumberLocale::Czech);
  EXPECT_EQ(red.color, Color::rgb(0xFF0000));
  EXPECT_TRUE(red.numeric);
}
