// The major-accident rules against scenarios worked out by hand from the
// qualifying quantities of a small accident table.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "reporting/accident_rules.h"

using namespace reporting;
namespace json = boost::json;

namespace {

// These tests run the accident rules on rows and products built in memory, without a store.
// ClassifyAccidentProduct matches one product to table rows and returns report items; the items of
// all products are then joined and passed to EvaluateAccidentItems, which sums ratios per risk
// group and sets the report type, the column and the counted products. WriteAccidentItems finally
// turns that result into JSON. The steps inside classification, such as choosing among candidate
// rows, are also tested directly.
TAccidentRow AccidentCat(std::int64_t id, std::string h, std::string code, int risk, double l, double l2,
                 std::string v2 = {}, std::string cls = "0") {
  TAccidentRow r;
  r.Id = id;
  r.V1 = std::move(h);
  r.V2 = std::move(v2);
  r.AccTyp = 0;
  r.AccHCode = std::move(code);
  r.Class = std::move(cls);
  r.AccRisk = risk;
  r.L = l;
  r.L2 = l2;
  return r;
}

// Builds on a category row: the CAS number takes the place of the H code in V1, the category code
// stays empty, and AccTyp 1 marks the row as a named substance. The UN number goes into Vzplanuti.
TAccidentRow AccidentNamed(std::int64_t id, std::string cas, std::string name, int risk, double l, double l2,
                   std::string status = {}, std::string un = {}) {
  TAccidentRow r = AccidentCat(id, std::move(cas), "", risk, l, l2);
  r.AccTyp = 1;
  r.Name = std::move(name);
  r.Status = std::move(status);
  r.Vzplanuti = std::move(un);
  return r;
}

TAccidentProduct AccidentMixture(std::string id, std::vector<std::string> h, double tonnes) {
  TAccidentProduct p;
  p.ProdId = std::move(id);
  // Uses p.ProdId because id has already been moved from.
  p.Name = "Product " + p.ProdId;
  p.HCodes = std::move(h);
  p.AmountTonnes = tonnes;
  return p;
}

// Adds the flag and the CAS numbers to a mixture, which lets the product match named rows as well
// as categories. With an empty CAS list it matches nothing, whatever its H codes.
TAccidentProduct AccidentSubstance(std::string id, std::vector<std::string> cas, std::vector<std::string> h, double tonnes) {
  TAccidentProduct p = AccidentMixture(std::move(id), std::move(h), tonnes);
  p.Substance = true;
  p.Cas = std::move(cas);
  return p;
}

// The last number is the order that decides between candidates with the same limit, and the lower
// one wins: H1 with 1 goes before H2 with 2. Codes missing here, such as Q1 in a case below, have
// no order and cannot win that way.
const std::vector<TAccidentCode> kAccidentCodes{{"H1", "acute toxic", 1}, {"H2", "toxic", 2},   {"E1", "aquatic", 1},
                                        {"H3", "STOT", 1},        {"P5a", "flam", 1},   {"P3a", "aerosol", 1},
                                        {"P3b", "aerosol", 2},    {"8", "P5 b", 5},     {"9", "P5 c", 6},
                                        {"H9", "repro", 1}};

// The table of the scenarios: a named substance (column A 10 t, column B
// 25 t), categories in three groups, a row without limits and two rows of one
// group whose ratios reach exactly 1 in both columns together.
const std::vector<TAccidentRow> kAccidentTable{
    AccidentNamed(1, "7782-50-5", "Chlorine", 0, 10, 25),
    AccidentCat(10, "H300", "H1", 0, 5, 20),
    AccidentCat(11, "H400", "E1", 2, 100, 200),
    AccidentCat(12, "H224", "P5a", 1, 10, 50),
    AccidentCat(13, "H360", "H9", 3, 0, 0),
    AccidentCat(14, "H370", "H3", 3, 1, 2),
    AccidentCat(15, "H372", "H3", 3, 3, 2),
};

// Turns the picked position into the row's Id, so that the cases can name rows by Id even where
// the two differ; no pick becomes an empty list.
std::vector<std::size_t> AccidentIds(const std::vector<TAccidentRow>& rows, std::optional<std::size_t> pick) {
  if (!pick) return {};
  return {static_cast<std::size_t>(rows[*pick].Id)};
}

}  // namespace

