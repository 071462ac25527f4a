// List column texts: documents, two-dimensional arrays, list columns, filters.
#include <gtest/gtest.h>

#include "foundation/list_column_texts.h"

// Checks the readers that turn list columns into texts, and the small helpers that cut, filter and
// join texts. A column may hold nothing, a bare text, a semicolon list, an array or an array of
// rows, and the cases fix what each form gives.
TEST(ListColumnTexts, TwoDimensionalArrays) {
  EXPECT_EQ(JSON2DToTexts(R"([[1,"a"],[2,"b"]])"), (TTextArray2D{{"1", "a"}, {"2", "b"}}));
  EXPECT_EQ(JSON2DToTexts("[[7]]"), (TTextArray2D{{"7"}}));
  EXPECT_TRUE(JSON2DToTexts("[[]]").empty());
  EXPECT_TRUE(JSON2DToTexts("[ [ ] ]").empty());
  EXPECT_TRUE(JSON2DToTexts("[1]").empty()) << "shorter than 4";
  // The unfinished third row is dropped whole, although its 5 could be read.
  EXPECT_EQ(JSON2DToTexts(R"([[1,2],[3,4],[5,)"), (TTextArray2D{{"1", "2"}, {"3", "4"}}));
}

TEST(ListColumnTexts, ListColumnOfEveryForm) {
  // The same array goes through all the calls: an empty column leaves it alone, and the later ones
  // replace its content.
  TTextArray out = {"kept"};
  ParseListColumn("", 0, out);
  EXPECT_EQ(out, TTextArray{"kept"});
  ParseListColumn("x", 0, out);
  EXPECT_EQ(out, TTextArray{"x"});
  // The number picks the cell of each row, counted from 0, so 1 gives "2" and "4".
  ParseListColumn("[[1,2],[3,4]]", 1, out);
  EXPECT_EQ(out, (TTextArray{"2", "4"}));
  ParseListColumn("a;b;", 0, out);
  EXPECT_EQ(out, (TTextArray{"a", "b", ""}));
  ParseListColumn(R"(["p","q"])", 0, out);
  EXPECT_EQ(out, (TTextArray{"p", "q"}));
}

TEST(ListColumnTexts, DocumentsBuffersAndFilters) {
  EXPECT_EQ(JSONDocToTexts(R"(["a",[1,2],{"b":1}])"), (TTextArray{"a", "1,2", R"({"b":1})"}));
  EXPECT_TRUE(JSONDocToTexts(R"({"a":1})").empty());
  // A broken document gives nothing at all, while JSONArrayToTexts keeps the items before the
  // fault.
  EXPECT_TRUE(JSONDocToTexts("[1,").empty());
  EXPECT_EQ(BufferToTexts(u"[\"Čeština\",2]"), (TTextArray{"Čeština", "2"}));
  // A single quote is both the first and the last character, and must be removed only once.
  EXPECT_EQ(StripEnclosing("\"", '"', '"'), "");
  EXPECT_EQ(StripEnclosing("[a]", '[', ']'), "a");
  // The ends are handled separately, so the closing bracket goes even without an opening one.
  EXPECT_EQ(StripEnclosing("a]", '[', ']'), "a");
  EXPECT_EQ(RequoteJSON("\"a\"b\""), "\"a\\\"b\"");
  EXPECT_EQ(DigitsOnly("CZ 123-45"), "12345");
  EXPECT_EQ(FilterChars("a.b,c", ".,"), ".,");
  EXPECT_EQ(JoinFolders({"template", "demo"}), "template/demo/");
}

TEST(ListColumnTexts, PiecesOfTexts) {
  EXPECT_EQ(TextBetween("<", ">", "a<b>c>"), "b");
  EXPECT_EQ(TextBetween("(", ")", "a()b"), "");
  EXPECT_EQ(TextBetween("<", ">", "a>b<c"), "");
  EXPECT_EQ(TextBetween("[", "]", "no markers"), "");
  // The count is in characters and not in bytes: ž takes two bytes in UTF-8, and cutting after one
  // would split it.
  struct Case {
    const char* text;
    int n;
    const char* left;
    const char* right;
  } cases[] = {
      {"Čeština", 2, "Če", "na"},
      {"Čeština", 7, "Čeština", "Čeština"},
      {"Čeština", 99, "Čeština", "Čeština"},
      {"žluť", 1, "ž", "ť"},
      {"abc", 0, "", ""},
      {"abc", -1, "", ""},
      {"", 3, "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LeftChars(c.text, c.n), c.left) << c.text << " " << c.n;
    EXPECT_EQ(RightChars(c.text, c.n), c.right) << c.text << " " << c.n;
  }
}
