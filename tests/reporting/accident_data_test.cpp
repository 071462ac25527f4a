// The major-accident record built from a store: the seeded accident table,
// a data file with amounts in kg, g, l and ml, chosen workplaces, and a
// product whose classes contradict its H codes.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "../records/seed_store.h"
#include "foundation/tolva_error.h"
#include "foundation/tolva_exception.h"
#include "reporting/accident_data.h"

using namespace reporting;
namespace json = boost::json;

namespace {

// The fixture seeds a registry, each test puts product rows into one data file, and Run builds the
// record from that file for the chosen workplaces. The outcome is a JSON record, an empty optional
// when no product matches, or an ETolvaException when classes and H codes disagree. Products must
// be called before Run, since Run reads what the table holds at that moment. The last test needs
// no store and checks ProductStoredAmount on its own.
class AccidentData : public SeedStore {
 protected:
  AccidentData() : SeedStore("CZ") {
    SeedAccidentTables();
    // The items of a product point at these ids: [1,"100"] in product K1 leads to CAS 7782-50-5,
    // which makes it count as chlorine.
    Put(ldEccs, R"([{"id":1,"lang":"A","data":{"t":"chlor","c":"7782-50-5"}},
                    {"id":2,"lang":"A","data":{"t":"voda","c":"7732-18-5"}}])");
    // The number 2000001 ties the open table to the file name t2000001 that Run asks for.
    EXPECT_EQ(reg.AddTable(ldtable0, 2000001), ldtable0);
  }

  void Products(const std::string& rows) { Put(ldtable0, rows); }

  // An empty operations list selects all workplaces. The two 4s are the decimals of the ratios and
  // of the tonnes, hence "0.5000" in the tonnes column.
  std::optional<json::object> Run(std::vector<std::int64_t> operations = {}) {
    return BuildAccidentData(reg, {{"t2000001"}, std::move(operations), "CZ", 4, 4, "16.12.2026", "demo"});
  }
};

// Workplace 2000001 holds the counted amounts; 2000002 more that a chosen
// workplace leaves out.
const char* kAccidentProducts = R"([
  {"id":1,"lang":"A","data":{"prod_id":"G1","nazev_prod":"Jed","h":["H300"],"class":[50],"substance":"0",
   "jn":"g","baleni":"500","aou":[["2000001","0","500000","0"],["2000002","0","9000000","0"]]}},
  {"id":2,"lang":"A","data":{"prod_id":"M1","nazev_prod":"Ether","h":["H224"],"class":[20],"substance":"0",
   "jn":"ml","hustota":"0,8","baleni":"1000","aou":[["2000001","0","2000000","0"]]}},
  {"id":3,"lang":"A","data":{"prod_id":"K1","nazev_prod":"Chlor","h":["H330"],"class":[58],"substance":"1",
   "items":[[1,"100"]],"jn":"kg","baleni":"50","aou":[["2000001","0","1000 - 2000","0"]]}},
  {"id":4,"lang":"A","data":{"prod_id":"L1","nazev_prod":"Biocid","h":["H400"],"class":[90],"substance":"0",
   "jn":"l","baleni":"0","aou":[["2000001","0","5000","0"]]}},
  {"id":5,"lang":"A","data":{"prod_id":"V1","nazev_prod":"Voda","h":[],"class":[],"substance":"1",
   "items":[[2,"100"]],"jn":"kg","baleni":"1","aou":[["2000001","0","9999","0"]]}}
])";

}  // namespace

