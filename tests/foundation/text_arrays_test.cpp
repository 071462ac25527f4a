// Operations on text, integer and identifier arrays.
#include <gtest/gtest.h>

#include "foundation/text_arrays.h"

namespace {

TEST(TextArrays, Searching) {
  const TTextArray items = {"a", " B ", "\xC4\x8D", "a"};
  // "a" stands at 0 and at 3, and the first match wins.
  EXPECT_EQ(IndexOfText(items, "a"), 0);
  EXPECT_EQ(TextArrayIndexOf(items, "x"), -1);
  EXPECT_EQ(IndexOfText(items, "A"), -1);
  // The CI search ignores case and also the blanks around both sides: "b" finds " B ", and the
  // sought text below has a trailing blank of its own.
  EXPECT_EQ(IndexOfTextCI(items, "b"), 1);
  EXPECT_EQ(IndexOfTextCI(items, "\xC4\x8C "), 2);  // č and Č
  EXPECT_EQ(IndexOfOpenArray("y", {"x", "y"}), 1);
  EXPECT_EQ(IndexOfOpenArray("z", {"x", "y"}), -1);
  // Rows may differ in length. The row {"2"} has no column 1 and is passed over, and a column that
  // no row has gives -1.
  const TTextArray2D rows = {{"1", "a"}, {"2"}, {"3", "b"}};
  EXPECT_EQ(IndexOfRowByColumn(rows, 1, "b"), 2);
  EXPECT_EQ(IndexOfRowByColumn(rows, 5, "b"), -1);
}

// An array without items counts as numeric, but an empty item does not. Blanks around a number are
// accepted, a decimal comma is not.
TEST(TextArrays, AllNumeric) {
  struct Case {
    TTextArray items;
    bool expected;
  } cases[] = {{{}, true},           {{"1", " -2.5 ", "3e2"}, true}, {{"1", ""}, false},
               {{"1,5"}, false},     {{"abc"}, false},               {{"+.5"}, true},
               {{"1e"}, false}};
  for (const auto& c : cases) EXPECT_EQ(AllNumeric(c.items), c.expected);
}

TEST(TextArrays, Editing) {
  TTextArray target = {"old"};
  // The target is replaced, so "old" disappears, and each text keeps the place of its first
  // occurrence.
  UniqueTexts({"b", "a", "b", "c", "a"}, target);
  EXPECT_EQ(target, (TTextArray{"b", "a", "c"}));
  // Source and target are the same array here, so the target must not be cleared before the source
  // has been read.
  UniqueTexts(target, target);
  EXPECT_EQ(target.size(), 3u);
  AddUniqueTexts(target, {"a", "d"});
  EXPECT_EQ(target, (TTextArray{"b", "a", "c", "d"}));
  TTextArray items;
  AppendTexts(items, {"1", "2"}, TAppendOrder::AsGiven);
  // Reversed turns round only the added items; "1" and "2" stay where they were.
  AppendTexts(items, {"3", "4"}, TAppendOrder::Reversed);
  EXPECT_EQ(items, (TTextArray{"1", "2", "4", "3"}));
  DeleteTextAt(items, 1);
  // An index outside the array, above or below, is ignored.
  DeleteTextAt(items, 9);
  DeleteTextAt(items, -1);
  EXPECT_EQ(items, (TTextArray{"1", "4", "3"}));
  ClearTexts(items);
  EXPECT_TRUE(items.empty());
  // Empty texts at the start add no separator because the result is still empty. The one between
  // "a" and "b" does, which gives "a,,b".
  EXPECT_EQ(JoinTexts({"", "", "a", "", "b"}, ","), "a,,b");
}

// Whole items are compared, so "H3" does not match "H300". The second list may also be divided by
// line breaks, whatever separator is passed.
TEST(TextArrays, ListsIntersect) {
  struct Case {
    std::string_view list, other;
    bool expected;
  } cases[] = {{"H300;H314", "H314;H400", true}, {"H300", "H3", false},
               {"H300;H314", "H400", false},      {"H300", "H300", true},
               {"H300;H314", "H4\nH314", true}};
  for (const auto& c : cases) EXPECT_EQ(ListsIntersect(c.list, c.other, ";"), c.expected) << c.other;
}

TEST(TextArrays, IntegersAndTypedArrays) {
  TIntArray ints;
  AddInt(ints, 4);
  AddInt(ints, 5);
  EXPECT_EQ(IndexOfInt(ints, 5), 1);
  EXPECT_EQ(IndexOfInt(ints, 6), -1);
  TIDArray ids;
  EXPECT_EQ(AddID(ids, 2000000), 0);
  EXPECT_EQ(AddID(ids, 7), 1);
  EXPECT_EQ(IndexOfID(ids, 7), 1);
  std::vector<int> values = {1, 2};
  // An equal item is already present, so its index comes back and the array does not grow. A new
  // value is appended and its own index returned.
  EXPECT_EQ(DynArrayAddOrReplace(values, 2), 1);
  EXPECT_EQ(values, (std::vector<int>{1, 2}));
  EXPECT_EQ(DynArrayAddOrReplace(values, 3), 2);
  EXPECT_EQ(DynArrayIndexOf(values, 3), 2);
}

}  // namespace
