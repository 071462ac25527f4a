// The environmental totals: whole-element code matches, tonnes with four
// decimals for H groups, stored amounts as they are for LZV groups.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "../records/seed_store.h"
#include "reporting/eco_data.h"

using namespace reporting;
namespace json = boost::json;

// AddEcoProduct sums the third field of the aou rows, converts it to tonnes by the unit and adds
// it to each H group matched. In the third case 500 + 1500 = 2000 kg gives 2 t in two groups,
// while the name is listed once.
TEST(EcoRecord, GroupsOfOneProduct) {
  struct Case {
    const char* what;
    const char* h;
    const char* lzv;
    // The second field of a row must not count: in the last case it is 10 while the third is 0,
    // and the totals stay at zero.
    const char* aou;
    const char* unit;
    std::array<double, 5> tonnes;
    std::array<double, 3> lzvAmounts;
    const char* namesA;
    const char* namesB;
  } cases[]{
      {"a combined code of the list counts", R"(["H300/310"])", "[]", R"([["1","0","2000","0"]])", "kg",
       {2, 0, 0, 0, 0}, {}, "P", ""},
      {"a combined code outside the list counts nowhere", R"(["H310/330"])", "[]", R"([["1","0","2000","0"]])", "kg",
       {}, {}, "", ""},
      {"two groups of one product", R"(["H301","H400"])", "[]", R"([["1","0","500","0"],["2","0","1500","0"]])", "kg",
       {0, 2, 2, 0, 0}, {}, "", "P"},
      {"grams are no kilograms; four decimals", R"(["H411"])", "[]", R"([["1","0","123456","0"]])", "g",
       {0, 0, 0, 0.1235, 0}, {}, "", ""},
      {"LZV amounts as stored; category 2 belongs nowhere", "[]", "[2,14,5]", R"([["1","0","7,5","0"]])", "l",
       {}, {7.5, 7.5, 0}, "", ""},
      {"no stored amount adds nothing", R"(["H300"])", "[1]", R"([["1","10","0","0"]])", "kg", {}, {}, "", ""},
  };
  for (const auto& c : cases) {
    TEcoRecord r;
    AddEcoProduct(r, "P", c.h, c.lzv, c.aou, c.unit, "");
    // The tolerance is far below the fourth decimal, so 123456 g has to arrive as 0.1235 t; an
    // unrounded 0.123456 would fail.
    for (int g = 0; g < 5; ++g) EXPECT_NEAR(r.HTonnes[g], c.tonnes[g], 1e-12) << c.what << " " << g;
    for (int g = 0; g < 3; ++g) EXPECT_NEAR(r.LzvAmounts[g], c.lzvAmounts[g], 1e-12) << c.what << " " << g;
    EXPECT_EQ(r.NamesA, c.namesA) << c.what;
    EXPECT_EQ(r.NamesB, c.namesB) << c.what;
  }
}

namespace {
class EcoData : public SeedStore {
 protected:
  EcoData() : SeedStore("CZ") {
    Seed(ldFiles, "files", "demo");
    Seed(ldCompany, "company", "demo");
    // The file must land in slot ldtable0, because the tests put their rows into that slot and ask
    // for them as t2000001.
    EXPECT_EQ(reg.AddTable(ldtable0, 2000001), ldtable0);
    // The service holds a file that is not open.
    reg.SetServiceFetcher([](const std::string& fn, const std::string& payload,
                             const std::string&) -> std::optional<std::string> {
      // The payload is parsed just for requestdata, since the first condition short-circuits.
      // Another table name gets nullopt, meaning a file the service does not know.
      if (fn != "requestdata" || json::parse(payload).as_object().at("t").as_string() != "t2000002") return std::nullopt;
      return std::string(R"([{"id":1,"data":{"nazev_prod":"Jed","h":["H300"],"jn":"kg","aou":[["1","0","300","0"]]}}])");
    });
  }
};
}  // namespace

TEST_F(EcoData, RecordWithTheFilesCompany) {
  // 100 kg and 50 kg meet in one group: 150 kg is 0.15 t, with the names joined in row order.
  Put(ldtable0, R"([{"id":1,"lang":"A","data":{"nazev_prod":"Jed","h":["H300"],"jn":"kg","aou":[["1","0","100","0"]]}},
                    {"id":2,"lang":"A","data":{"nazev_prod":"Kyanid","h":["H310"],"jn":"kg","aou":[["1","0","50","0"]]}}])");
  const auto data = BuildEcoData(reg, "t2000001", "demo", "CZ");
  ASSERT_TRUE(data);
  EXPECT_DOUBLE_EQ(data->at("eco14_5A").as_double(), 0.15);
  EXPECT_EQ(data->at("eco14_5AT").as_string(), "Jed, Kyanid");
  EXPECT_EQ(data->at("eco9_6CT").as_string(), "");
  EXPECT_EQ(data->at("company_id").as_int64(), 2000001);
  EXPECT_EQ(data->at("company").as_object().at("ic").as_string(), "12345678");
  EXPECT_FALSE(BuildEcoData(reg, "t2000099", "demo", "CZ")) << "a file the service does not know";
  EXPECT_FALSE(BuildEcoData(reg, "t2000002/x", "demo", "CZ")) << "no table name";
}

TEST_F(EcoData, FileThatIsNotOpenIsReadFromTheService) {
  const auto data = BuildEcoData(reg, "t2000002", "demo", "CZ");
  ASSERT_TRUE(data);
  // The fetcher's row holds 300 kg, hence 0.3 t; this test puts no rows into the open table.
  EXPECT_DOUBLE_EQ(data->at("eco14_5A").as_double(), 0.3);
  EXPECT_EQ(data->at("company_id").as_int64(), 2000001);
  EXPECT_EQ(reg.GetObject(ldTemp)->RowCount(), 0) << "the scratch table is emptied";
  EXPECT_FALSE(reg.GetObject("t2000002")) << "the file is not opened by the report";
}

// H300 matches a group, but an empty aou list leaves no amount, so the builder returns nothing
// instead of a record of zeros.
TEST_F(EcoData, NoAmountGivesNoRecord) {
  Put(ldtable0, R"([{"id":1,"lang":"A","data":{"nazev_prod":"Jed","h":["H300"],"jn":"kg","aou":[]}}])");
  EXPECT_FALSE(BuildEcoData(reg, "t2000001", "demo", "CZ"));
}
