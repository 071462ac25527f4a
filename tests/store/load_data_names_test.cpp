// Table names as report definitions and templates write them.
#include "store/load_data_names.h"

#include <gtest/gtest.h>

namespace {

TEST(LoadDataNames, EveryNameAndSlotReadsBack) {
  struct Case {
    const char* name;
    LoadData value;
  } cases[] = {
      {"ldNone", ldNone},       {"ldIni", ldIni},         {"ldMSDS", ldMSDS},       {"ldHGHS", ldHGHS},
      {"ldInfoMail", ldInfoMail}, {"ldtable0", ldtable0}, {"ldtable7", LdTable(7)}, {"ldtable49", ldtable49},
      {"ldaou0", ldaou0},       {"ldaou49", ldaou49},
      // Not names of a table: nothing.
      {"ldtable50", ldNone},    {"ldtable", ldNone},      {"ldtable-1", ldNone},    {"ldtable7x", ldNone},
      {"ldaou", ldNone},        {"ldmsds", ldNone},       {"", ldNone},             {"ldnothing", ldNone},
  };
  for (const Case& c : cases) EXPECT_EQ(LoadDataOfName(c.name), c.value) << c.name;
}

}  // namespace
