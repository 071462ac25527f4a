// Safe conversions of TVariant values, references included.
#include <gtest/gtest.h>

#include "foundation/format_settings.h"
#include "foundation/variant_conversion.h"

namespace {

// The outer reference leads through the inner one to the text, so conversions must follow a chain
// and not just one step. A reference to null reports the kind Null itself.
TEST(VariantConversion, ReferencesAreFollowed) {
  const TVariant null = TVariant::Null();
  const TVariant refToNull = TVariant::Ref(null);
  const TVariant text("5");
  const TVariant inner = TVariant::Ref(text);
  const TVariant outer = TVariant::Ref(inner);
  EXPECT_EQ(refToNull.valueKind(), TVariant::Kind::Null);
  EXPECT_EQ(VarToUTF8Safe(refToNull), "null");
  EXPECT_FALSE(VarHasValue(refToNull));
  EXPECT_EQ(VarToInt64Safe(outer), 5);
  EXPECT_EQ(VarToUTF8Safe(outer), "5");
}

TEST(VariantConversion, Texts) {
  // The settings are shared by the whole process: a copy is kept here and put back at the end, or
  // later tests would see a changed separator. The EXPECT checks do not leave the test early, so
  // the last line is reached.
  const TFormatSettings saved = ProcessFormatSettings();
  ProcessFormatSettings().decimalSeparator = ',';
  EXPECT_EQ(VarToText(TVariant::Null()), "");
  EXPECT_EQ(VarToText(TVariant()), "");
  EXPECT_EQ(VarToText(2.5), "2,5");  // the process-wide format
  EXPECT_EQ(VarToText(true), "1");
  EXPECT_EQ(VarToText(int64_t{-7}), "-7");
  EXPECT_EQ(VarToText("\xC4\x8D"), QString::fromUtf8("\xC4\x8D"));
  ProcessFormatSettings().decimalSeparator = '.';
  EXPECT_EQ(VarToUTF8Safe(TVariant::Null()), "null");
  EXPECT_EQ(VarToUTF8Safe(TVariant()), "null");
  EXPECT_EQ(VarToUTF8Safe(false), "0");
  // The sum is 0.30000000000000004 as a double; the text is rounded to fewer digits.
  EXPECT_EQ(VarToUTF8Safe(0.1 + 0.2), "0.3");
  EXPECT_EQ(VarToUTF8Safe("x"), "x");
  ProcessFormatSettings() = saved;
}

TEST(VariantConversion, Numbers) {
  // The expected integer holds for VarToInt64Safe and VarToID alike. Halves go to the even
  // neighbour, so 2.5 gives 2 and 3.5 gives 4. Hexadecimal texts count for integers only: $1F is 1
  // * 16 + 15 = 31, yet 0 as a float. 1e30 does not fit in 64 bits and gives 0.
  struct Case {
    TVariant value;
    double asFloat;
    int64_t asInt;
  } cases[] = {
      {TVariant(), 0, 0},           {TVariant::Null(), 0, 0},  {TVariant(2.5), 2.5, 2},
      {TVariant(3.5), 3.5, 4},      {TVariant(-2.5), -2.5, -2}, {TVariant(true), 1, 1},
      {TVariant("1,5"), 1.5, 0},    {TVariant(" 12"), 12, 12}, {TVariant("$1F"), 0, 31},
      {TVariant("0x10"), 0, 16},    {TVariant("-8"), -8, -8},  {TVariant("abc"), 0, 0},
      {TVariant(1e30), 1e30, 0},    {TVariant(int64_t{9000000000}), 9e9, 9000000000},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(VarToFloatAny(c.value), c.asFloat) << VarToUTF8Safe(c.value);
    EXPECT_EQ(VarToInt64Safe(c.value), c.asInt) << VarToUTF8Safe(c.value);
    EXPECT_EQ(VarToID(c.value), c.asInt);
  }
}

TEST(VariantConversion, Booleans) {
  // Of the words only "true" counts, in any case; "yes" is false. Fractions behave as if rounded
  // first: 0.4 is false, 0.6 is true.
  struct Case {
    TVariant value;
    bool expected;
  } cases[] = {{TVariant("true"), true}, {TVariant("TRUE"), true}, {TVariant(1), true},
               {TVariant("yes"), false}, {TVariant(0), false},     {TVariant(""), false},
               {TVariant("2"), true},    {TVariant("0"), false},   {TVariant(0.4), false},
               {TVariant(0.6), true},    {TVariant::Null(), false}, {TVariant(true), true}};
  for (const auto& c : cases) EXPECT_EQ(VarToBoolSafe(c.value), c.expected) << VarToUTF8Safe(c.value);
}

TEST(VariantConversion, HasValue) {
  // Numbers and booleans are judged by value, texts by length: the number 0 has no value, while
  // the texts "0" and " " have one.
  struct Case {
    TVariant value;
    bool expected;
  } cases[] = {{TVariant(0), false},   {TVariant(0.0), false}, {TVariant(""), false},
               {TVariant::Null(), false}, {TVariant(), false}, {TVariant("0"), true},
               {TVariant(-1), true},   {TVariant(" "), true},  {TVariant(false), false}};
  for (const auto& c : cases) EXPECT_EQ(VarHasValue(c.value), c.expected) << VarToUTF8Safe(c.value);
}

}  // namespace