// Checks the choice in its stages: rows of a foreign class are dropped, the limit of column A
// narrows the candidates, the code order decides, and P3a and P5a winners may then be exchanged
// for another candidate.
TEST(AccidentCategory, ChoosesByMinimumFlammablesAndOrder) {
  struct Case {
    const char* what;
    std::vector<TAccidentRow> rows;
    std::vector<std::string> classes;
    std::vector<std::string> h;
    std::set<int> repSp;
    std::vector<std::size_t> expected;  // row id, none when empty
  };
  // In the second case the limit 50 is the minimum when row 1 is read, then row 2 lowers it to 5,
  // so row 2 wins. In the third, the rows with limit 10 compete and H1 (order 1) beats H2 (order
  // 2), while the flammable row with 5000 stays out of that contest. In the P5 cases P5a wins by
  // order 1 over 5 and 6, and the report variant then moves the pick to code 8, code 9 or the
  // first candidate.
  const std::vector<Case> cases{
      {"one candidate: a larger limit after the minimum is no candidate",
       {AccidentCat(1, "H300", "H1", 0, 5, 20), AccidentCat(2, "H330", "H2", 0, 50, 200)}, {}, {"H300"}, {}, {1}},
      {"a falling limit makes both candidates; the final minimum decides",
       {AccidentCat(1, "H330", "H1", 0, 50, 200), AccidentCat(2, "H300", "H2", 0, 5, 20)}, {}, {"H300"}, {}, {2}},
      {"a flammable row above the minimum stays a candidate, the order decides among the minimum rows",
       {AccidentCat(1, "H300", "H2", 0, 10, 20), AccidentCat(2, "H226", "H1", 0, 5000, 50000, "H226"),
        AccidentCat(3, "H301", "H1", 0, 10, 20)},
       {}, {"H300"}, {}, {3}},
      {"equal orders: the first in table order wins",
       {AccidentCat(1, "H300", "H1", 0, 10, 20), AccidentCat(2, "H301", "E1", 0, 10, 20)}, {}, {"H300"}, {}, {1}},
      {"codes without an order below 50 never win",
       {AccidentCat(1, "H300", "Q1", 0, 10, 20), AccidentCat(2, "H301", "Q2", 0, 10, 20)}, {}, {"H300"}, {}, {}},
      {"a row of another class is skipped when the product has classes",
       {AccidentCat(1, "H300", "H1", 0, 1, 2, {}, "7"), AccidentCat(2, "H300", "H2", 0, 10, 20)}, {"3"}, {"H300"}, {}, {2}},
      {"without classes of the product no row is skipped",
       {AccidentCat(1, "H300", "H1", 0, 1, 2, {}, "7"), AccidentCat(2, "H300", "H2", 0, 10, 20)}, {}, {"H300"}, {}, {1}},
      {"P3a: the first candidate whose further codes hold an H code of the product",
       {AccidentCat(1, "H222", "P3a", 0, 10, 20, "H222"), AccidentCat(2, "H229", "P3b", 0, 10, 20, "H229")}, {}, {"H229"}, {}, {2}},
      {"P3a without such a candidate keeps the winner",
       {AccidentCat(1, "H222", "P3a", 0, 10, 20, "H222"), AccidentCat(2, "H229", "P3b", 0, 10, 20, "H229")}, {}, {"H280"}, {}, {1}},
      // The row of another class comes first in the table; "the first row"
      // is the first candidate, never that skipped row.
      {"P5 without a report variant: the first candidate",
       {AccidentCat(1, "H224", "X", 0, 1, 2, {}, "9"), AccidentCat(2, "H225", "9", 0, 10, 20), AccidentCat(3, "H224", "P5a", 0, 10, 20),
        AccidentCat(4, "H226", "8", 0, 10, 20)},
       {"3"}, {"H224"}, {}, {2}},
      {"P5 with report variant 1 takes code 8",
       {AccidentCat(1, "H224", "X", 0, 1, 2, {}, "9"), AccidentCat(2, "H225", "9", 0, 10, 20), AccidentCat(3, "H224", "P5a", 0, 10, 20),
        AccidentCat(4, "H226", "8", 0, 10, 20)},
       {"3"}, {"H224"}, {1}, {4}},
      {"P5 with report variant 2 takes code 9",
       {AccidentCat(1, "H224", "X", 0, 1, 2, {}, "9"), AccidentCat(2, "H225", "9", 0, 10, 20), AccidentCat(3, "H224", "P5a", 0, 10, 20),
        AccidentCat(4, "H226", "8", 0, 10, 20)},
       {"3"}, {"H224"}, {2}, {2}},
  };
  for (const auto& c : cases) {
    // The H codes do not filter the rows here: in the third case row 3 with H301 wins for a
    // product that has only H300. Matching rows to the product is done before this call.
    TAccidentProduct p = AccidentMixture("P", c.h, 1);
    p.ClassIds = c.classes;
    p.ReportVariants = c.repSp;
    EXPECT_EQ(AccidentIds(c.rows, ChooseAccidentCategory(c.rows, p, kAccidentCodes)), c.expected) << c.what;
  }
}

