/*
 * Converts positions between decimal degrees and degree-minute-second text, and checks text for
 * that form. ParseGpsPosition hands its numbers to FormatGpsPosition, so typed and parsed
 * positions share one set of limits and one layout. The sign of a coordinate is carried only by
 * its hemisphere letter; the digits come from the absolute value.
 */
#include "records/gps_position.h"

#include <charconv>
#include <cmath>
#include <vector>

namespace {

// Pads but never cuts: 5 becomes "05", while 105 with two digits stays "105".
std::string GpsZeroPad(int value, int digits) {
  std::string text = std::to_string(value);
  if (static_cast<int>(text.size()) < digits) text.insert(0, static_cast<std::size_t>(digits) - text.size(), '0');
  return text;
}

std::string GpsCoordinateText(double value, char positive, char negative) {
  const TDmsParts p = DegreesToDms(std::fabs(value));
  // The degree-sign as UTF-8.
  return GpsZeroPad(p.degrees, 2) + "\xC2\xB0" + GpsZeroPad(p.minutes, 2) + "'" + GpsZeroPad(p.seconds, 2) + "." +
         GpsZeroPad(p.thousandths, 3) + "\"" + (value >= 0 ? positive : negative);
}

// The whole part has to be a number. from_chars stops at the first character it can't use, so the
// end test rejects "14.25x", and isfinite rejects "inf" and "nan", which from_chars accepts.
bool GpsReadNumber(std::string_view part, double& value) {
  std::string text(part);
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.erase(0, 1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end && std::isfinite(value);
}

}  // namespace

TDmsParts DegreesToDms(double absDegrees) {
  TDmsParts p;
  const double degrees = std::floor(absDegrees);
  double rest = (absDegrees - degrees) * 60.0;
  const double minutes = std::floor(rest);
  rest = (rest - minutes) * 60.0;
  const double seconds = std::floor(rest);
  rest = (rest - seconds) * 1000.0;
  p.degrees = static_cast<int>(degrees);
  p.minutes = static_cast<int>(minutes);
  p.seconds = static_cast<int>(seconds);
  p.thousandths = static_cast<int>(std::floor(rest));
  return p;
}

std::string FormatGpsPosition(double latitude, double longitude) {
  // NaN needs the isfinite test, since its comparisons with 90 and 180 are false and would let it
  // through.
  if (!std::isfinite(latitude) || !std::isfinite(longitude) || std::fabs(latitude) > 90.0 ||
      std::fabs(longitude) > 180.0)
    return {};
  return GpsCoordinateText(latitude, 'N', 'S') + ", " + GpsCoordinateText(longitude, 'E', 'W');
}

std::string ParseGpsPosition(std::string_view text) {
  // The page writes "longitude,latitude" with decimal points; more parts are ignored.
  std::vector<std::string_view> parts;
  // The text after the last comma is a part too, so "14.25," yields a second, empty part that
  // GpsReadNumber refuses.
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = text.find(',', start);
    parts.push_back(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  if (parts.size() < 2) return {};
  double longitude = 0, latitude = 0;
  if (!GpsReadNumber(parts[0], longitude) || !GpsReadNumber(parts[1], latitude)) return {};
  // The order changes here: "14.25,50.5" becomes 50°30'00.000"N, 14°15'00.000"E.
  return FormatGpsPosition(latitude, longitude);
}

bool IsGpsPositionText(std::string_view text) {
  if (text.empty()) return true;
  // dd°mm'ss.ttt"H, the longitude's degrees with two or three digits.
  const auto coordinate = [&text](std::size_t degreeDigits, const char* hemispheres) {
    const std::string_view degree = "\xC2\xB0";
    // The bound applies to the first digit only, so '5' with two digits accepts 00 to 59.
    const auto digits = [&text](std::size_t n, char highest) {
      if (text.size() < n) return false;
      for (std::size_t i = 0; i < n; ++i)
        if (text[i] < '0' || text[i] > (i == 0 ? highest : '9')) return false;
      text.remove_prefix(n);
      return true;
    };
    const auto literal = [&text](std::string_view what) {
      if (text.substr(0, what.size()) != what) return false;
      text.remove_prefix(what.size());
      return true;
    };
    // Each matcher removes what it matched from the front of text, so the order of these tests is
    // the order of the text.
    if (!digits(degreeDigits, '9') || !literal(degree) || !digits(2, '5') || !literal("'") || !digits(2, '5') ||
        !literal(".") || !digits(3, '9') || !literal("\"") || text.empty())
      return false;
    if (text.front() != hemispheres[0] && text.front() != hemispheres[1]) return false;
    text.remove_prefix(1);
    return true;
  };
  if (!coordinate(2, "NS") || text.substr(0, 2) != ", ") return false;
  text.remove_prefix(2);
  // A failed try with three digits may have used up part of the text, so the longitude is kept and
  // restored before the try with two.
  const std::string_view longitude = text;
  if (coordinate(3, "EW") && text.empty()) return true;
  text = longitude;
  return coordinate(2, "EW") && text.empty();
}
