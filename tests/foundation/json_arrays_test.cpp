// JSON array texts: reading items, shaping, merging and writing.
#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

#include "foundation/json_array_items.h"
#include "foundation/json_arrays.h"

namespace {

// Checks the reading, merging and writing of JSON arrays that are held as plain text. The readers
// accept broken or bare input, so the tables pin down what they make of it, while the writers are
// expected to give well-formed JSON. IsValidJSON confirms that for some results by parsing them
// with Boost.JSON; it uses the form with an error code, so a bad text gives false instead of an
// exception.
bool IsValidJSON(const std::string& text) {
  boost::system::error_code ec;
  boost::json::parse(text, ec);
  return !ec;
}

TEST(JsonListTexts, ArrayTextsToTexts) {
  // Strings lose their quotes and escapes, while numbers and nested values keep their source text:
  // 1.50 does not shrink to 1.5, and the blank in [1, 2] stays.
  struct Case {
    std::string_view text;
    TTextArray expected;
  } cases[] = {
      {"", {}},
      {" [] ", {}},
      {"{}", {}},
      {"[\"a\",1.50,true,null,[1, 2],{\"k\":\"v\"}]",
       {"a", "1.50", "true", "null", "[1, 2]", "{\"k\":\"v\"}"}},
      {"[\"a\\\"b\\u010d\"]", {"a\"b\xC4\x8D"}},
      {"[1,2", {"1", "2"}},           // missing closing bracket
      {"[1,x,3]", {"1"}},             // the items before the fault
      {"[\"open", {}},
      {"[{a:1}]", {"{\"a\":1}"}},   // loose names come out as strict JSON
      {"5", {"5"}},                   // a bare value is one item
      {"1,2", {"1", "2"}},
      {"abc", {"abc"}},
      {"\"q\"", {"q"}},
  };
  for (const auto& c : cases) EXPECT_EQ(JSONArrayToTexts(c.text), c.expected) << c.text;
  // A null variant gives no items, whereas null inside an array is an item with the text "null".
  EXPECT_EQ(VarToTexts(TVariant::Null()), TTextArray{});
  EXPECT_EQ(VarToTexts(TVariant("[\"x\"]")), TTextArray{"x"});
  for (const TVariant& empty : {TVariant(), TVariant::Null(), TVariant(" [] "), TVariant("{}")})
    EXPECT_TRUE(IsEmptyVariant(empty));
  // Zero is a value and not emptiness, so a numeric 0 must not be treated like a missing list.
  for (const TVariant& full : {TVariant("[1]"), TVariant(0), TVariant("x")}) EXPECT_FALSE(IsEmptyVariant(full));
}

TEST(JsonListTexts, Split) {
  // The text after the last separator counts as an item even when it is empty, so "a;b;" has
  // three.
  EXPECT_EQ(SplitToTexts("a;b;", ";"), (TTextArray{"a", "b", ""}));
  // An empty JSON object is taken as an empty list and not as one item with the text "{}".
  EXPECT_EQ(SplitToTexts("{}", ";"), TTextArray{});
  EXPECT_EQ(SplitToTexts("a::b", "::"), (TTextArray{"a", "b"}));
  EXPECT_EQ(SplitUTF8("x", ","), TTextArray{"x"});
}

TEST(JsonArrays, Testing) {
  // The rows fit a look at the first character and a length of at least two. A closing bracket is
  // not needed, and a leading blank is enough for a no, so a yes does not mean that the text
  // parses.
  struct Case {
    std::string_view text;
    bool isArray;
  } cases[] = {{"[", false}, {"[]", true}, {" [1]", false}, {"[1", true}, {"", false}};
  for (const auto& c : cases) EXPECT_EQ(IsJSONArrayText(c.text), c.isArray) << c.text;
  EXPECT_EQ(EnsureJSONArray(""), "[]");
  // The comma keeps its meaning: the result holds two numbers and not one string.
  EXPECT_EQ(EnsureJSONArray("1,2"), "[1,2]");
  EXPECT_EQ(EnsureJSONArray("[3]"), "[3]");
  EXPECT_EQ(QuoteJSON("a\"b\n"), "\"a\\\"b\\n\"");
}

TEST(JsonArrays, ItemsAndPrefixes) {
  const std::string_view a = "[\"a\",[1,2],3]";
  EXPECT_EQ(JSONArrayItem(1, a), "[1,2]");
  EXPECT_EQ(JSONArrayItem(0, a), "a");
  // An index beyond either end gives an empty text and no exception.
  EXPECT_EQ(JSONArrayItem(5, a), "");
  EXPECT_EQ(JSONArrayItem(-1, a), "");
  // Leading blanks are accepted here although IsJSONArrayText refuses them. A bare value has no
  // item 0, unlike in JSONArrayToTexts, where it counts as one item.
  EXPECT_EQ(JSONArrayItem(0, "  [7]"), "7");
  EXPECT_EQ(JSONArrayItem(0, "7"), "");
  EXPECT_EQ(JSONArrayIndexOfPrefix("ab", "[\"abc\",\"x\"]"), 0);
  EXPECT_EQ(JSONArrayIndexOfPrefix("x", "[\"abc\",\"x\"]"), 1);
  EXPECT_EQ(JSONArrayIndexOfPrefix("y", "[\"abc\",\"x\"]"), -1);
  // Each text begins with the empty one, so without a rule of its own an empty prefix would match
  // the first item.
  EXPECT_EQ(JSONArrayIndexOfPrefix("", "[\"abc\"]"), -1);
  // Numbers are compared by their text, so 12 is a prefix of 123.
  EXPECT_EQ(JSONArrayIndexOfPrefix("12", "[123,4]"), 0);
}

TEST(JsonArrays, Merge) {
  // Empty texts and empty arrays are skipped together with their commas, so the result has no
  // gaps.
  EXPECT_EQ(MergeJSONArrays({"[1,2]", "", "[]", "[3]"}), "[1,2,3]");
  EXPECT_EQ(MergeJSONArrays({"[]"}), "[]");
  EXPECT_EQ(MergeJSONArrays({"", ""}), "[]");
  // No pieces at all give an empty text, while pieces that are all empty give "[]". A caller that
  // needs an array has to handle the first case.
  EXPECT_EQ(MergeJSONArrays({}), "");
  EXPECT_EQ(MergeJSONArrays({"[\"a\"]", "5", "{}"}), "[\"a\",5,{}]");
  EXPECT_EQ(MergeJSONArrays(std::vector<std::string>{"[1]", "[\"x,y\"]"}), "[1,\"x,y\"]");
  // Broken pieces are taken in as texts, so the result stays valid JSON.
  const std::string merged = MergeJSONArrays({"[1]", "abc\"]"});
  EXPECT_EQ(merged, "[1,\"abc\\\"]\"]");
  EXPECT_TRUE(IsValidJSON(merged));
}

TEST(JsonArrays, CharsAndLists) {
  EXPECT_EQ(CharsToJSONArray("ab"), "[\"a\",\"b\"]");
  EXPECT_EQ(CharsToJSONArray(""), "[]");
  // A text that is already an array comes back as it is and is not split into its three
  // characters.
  EXPECT_EQ(CharsToJSONArray("[1]"), "[1]");
  // Escaped and whole characters: the result is always valid JSON.
  EXPECT_EQ(CharsToJSONArray("\"\\\xC4\x8D"), "[\"\\\"\",\"\\\\\",\"\xC4\x8D\"]");
  // The byte FF cannot occur in UTF-8. It is replaced by U+FFFD, whose three bytes are EF BF BD.
  const std::string broken = CharsToJSONArray("a\xFF");
  EXPECT_EQ(broken, "[\"a\",\"\xEF\xBF\xBD\"]");
  EXPECT_TRUE(IsValidJSON(broken));
  EXPECT_EQ(ListToJSONArray(" a ; b", ";"), "[\"a\",\"b\"]");
  // An empty list stays an empty text here, while CharsToJSONArray makes "[]" of one.
  EXPECT_EQ(ListToJSONArray("", ";"), "");
  EXPECT_EQ(ListToJSONArray("[]", ";"), "[]");
  EXPECT_EQ(ListToJSONArray("say \"hi\"", ";"), "[\"say \\\"hi\\\"\"]");
}

TEST(JsonArrays, ReadingNumbers) {
  // Items that are not numbers become 0 and are not dropped, so the others keep their positions:
  // "x" is the middle one of three.
  struct Case {
    std::string_view text;
    TIDArray ids;
  } cases[] = {{"", {}}, {"[]", {}}, {"[1,2]", {1, 2}}, {"5", {5}}, {"abc", {0}},
               {"[\"7\",\"x\",3000000000]", {7, 0, 3000000000}}};
  for (const auto& c : cases) {
    // The 99 shows that old content is removed even when the input is empty.
    TIDArray ids = {99};
    JSONToIDArray(ids, c.text);
    EXPECT_EQ(ids, c.ids) << c.text;
  }
  TIntArray ints = {99};
  // 3000000000 fits an ID but is above 2147483647, the largest 32-bit integer. It comes out as 0
  // and not as a wrapped negative number.
  JSONToIntArray(ints, "[1,-2,3000000000]");
  EXPECT_EQ(ints, (TIntArray{1, -2, 0}));
  const QStringList list = JSONToStringList("[\"\xC4\x8D\",1]");
  ASSERT_EQ(list.size(), 2);
  EXPECT_EQ(list[0], QString::fromUtf8("\xC4\x8D"));
  EXPECT_TRUE(JSONToStringList("").isEmpty());
}

TEST(JsonArrays, Writing) {
  EXPECT_EQ(TextsToJSON({}), "[]");
  EXPECT_EQ(TextsToJSON({"a", "\"b\""}), "[\"a\",\"\\\"b\\\"\"]");
  // Numbers are written without quotes, so a text that is no number has to become 0; left bare, it
  // would break the JSON.
  EXPECT_EQ(TextsToJSONArray({"1", "x", "-3"}, TJSONItems::Numbers), "[1,0,-3]");
  EXPECT_EQ(IDArrayToJSON({1, 2000000}), "[1,2000000]");
  EXPECT_EQ(IDArrayToJSON({}), "[]");
  EXPECT_EQ(IntArrayToJSON({-5}), "[-5]");
}

TEST(JsonArrays, Array2DToText) {
  // Nested writes a cell bare only if it is a valid JSON number or literal: 0123 has a leading
  // zero and stays quoted. Flat joins the cells of all rows without quoting, so the row ends are
  // lost, and the empty last cell leaves a separator at the end.
  const TTextArray2D rows = {{"1", "0123", "true", "a\"b"}, {"-2.5e3", ""}};
  const std::string json = Array2DToText(rows, TRowsText::Nested);
  EXPECT_EQ(json, "[[1,\"0123\",true,\"a\\\"b\"],[-2.5e3,\"\"]]");
  EXPECT_TRUE(IsValidJSON(json));
  EXPECT_EQ(Array2DToText(rows, TRowsText::Flat), "1, 0123, true, a\"b, -2.5e3, ");
  EXPECT_EQ(Array2DToText({}, TRowsText::Nested), "[]");
}

TEST(JsonArrayItems, NumbersAndLiterals) {
  for (std::string_view good : {"0", "-1", "1.5", "1e3", "-0.5E-2"})
    EXPECT_TRUE(IsJSONNumberText(good)) << good;
  // These break the JSON grammar: it allows no leading zero or plus sign, and it wants digits on
  // both sides of the point and after the exponent letter.
  for (std::string_view bad : {"", "0123", "+1", "1.", ".5", "1e", " 1", "1 "})
    EXPECT_FALSE(IsJSONNumberText(bad)) << bad;
  std::vector<TJSONArrayItem> items;
  EXPECT_FALSE(ReadJSONArrayItems("[nullx]", items));
  EXPECT_FALSE(ReadJSONArrayItems("[1 2]", items));
  // The failed reads above may have left items behind, and the count below must see only those of
  // the next text.
  items.clear();
  EXPECT_TRUE(ReadJSONArrayItems("[ \"a\" , -1 ]", items));
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].kind, TJSONItemKind::String);
  // The raw text keeps its quotes, but the blanks around the item are not part of it.
  EXPECT_EQ(items[0].raw, "\"a\"");
  EXPECT_EQ(items[1].kind, TJSONItemKind::Number);
}

}  // namespace
