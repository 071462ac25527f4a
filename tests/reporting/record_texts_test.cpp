// Every document prints a record's values through one helper: the same text
// as the rest of the program gives a value, numbers locale-free.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "reporting/record_texts.h"

namespace json = boost::json;

namespace {

TEST(RecordTexts, ValuesPrintAsTheProgramPrintsThem) {
  struct Case {
    json::value value;
    const char* text;
  } cases[] = {
      {json::value(true), "1"},  // as the rest of the program prints a flag, not "true"
      {json::value(false), "0"},
      {json::value(nullptr), ""},
      {json::value("Líh"), "Líh"},
      {json::value(0.5), "0.5"},  // not "5E-1"
      {json::value(10), "10"},
      {json::value(2.0), "2"},
      {json::value(json::array{1, "a"}), "[1,\"a\"]"},
  };
  for (const Case& c : cases) EXPECT_EQ(reporting::RecordValueText(c.value), c.text) << json::serialize(c.value);
}

TEST(RecordTexts, ListFieldsReadAsArraysOrTheirText) {
  const json::object record{{"h", json::array{"H225", 0.5, true}}, {"p", "[\"P210\",\"P233\"]"},
                            {"one", "GHS02"},                       {"none", nullptr},
                            {"empty", ""}};
  using V = std::vector<std::string>;
  EXPECT_EQ(reporting::RecordListTexts(record, "h"), (V{"H225", "0.5", "1"}));
  EXPECT_EQ(reporting::RecordListTexts(record, "p"), (V{"P210", "P233"}));
  EXPECT_EQ(reporting::RecordListTexts(record, "one"), V{"GHS02"});
  for (const char* name : {"none", "empty", "missing"}) EXPECT_TRUE(reporting::RecordListTexts(record, name).empty()) << name;
}

}  // namespace
