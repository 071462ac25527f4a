// Position texts: truncating degrees-minutes-seconds, hemispheres, the page's
// "longitude,latitude" order and the check of typed positions.
#include <gtest/gtest.h>

#include "records/gps_position.h"

namespace {

// The degree sign as the texts hold it.
std::string Dms(const std::string& text) {
  std::string out;
  // The sign is two bytes in UTF-8, so one '*' grows into two chars and the result is longer than
  // the input.
  for (char c : text) out += c == '*' ? std::string("\xC2\xB0") : std::string(1, c);
  return out;
}

TEST(GpsPosition, FormatTable) {
  struct Case {
    double latitude, longitude;
    const char* expected;  // '*' stands for the degree sign
  };
  // The sign of a coordinate becomes its hemisphere letter. For -33.8688 the rest 0.8688 gives
  // 52.128 minutes and 0.128 of a minute gives 7.680 seconds, south.
  const Case cases[] = {
      {50.5, -14.25, "50*30'00.000\"N, 14*15'00.000\"W"},
      {-33.8688, 151.2093, "33*52'07.680\"S, 151*12'33.480\"E"},  // three degree digits kept
      {0.0, 0.0, "00*00'00.000\"N, 00*00'00.000\"E"},
      {49.999999, 99.999999, "49*59'59.996\"N, 99*59'59.996\"E"},  // truncated, never rounded up
      {50.0, 180.0, "50*00'00.000\"N, 180*00'00.000\"E"},
      {91.0, 14.0, ""},
      {50.0, 181.0, ""},
  };
  // Out of range means empty text: a latitude of 91 or a longitude of 181 is refused, while 180
  // itself is accepted.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(FormatGpsPosition(c.latitude, c.longitude), Dms(c.expected));
  }
}

TEST(GpsPosition, DmsTruncatesEachUnit) {
  const TDmsParts p = DegreesToDms(14.25);
  EXPECT_EQ(p.degrees, 14);
  EXPECT_EQ(p.minutes, 15);
  EXPECT_EQ(p.seconds, 0);
  EXPECT_EQ(p.thousandths, 0);
}

TEST(GpsPosition, PageTextIsLongitudeFirst) {
  EXPECT_EQ(ParseGpsPosition("14.25,50.5"), Dms("50*30'00.000\"N, 14*15'00.000\"E"));
  // Blanks around the numbers are skipped and a third value is ignored.
  EXPECT_EQ(ParseGpsPosition(" 14.25 , 50.5 ,7"), Dms("50*30'00.000\"N, 14*15'00.000\"E"));
  EXPECT_EQ(ParseGpsPosition("14.25"), "");
  EXPECT_EQ(ParseGpsPosition("east,50.5"), "");
  EXPECT_EQ(ParseGpsPosition(""), "");
}

TEST(GpsPosition, TypedTextCheck) {
  // An empty text passes the check, so a position may be left out.
  for (const char* good : {"", "50*30'00.000\"N, 14*15'00.000\"E", "33*52'07.680\"S, 151*12'33.480\"E"})
    EXPECT_TRUE(IsGpsPositionText(Dms(good))) << good;
  // Refused are a lone latitude, 60 minutes, swapped hemispheres, trailing text and a single
  // degree digit.
  for (const char* bad : {"50*30'00.000\"N", "50*60'00.000\"N, 14*15'00.000\"E", "50*30'00.000\"E, 14*15'00.000\"N",
                          "50*30'00.000\"N, 14*15'00.000\"E!", "5*30'00.000\"N, 14*15'00.000\"E"})
    EXPECT_FALSE(IsGpsPositionText(Dms(bad))) << bad;
}

}  // namespace
