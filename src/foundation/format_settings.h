// Number and date format settings: the local format shown to users, the data
// format used inside records ("yyyy-MM-dd", point as decimal separator) and the
// process-wide format that FixLocaleFormats adjusts once at start.
#pragma once

#include <string>

struct TFormatSettings {
  std::string shortDateFormat = "yyyy-MM-dd";  // Delphi-style pattern: d, dd, M, MM, yy, yyyy
  char dateSeparator = '-';
  char decimalSeparator = '.';
  char thousandSeparator = ',';
};

// The format of texts inside data: en-US numbers, dates "yyyy-MM-dd".
const TFormatSettings& DataFormatSettings();

// The process-wide format: read from the system locale on first use. Changed
// only at start (main thread, before other threads run); read from any thread.
TFormatSettings& ProcessFormatSettings();
