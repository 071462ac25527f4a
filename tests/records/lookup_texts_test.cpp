// Lookup texts of identifier columns: the column map, keys of pick controls,
// display texts in the order of the values, messages.
#include <gtest/gtest.h>

#include "records/lookup_texts.h"
#include "seed_store.h"
#include "store/result_table.h"

namespace {

// The lookups run against seeded hazard, producer and state tables. Column names lead to a table,
// stored values lead to display texts, and picked rows lead back to the values a field stores.
class Lookups : public SeedStore {
 protected:
  Lookups() {
    SeedHazardTables();
    Seed(ldProducer, "producer");
    Seed(ldState, "state");
  }
};

// Some columns are known by their full name, others by their ending: "my_class" leads to the class
// table, but "a_b_class", with a second underscore, does not. Unknown names give ldNone.
TEST_F(Lookups, ColumnMap) {
  struct Case {
    const char* column;
    LoadData table;
  } cases[] = {{"h", ldGHSHP},      {"supplier", ldProducer}, {"my_class", ldClass}, {"a_b_class", ldNone},
               {"exp_limit", ldPelNpk}, {"stel", ldPelNpkEU}, {"prod_id", ldtable0}, {"aou", ldaou0},
               {"msdslang", ldLang},    {"unknown", ldNone}};
  for (const auto& c : cases) EXPECT_EQ(TableIdByName(reg, c.column), c.table) << c.column;
}

// The kind decides how the control's text becomes a key. '0' translates limit columns, '1' passes
// the text through, and '5' cuts "img_" and turns the rest to upper case, with "img_g" as a
// special case giving GHS01. An unknown kind gives an empty key.
TEST_F(Lookups, PickControlKeys) {
  struct Case {
    char kind;
    const char *text, *key;
  } cases[] = {{'0', "expozice", "npk"}, {'0', "exp_limit", "pel"}, {'1', "abc", "abc"},
               {'5', "img_ghs07", "GHS07"}, {'5', "img_x", "X"},     {'5', "img_g", "GHS01"}, {'9', "x", ""}};
  for (const auto& c : cases) EXPECT_EQ(LookupKeyOf(c.kind, c.text), c.key) << c.text;
}

TEST_F(Lookups, DisplayTextsFollowTheOrderOfTheValues) {
  // Identifiers may come as a JSON array or separated by semicolons. Producer 3 is named before
  // producer 1 in both forms, so the texts follow the stored order and not that of the table.
  EXPECT_EQ(ResolveIdListText(reg, "[\"3\",\"1\"]", "producer_id", ldNone, ""),
            "Labora Brno s.r.o., Chemika Praha a.s.");
  EXPECT_EQ(ResolveIdListText(reg, "3;1", "producer_id", ldNone, ""), "Labora Brno s.r.o., Chemika Praha a.s.");
  state.AppSetting.EnClass = false;
  EXPECT_EQ(ResolveIdListText(reg, "[21,65]", "class", ldNone, ""),
            "Flammable liquid, Category 2, Skin irritation, Category 2");
  // The same two classes now give their short names, so the setting is read at each call.
  state.AppSetting.EnClass = true;
  EXPECT_EQ(ResolveIdListText(reg, "[21,65]", "class", ldNone, ""), "Flam. Liq. 2, Skin Irrit. 2");
  EXPECT_EQ(ResolveIdListText(reg, "[\"H225\",\"H315\"]", "h", ldNone, ""), "H225, H315");
  EXPECT_EQ(ResolveIdListText(reg, "[]", "producer_id", ldNone, ""), "");
  // An element that is not a number gives an empty text for an identifier column, whereas the h
  // column above takes text codes.
  EXPECT_EQ(ResolveIdListText(reg, "[\"1') or ('1'='1\"]", "producer_id", ldNone, ""), "");
  EXPECT_EQ(ResolveIdListText(reg, "[2]", "skupenstvi", ldNone, ""), "liquid");
  // Amounts of the workplaces: the column the field names.
  EXPECT_EQ(ResolveIdListText(reg, R"([["1","20","40"],["2","5","10"]])", "skl", ldAouI, ""), "40, 10");
  // A column name that is not an amount column gives an empty text even though the list has a
  // workplace.
  EXPECT_EQ(ResolveIdListText(reg, R"([["1","20","40"]])", "foo", ldAouI, ""), "");
}

TEST_F(Lookups, PickedRowKeysAreWhatTheFieldStores) {
  // No sort order is requested, so the check below accepts the two keys in either order.
  auto producers = reg.GetObject(ldProducer)->Select({"id"}, {"(3,1)"}, {"id", "vyrobce"}, SelectOption::In, "");
  ASSERT_TRUE(producers);
  ASSERT_EQ(producers->RowCount(), 2);
  const std::string keys = PickedRowKeys(reg, *producers, ldProducer);
  EXPECT_TRUE(keys == "[1,3]" || keys == "[3,1]") << keys;
  // A state field does not store the row's id: row 3 is stored as 2. Just the id is selected here,
  // so the key has to be fetched from the state table.
  auto states = reg.GetObject(ldState)->Select({"id"}, {"(3)"}, {"id"}, SelectOption::In, "");
  ASSERT_TRUE(states);
  EXPECT_EQ(PickedRowKeys(reg, *states, ldState), "[2]") << "read from the table when not picked";
  // No picked row gives an empty text rather than "[]".
  auto none = reg.GetObject(ldProducer)->Select({"id"}, {"(-5)"}, {"id"}, SelectOption::In, "");
  EXPECT_EQ(PickedRowKeys(reg, *none, ldProducer), "");
}

TEST_F(Lookups, Messages) {
  const auto m = GetMessageTexts(reg, 1);
  EXPECT_EQ(m[0], "The error report was sent.");
  EXPECT_EQ(m[1], "Error report");
  // An unknown message number gives two empty texts.
  EXPECT_EQ(GetMessageTexts(reg, 99999), (std::array<std::string, 2>{}));
  EXPECT_EQ(YesNoText(reg, true), reg.TranslationText("yes"));
}

}  // namespace