TEST(AccidentCategory, NamedSubstanceEntryByUnNumberOrStatus) {
  // Three entries share one CAS number and limits, so only the status and the UN number can tell
  // them apart.
  const std::vector<TAccidentRow> rows{AccidentNamed(1, "1333-74-0", "Hydrogen", 1, 5, 50),
                                       AccidentNamed(2, "1333-74-0", "Hydrogen", 1, 5, 50, "C"),
                                       AccidentNamed(3, "1333-74-0", "Hydrogen", 1, 5, 50, "G", "1049")};
  struct Case {
    std::set<int> repSp;
    std::string un;
    // A position in rows, not an Id as in the test above: 0 is the entry without status.
    std::size_t expected;
  } cases[]{{{}, "", 0}, {{3}, "", 1}, {{4}, "", 2}, {{}, "1049", 2}, {{3, 4}, "", 1}, {{}, "9999", 0}};
  // Variant 3 leads to status C and variant 4 to status G; with both set, the C entry is taken. UN
  // number 1049 finds the third entry without a variant, and an unknown number such as 9999 falls
  // back to the first.
  for (const auto& c : cases) {
    TAccidentProduct p = AccidentSubstance("P", {"1333-74-0"}, {}, 1);
    p.ReportVariants = c.repSp;
    p.UnNumber = c.un;
    EXPECT_EQ(ChooseNamedSubstanceRow(rows, p), c.expected) << c.un;
  }
  // With a single entry there is nothing to choose: it is taken although its status is C and the
  // product has neither a variant nor a CAS number.
  EXPECT_EQ(ChooseNamedSubstanceRow({rows[1]}, AccidentSubstance("P", {}, {}, 1)), 0u);
}

// The bounds are inclusive: 0.02 in column A gives type 1, where 0.0199 does not, 1 in column A
// gives 2, and 1 in both columns gives 3. Ratios of 0 leave a current 3 as it is, so products can
// be taken one after another without lowering the result.
TEST(AccidentCategory, ReportTypeOnlyRises) {
  struct Case {
    int current;
    double a, b;
    int expected;
  } cases[]{{0, 0.0199, 0, 0}, {0, 0.02, 0, 1}, {0, 0.99, 0.99, 1}, {0, 1, 0.5, 2},
            {0, 1, 1, 3},      {3, 0, 0, 3},    {2, 0.5, 0, 2},       {1, 1, 2, 3}};
  for (const auto& c : cases) EXPECT_EQ(RaiseReportType(c.current, c.a, c.b), c.expected) << c.a << " " << c.b;
}

