// Numbers in the JSON texts the program writes.
#include "foundation/json_writing.h"

#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <cmath>
#include <limits>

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
    if (std::isfinite(c.value)) {
      // Read back as JSON is read: without the locale.
      EXPECT_EQ(boost::json::parse(JsonNumberText(c.value)).to_number<double>(), c.value) << c.text;
    }
  }
}

TEST(JsonWriting, DocumentsKeepTheirShape) {
  const auto doc = boost::json::parse(R"({"b":[0.1,{"x":2.5E-3}],"a":"q\"","n":null,"i":-7})");
  EXPECT_EQ(SerializeJson(doc), R"({"b":[0.1,{"x":0.0025}],"a":"q\"","n":null,"i":-7})");
  EXPECT_EQ(SerializeJson(boost::json::array()), "[]");
}
