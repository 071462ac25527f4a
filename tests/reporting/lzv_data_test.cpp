// LZV totals: the unit decides the column in mode 0, mode 1 and 2 convert
// by the density, a product in two categories counts in both, workplaces
// in the order the products name them, category keys without blanks.
#include <gtest/gtest.h>

#include "reporting/lzv_data.h"

using namespace reporting;

namespace {

// Adds up product amounts per workplace and category and compares the JSON that comes out.
// LzvTotals feeds the products one by one into a shared set of workplaces, then writes each
// workplace's totals and last the list of keys in use. The two maps translate workplace and
// category ids; an id missing from them adds no amount.
const std::map<std::int64_t, std::string> kLzvPlaces{{2000001, "Sklad A"}, {2000002, "Sklad B"}};
const std::map<std::int64_t, std::string> kLzvKeys{{1, "2a"}, {2, "3"}};

struct TLzvProduct {
  const char* aou;
  const char* lzv;
  const char* unit;
  const char* density;
};

std::vector<std::string> LzvTotals(const std::vector<TLzvProduct>& products, int mode) {
  TLZVWorkplaces places;
  // Totals build up across the calls, so products for the same workplace and category are summed.
  for (const auto& p : products) AddLZVAmounts(places, p.aou, p.lzv, p.unit, p.density, kLzvPlaces, kLzvKeys, mode);
  std::vector<std::string> out;
  for (auto& place : places) out.push_back(place.aou + " " + LZVWorkplaceJSON(place));
  out.push_back(LZVKeyListJSON(places));
  return out;
}

}  // namespace

TEST(LZVData, TotalsByModeAndUnit) {
  struct Case {
    const char* what;
    std::vector<TLzvProduct> products;
    int mode;
    // In mode 0, 5 l and 1 t give the 6 under "2a_l". In mode 1, 500 ml times 0.8 gives 400. In
    // mode 2, 8 / 2 + 3 / 1 gives 7: the 3 g are not scaled to kg. A known workplace is still
    // listed when nothing was added to it, as "Sklad A {}" shows.
    std::vector<std::string> expected;
  } cases[] = {
      {"mode 0: kg is mass, l and t are volume",
       {{R"([["2000002","0","10","0"]])", "[1]", "kg", "1"},
        {R"([["2000002","0","5","0"],["2000001","0","2","0"]])", "[1]", "l", "0,8"},
        {R"([["2000002","0","1","0"]])", "[1]", "t", "0"}},
       0,
       {R"(Sklad B {"2a_kg":1E1,"2a_l":6E0})", R"(Sklad A {"2a_l":2E0})", R"({"2a_kg":1,"2a_l":1})"}},
      {"mode 1: ml times its density, in its own unit's magnitude",
       {{R"([["2000001","0","500","0"]])", "[1]", "ml", "0,8"}}, 1, {R"(Sklad A {"2a_kg":4E2})", R"({"2a_kg":1})"}},
      {"mode 2: kg divided by the density; a density of 0 counts as 1",
       {{R"([["2000001","0","8","0"]])", "[1]", "kg", "2"}, {R"([["2000001","0","3","0"]])", "[1]", "g", "0"}},
       2, {R"(Sklad A {"2a_l":7E0})", R"({"2a_l":1})"}},
      {"two categories both get the whole amount",
       {{R"([["2000001","0","4","0"]])", "[1,2]", "kg", "1"}}, 0, {R"(Sklad A {"2a_kg":4E0,"3_kg":4E0})",
                                                                  R"({"2a_kg":1,"3_kg":1})"}},
      {"malformed lists, no category, zero amounts, unknown workplaces and categories contribute nothing",
       {{"", "[1]", "kg", "1"}, {R"([["2000001"]])", "[1]", "kg", "1"}, {R"([["2000001","0","4","0"]])", "[]", "kg", "1"},
        {R"([["2000001","0","0","0"]])", "[1]", "kg", "1"}, {R"([["9","0","4","0"]])", "[1]", "kg", "1"},
        {R"([["2000001","0","4","0"]])", "[7]", "kg", "1"}},
       0, {"Sklad A {}", "{}"}},
  };
  for (const Case& c : cases) EXPECT_EQ(LzvTotals(c.products, c.mode), c.expected) << c.what;
}

// Blanks go from the middle as well as the ends and letters become small, so "2 A" and "2a" share
// one total.
TEST(LZVData, CategoryKeys) {
  EXPECT_EQ(LZVKey("2 A"), "2a");
  EXPECT_EQ(LZVKey(" 13B "), "13b");
  EXPECT_EQ(LZVKey("3"), "3");
}
