// The SYSTEMNOCASE collation folds case across Unicode and orders totally.
#include <gtest/gtest.h>

#include "store/sqlite_store.h"
#include "store/store_collation.h"

namespace {
// Checks CompareNoCase directly on pairs of strings, then the same ordering through SQLite as a
// column collation. Sign reduces a result to -1, 0 or 1, since only its sign is compared. Each
// pair is also compared the other way round, which must negate the sign.
int Sign(int v) { return (v > 0) - (v < 0); }
}  // namespace

TEST(StoreCollation, ComparesIgnoringCase) {
  struct Case {
    const char* a;
    const char* b;
    int expected;
  } cases[] = {
      {"abc", "ABC", 0},
      {"Čepro", "čEPRO", 0},
      {"Řeka", "řeka", 0},
      {"ŽLUŤOUČKÝ KŮŇ", "žluťoučký kůň", 0},
      {"STRASSE", "strasse", 0},
      {"ΣΟΦΙΑ", "σοφια", 0},
      {"\xE2\x84\xAA", "k", 0},  // the Kelvin sign folds onto k
      {"a", "b", -1},
      {"B", "a", 1},
      {"abc", "ab", 1},
      {"", "", 0},
      {"", "a", -1},
      {"c", "č", -1},
      {"\xFF", "\xFF", 0},  // malformed bytes compare as themselves
      {"\xFF", "a", 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Sign(CompareNoCase(c.a, c.b)), c.expected) << c.a << " / " << c.b;
    EXPECT_EQ(Sign(CompareNoCase(c.b, c.a)), -c.expected) << c.b << " / " << c.a;
  }
}

TEST(StoreCollation, UsedByTheDatabase) {
  SqliteStore store;
  store.ExecuteBatch("CREATE TABLE t(v TEXT COLLATE SYSTEMNOCASE);CREATE INDEX t_v ON t(v);"
                     "INSERT INTO t VALUES('Čáp'),('čáp'),('ŘEKA'),('abc');");
  EXPECT_EQ(store.QueryInt64("SELECT count(*) FROM t WHERE v='ČÁP'"), 2);
  // Čáp and čáp fold together, which leaves them, ŘEKA and abc as three values; a byte comparison
  // would give four.
  EXPECT_EQ(store.QueryInt64("SELECT count(DISTINCT v) FROM t"), 3);
  EXPECT_EQ(store.QueryText("SELECT v FROM t ORDER BY v LIMIT 1"), "abc");
  EXPECT_EQ(store.QueryInt64("SELECT count(*) FROM t WHERE v='řeka'"), 1);
}
