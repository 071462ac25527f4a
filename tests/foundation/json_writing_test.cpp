// Numbers in the JSON texts the program writes.
#include "foundation/json_writing.h"

#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <cmath>
#include <limits>

// Checks how numbers and whole documents are written as JSON, and how single values are turned
// into plain text. Each finite number is compared with an exact text and also read back, so
// neither a changed format nor a lost digit goes unnoticed.
TEST(JsonWriting, NumbersInPlainDecimals) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {0.1, "0.1"},
      {0.1 + 0.2, "0.30000000000000004"},
      {-2.5, "-2.5"},
      {3.0, "3"},
      {0.0, "0"},
      {1e-7, "0.0000001"},
      {1e20, "100000000000000000000"},
      // Far beyond ordinary decimals the exponent form stays.
      {1e-8, "1e-08"},
      {1.2345678901234568e22, "1.2345678901234568e+22"},
      {std::numeric_limits<double>::infinity(), "null"},
      {std::nan(""), "null"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(JsonNumberText(c.value), c.text) << c.text;
    // JSON has no infinity and no NaN. Both are written as null, which cannot be read back as a
    // number.
    if (std::isfinite(c.value)) {
      // Read back as JSON is read: without the locale.
      EXPECT_EQ(boost::json::parse(JsonNumberText(c.value)).to_number<double>(), c.value) << c.text;
    }
  }
}

TEST(JsonWriting, DocumentsKeepTheirShape) {
  // Numbers are written from their value and not copied, so 2.5E-3 comes out as 0.0025; the
  // members keep their order.
  const auto doc = boost::json::parse(R"({"b":[0.1,{"x":2.5E-3}],"a":"q\"","n":null,"i":-7})");
  EXPECT_EQ(SerializeJson(doc), R"({"b":[0.1,{"x":0.0025}],"a":"q\"","n":null,"i":-7})");
  EXPECT_EQ(SerializeJson(boost::json::array()), "[]");
}

TEST(JsonValueText, OneRuleForEveryKind) {
  // 18446744073709551615 is the largest unsigned 64-bit number. It exceeds a signed integer and
  // would lose digits as a double, so it needs its own path.
  const struct {
    const char* json;
    const char* text;
  } cases[] = {{R"("Líh")", "Líh"},  {R"("")", ""},       {"null", ""},          {"true", "1"},
               {"false", "0"},       {"42", "42"},       {"-7", "-7"},          {"18446744073709551615", "18446744073709551615"},
               {"0.1", "0.1"},       {"2.5e-12", "2.5e-12"}, {"[1,\"a\"]", "[1,\"a\"]"}, {R"({"k":1.5})", R"({"k":1.5})"}};
  for (const auto& c : cases) EXPECT_EQ(JsonValueText(boost::json::parse(c.json)), c.text) << c.json;
  const boost::json::value document = boost::json::parse(R"({"a":true,"b":null,"c":3})");
  EXPECT_EQ(JsonMemberText(document, "a"), "1");
  EXPECT_EQ(JsonMemberText(document, "b"), "");
  EXPECT_EQ(JsonMemberText(document, "c"), "3");
  // A missing member, a null one and a document that is not an object all give an empty text, so a
  // caller cannot tell them apart.
  EXPECT_EQ(JsonMemberText(document, "missing"), "");
  EXPECT_EQ(JsonMemberText(boost::json::parse("[1]"), "a"), "");
}