TEST(AccidentScenarios, TypeSumsAndCountedProducts) {
  struct Case {
    const char* what;
    std::vector<TAccidentProduct> products;
    int type;
    // 0 stands for column A and 1 for column B, the column whose limits the shown sums use.
    int column;
    std::array<double, 4> sumA;
    // Differs from sumA once column B applies: 30 t of H300 give 30/5 = 6 in column A, but 30/20 =
    // 1.5 is shown.
    std::array<double, 4> shown;
    std::vector<std::string> counted;
  };
  // Reaching a type and switching the column follow different bounds. 0.5 t of H370 and 1.5 t of
  // H372 give 0.5/1 + 1.5/3 = 1 in column A and 0.5/2 + 1.5/2 = 1 in column B: enough for type 3,
  // but column B needs sums above 1. For the zero limit, 0.0005/0.001 = 0.5 raises the type to 1
  // while the shown sum stays 0.
  const std::vector<Case> cases{
      {"all below 0.02: type 0 and nothing counted", {AccidentMixture("A", {"H300"}, 0.05)}, 0, 0, {0.01, 0, 0, 0},
       {0.01, 0, 0, 0}, {}},
      {"exactly 0.02 of column A: type 1, the group flagged, the product counted", {AccidentMixture("A", {"H300"}, 0.1)}, 1,
       0, {0.02, 0, 0, 0}, {0.02, 0, 0, 0}, {"A"}},
      {"column A reached: type 2, a group sum of exactly 1 is not above the threshold",
       {AccidentMixture("A", {"H300"}, 5)}, 2, 0, {1, 0, 0, 0}, {1, 0, 0, 0}, {}},
      {"both columns above 1: type 3 with column B", {AccidentMixture("A", {"H300"}, 30)}, 3, 1, {6, 0, 0, 0},
       {1.5, 0, 0, 0}, {"A"}},
      {"both sums exactly 1: type 3 but column A stays", {AccidentMixture("A", {"H370"}, 0.5), AccidentMixture("B", {"H372"}, 1.5)},
       3, 0, {0, 0, 0, 1}, {0, 0, 0, 1}, {}},
      {"a zero limit counts with 0.001 t in the type but not in the shown sum", {AccidentMixture("A", {"H360"}, 0.0005)}, 1,
       0, {0, 0, 0, 0.5}, {0, 0, 0, 0}, {"A"}},
      {"two products of one named substance count with their summed amount",
       {AccidentSubstance("A", {"7782-50-5"}, {}, 4), AccidentSubstance("B", {"7782-50-5"}, {}, 6)}, 2, 0, {1, 0, 0, 0},
       {1, 0, 0, 0}, {}},
      {"a named substance goes before its category; other groups by category",
       {AccidentSubstance("A", {"7782-50-5"}, {"H300", "H400"}, 1)}, 1, 0, {0.1, 0, 0.01, 0}, {0.1, 0, 0.01, 0}, {"A"}},
      {"a substance without CAS numbers adds nothing, not even a category", {AccidentSubstance("A", {}, {"H300"}, 100)}, 0, 0,
       {0, 0, 0, 0}, {0, 0, 0, 0}, {}},
      {"a product without amount adds nothing", {AccidentMixture("A", {"H300"}, 0)}, 0, 0, {0, 0, 0, 0}, {0, 0, 0, 0}, {}},
      {"a flammable category in group 1", {AccidentMixture("A", {"H224"}, 0.5)}, 1, 0, {0, 0.05, 0, 0}, {0, 0.05, 0, 0},
       {"A"}},
  };
  for (const auto& c : cases) {
    TReportItems items;
    for (const auto& p : c.products) {
      // The empty third argument names no H codes to check against classes, so no case here can
      // end as a contradiction.
      auto more = ClassifyAccidentProduct(p, kAccidentTable, {}, kAccidentCodes, {"named", "mixture"}, 4).Items;
      items.insert(items.end(), more.begin(), more.end());
    }
    // Evaluated once, after the items of all products are joined: 4 t and 6 t of chlorine reach
    // the 10 t limit only together.
    const TAccidentResult r = EvaluateAccidentItems(items, 4, 4);
    EXPECT_EQ(r.Out.ReportType, c.type) << c.what;
    EXPECT_EQ(r.Out.Column, c.column) << c.what;
    for (int g = 0; g < 4; ++g) {
      EXPECT_NEAR(r.Out.SumA[g], c.sumA[g], 1e-9) << c.what << " group " << g;
      EXPECT_NEAR(r.Out.Shown[g], c.shown[g], 1e-9) << c.what << " group " << g;
    }
    std::vector<std::string> counted;
    for (const auto& item : r.Counted) counted.push_back(item.Line.Prod_id);
    EXPECT_EQ(counted, c.counted) << c.what;
  }
}

// Two products of the same named substance must become one line, with ids and packages joined by
// <br>, while the tonnes are added up.
TEST(AccidentScenarios, MergedNamedSubstanceRow) {
  TAccidentProduct a = AccidentSubstance("A", {"7782-50-5"}, {}, 4);
  a.PackageCounts = "8";
  a.PackageSize = "500";
  a.Unit = "kg";
  TAccidentProduct b = AccidentSubstance("B", {"7782-50-5"}, {}, 6);
  b.PackageCounts = "6";
  b.PackageSize = "1";
  b.Unit = "t";
  TReportItems items = ClassifyAccidentProduct(a, kAccidentTable, {}, kAccidentCodes, {"named", "mixture"}, 3).Items;
  const auto more = ClassifyAccidentProduct(b, kAccidentTable, {}, kAccidentCodes, {"named", "mixture"}, 3).Items;
  items.insert(items.end(), more.begin(), more.end());
  // The first number is the decimals of the ratio, the second those of the tonnes: 10 t over a
  // limit of 10 t prints as "1.00", and the amount as "10.000".
  const TAccidentResult r = EvaluateAccidentItems(items, 2, 3);
  // An assertion that stops the test, because the next line reads element 0.
  ASSERT_EQ(r.Items.size(), 1u);
  const TReportLine& line = r.Items[0].Line;
  EXPECT_EQ(line.Prod_id, "A<br>B");
  // Each product keeps its own unit in the text, though the sum is in tonnes: 8 x 500 kg = 4 t and
  // 6 x 1 t = 6 t.
  EXPECT_EQ(line.Ammount, "8x500 kg<br>6x1 t");
  EXPECT_EQ(line.AmmountTN, "10.000");
  EXPECT_EQ(line.Substance, "Chlorine");
  // The first of the two labels passed to classification marks a named substance, the second a
  // category match.
  EXPECT_EQ(line.Category, "named");
  EXPECT_EQ(line.N, "1.00");
  EXPECT_DOUBLE_EQ(line.Limit, 10);
}

