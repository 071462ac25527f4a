// Workplace amount rows and stock rows: amounts kept in the base unit (kg, l)
// divided by the package size in the base unit.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "reporting/lookup_list_rows.h"

using namespace reporting;
namespace json = boost::json;

// Checks the JSON rows built from amounts per workplace and from one stock record. Both builders
// take the package size and its unit, bring the size to the base unit and divide each amount by it
// to get the package count. The amounts themselves pass through unchanged.
TEST(LookupListRows, WorkplaceAmountsAndPackageCounts) {
  struct Case {
    const char* aou;
    const char* size;
    const char* unit;
    std::int64_t id;
    double skl, sklKs;
  } cases[]{
      {"[[2000005,1,20,3]]", "5", "kg", 2000005, 20, 4},
      {"[[2000005,0,2,0]]", "500", "g", 2000005, 2, 4},               // 2 kg in 500 g packages
      {"[[2000005,0,\"1,5\",0]]", "500", "ml", 2000005, 1.5, 3},      // 1.5 l in 500 ml packages
      {"[[2000005,0,7,0]]", "0", "kg", 2000005, 7, 7},            // no size: counts equal amounts
      {"", "5", "kg", 2000001, 0, 0},                             // no workplaces
  };
  for (const auto& c : cases) {
    const auto rows = BuildAouAmountRows(c.aou, c.size, c.unit);
    ASSERT_EQ(rows.size(), 1u) << c.aou;
    const json::object o = json::parse(rows[0]).as_object();
    EXPECT_EQ(o.at("aou").as_int64(), c.id) << c.aou;
    EXPECT_DOUBLE_EQ(o.at("skl").to_number<double>(), c.skl) << c.aou;
    // The count comes from a division, so a tiny rounding difference is allowed.
    EXPECT_NEAR(o.at("skl_ks").to_number<double>(), c.sklKs, 1e-12) << c.aou;
    std::vector<std::string> keys;
    for (const auto& m : o) keys.emplace_back(m.key());
    // Comparing a vector checks the order of the keys as well as their names.
    EXPECT_EQ(keys, (std::vector<std::string>{"aou", "rsp", "skl", "prmn", "rsp_ks", "skl_ks", "prmn_ks"}));
  }
  // Each workplace entry gives its own row.
  EXPECT_EQ(BuildAouAmountRows("[[1,1,1,1],[2,2,2,2]]", "1", "kg").size(), 2u);
}

TEST(LookupListRows, StockRow) {
  // Without a stock record the result is an empty string, which is not valid JSON, so a caller has
  // to test for it before parsing.
  EXPECT_EQ(BuildStockRowJson({}, "P1", "Acid", "1", "kg"), "");
  const json::object o = json::parse(BuildStockRowJson({"W", "0.25", "1", "0"}, "P1", "Acid", "250", "ml")).as_object();
  std::vector<std::string> keys;
  for (const auto& m : o) keys.emplace_back(m.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"prod_id", "nazev_prod", "rsp", "rsp_ks", "skl", "skl_ks", "prmn",
                                            "prmn_ks", "jn", "baleni"}));
  // 250 ml is 0.25 l, so 0.25 l makes 1 package and 1 l makes 4.
  EXPECT_DOUBLE_EQ(o.at("rsp_ks").to_number<double>(), 1);
  EXPECT_DOUBLE_EQ(o.at("skl_ks").to_number<double>(), 4);
  EXPECT_EQ(o.at("jn").as_string(), "ml");
  EXPECT_EQ(o.at("baleni").as_string(), "250");
}
