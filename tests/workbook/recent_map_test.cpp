// The bounded map of the layout and width caches: what is used stays, the rest goes.
#include <gtest/gtest.h>

#include <QString>

#include "workbook/recent_map.h"

using workbook::detail::RecentMap;

namespace {

// A list's pattern: one text met on every row among texts met once.
TEST(RecentMap, KeepsWhatIsUsedAmongManyMetOnceAndStaysBounded) {
  struct Case {
    const char* name;
    int generation, rows;
    bool repeatedUsed;  // the repeated text is looked up on every row
    bool repeatedKept;
  };
  const Case cases[] = {
      {"used on every row", 4, 40, true, true},
      {"used on every row, one-entry generations", 1, 10, true, true},
      {"met once long ago", 4, 40, false, false},
  };
  for (const auto& c : cases) {
    RecentMap<QString, int> map(c.generation);
    map.insert(QStringLiteral("kg"), 7);
    for (int row = 0; row < c.rows; ++row) {
      if (c.repeatedUsed) {
        const int* unit = map.find(QStringLiteral("kg"));
        ASSERT_NE(unit, nullptr) << c.name << ", row " << row;
        EXPECT_EQ(*unit, 7) << c.name;
      }
      const QString once = QStringLiteral("Produkt %1").arg(row);
      EXPECT_EQ(map.find(once), nullptr) << c.name;
      EXPECT_EQ(map.insert(once, row), row) << c.name;
      EXPECT_LE(map.size(), 2 * c.generation) << c.name << ", row " << row;
    }
    EXPECT_EQ(map.find(QStringLiteral("kg")) != nullptr, c.repeatedKept) << c.name;
    const QString last = QStringLiteral("Produkt %1").arg(c.rows - 1);
    ASSERT_NE(map.find(last), nullptr) << c.name;
    EXPECT_EQ(*map.find(last), c.rows - 1) << c.name;
  }
}

}  // namespace
