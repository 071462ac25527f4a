// Turning texts that look like numbers or dates into numbers and dates, for
// template runs that ask for it. Czech forms: "1 234,5", "-0,25", "5.3.2020",
// "5. 3. 2020"; dates of the data also as "2020-03-05". Codes stay text:
// "1.2", "2.5.1", "007", "64-17-5" and numbers of more than 11 digits
// (article numbers would otherwise show in exponent form).
#pragma once

#include <optional>
#include <string_view>

namespace workbook {

struct TextAsValue {
  double number = 0;    // the number, or the day serial of a date
  bool isDate = false;  // the cell should get a date format
  // The date format that prints the date as it was written ("yyyy-mm-dd" for
  // a date of the data); empty for the default date format.
  std::string_view dateFormat;
};

std::optional<TextAsValue> convertTextToValue(std::string_view text);

// Day serial of a calendar date (1 = 1900-01-01 as spreadsheets count, with
// the serials after February 1900 as files store them); none for a non-date.
std::optional<double> dateSerial(int year, int month, int day);

}  // namespace workbook
