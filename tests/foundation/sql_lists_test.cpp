// SQL "in" lists: shapes, quoting, and that no item can change the statement.
#include <gtest/gtest.h>

#include "foundation/sql_lists.h"

namespace {

TEST(SqlLists, SQLInList) {
  struct Case {
    std::string_view text;
    bool unquoted;
    std::string_view expected;
  } cases[] = {
      {"[1,\"a\"]", false, "(1,'a')"},
      {"[1,\"a\"]", true, "(1,'a')"},  // the flag is for separated lists only
      {"a;b", false, "('a','b')"},
      {"5;-3;1.5", true, "(5,-3,1.5)"},
      {"", false, ""},
      {"[]", false, ""},
      {"{}", false, ""},
      {"x y;z", false, "('x y','z')"},
      {"[\"O'Neil\"]", false, "('O''Neil')"},
      {"O'Neil", false, "('O''Neil')"},
      {"[true,null,-2.5e3]", false, "(true,null,-2.5e3)"},
      {"[\"\\u0027)\"]", false, "(''')')"},  // an escaped apostrophe is still doubled
      {"[1,2", false, "(1,2)"},
      {"a;", false, "('a','')"},
  };
  for (const auto& c : cases) EXPECT_EQ(SQLInList(c.text, c.unquoted, ";"), c.expected) << c.text;
}

TEST(SqlLists, BareItemsMustBeNumbers) {
  // Written bare only when they are numbers; anything else stays a literal.
  struct Case {
    std::string_view text, expected;
  } cases[] = {{"a;b", "('a','b')"},
               {"1) or (1=1", "('1) or (1=1')"},
               {"1;2 union select 1", "(1,'2 union select 1')"},
               {"id", "('id')"},
               {" 5", "(' 5')"}};
  for (const auto& c : cases) EXPECT_EQ(SQLInList(c.text, true, ";"), c.expected) << c.text;
  EXPECT_EQ(SQLQuotedList({"7", "x'y"}, true, false), "(7,'x''y')");
}

TEST(SqlLists, SQLQuotedList) {
  EXPECT_EQ(SQLQuotedList({"a", ""}, false, false), "('a','')");
  EXPECT_EQ(SQLQuotedList({"1", ""}, true, false), "(1)");
  EXPECT_EQ(SQLQuotedList({"a"}, false, true), "(\\u0027a\\u0027)");
  EXPECT_EQ(SQLQuotedList({"O'Neil"}, false, false), "('O''Neil')");
  EXPECT_EQ(SQLQuotedList({}, false, false), "");
  EXPECT_EQ(SQLQuotedList({""}, true, false), "");
  EXPECT_EQ(SQLQuotedList(std::vector<std::string>{"a", "b"}, false, false), "('a','b')");
}

TEST(SqlLists, IntsToSQLList) {
  EXPECT_EQ(IntsToSQLList({}), "()");
  EXPECT_EQ(IntsToSQLList({5, -3}), "(5,-3)");
  EXPECT_EQ(IntsToSQLList(std::vector<int32_t>{2147483647}), "(2147483647)");
}

TEST(SqlLists, ArrayToSQLList) {
  struct Case {
    std::string_view text;
    bool apostrophes;
    std::string_view expected;
  } cases[] = {
      {"[1,2]", false, "(1,2)"},
      {"[\"a\",\"b\"]", true, "('a','b')"},
      {"[\"a\",\"b\"]", false, "('a','b')"},  // never a double-quoted name
      {"[\"it's\"]", true, "('it''s')"},
      {"[]", true, "()"},
      {"1,2", false, ""},                      // no array: no list
      {"[", false, ""},
      {"[1]) or (1=1", false, "(1)"},          // nothing after the array is taken
      {"[1,2); drop table x]", false, ""},     // broken inside: nothing, not the items before
  };
  for (const auto& c : cases)
    EXPECT_EQ(ArrayToSQLList(c.text, c.apostrophes), c.expected) << c.text;
}

TEST(SqlLists, NumberCheck) {
  for (std::string_view good : {"0", "-1", "+2", "007", "1.5", "1e3", "2.5E-2"})
    EXPECT_TRUE(IsSQLNumberText(good)) << good;
  for (std::string_view bad : {"", "-", "1.", ".5", "1e", "1 ", "0x10", "1;", "--1"})
    EXPECT_FALSE(IsSQLNumberText(bad)) << bad;
}

}  // namespace
