// Shortening of class lists by the two rule rows of the info table and the
// fixed merges of classes 9 to 12 with class 8.
#include <gtest/gtest.h>

#include "records/class_reducer.h"
#include "seed_store.h"

namespace {

// Fixture that writes the two rule rows into ldInfo itself, so each test decides which of them
// exist before ReduceClasses reads them. A rule maps a class, written as a string key, to the
// classes it affects.
class ClassReducer : public SeedStore {
 protected:
  // A null argument leaves that row out altogether; the comma is added only when both rows are
  // present, as the array would not parse otherwise.
  void Rules(const char* implies, const char* removes) {
    std::string rows = "[";
    if (implies) rows += std::string(R"({"id": 20, "lang": "A", "data": {"n": "classshort", "data": )") + implies + "}}";
    if (removes) {
      if (implies) rows += ",";
      rows += std::string(R"({"id": 21, "lang": "A", "data": {"n": "classshortremove", "data": )") + removes + "}}";
    }
    Put(ldInfo, rows + "]");
  }
  using Ids = std::vector<std::int32_t>;
};

// The two rules report differently: 3 drops 4 without listing it in removed, while 5 lists 6 in
// removed yet leaves it in kept. In {8, 10, 20} both 8 and 10 go and 9 is appended at the end,
// giving {20, 9}; {10, 20} has no 8 and stays whole. The key "x" is no number and must not disturb
// the others.
TEST_F(ClassReducer, ImpliesRemovesAndMerges) {
  Rules(R"({"3": [4], "x": [5]})", R"({"5": [6]})");
  struct Case {
    Ids given, kept, merged, removed;
  } cases[] = {
      {{3}, {3}, {}, {}},
      {{3, 4}, {3}, {}, {}},
      {{4, 3}, {3}, {}, {}},
      {{5, 6}, {5, 6}, {}, {6}},
      {{8, 10, 20}, {20, 9}, {9}, {8, 10}},
      {{8, 9}, {9}, {9}, {8}},
      {{10, 20}, {10, 20}, {}, {}},
  };
  for (const auto& c : cases) {
    const TClassShorterResult r = ReduceClasses(reg, c.given);
    EXPECT_EQ(r.kept, c.kept) << c.given.size() << " " << c.given.front();
    EXPECT_EQ(r.combined, c.merged) << c.given.front();
    EXPECT_EQ(r.removed, c.removed) << c.given.front();
    EXPECT_TRUE(r.extra.empty());
  }
}

TEST_F(ClassReducer, WithoutTheFirstRowNothingIsShortened) {
  Rules(nullptr, R"({"5": [6]})");
  // A date other than "0" is set first, so the last check proves that the reduction itself reset
  // it.
  reg.GetObject(ldInfo)->SetLastModifiedDate(0, "1700000000000");
  const TClassShorterResult r = ReduceClasses(reg, {8, 10, 5, 6});
  EXPECT_EQ(r.kept, (Ids{8, 10, 5, 6}));
  EXPECT_TRUE(r.removed.empty());
  EXPECT_EQ(reg.GetObject(ldInfo)->GetLastModifieddate(0), "0") << "the next pull brings the info table anew";
}

// The rules are the record's "data"; a row that carries them elsewhere, or a
// "data" that is no object, counts as missing.
TEST_F(ClassReducer, RulesAreTheRecordsDataMember) {
  Put(ldInfo, R"([{"id": 20, "lang": "A", "data": {"n": "classshort", "v": {"3": [4]}}},
                  {"id": 21, "lang": "A", "data": {"n": "classshortremove", "data": {}}}])");
  EXPECT_EQ(ReduceClasses(reg, {3, 4}).kept, (Ids{3, 4}));
  Put(ldInfo, R"([{"id": 20, "lang": "A", "data": {"n": "classshort", "data": "[]"}}])");
  EXPECT_EQ(ReduceClasses(reg, {3, 4}).kept, (Ids{3, 4}));
  // A key that only starts with a number, "3x", is passed over while "3" beside it still applies.
  Put(ldInfo, R"([{"id": 20, "lang": "A", "data": {"n": "classshort", "data": {"3": [4], "3x": [4]}}}])");
  EXPECT_EQ(ReduceClasses(reg, {3, 4}).kept, (Ids{3}));
}

// The fixed merge needs the second row too: 8 and 10 stay side by side here, although 3 still
// drops 4.
TEST_F(ClassReducer, WithoutTheSecondRowOnlyTheFirstApplies) {
  Rules(R"({"3": [4]})", nullptr);
  const TClassShorterResult r = ReduceClasses(reg, {3, 4, 8, 10});
  EXPECT_EQ(r.kept, (Ids{3, 8, 10}));
  EXPECT_TRUE(r.removed.empty());
}

}  // namespace
