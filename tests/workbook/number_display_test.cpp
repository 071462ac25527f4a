// Shown texts of values under number formats, in the Czech and the English form.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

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
      {CellValue::fromDate(0.75), "h:mm am/pm", "6:00 pm", "6:00 pm"},  // the marker's own case
      {CellValue::fromDate(0.25), "h a/p", "6 a", "6 a"},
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

// Rounding, fractions, engineering notation and fractions of a second as spreadsheet
// programs show them (English form; the Czech one differs only in its separators).
TEST(NumberDisplay, RoundsAndShowsFormsAsSpreadsheetProgramsDo) {
  struct Case {
    double value;
    const char* format;
    const char* shown;
  } cases[] = {
      // Half away from zero on the decimal value (binary 43.625 is exact; 1.005 is not).
      {43.625, "0.00", "43.63"},
      {0.2395, "0.0%", "24.0%"},
      {1.005, "0.00", "1.01"},
      {-2.5, "0", "-3"},
      {0.5, "0", "1"},
      {2.675, "#,##0.00", "2.68"},
      {0.0049, "0.00", "0.00"},
      {999.995, "0.00", "1000.00"},
      {0.006, "0.00", "0.01"},
      // Fractions: the closest one within the denominator's places, or a fixed denominator.
      {12345.6667, "# ?/?", "12345 2/3"},
      {0.75, "# ?/?", "3/4"},  // no whole part: no blank before the fraction
      {0.75, "?/8", "6/8"},
      {1.5, "?/?", "3/2"},
      {3.14159, "# ?" "?/??", "3 14/99"},
      {-1.25, "# ?/?", "-1 1/4"},
      {7, "# ?/?", "7    "},
      {0.3, "# ?" "?/100", "30/100"},
      {0.3, "? ?/?", "  2/7"},  // a '?' whole part keeps its place
      // Engineering notation keeps the exponent a multiple of three.
      {12345, "##0.0E+0", "12.3E+3"},
      {0.0123, "##0.0E+0", "12.3E-3"},
      {999999, "##0.0E+0", "1.0E+6"},
      {1234567, "##0.0E+0", "1.2E+6"},
      {12345, "00.0E+0", "12.3E+3"},
      {9.9999, "0.00E+00", "1.00E+01"},
      // Fractions of a second print their digits; rounding reaches the whole time.
      {(12 * 3600 + 34 * 60 + 56.789) / 86400, "hh:mm:ss.000", "12:34:56.789"},
      {(25 * 3600 + 0.26) / 86400, "[h]:mm:ss.0", "25:00:00.3"},
      {(59.96) / 86400, "mm:ss.0", "01:00.0"},
      {(3 * 60 + 7.5) / 86400, "mmss.0", "0307.5"},
      {(23 * 3600 + 59 * 60 + 59.9996) / 86400, "[h]:mm:ss", "24:00:00"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(displayText(CellValue::fromNumber(c.value), c.format, NumberLocale::English).text, c.shown)
        << c.value << " " << c.format;
  EXPECT_EQ(displayText(CellValue::fromNumber(43.625), "0.00", NumberLocale::Czech).text, "43,63");
  EXPECT_EQ(displayText(CellValue::fromDate(56.789 / 86400), "ss.000", NumberLocale::Czech).text, "56,789");
}

// A General number too wide for its column is rounded to the characters it has; the
// shortest form that still says something wins, and nothing fits below that.
TEST(NumberDisplay, GeneralNumbersRoundToFit) {
  struct Case {
    double value;
    int chars;
    const char* shown;
  } cases[] = {
      {123456.789, 11, "123456.789"},
      {123456.789, 7, "123457"},
      {123456.789, 6, "123457"},
      {123456.789, 5, "1E+05"},
      {-123456.789, 8, "-123457"},
      {0.123456789, 5, "0.123"},
      {0.000012345, 6, "1E-05"},
      {0.000012345, 8, "0.000012"},
      {12345678901234.0, 9, "1.235E+13"},
      {0.5, 1, "1"},  // rounded to a whole number, as a one-digit cell shows it
      {123456.789, 4, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(generalNumberText(c.value, NumberLocale::English, c.chars), c.shown) << c.value << " in " << c.chars;
  EXPECT_EQ(generalNumberText(0.123456789, NumberLocale::Czech, 5), "0,123");
}


// A short figure takes a quicker way to its General text than one that must be rounded:
// both ways show the same, at the edges of the fixed range and of the ten places too.
TEST(NumberDisplay, ShortFiguresShowAsRoundedOnes) {
  std::vector<double> values = {1e-9,         9.99e-10,       1.5e-9,        0.1 + 0.2,   1.0 / 3,      2.0 / 3,
                                0.5,          12.5,           1234.5,        0.000123456789, 0.0001234567891,
                                123456.789,   123456.7891,    1234567890.5,  12345678901.0, 99999999999.0,
                                99999999999.5, 99999999999.99999, 1e11,      1e11 - 1,    43.625,       0.1234567895,
                                9.9999999995, 999999999.95,   5e-324,        1e300,       1e15,         7.0};
  // Figures as lists hold them: a few decimals, whole amounts and their thousandths.
  std::uint64_t seed = 12345;
  for (int i = 0; i < 3000; ++i) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    const double whole = static_cast<double>(seed >> 40);
    values.push_back(whole / std::pow(10.0, static_cast<double>((seed >> 8) % 14)));
  }
  for (double v : values)
    for (double signed_ : {v, -v})
      for (NumberLocale locale : {NumberLocale::Czech, NumberLocale::English})
        EXPECT_EQ(displayText(CellValue::fromNumber(signed_), "General", locale).text,
                  generalNumberText(signed_, locale, 1000))
            << signed_;
}
// Literal text among the digits stays where the format writes it, and the minus sign
// of a negative value goes before everything, leading literals included.
TEST(NumberDisplay, LiteralTextKeepsItsPlace) {
  struct Case {
    double value;
    const char* format;
    const char* shown;
  } cases[] = {
      {-1.2, "\"$\"#,##0.00", "-$1.20"},
      {1.2, "\"$\"#,##0.00", "$1.20"},
      {-1234.5, "[$€-407] #,##0.00", "-€ 1,234.50"},
      {-5, "\"Kč \"0", "-Kč 5"},
      {-0.001, "\"$\"0.00", "$0.00"},  // rounds to zero: no minus
      {1, "00000\\-0000", "00000-0001"},
      {123456789, "00000\\-0000", "12345-6789"},
      {1234, "#-#", "123-4"},
      {5, "#-#", "-5"},
      {1234, "0\"-\"0", "123-4"},
      {1234567, "000\" \"000\" \"000", "001 234 567"},
      {420123456789, "\"+\"000 000 000 000", "+420 123 456 789"},
      {60200, "000 00", "602 00"},
      {12, "0\" ks\"", "12 ks"},
      {-12, "0\" ks\"", "-12 ks"},
      {1.5, "0.0\" m\"\"²\"", "1.5 m²"},
      {1234.5, "#,##0.0 \"kg\"", "1,234.5 kg"},
      {0.5, "#.##", ".5"},
      {0.5, "?.??", " .5 "},
      {12.5, "0.0?", "12.5 "},
      {1234567, "#,##0", "1,234,567"},
      {0, "#,###", ""},
      {5, "000,000", "000,005"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(displayText(CellValue::fromNumber(c.value), c.format, NumberLocale::English).text, c.shown)
        << c.value << " " << c.format;
  EXPECT_EQ(displayText(CellValue::fromNumber(-1.2), "\"$\"#,##0.00", NumberLocale::Czech).text, "-$1,20");
}
