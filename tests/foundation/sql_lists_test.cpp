// SQL "in" lists: shapes, quoting, and that no item can change the statement.
#include <gtest/gtest.h>

#include "foundation/sql_lists.h"

namespace {

// A text that begins as a JSON array is read as one, and other text is split at the separator. An
// array without its closing bracket still gives its items, and "a;" has an empty second item that
// becomes ''. Input without items gives an empty text rather than "()".
TEST(SqlLists, SQLInList) {
  struct Case {
    std::string_view text;
    TSQLNumbers numbers;
    std::string_view expected;
  } cases[] = {
      {"[1,\"a\"]", TSQLNumbers::Quoted, "(1,'a')"},
      {"[1,\"a\"]", TSQLNumbers::Bare, "(1,'a')"},  // the flag is for separated lists only
      {"a;b", TSQLNumbers::Quoted, "('a','b')"},
      {"5;-3;1.5", TSQLNumbers::Bare, "(5,-3,1.5)"},
      {"", TSQLNumbers::Quoted, ""},
      {"[]", TSQLNumbers::Quoted, ""},
      {"{}", TSQLNumbers::Quoted, ""},
      {"x y;z", TSQLNumbers::Quoted, "('x y','z')"},
      {"[\"O'Neil\"]", TSQLNumbers::Quoted, "('O''Neil')"},
      {"O'Neil", TSQLNumbers::Quoted, "('O''Neil')"},
      {"[true,null,-2.5e3]", TSQLNumbers::Quoted, "(true,null,-2.5e3)"},
      {"[\"\\u0027)\"]", TSQLNumbers::Quoted, "(''')')"},  // an escaped apostrophe is still doubled
      {"[1,2", TSQLNumbers::Quoted, "(1,2)"},
      {"a;", TSQLNumbers::Quoted, "('a','')"},
  };
  for (const auto& c : cases) EXPECT_EQ(SQLInList(c.text, c.numbers, ";"), c.expected) << c.text;
}

// The decision is made for each item: "1;2 union select 1" gives a bare 1 and a quoted remainder.
// The whole item must be a number, so the leading space in " 5" is enough to make it a literal.
TEST(SqlLists, BareItemsMustBeNumbers) {
  // Written bare only when they are numbers; anything else stays a literal.
  struct Case {
    std::string_view text, expected;
  } cases[] = {{"a;b", "('a','b')"},
               {"1) or (1=1", "('1) or (1=1')"},
               {"1;2 union select 1", "(1,'2 union select 1')"},
               {"id", "('id')"},
               {" 5", "(' 5')"}};
  for (const auto& c : cases) EXPECT_EQ(SQLInList(c.text, TSQLNumbers::Bare, ";"), c.expected) << c.text;
  EXPECT_EQ(SQLQuotedList({"7", "x'y"}, TSQLNumbers::Bare), "(7,'x''y')");
}

TEST(SqlLists, SQLQuotedList) {
  EXPECT_EQ(SQLQuotedList({"a", ""}, TSQLNumbers::Quoted), "('a','')");
  // An empty item is kept as '' in a quoted list but dropped from a bare one, where it would leave
  // nothing between the commas.
  EXPECT_EQ(SQLQuotedList({"1", ""}, TSQLNumbers::Bare), "(1)");
  EXPECT_EQ(SQLQuotedList({"a"}, TSQLNumbers::Quoted, TSQLQuote::JsonEscaped), "(\\u0027a\\u0027)");
  EXPECT_EQ(SQLQuotedList({"O'Neil"}, TSQLNumbers::Quoted), "('O''Neil')");
  EXPECT_EQ(SQLQuotedList({}, TSQLNumbers::Quoted), "");
  // Once the empty item is dropped nothing remains, and the result is an empty text, as for a list
  // with no items.
  EXPECT_EQ(SQLQuotedList({""}, TSQLNumbers::Bare), "");
  EXPECT_EQ(SQLQuotedList(std::vector<std::string>{"a", "b"}, TSQLNumbers::Quoted), "('a','b')");
}

// Unlike SQLQuotedList, an empty input gives "()" here, so a caller cannot detect it by testing
// for an empty text.
TEST(SqlLists, IntsToSQLList) {
  EXPECT_EQ(IntsToSQLList({}), "()");
  EXPECT_EQ(IntsToSQLList({5, -3}), "(5,-3)");
  EXPECT_EQ(IntsToSQLList(std::vector<int32_t>{2147483647}), "(2147483647)");
}

// This reader is stricter than SQLInList: "[1,2" gives (1,2) there, while a broken array gives an
// empty text here. An empty but valid array gives "()", which keeps the two outcomes apart.
TEST(SqlLists, ArrayToSQLList) {
  struct Case {
    std::string_view text;
    std::string_view expected;
  } cases[] = {
      {"[1,2]", "(1,2)"},
      {"[\"a\",\"b\"]", "('a','b')"},  // never a double-quoted name
      {"[\"it's\"]", "('it''s')"},
      {"[]", "()"},
      {"1,2", ""},                      // no array: no list
      {"[", ""},
      {"[1]) or (1=1", "(1)"},          // nothing after the array is taken
      {"[1,2); drop table x]", ""},     // broken inside: nothing, not the items before
  };
  for (const auto& c : cases)
    EXPECT_EQ(ArrayToSQLList(c.text), c.expected) << c.text;
}

// The whole text must match: at most one sign, digits on both sides of a point, and digits after
// the exponent letter. Leading zeros and a plus pass, while blanks do not.
TEST(SqlLists, NumberCheck) {
  for (std::string_view good : {"0", "-1", "+2", "007", "1.5", "1e3", "2.5E-2"})
    EXPECT_TRUE(IsSQLNumberText(good)) << good;
  for (std::string_view bad : {"", "-", "1.", ".5", "1e", "1 ", "0x10", "1;", "--1"})
    EXPECT_FALSE(IsSQLNumberText(bad)) << bad;
}

}  // namespace