TEST(AccidentScenarios, DocumentRowsQuoteTheCountedRowsOfTheGroups) {
  // 0.1/5 = 0.02 just reaches the bound for counting; product B below, with 0.01/5 = 0.002, stays
  // under it.
  TReportItems items = ClassifyAccidentProduct(AccidentMixture("A", {"H300"}, 0.1), kAccidentTable, {}, kAccidentCodes, {"n", "m"}, 2).Items;
  auto low = ClassifyAccidentProduct(AccidentMixture("B", {"H300"}, 0.01), kAccidentTable, {}, kAccidentCodes, {"n", "m"}, 2).Items;
  items.insert(items.end(), low.begin(), low.end());
  json::object record;
  WriteAccidentItems(EvaluateAccidentItems(items, 3, 2), 3, record);
  EXPECT_EQ(record.at("ReportType").as_int64(), 1);
  const auto& group = record.at("Items0").as_array();
  ASSERT_EQ(group.size(), 2u);
  // Counting row first, its limit as text; the other row keeps a number.
  EXPECT_EQ(group[0].as_array()[0].as_string(), "A");
  EXPECT_EQ(group[0].as_array()[4].as_string(), "H1 acute toxic");
  EXPECT_EQ(group[0].as_array()[10].as_string(), "5");
  // The last cell is the counting flag, 1 for A and 0 for B.
  EXPECT_EQ(group[0].as_array()[11].as_int64(), 1);
  EXPECT_EQ(group[1].as_array()[10].as_double(), 5);
  EXPECT_EQ(group[1].as_array()[11].as_int64(), 0);
  const auto& counted = record.at("Items11").as_array();
  ASSERT_EQ(counted.size(), 1u);
  // Items11 holds the counted products of all groups together, so B is absent. Cell 9 is the ratio
  // with the three decimals asked for.
  EXPECT_EQ(counted[0].as_array()[9].as_string(), "0.020");
  // The limit of the same product is a number here but text in Items0. as_double throws on a
  // string, so the test fixes the kind of the value too.
  EXPECT_EQ(counted[0].as_array()[10].as_double(), 5);
}

TEST(AccidentScenarios, ContradictingClassesRaiseWithTheHCode) {
  std::vector<TAccidentRow> table{AccidentCat(10, "H300", "H1", 0, 5, 20, {}, "5")};
  TAccidentProduct p = AccidentMixture("A", {"H300"}, 1);
  p.ClassIds = {"2"};
  // The third argument lists the H codes that are tied to classes. H300 matches a row of class 5
  // while the product has only class 2, so the code comes back in InvalidHCode with no items; the
  // function itself does not throw, and the caller has to look at the field.
  const TAccidentMatch wrong = ClassifyAccidentProduct(p, table, {"H300"}, kAccidentCodes, {}, 2);
  EXPECT_EQ(wrong.InvalidHCode, "H300");
  EXPECT_TRUE(wrong.Items.empty());
  p.ClassIds = {"5"};
  const TAccidentMatch right = ClassifyAccidentProduct(p, table, {"H300"}, kAccidentCodes, {}, 2);
  EXPECT_EQ(right.InvalidHCode, "");
  EXPECT_EQ(right.Items.size(), 1u);
}

// An oxidiser toxic to aquatic life: its row is tied to no class, and the
// class-tied H400 of another risk group must not make it a mismatch.
TEST(AccidentScenarios, RowOfNoClassIsNoMismatch) {
  // Row 20 gets the default class "0". Its code P8 has no entry in kAccidentCodes, and it must be
  // matched all the same; it is the only row of group 1 here.
  std::vector<TAccidentRow> table{AccidentCat(20, "H272", "P8", 1, 50, 200),
                                  AccidentCat(21, "H400", "E1", 2, 100, 200, {}, "7")};
  TAccidentProduct p = AccidentMixture("8", {"H272", "H400"}, 1);
  p.ClassIds = {"3", "7"};
  const TAccidentMatch match = ClassifyAccidentProduct(p, table, {"H400"}, kAccidentCodes, {}, 2);
  EXPECT_EQ(match.InvalidHCode, "");
  // One item for each risk group the product falls into, group 1 before group 2.
  ASSERT_EQ(match.Items.size(), 2u);
  EXPECT_EQ(match.Items[0].RowId, 20);
  EXPECT_EQ(match.Items[1].RowId, 21);
}
