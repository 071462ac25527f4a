// Column definitions loaded from the table-info and translation rows (kept
// with the grid tests, whose program links the store already).
#include <gtest/gtest.h>

#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/column_queries.h"
#include "store/columns_loader.h"

namespace {
// Checks how the loader joins two sources: the table-info row decides which columns exist and of
// what type, and the translation row of the same name adds captions, widths and the title by field
// name. This helper merges JSON rows into a table in insert mode and drops the stamp and the
// actions that come back.
void Put(TBasicData* table, const std::string& rows) {
  std::int64_t stamp = 0;
  TUpdateRecordArray actions;
  table->MergeRows(rows, stamp, actions, TMergeMode::Insert);
}
}  // namespace

TEST(ColumnsLoader, StructureFromTableInfoCaptionsFromTranslations) {
  tState state;
  state.SetLanguage("CZ");
  TAllData tables(state);
  tables.StoreOpened = true;
  tables.AddTable(ldTableInfo);
  tables.AddTable(ldTranslator);
  Put(tables.GetObject(ldTableInfo),
      R"([{"id":1,"data":{"n":"aoui","cols":[["nazev","c",100,0,1],["mn","cf",10,1],["x","zz"]],"m":"","i":"id","ic":null}}])");
  Put(tables.GetObject(ldTranslator),
      R"([{"id":1,"data":{"n":"aoui","typ":"2","cols":[["nazev","Špatně",50]],"t":"Ne"}},)"
      R"({"id":2,"data":{"n":"aoui","typ":1,"cols":[["nazev","Název",120],["mn","Množství",-1],["nope","X",5]],"t":"Pracoviště"}}])");
  // Numbered tables of one kind share the definitions.
  const TColumnsInfo cols = LoadColumnsInfo(tables, "aoui3", "");
  // The translated field "nope" is not in the table info, so it adds no fourth column.
  ASSERT_EQ(cols.size(), 3u);
  // Two translation rows carry this table's name; the one with typ 1 is used, not the one with typ
  // 2.
  EXPECT_EQ(cols[0].Caption, "Název");
  EXPECT_EQ(cols[0].Width, 120);
  EXPECT_TRUE(cols[0].Visible);
  EXPECT_EQ(cols[0].MaxLength, 100);
  EXPECT_EQ(cols[0].Display, 1);
  EXPECT_EQ(cols[1].Caption, "Množství");
  EXPECT_FALSE(cols[1].Visible);  // width -1: defined, not shown
  EXPECT_EQ(cols[1].Alignment, 1);
  EXPECT_EQ(cols[1].SortType, 1);
  // The type "zz" is not known and gets 255 with kind 0; as no translation names the column, it
  // has no caption and stays hidden.
  EXPECT_EQ(cols[2].TypeCode, 255);
  EXPECT_EQ(cols[2].ValueKind, 0);
  EXPECT_EQ(cols[2].Caption, "");
  EXPECT_FALSE(cols[2].Visible);
  EXPECT_TRUE(GetColumnsTableFlag(cols));
  EXPECT_EQ(GetIndexField(cols, TIndexField::Number), "id");
  // The null under "ic" gives an empty field name.
  EXPECT_EQ(GetIndexField(cols, TIndexField::Text), "");
  EXPECT_EQ(GetColumnsTitle(cols), "Pracoviště");
  EXPECT_TRUE(LoadColumnsInfo(tables, "unknown", "").empty());
}
