// Position texts of a company: decimal degrees to degrees, minutes, seconds
// and thousandths ("50°30'00.000"N, 14°15'00.000"E"), and the map page's
// "longitude,latitude" text to that form. No state; any thread.
#pragma once

#include <string>
#include <string_view>

struct TDmsParts {
  int degrees = 0;
  int minutes = 0;
  int seconds = 0;
  int thousandths = 0;
};

// Each unit truncated, never rounded into the next. absDegrees must be >= 0.
TDmsParts DegreesToDms(double absDegrees);
// Latitude, ", ", longitude; empty when either is not a finite number or out of range.
// Longitudes of 100 degrees and more keep their three degree digits.
std::string FormatGpsPosition(double latitude, double longitude);
// "longitude,latitude" → the position text; empty when
// there are fewer than two numbers.
std::string ParseGpsPosition(std::string_view text);
// The empty text or a position text as FormatGpsPosition writes it.
bool IsGpsPositionText(std::string_view text);
