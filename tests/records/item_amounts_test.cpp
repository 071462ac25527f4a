// Amounts of a register item per workplace, package counts, tonnes, the
// stored fields behind computed columns and mixtures made of mixtures.
#include <gtest/gtest.h>

#include "records/item_amounts.h"
#include "seed_store.h"

namespace {

// The demo file's acetone: litres, density 0.79, packages of 10 l, two
// workplaces with 1200/40 and 300/10 l; kAou is a smaller assignment of the
// same item, with half a package in it.
class Amounts : public SeedStore {
 protected:
  Amounts() {
    SeedHazardTables();
    Seed(ldFiles, "files", "demo");
    EXPECT_EQ(reg.AddTable(ldtable0, 2000001), ldtable0);
    Seed(ldtable0, "t2000001", "demo");
  }
  static constexpr std::int64_t kAcetone = 2000001;
  static constexpr const char* kAou = R"([["2000001","20","40","0"],["2000002","5","10","0"]])";
};

TEST_F(Amounts, ColumnsAndConversions) {
  struct Case {
    const char* column;
    int index;
  } cases[] = {{"rsp", 1}, {"skl_ks", 2}, {"prmn", 3}, {"xxxx", 0}, {"foo", -1}};
  for (const auto& c : cases) EXPECT_EQ(AmountColumnIndex(c.column), c.index) << c.column;
  EXPECT_DOUBLE_EQ(AmountInTonnes("kg", 2, 0, 500), 0.5);
  EXPECT_DOUBLE_EQ(AmountInTonnes("l", 0, 0.8, 1000), 0.8);
  EXPECT_DOUBLE_EQ(AmountInTonnes("g", 2, 0, 1234), 0.0);
}

TEST_F(Amounts, PerWorkplace) {
  EXPECT_EQ(ItemAmount(reg, "50", ldtable0, ";", kAcetone), "474;118.5");
  EXPECT_EQ(ItemAmount(reg, "0", ldtable0, ";", kAcetone), "");
  EXPECT_EQ(ItemAmount(reg, "50", ldNone, ";", kAcetone), "");
  EXPECT_DOUBLE_EQ(AouAmountTotal(reg, kAou, ldtable0, "skl", kAcetone), 50);
  EXPECT_DOUBLE_EQ(AouAmountTotal(reg, kAou, ldtable0, "skl_ks", kAcetone), 5);
  EXPECT_DOUBLE_EQ(AouAmountTotal(reg, "not json", ldtable0, "skl", kAcetone), 0);
  // 5 l in packages of 10 l is half a package: halves go to the even number.
  EXPECT_EQ(PackageCountsByAou(reg, kAou, ldtable0, "rsp", ";", kAcetone), "2;0");
  EXPECT_EQ(PackageCountsByAou(reg, kAou, ldtable0, "skl", ";", kAcetone), "4;1");
  EXPECT_EQ(PackageCountsByAou(reg, kAou, ldtable0, "skl", ";", 99), "") << "no package size";
}

TEST_F(Amounts, ComputedColumnsNameTheirStoredFields) {
  const auto split = SplitComputedColumns({"nazev_prod", "rsp", "un", "ghs"});
  EXPECT_EQ(split.Fields, (std::vector<std::string>{"nazev_prod", "aou", "adr", "class"}));
  EXPECT_EQ(split.Names, R"(["nazev_prod","rsp","un","ghs"])");
  EXPECT_EQ(SplitComputedColumns({"nazev_prod"}).Names, "");
}

TEST_F(Amounts, MixtureOfMixturesAddsTheSharesOfEachSheet) {
  Put(ldMSDS, R"([{"id":1,"lang":"A","data":{"nazev_prod":"A","items":[[1,"10"],[5,"2"]]}},
                  {"id":2,"lang":"A","data":{"nazev_prod":"B","items":[[1,"20"]]}}])");
  const TItemInfoRecords list = ParseItemInfos(reg, "[[1,50],[2,50]]");
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].ID, 1);
  EXPECT_DOUBLE_EQ(list[0].Upper, 15);
  EXPECT_DOUBLE_EQ(list[0].Lower, 15);
  EXPECT_EQ(list[1].ID, 5);
  EXPECT_DOUBLE_EQ(list[1].Upper, 1);
  EXPECT_TRUE(ParseItemInfos(reg, "[]").empty());
}

}  // namespace
