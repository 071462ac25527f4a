// Product codes of new items and the stored form of lookup values.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "records/product_fields.h"

namespace json = boost::json;

// Turns product codes typed as text into numbers, picks the next free code from them, and converts
// stored lookup texts to the JSON a record holds. The functions under test take plain values, so
// no store is set up, and a failing table row prints its input.
TEST(ProductFields, CodeNumbersReadAsTheEditorCountsThem) {
  const struct {
    const char* code;
    std::int64_t number;
  } cases[] = {
      {"7", 7},    {"12/5", 12},   {"13/5", 14},  {"12,5", 12}, {"12.5", 12}, {"(3)", 0},
      {"A-11", 0}, {"abc", 0},     {"", 0},       {"1.2.3", 0}, {"_4", 0},    {"99999999999999999999", 0},
  };
  // The slash reads as a decimal separator and a half goes to the even neighbour: "12/5" is 12.5
  // and gives 12, "13/5" is 13.5 and gives 14. Text that is no single number, or one too large,
  // gives 0.
  for (const auto& c : cases) EXPECT_EQ(ProductCodeNumber(c.code), c.number) << c.code;
}

TEST(ProductFields, NextCodeFollowsTheLargestAndSkipsTakenTexts) {
  EXPECT_EQ(NextProductCode({}), 1);
  EXPECT_EQ(NextProductCode({"7", "12/5"}), 13);
  EXPECT_EQ(NextProductCode({"junk", "x"}), 1);
  // "2.6" reads as 3: the next is 4, but 4 is taken as text.
  EXPECT_EQ(NextProductCode({"2.6", "4x", "4"}), 5);
}

TEST(ProductFields, LookupValuesStoreAsTheRecordKeepsThem) {
  const struct {
    const char* field;
    const char* stored;
    const char* json;
  } cases[] = {
      {"bl", "[5]", "5"},
      {"class", "[5]", "[5]"},
      {"bl", "[5,6]", "[5,6]"},
      {"producer_id", "12", "12"},
      {"producer_id", "[\"12\"]", "12"},
      {"bl", "[5000000000]", "0"},
      {"h", "[\"H225\"]", "[\"H225\"]"},
      {"bl", "", "\"\""},
      {"bl", "[broken", "\"[broken\""},
  };
  // A one-element list becomes its bare number for bl and producer_id but stays a list for class
  // and h. 5000000000 exceeds 32 bits and comes out as 0; text that does not parse is kept as a
  // JSON string.
  for (const auto& c : cases)
    EXPECT_EQ(json::serialize(LookupFieldValue(c.field, c.stored)), c.json) << c.field << " " << c.stored;
}

TEST(ProductFields, EmptyLookupValues) {
  for (const char* empty : {"", " ", "[]", "{}", "0", "[0]"}) EXPECT_TRUE(LookupValueEmpty(empty)) << empty;
  for (const char* value : {"[1]", "10", "[0,1]"}) EXPECT_FALSE(LookupValueEmpty(value)) << value;
}
