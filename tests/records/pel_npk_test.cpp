// Exposure limits: identifier forms, the best row of a CAS number by numeric
// value, display texts and the paired print rows.
#include <gtest/gtest.h>

#include "records/lookup_texts.h"
#include "records/pel_npk.h"
#include "seed_store.h"

namespace {

// Two limit tables are seeded: one supplies the pel and npk lists, the other the EU lists oel and
// stel. The tests fill a TPelNPKInfo by CAS number or by row identifiers and then turn it into
// JSON, texts or print rows.
class ExposureLimits : public SeedStore {
 protected:
  ExposureLimits() {
    Seed(ldPelNpk, "pelnpk");
    Seed(ldPelNpkEU, "pelnpkeu");
  }
};

TEST_F(ExposureLimits, SeedHoldsThePublicLimitsOfTheThreeSubstances) {
  struct Case {
    const char* cas;
    const char *pel, *npk;
  } cases[] = {{"64-17-5", "1000", "3000"}, {"108-88-3", "192", "384"}, {"1310-73-2", "1", "2"},
               {"71-43-2", "3", "10"},      {"108-95-2", "7.5", "15"},   {"7647-01-0", "8", "15"}};
  for (const auto& c : cases) {
    // A fresh record for each substance, since limits are added to what the record already holds.
    TPelNPKInfo info;
    AddPelNPKForCAS(reg, info, c.cas);
    ASSERT_EQ(info.pel.size(), 1u) << c.cas;
    EXPECT_EQ(info.pel[0].v, c.pel) << c.cas;
    EXPECT_EQ(info.npk[0].v, c.npk) << c.cas;
    EXPECT_EQ(info.pel[0].m, "mg/m3");
  }
  TPelNPKInfo toluene;
  AddPelNPKForCAS(reg, toluene, "108-88-3");
  ASSERT_EQ(toluene.oel.size(), 1u);
  EXPECT_EQ(toluene.oel[0].v, "192");
  EXPECT_EQ(toluene.stel[0].v, "384");
  TPelNPKInfo ethanol;
  AddPelNPKForCAS(reg, ethanol, "64-17-5");
  EXPECT_TRUE(ethanol.oel.empty()) << "no EU limit for ethanol";
}

TEST_F(ExposureLimits, BestRowIsTheHighestNumberNotTheLastText) {
  // As texts "950" sorts above "1000" and "5,5" above "12".
  Put(ldPelNpk, R"([{"id":901,"data":{"cas":"1-1-1","t":"a","m":"mg/m3","pel":"950","npk":"12"}},
                   {"id":902,"data":{"cas":"1-1-1","t":"b","m":"mg/m3","pel":"1000","npk":"5,5"}},
                   {"id":903,"data":{"cas":"1-1-1","t":"c","m":"mg/m3","pel":"-","npk":""}}])");
  TPelNPKInfo info;
  // Each list picks its own best row. For pel, 1000 beats 950 and row 902 wins; for npk, 12 beats
  // 5.5 and row 901 wins. The "-" and the empty value of row 903 do not count as numbers.
  AddPelNPKForCAS(reg, info, "1-1-1");
  ASSERT_EQ(info.pel.size(), 1u);
  EXPECT_EQ(info.pel[0].id, 902);
  EXPECT_EQ(info.npk[0].id, 901);
  AddPelNPKForCAS(reg, info, "1-1-1");
  EXPECT_EQ(info.pel.size(), 1u) << "a CAS already listed is not added twice";
  TPelNPKInfo none;
  // A dash between blanks counts as no CAS number, so nothing is looked up or added.
  AddPelNPKForCAS(reg, none, " - ");
  EXPECT_TRUE(none.pel.empty());
}

