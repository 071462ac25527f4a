// Readers and writers of integer, decimal and UTF-8/UTF-16 texts.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "foundation/format_settings.h"
#include "foundation/text_conversion.h"

namespace {

// Runs a test under a chosen local decimal separator and restores the old one.
class LocaleSeparator {
 public:
  // The member is initialised before the body runs, so it holds the settings as they were before
  // the separator changes. The settings are shared by the whole process, which is why each test
  // must put them back.
  explicit LocaleSeparator(char separator) : saved_(ProcessFormatSettings()) {
    ProcessFormatSettings().decimalSeparator = separator;
  }
  // Restoring in the destructor also covers a test that returns early.
  ~LocaleSeparator() { ProcessFormatSettings() = saved_; }

 private:
  TFormatSettings saved_;
};

TEST(TextConversion, Utf8AndUtf16RoundTrip) {
  const std::string czech = "\xC4\x8D\x69st\xC3\xBD \xF0\x9F\x98\x80";  // "čistý" + emoji
  // The five letters and the blank take one unit each, and the emoji's surrogate pair brings the
  // size to 8.
  EXPECT_EQ(UTF8ToStr(czech).size(), 8);  // the emoji takes two code units
  EXPECT_EQ(StrToUTF8(UTF8ToStr(czech)), czech);
  EXPECT_TRUE(UTF8ToStr("").isEmpty());
  // Counting stops at the first zero byte. The length 5 is passed explicitly because a view built
  // from the literal alone would already end there.
  EXPECT_EQ(StrLenUTF8(std::string_view("ab\0cd", 5)), 2);
  EXPECT_EQ(StrLenUTF8(""), 0);
  EXPECT_EQ(UTF8ToLowerStr("ABC \xC4\x8C"), QString::fromUtf8("abc \xC4\x8C"));  // Č stays
}

// Blanks may stand before the sign and between sign and digits, but the digits must run to the end
// of the text, so "12 " fails. Overflow fails too instead of wrapping. Failure is reported as -1,
// which a caller cannot tell from the text "-1"; UTF8ToInt64Def lets the caller choose another
// value.
TEST(TextConversion, IntegerRule) {
  struct Case {
    std::string_view text;
    int64_t expected;
  } cases[] = {
      {"", -1},          {"abc", -1},        {"12 ", -1},          {"1x", -1},
      {" -  5", -5},     {"\t\n+7", 7},      {"-", -1},            {"- ", -1},
      {"0", 0},          {"007", 7},         {"1 2", -1},          {"--1", -1},
      {"9223372036854775807", std::numeric_limits<int64_t>::max()},
      {"-9223372036854775808", std::numeric_limits<int64_t>::min()},
      {"9223372036854775808", -1},          {"99999999999999999999", -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(UTF8ToInt64(c.text), c.expected) << c.text;
    EXPECT_EQ(UTF8ToIDDef(c.text), c.expected) << c.text;
  }
  EXPECT_EQ(UTF8ToInt64Def("", 7), 7);
  EXPECT_EQ(UTF8ToInt64Def(" 12", 7), 12);
}

TEST(TextConversion, IntegerTextsFromTableAndWrittenOut) {
  // The values lie on both sides of 999 and at both ends of the type. The smallest one matters
  // because its absolute value does not fit in int64_t, so negating it before writing would
  // overflow.
  const int64_t values[] = {0, 7, 999, 1000, -1, -999, 2000000,
                            std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()};
  for (int64_t v : values) {
    EXPECT_EQ(IntToUTF8Cached(v), std::to_string(v));
    EXPECT_EQ(Int64ToUTF8Cached(v), std::to_string(v));
  }
}

// Everything before the first digit is skipped, including a minus, so "a-12" gives 12. From there
// the digits must reach the end: "12abc" and "x 5 kg" give 0, as does a value beyond 32 bits.
TEST(TextConversion, IntFromText) {
  struct Case {
    std::string_view text;
    int32_t expected;
  } cases[] = {{"", 0},        {"12", 12},   {"12abc", 0},         {"abc12", 12},
               {"a-12", 12},   {"abc", 0},   {"x 5 kg", 0},        {"pH 7", 7},
               {"2147483647", 2147483647},   {"2147483648", 0},    {"No.3", 3}};
  for (const auto& c : cases) EXPECT_EQ(IntFromText(c.text), c.expected) << c.text;
}

// Leading blanks, one sign and a hexadecimal prefix ($, 0x or X) are accepted, but a prefix alone
// is not a number. The value must fit in 32 signed bits, so -2147483648 passes and 2147483648 does
// not. The UTF-8 and QString versions must agree on each case.
TEST(TextConversion, IsIntegerText) {
  struct Case {
    const char* text;
    bool expected;
  } cases[] = {{"12", true},       {"  -12", true},   {"+5", true},         {"$1F", true},
               {"0x1f", true},     {"X1F", true},     {"-$10", true},       {"", false},
               {"12 ", false},     {"1.5", false},    {"$", false},         {"0x", false},
               {"2147483647", true}, {"2147483648", false}, {"-2147483648", true},
               {"+-1", false},     {"1g", false}};
  for (const auto& c : cases) {
    EXPECT_EQ(IsIntegerUTF8(c.text), c.expected) << c.text;
    EXPECT_EQ(IsIntegerText(QString::fromUtf8(c.text)), c.expected) << c.text;
  }
}

TEST(TextConversion, BooleansAndSets) {
  EXPECT_EQ(BoolToUTF8(true), "1");
  EXPECT_EQ(BoolToUTF8(false), "0");
  EXPECT_TRUE(IsTrue(2));
  EXPECT_FALSE(IsTrue(0));
  const uint16_t set = 0x8102;
  EXPECT_EQ(SetToInteger(&set, 2), 0x8102);
  const uint32_t wide = 0xAABBCCDD;
  // Only the given number of bytes is read, starting at the lowest address. On a little-endian
  // machine that is the low byte, 0xDD.
  EXPECT_EQ(SetToInteger(&wide, 1), 0xDD);
  uint8_t bytes[3] = {9, 9, 9};
  // The low byte is written first, so 0x00030201 with size 2 stores 1 and then 2. The third array
  // element guards against writing too far.
  IntegerToSet(0x00030201, bytes, 2);
  EXPECT_EQ(bytes[0], 1);
  EXPECT_EQ(bytes[1], 2);
  EXPECT_EQ(bytes[2], 9);  // untouched beyond the size
}

TEST(TextConversion, FloatWithEitherSeparator) {
  // The same table must hold under both settings, because either separator is accepted whatever
  // the local one is. Two separators in one text, as in "1.234,5", give the default 3, since digit
  // grouping is not understood. The 17-digit case lies beyond 2^53, so the nearest double ends in
  // 568.
  for (char separator : {',', '.'}) {
    LocaleSeparator locale(separator);
    struct Case {
      const char* text;
      double expected;
    } cases[] = {{"2,5", 2.5},   {"2.5", 2.5},   {"-1,25", -1.25}, {" 3 ", 3},
                 {"1e3", 1000},  {".5", 0.5},    {"abc", 3},       {"1.234,5", 3},
                 {"", 3},        {"1,2,3", 3},   {"1e", 3},        {"+4", 4},
                 {"0042", 42},   {"123456789012345", 123456789012345.0},
                 {"12345678901234567", 12345678901234568.0}};
    for (const auto& c : cases)
      EXPECT_DOUBLE_EQ(StrToFloatAny(QString::fromUtf8(c.text), 3), c.expected)
          << c.text << " under '" << separator << "'";
    EXPECT_DOUBLE_EQ(UTF8ToFloatAny("0,75"), 0.75);
    // Without a default argument, unreadable text gives 0.
    EXPECT_DOUBLE_EQ(UTF8ToFloatAny("x"), 0);
  }
}

TEST(TextConversion, IsFloatText) {
  LocaleSeparator locale('.');
  EXPECT_FALSE(IsFloatText("-2147483648"));  // the marker value
  // The comma is accepted although the local separator is a point here.
  EXPECT_TRUE(IsFloatText("3,1"));
  EXPECT_TRUE(IsFloatUTF8("-0.5"));
  EXPECT_FALSE(IsFloatUTF8("1 000"));
  EXPECT_FALSE(IsFloatUTF8(""));
}

// A blank inside the number is skipped and the unit dropped, so "1 234,5 kg" gives 1234.5, while
// the range "7-9" gives 0. The percent sign does not scale: "12 %" is 12. In "ca. 12 %" the dot
// stays with the digits and ".12" is read as 0.12. The degree sign and the C are separate literals
// because C would otherwise be taken as part of the hex escape.
TEST(TextConversion, NumberFromTextAndNonNumericPart) {
  struct Case {
    const char* text;
    double expected;
  } cases[] = {{"1 234,5 kg", 1234.5}, {"7-9", 0}, {"ca. 12 %", 0.12}, {"12 %", 12},
               {"-3.5 \xC2\xB0""C", -3.5}, {"", 0}, {"none", 0}};
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(NumberFromText(QString::fromUtf8(c.text)), c.expected) << c.text;
  // Digits, points and commas are removed and all else stays, including the blank before the unit.
  EXPECT_EQ(NonNumericPart("1.234,5 kg"), " kg");
  EXPECT_EQ(NonNumericPart("12"), "");
}

// RangeValue does not favour one end: "2-4" gives its lower end, "8-10" its upper, and "6-8" gives
// 7, which is neither. RangeEndValue returns the end asked for. A leading minus is a sign and not
// a range, so "-1" has both ends at -1. Empty text gives the default 99.
TEST(TextConversion, RangeValues) {
  LocaleSeparator locale(',');
  struct Case {
    const char* text;
    double value, lower, upper;
  } cases[] = {{"2-4", 2, 2, 4},     {"8-10", 10, 8, 10}, {"6-8", 7, 6, 8},
               {"-1", -1, -1, -1},   {"5", 5, 5, 5},      {"2,5-3.5", 2.5, 2.5, 3.5},
               {"", 99, 99, 99}};
  for (const auto& c : cases) {
    const QString t = QString::fromUtf8(c.text);
    EXPECT_DOUBLE_EQ(RangeValue(t, 99), c.value) << c.text;
    EXPECT_DOUBLE_EQ(RangeEndValue(t, TRangeEnd::Lower, 99), c.lower) << c.text;
    EXPECT_DOUBLE_EQ(RangeEndValue(t, TRangeEnd::Upper, 99), c.upper) << c.text;
  }
  // The lower bound itself belongs to the range.
  EXPECT_TRUE(FloatInRange(1, 1, 2));
  EXPECT_FALSE(FloatInRange(2.01, 1, 2));
}

// Rounding goes towards positive infinity, so -1.5 gives -1. Values too large for int32_t stop at
// its maximum and NaN gives 0; a plain cast of either would be undefined behaviour.
TEST(TextConversion, CeilInt) {
  struct Case {
    double value;
    int32_t expected;
  } cases[] = {{2.0, 2}, {2.01, 3}, {-1.5, -1}, {0, 0}, {-0.0, 0},
               {1e12, std::numeric_limits<int32_t>::max()}, {std::nan(""), 0}};
  for (const auto& c : cases) EXPECT_EQ(CeilInt(c.value), c.expected) << c.value;
}

TEST(TextConversion, FormatDecimals) {
  {
    LocaleSeparator locale('.');
    // The text is padded on the left to 8 characters; a longer one, as in the last case of this
    // block, is not cut.
    EXPECT_EQ(FormatDecimals(2, 3.14159), "    3.14");
    EXPECT_EQ(FormatDecimals(0, 2.5), "       3");
    // The double nearest to 2.675 lies slightly below it, so rounding its exact binary value would
    // give 2.67. The expected 2.68 follows the decimal digits instead.
    EXPECT_EQ(FormatDecimals(2, 2.675), "    2.68");
    EXPECT_EQ(FormatDecimals(3, -1234567.5), "-1234567.500");
  }
  // The block above has ended, so its guard has restored the settings before this one saves them.
  LocaleSeparator locale(',');
  EXPECT_EQ(FormatDecimals(2, 3.14159), "    3,14");
}

TEST(TextConversion, FloatToUTF8IgnoresTheLocale) {
  LocaleSeparator locale(',');
  // The sum is stored as 0.30000000000000004, and the writer must not show that last digit.
  EXPECT_EQ(FloatToUTF8(0.1 + 0.2), "0.3");
  EXPECT_EQ(FloatToUTF8(-2.5), "-2.5");
  EXPECT_EQ(FloatToUTF8(1000000), "1000000");
}

// The suite runs under the Czech locale, where the C library writes and reads
// a decimal comma; these two never do.
TEST(TextConversion, FixedToUTF8KeepsThePoint) {
  // A tie goes to the even digit, so 2.5 without decimals is "2", whereas FormatDecimals gives 3
  // for the same value. A negative number of decimals counts as 0, and large values are written
  // out without an exponent.
  struct Case {
    double value;
    int decimals;
    const char* text;
  } cases[] = {{12.5, 4, "12.5000"}, {0.25, 10, "0.2500000000"}, {-1.005, 0, "-1"},
               {2.5, 0, "2"},        {1e20, 2, "100000000000000000000.00"}, {7, -3, "7"}};
  for (const auto& c : cases) EXPECT_EQ(FixedToUTF8(c.value, c.decimals), c.text) << c.value;
}

// The result counts the bytes read, leading blanks included, so "  -0.25" uses 7. Reading stops at
// the first byte that cannot continue the number, such as the comma in "12,5". An overflowing
// number is still consumed whole and gives infinity.
TEST(TextConversion, ReadLeadingFloat) {
  struct Case {
    std::string_view text;
    std::size_t used;
    double value;
  } cases[] = {{"12.5", 4, 12.5},   {"12.5abc", 4, 12.5}, {"  -0.25", 7, -0.25}, {"+3", 2, 3},
               {"1e3x", 3, 1000},   {"12,5", 2, 12},      {"abc", 0, -1},        {"", 0, -1},
               {"+-1", 0, -1},      {".5", 2, 0.5},       {"1e999", 5, HUGE_VAL}};
  for (const auto& c : cases) {
    // The marker -1 shows that the value is left alone when nothing could be read and the count is
    // 0.
    double value = -1;
    EXPECT_EQ(ReadLeadingFloat(c.text, value), c.used) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
  }
}

}  // namespace