TEST_F(AccidentData, AmountsInEveryUnitCountAsTonnes) {
  Products(kAccidentProducts);
  const auto record = Run({2000001});
  ASSERT_TRUE(record);
  // Group 0: 0.5 t of H1 (5 t) and 2 t of chlorine (10 t); group 1: 1.6 t
  // of P5a (10 t); group 2: 5 t of E1 (100 t).
  EXPECT_EQ(record->at("ReportType").as_int64(), 1);
  const auto& sums = record->at("Sum").as_array();
  ASSERT_EQ(sums.size(), 4u);
  // G1 gives 500 000 g = 0.5 t, 0.5/5 = 0.1. K1 takes the upper end of "1000 - 2000" kg, 2/10 =
  // 0.2, so group 0 is 0.3. M1 is 2 000 000 ml x 0.8 = 1.6 t, 1.6/10 = 0.16. L1 has no density and
  // 5000 l count as 5 t, 5/100 = 0.05.
  const double expected[] = {0.3, 0.16, 0.05, 0};
  for (int g = 0; g < 4; ++g) EXPECT_NEAR(sums[g].to_number<double>(), expected[g], 1e-9) << g;
  std::vector<std::string> counted;
  for (const auto& row : record->at("Items11").as_array()) counted.emplace_back(row.as_array()[0].as_string());
  // V1 is missing although it has the amount 9999 kg: water has no H code and matches no row of
  // the accident table.
  EXPECT_EQ(counted, (std::vector<std::string>{"G1", "M1", "K1", "L1"}));
  const auto& group0 = record->at("Items0").as_array();
  ASSERT_EQ(group0.size(), 2u);
  // Packages in the base unit: 500 kg in packages of 500 g.
  EXPECT_EQ(group0[0].as_array()[5].as_string(), "1000x500 g");
  EXPECT_EQ(group0[0].as_array()[8].as_string(), "0.5000");
  EXPECT_EQ(group0[1].as_array()[2].as_string(), "Chlor");
  EXPECT_EQ(record->at("Company").as_object().at("n").as_string(), "Demo Chemie s.r.o.");
  EXPECT_EQ(record->at("round").as_string(), "4");
}

TEST_F(AccidentData, AllWorkplacesWhenNoneIsChosen) {
  Products(kAccidentProducts);
  const auto record = Run();
  ASSERT_TRUE(record);
  // 9.5 t of H1 reach column A (5 t) of group 0.
  EXPECT_EQ(record->at("ReportType").as_int64(), 2);
}

TEST_F(AccidentData, NothingMatchedGivesNoRecord) {
  Products(R"([{"id":1,"lang":"A","data":{"prod_id":"X","nazev_prod":"Voda","h":["H319"],"class":[],
              "substance":"0","jn":"kg","aou":[["2000001","0","10","0"]]}}])");
  // The amount of 10 kg is present, so the empty result comes from H319 matching no row, not from
  // a missing quantity.
  EXPECT_FALSE(Run());
}

TEST_F(AccidentData, ContradictingClassesNameFileProductAndCode) {
  Products(R"([{"id":1,"lang":"A","data":{"prod_id":"Z9","nazev_prod":"Jed","h":["H300"],"class":[21],
              "substance":"0","jn":"kg","aou":[["2000001","0","10","0"]]}}])");
  try {
    Run();
    // FAIL ends the test at once, so a Run that returns normally cannot pass unnoticed.
    FAIL() << "no error";
  } catch (const ETolvaException& e) {
    EXPECT_EQ(e.Code(), static_cast<int>(TError::Err_invalid_h_class));
    EXPECT_NE(std::string(e.what()).find("Sklad chemikálií: Z9, Jed\r\nH300"), std::string::npos) << e.what();
  }
}

// The third value of each aou entry is the amount. With size 5, amounts 10 and 5 give the counts
// "2,1" and the sum 15. The range "2 - 4,5" counts as 4.5, with a decimal comma accepted, and size
// 0 leaves the amount itself as the count. Nothing is converted here: 1500 ml stays 1500, in 3
// packages of 500. An empty text gives amount 0 and no counts.
TEST(AccidentStoredAmount, RangesWorkplacesAndPackages) {
  struct Case {
    const char* aou;
    std::vector<std::int64_t> operations;
    const char* size;
    const char* unit;
    double amount;
    const char* packages;
  } cases[]{
      {R"([["1","0","10","0"],["2","0","5","0"]])", {}, "5", "kg", 15, "2,1"},
      {R"([["1","0","10","0"],["2","0","5","0"]])", {2}, "5", "kg", 5, "1"},
      {R"([["1","0","2 - 4,5","0"]])", {}, "0", "kg", 4.5, "4.5"},
      {R"([["1","0","1500","0"]])", {}, "500", "ml", 1500, "3"},
      {"", {}, "1", "kg", 0, ""},
  };
  for (const auto& c : cases) {
    const TStoredAmount s = ProductStoredAmount(c.aou, c.operations, c.size, c.unit);
    EXPECT_DOUBLE_EQ(s.Amount, c.amount) << c.aou;
    EXPECT_EQ(s.PackageCounts, c.packages) << c.aou;
  }
}
