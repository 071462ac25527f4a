// Column loads in a batch read the table-info rows once: what each load gives
// must be what it gives on its own, also when the rows change in between.
#include <gtest/gtest.h>

#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/columns_load_batch.h"
#include "store/columns_loader.h"

namespace {

void Put(TBasicData* table, const std::string& rows) {
  std::int64_t stamp = 0;
  TUpdateRecordArray actions;
  table->MergeRows(rows, stamp, actions, TMergeMode::Update);
}

// Everything a load fills in, in one comparable text.
std::string Described(const TColumnsInfo& cols) {
  std::string text;
  for (const TColumnInfo& c : cols)
    text += c.FieldName + "|" + c.Caption + "|" + std::to_string(c.MaxLength) + "|" +
            std::to_string(c.Width) + "|" + std::to_string(c.Visible) + std::to_string(c.SortType) +
            std::to_string(c.TypeCode) + std::to_string(c.Display) + std::to_string(c.TableFlag) +
            "|" + c.Title + "|" + c.IndexCharField + "|" + c.IndexIntField + ";";
  return text;
}

struct Tables {
  Tables() : reg(state) {
    state.SetLanguage("CZ");
    reg.StoreOpened = true;
    reg.AddTable(ldTableInfo);
    reg.AddTable(ldTranslator);
    Put(reg.GetObject(ldTableInfo),
        R"([{"id":1,"data":{"n":"aoui","cols":[["nazev","c",100,0,1]],"m":"","i":"id"}},)"
        R"({"id":2,"data":{"n":"aoui","cols":[["other","c",5]],"m":"0"}},)"
        R"({"id":3,"data":{"n":"producer","cols":[["jm","c",40],["ico","n",8,1]],"m":"0","ic":"jm"}},)"
        R"({"id":4,"data":{"cols":[["lost","c",1]]}},)"
        R"({"id":5,"data":{"n":7,"cols":[["seven","c",1]]}},)"
        R"({"id":6,"data":{"n":"es\"c","cols":[["quoted","c",1]]}},)"
        R"({"id":7,"data":{"n":true,"cols":[["yes","c",1]]}}])");
    Put(reg.GetObject(ldTranslator),
        R"([{"id":1,"data":{"n":"aoui","typ":1,"cols":[["nazev","Název",120]],"t":"Pracoviště"}},)"
        R"({"id":2,"data":{"n":"producer","typ":1,"cols":[["jm","Jméno",80],["ico","IČO",-1]],"t":"Výrobci"}}])");
  }
  tState state;
  TAllData reg;
};

TEST(ColumnsLoadBatch, EachLoadGivesWhatItGivesAlone) {
  // The first of two rows of a key, rows without a text "n", an escaped key, numbered tables, none
  // at all.
  const std::vector<std::string> names = {"aoui", "aoui3", "producer", "es\"c",   "",
                                          "7",    "true",  "1",        "unknown", "aoui"};
  Tables t;
  std::vector<std::string> alone;
  for (const std::string& name : names)
    alone.push_back(Described(LoadColumnsInfo(t.reg, name, "")));
  ASSERT_NE(alone[0], "");
  const TColumnsLoadBatch batch(t.reg);
  for (std::size_t i = 0; i < names.size(); ++i)
    EXPECT_EQ(Described(LoadColumnsInfo(t.reg, names[i], "")), alone[i]) << names[i];
}

TEST(ColumnsLoadBatch, RowsChangedWithinTheBatchAreReadAgain) {
  Tables t;
  const TColumnsLoadBatch batch(t.reg);
  ASSERT_EQ(LoadColumnsInfo(t.reg, "producer", "").size(), 2u);
  Put(t.reg.GetObject(ldTableInfo),
      R"([{"id":3,"data":{"n":"producer","cols":[["jm","c",40]],"m":"0"}}])");
  const TColumnsInfo after = LoadColumnsInfo(t.reg, "producer", "");
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0].IndexCharField, "");
  // Another registry's loads are not served from this one's rows.
  Tables other;
  Put(other.reg.GetObject(ldTableInfo),
      R"([{"id":1,"data":{"n":"aoui","cols":[["a","c",1],["b","c",1]]}}])");
  EXPECT_EQ(LoadColumnsInfo(other.reg, "aoui", "").size(), 2u);
}

}  // namespace
