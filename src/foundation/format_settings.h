// Number and date format settings: the local format shown to users, the data
// format used inside records ("yyyy-MM-dd", point as decimal separator) and the
// process-wide format that FixLocaleFormats adjusts once at start.
#pragma once

#include <string>
#include <string_view>

struct TFormatSettings {
  std::string shortDateFormat = "yyyy-MM-dd";  // pattern letters: d, dd, M, MM, yy, yyyy
  char dateSeparator = '-';
  char decimalSeparator = '.';
  char thousandSeparator = ',';
};

// The format of texts inside data: en-US numbers, dates "yyyy-MM-dd".
const TFormatSettings& DataFormatSettings();

// The process-wide format: read from the system locale on first use. Changed
// only at start (main thread, before other threads run); read from any thread.
TFormatSettings& ProcessFormatSettings();

// The format of the system locale as it is, before any adjustment.
TFormatSettings SystemLocaleFormatSettings();

// The whole text between the first two fields of a short date pattern, such
// as ". " in "d. M. yyyy"; empty when the pattern has no second field.
std::string DateSeparatorText(std::string_view shortDateFormat);