TEST_F(ExposureLimits, IdentifierFormsAndUnsafeLists) {
  struct Case {
    const char* ids;
    std::size_t rows;
  } cases[] = {{"1", 1}, {"[1]", 1}, {"[1,5]", 2}, {"", 0}, {"abc", 0}, {"[\"1) or (1=1\"]", 0}, {"{}", 0}};
  // One identifier may stand alone or in an array. Text that holds no numeric identifiers, an
  // empty text and an empty object each give no rows.
  for (const auto& c : cases) {
    TPelNPKInfo info;
    LoadPelNPKByIDs(reg, info, c.ids, "[]", "", "", "");
    EXPECT_EQ(info.pel.size(), c.rows) << c.ids;
  }
  TPelNPKInfo info;
  // A field may hold a number, an array or an array written as text; all three come back as
  // arrays. The results stand in the order pel, npk, oel, stel, so exp_limit fills pel and
  // expozice fills npk.
  LoadPelNPKInfo(reg, info, R"({"exp_limit":5,"expozice":[5],"oel":[1],"stel":"[1]"})", "");
  EXPECT_EQ(PelNPKToJSON(info), (std::array<std::string, 4>{"[5]", "[5]", "[1]", "[1]"}));
  EXPECT_EQ(info.npk[0].v, "384");
}

TEST_F(ExposureLimits, TextsPairsAndRemoval) {
  TPelNPKInfo info;
  // The values are row identifier, name, unit, CAS number and limit. Rows of the two lists belong
  // together by identifier, so row 3 has no pel partner.
  info.pel = {{1, "ethanol", "mg/m3", "64-17-5", "1000"}, {2, "x", "", "", "-"}};
  info.npk = {{1, "ethanol", "mg/m3", "64-17-5", "3000"}, {2, "x", "", "", "5"}, {3, "y", "ppm, mg/m3", "9-9-9", "0"}};
  info.oel = {{7, "toluene", "mg/m3", "108-88-3", "192"}};
  // Limits of "-" and "0" are left out of the texts, which removes x from the first and y from the
  // second. A row without a CAS number is shown by its name.
  const auto texts = PelNPKToText(info, "; ");
  EXPECT_EQ(texts[0], "64-17-5 [mg/m3]: 1000");
  EXPECT_EQ(texts[1], "64-17-5 [mg/m3]: 3000; x: 5");
  // A pair is printed when at least one side has a limit: x stays because of its npk 5 and shows
  // "-" for pel, while y, with just a "0", is dropped. The unit is a JSON array held as text, here
  // reduced to mg/m3.
  const auto pairs = PelNPKPairs(info);
  EXPECT_EQ(pairs[0], R"(["ethanol","64-17-5","1000","3000","[\"mg/m3\"]"],["x","","-","5",""])");
  EXPECT_EQ(pairs[1], R"(["toluene","108-88-3","","192","[\"mg/m3\"]"])") << "an oel row without its stel partner";
  TPelNPKInfo empty;
  // Without rows the result is "[]", whereas filled lists give arrays joined by commas with no
  // bracket around them.
  EXPECT_EQ(PelNPKPairs(empty)[0], "[]");

  TPelNPKInfo twice;
  twice.pel = {{1, "a", "", "1-1-1", "1"}, {2, "a", "", "1-1-1", "2"}};
  twice.npk = {{1, "a", "", "1-1-1", "3"}};
  // Every row of the CAS number goes, both pel duplicates as well as the npk row.
  RemovePelNPKForCAS(twice, "1-1-1");
  EXPECT_TRUE(twice.pel.empty());
  EXPECT_TRUE(twice.npk.empty());
}

TEST_F(ExposureLimits, LookupTextSwitchesToCASNumbersWhenLong) {
  EXPECT_EQ(ResolveIdListText(reg, "[1]", "exp_limit", ldNone, ""), "ethanol [mg/m3]: 1000");
  EXPECT_EQ(ResolveIdListText(reg, "[1]", "expozice", ldNone, ""), "ethanol [mg/m3]: 3000");
  // Twelve substances make the text long enough for CAS numbers to replace the names that the
  // single lookups above show.
  const std::string all = ResolveIdListText(reg, "[1,2,3,4,5,6,7,8,9,10,11,12]", "exp_limit", ldNone, "");
  // Searching backwards from position 0 can match just at the start, so this tests the beginning
  // of the text.
  EXPECT_EQ(all.rfind("64-17-5 [mg/m3]: 1000", 0), 0u) << all;
}

}  // namespace
