// Number formats and date serials: the built-in format numbers of workbook files,
// recognising date formats, and converting calendar dates to serial day numbers.
#pragma once

#include <string>
#include <string_view>

namespace workbook {

// The format text of a built-in format number (0 "General", 14 a short date ...);
// empty for a number without a built-in format.
std::string_view builtinNumberFormat(int id);
// The built-in number of a format text, or -1 when it has none.
int builtinNumberFormatId(std::string_view format);

// True when the format shows a date or a time (d, m, y, h, s outside quotes,
// brackets of colours and escapes; elapsed-time formats count as time).
bool isDateFormat(std::string_view format);
// True when a date format shows no calendar date, only a time of day or a duration
// ("h:mm", "[h]:mm:ss", "mm:ss"): its values mean the same in either date system.
bool isTimeOnlyFormat(std::string_view format);

// The short date format given to a cell that receives a date and has none.
inline constexpr std::string_view kDefaultDateFormat = "d.m.yyyy";

struct DateTime {
  int year = 1900, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0;
  bool operator==(const DateTime&) const = default;
};

// Serial day number of the 1900 date system (1900-01-01 is 1; 1900-02-29 exists as 60,
// as every spreadsheet program counts it). Dates before 1900 give 0.
double dateToSerial(const DateTime& date);
// Calendar date of a serial day number (rounded to whole seconds).
DateTime serialToDate(double serial);
// Days between the 1900 and the 1904 date systems.
inline constexpr double kDate1904Offset = 1462;

}  // namespace workbook
