// Change descriptions of the composition and workplace lists in a row's
// change log: only the entries that differ, by name, marked added/removed.
#include <gtest/gtest.h>

#include "records/change_descriptions.h"
#include "seed_store.h"

namespace {

// Fixture whose registry holds the seeded hazard tables plus two tables made by AddTable with the
// key 2000001. Describe feeds DescribeChanges an "old -> new" pair of JSON lists and hands back
// what was written into a fresh context, so no text carries over between cases.
class Changes : public SeedStore {
 protected:
  Changes() {
    SeedHazardTables();
    Seed(ldFiles, "files", "demo");
    EXPECT_EQ(reg.AddTable(ldtable0, 2000001), ldtable0);
    EXPECT_EQ(reg.AddTable(ldaou0, 2000001), ldaou0);
    Seed(ldaou0, "t2000001_aoulist", "demo");
  }
  std::string Describe(const char* value, const char* column) {
    TDescribeContext context;
    DescribeChanges(reg, context, value, column, reg.GetObject(ldtable0));
    return context.Text;
  }
};

// An entry's first element identifies it, and the columns treat a changed amount differently: in
// "items" 96 -> 90 for entry 1 yields no text, while in "aou" 10 -> 12 for 2000001 yields both
// amounts. Input that is not a pair of lists must yield an empty text.
TEST_F(Changes, OnlyTheEntriesThatDiffer) {
  struct Case {
    const char *value, *column, *text;
  } cases[] = {
      {R"([[1,"96"],[5,"4"]] -> [[1,"96"],[5,"4"]])", "items", ""},
      {R"([[1,"96"]] -> [[1,"96"],[5,"4"]])", "items", "Added Index: 601-021-00-3 \u21d2 4%"},
      {R"([[1,"96"],[5,"4"]] -> [[1,"96"]])", "items", "Removed Index: 601-021-00-3 4%"},
      {R"([[1,"96"]] -> [[1,"90"]])", "items", ""},
      {R"([[2000001,"10","5","0"],[2000002,"3","0","0"]] -> [[2000001,"10","5","0"]])", "aou",
       "Sklad B \u2013 kyseliny a louhy 3 \u21d2 Removed"},
      {R"([[2000001,"10","5","0"]] -> [[2000001,"10","5","0"],[2000002,"3","0","0"]])", "aou",
       "Sklad B \u2013 kyseliny a louhy Added \u21d2 Sklad B \u2013 kyseliny a louhy 3"},
      {R"([[2000001,"10","5","0"]] -> [[2000001,"12","5","0"]])", "aou",
       "Sklad A \u2013 ho\u0159laviny 10 \u21d2 Sklad A \u2013 ho\u0159laviny 12"},
      {"abc -> def", "items", ""},
      {"", "aou", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Describe(c.value, c.column), c.text) << c.value;
}

}  // namespace
