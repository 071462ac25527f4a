// Filter rules on the demo data file's products: every operator and kind,
// numbers with comma or point, folded texts, amounts over workplaces, marks
// and components; and on a fixed table through the rule's own row selection.
#include <gtest/gtest.h>

#include <QDate>
#include <map>
#include <set>

#include "foundation/text_arrays.h"
#include "foundation/json_list_texts.h"
#include "records/filter_rule_check.h"
#include "seed_store.h"
#include "store/result_table.h"

namespace {

// Columns of the test grid.
enum { cName, cHCodes, cAou, cSheet, cBkneed, cCount };
// Indexed by the enum above, so both have to keep the same order; the cells themselves are then
// found by field name.
constexpr const char* kFields[cCount] = {"nazev_prod", "h", "aou", "bl", "bkneed"};

// Runs rules the way a grid does: a rule is prepared once and then evaluated row by row, with
// callbacks supplying the cell texts.
class FilterRules : public SeedStore {
 protected:
  FilterRules() {
    SeedHazardTables();
    Seed(ldProducer, "producer");
    Seed(ldFiles, "files", "demo");
    EXPECT_EQ(reg.AddTable(ldtable0, 2000001), ldtable0);
    Seed(ldtable0, "t2000001", "demo");
    // Selected after the seeding, since Matching takes its row IDs and cell texts from this
    // result.
    rows = reg.GetObject(ldtable0)->Select({}, {}, {"nazev_prod", "h", "aou", "bl", "bkneed"}, 0, "");
  }

  // The rows for which the rule holds, among the file's first ten products (the
  // cases below are written over those); the shown "h" is its codes joined by ", ".
  std::set<std::int64_t> Matching(const TFilterRecord& rule) {
    // Prepared outside the loop, so one preparation serves all the rows.
    TPreparedFilterRule prepared = PrepareFilterRule(reg, *reg.GetObject(ldtable0), rule);
    std::set<std::int64_t> ids;
    // Result rows count from 1, so the last one is RowCount() itself.
    for (int r = 1; r <= rows->RowCount(); ++r) {
      TFilterRow row;
      row.ID = rows->IDColumnHiddenValue(r);
      // The callbacks capture the loop's r by reference and are valid only within this pass.
      row.RawText = [&](int column) { return std::string(rows->GetU(r, rows->FieldIndex(kFields[column]))); };
      row.ShownText = [&](int column, bool) {
        const std::string raw(rows->GetU(r, rows->FieldIndex(kFields[column])));
        // The stored codes are a JSON array; joining them gives the text a word rule is matched
        // against, such as "H225, H336".
        return column == cHCodes ? JoinTexts(JSONArrayToTexts(raw), ", ") : raw;
      };
      // Products beyond the tenth are left out, so further seed rows do not change the expected
      // sets.
      if (row.ID > kLastCaseProduct) continue;
      if (EvaluateFilterRule(reg, ldtable0, prepared, row)) ids.insert(row.ID);
    }
    return ids;
  }

  // Sets what each rule needs; kind, values, numbers and ranges keep their defaults unless a
  // helper in the test changes them.
  static TFilterRecord Rule(int column, const char* field, std::uint8_t op, const char* text = "") {
    TFilterRecord r;
    r.Column = column;
    r.FieldName = field;
    r.Operator = op;
    r.Text = text;
    r.Active = true;
    return r;
  }

  static constexpr std::int64_t kLastCaseProduct = 2000010;
  std::unique_ptr<TSQLTolvaTableDB> rows;
  // Has to list the IDs up to kLastCaseProduct, as it is the expected result of rules that hold
  // for every case product.
  const std::set<std::int64_t> all{2000001, 2000002, 2000003, 2000004, 2000005,
                                   2000006, 2000007, 2000008, 2000009, 2000010};
};

// Takes the short product numbers: 3 stands for ID 2000003.
std::set<std::int64_t> Ids(std::initializer_list<int> last) {
  std::set<std::int64_t> ids;
  for (int n : last) ids.insert(2000000 + n);
  return ids;
}

TEST_F(FilterRules, TextsMarksComponentsAndAmounts) {
  // These helpers take a rule by value and return the changed copy, so they can be nested around
  // Rule inside the table.
  auto kind = [](TFilterRecord r, std::uint8_t k, const char* values = "") {
    r.Kind = k;
    r.Values = values;
    return r;
  };
  // The codes to look for go into Classes, while the rule's Text stays empty.
  auto classes = [](TFilterRecord r, const char* codes) {
    r.LookupLD = 56;
    r.Classes = codes;
    return r;
  };
  auto number = [](TFilterRecord r, double n) {
    r.Number = n;
    return r;
  };
  auto range = [](TFilterRecord r, double low, double high) {
    r.RangeLow = low;
    r.RangeHigh = high;
    return r;
  };
  // Operators 0 and 1, 2 and 3, and 12 and 13 are opposites, and their expected sets split the ten
  // products without overlap. Operators 6 to 9 are equal, below, above and within; the four amount
  // cases also split them: 3, 6, 8 at 10, then 4, 7, 10 below, 1, 2 above 30 and 5, 9 from 20 to
  // 30. For components, operator 13 negates. An operator the check does not know holds for no row.
  struct Case {
    const char* name;
    TFilterRecord rule;
    std::set<std::int64_t> ids;
  } cases[] = {
      {"contains, folded", Rule(cName, "nazev_prod", 0, "kyselina"), Ids({3, 8})},
      {"contains the plain form of accented capitals", Rule(cName, "nazev_prod", 0, "CPAVKOVA"), Ids({10})},
      {"does not contain", Rule(cName, "nazev_prod", 1, "kyselina"), Ids({1, 2, 4, 5, 6, 7, 9, 10})},
      {"empty", Rule(cSheet, "bl", 2), Ids({2, 3, 4, 5, 7, 8, 9, 10})},
      {"not empty", Rule(cSheet, "bl", 3), Ids({1, 6})},
      {"one of the words", Rule(cHCodes, "h", 4, "h336, h999"), Ids({1, 5, 9})},
      {"a word part is no word", Rule(cHCodes, "h", 4, "h33"), {}},
      {"none of the words", Rule(cHCodes, "h", 5, "h314"), Ids({1, 2, 5, 6, 7, 9})},
      {"marked 1", Rule(cName, "", 10), {}},
      {"marked 0", Rule(cName, "", 11), all},
      {"sheet needed", Rule(cName, "", 12), Ids({3, 4, 5, 6, 8, 10})},
      {"sheet not needed", Rule(cName, "", 13), Ids({1, 2, 7, 9})},
      {"unknown operator", Rule(cName, "nazev_prod", 14, "a"), {}},
      {"with component 5", kind(Rule(cName, "items", 0), 9, "[5]"), Ids({5})},
      {"a component marked C", kind(Rule(cName, "items", 0), 8, R"(["C"])"), all},
      {"no component marked C", kind(Rule(cName, "items", 13), 8, R"(["C"])"), {}},
      {"no component marked X", kind(Rule(cName, "items", 13), 8, R"(["X"])"), all},
      {"without the shown statement H225", classes(Rule(cHCodes, "h", 5), "H225"), Ids({3, 4, 7, 8, 10})},
      {"with component 33 or 2", kind(Rule(cName, "items", 0), 9, "[33, 2]"), Ids({1, 3, 7, 8, 10})},
      {"stored amount above 30", number(kind(Rule(cAou, "skl", 8), 2), 30), Ids({1, 2})},
      {"stored amount equal 10", number(kind(Rule(cAou, "skl", 6), 2), 10), Ids({3, 6, 8})},
      {"stored amount below 10", number(kind(Rule(cAou, "skl", 7), 2), 10), Ids({4, 7, 10})},
      {"stored amount within 20 to 30", range(kind(Rule(cAou, "skl", 9), 2), 20, 30), Ids({5, 9})},
  };
  for (const auto& c : cases) EXPECT_EQ(Matching(c.rule), c.ids) << c.name;
}

// One cell against one rule: numbers, ranges, dates, yes/no.
TEST_F(FilterRules, NumbersRangesDatesAndYesNo) {
  // Date rules carry the date as a day count from 30 December 1899, so 1 January 2026 is 46023 and
  // the cell 2026-03-01 is 46082, which is above it.
  const double jan1 = static_cast<double>(QDate(1899, 12, 30).daysTo(QDate(2026, 1, 1)));
  // A cell may itself be a range. "10 - 20" equals 15 because 15 lies inside it, is below 12
  // because its lower end is, and is above 19 because its upper end is. Touching is not enough: it
  // is neither below 10 nor above 20. Within asks for an overlap, so "10 - 20" meets 5 to 12, and
  // "4,5 - 6" does too although it starts under 5.
  struct Case {
    std::uint8_t kind, op;
    const char* cell;
    double number, low, high;
    bool holds;
  } cases[] = {
      {0, 6, "10 - 20", 15, 0, 0, true},   {0, 6, "10 - 20", 25, 0, 0, false},
      {0, 6, "1,5", 1.5, 0, 0, true},      {0, 6, "1.5", 1.5, 0, 0, true},
      {0, 6, "-5", -5, 0, 0, true},        {0, 7, "10 - 20", 12, 0, 0, true},
      {0, 7, "10 - 20", 10, 0, 0, false},  {0, 8, "10 - 20", 19, 0, 0, true},
      {0, 8, "10 - 20", 20, 0, 0, false},  {0, 8, "", -1, 0, 0, true},
      {0, 9, "10 - 20", 0, 5, 12, true},   {0, 9, "3", 0, 5, 12, false},
      {0, 9, "4,5 - 6", 0, 5, 12, true},   {5, 8, "2026-03-01", jan1, 0, 0, true},
      {5, 7, "2026-03-01", jan1, 0, 0, false}, {5, 6, "2026-01-01", jan1, 0, 0, true},
      {5, 7, "no date", 1, 0, 0, true},    {3, 0, "Yes", 0, 0, 0, true},
      {3, 5, "Yes", 0, 0, 0, false},       {3, 0, "1", 0, 0, 0, false},
  };
  // Cells without a value still compare: the empty one is above -1 and "no date" is below 1. The
  // minus in "-5" is a sign, not a range dash. The yes/no kind goes by the word, so "1" does not
  // count as yes.
  for (const auto& c : cases) {
    TFilterRecord rule = Rule(0, "x", c.op);
    rule.Kind = c.kind;
    rule.Number = c.number;
    rule.RangeLow = c.low;
    rule.RangeHigh = c.high;
    const TPreparedFilterRule prepared = PrepareFilterRule(reg, *reg.GetObject(ldtable0), rule);
    TFilterRow row;
    row.ID = 2000001;
    // Both callbacks return the same cell, so the result does not depend on which of the two texts
    // a kind reads.
    row.RawText = [&](int) { return std::string(c.cell); };
    row.ShownText = [&](int, bool) { return std::string(c.cell); };
    EXPECT_EQ(EvaluateFilterRule(reg, ldtable0, prepared, row), c.holds)
        << int(c.kind) << "/" << int(c.op) << " '" << c.cell << "' " << c.number;
  }
}

// Fixed tables test the rule's own selection of the rule's field.
TEST_F(FilterRules, FixedTableReadsItsOwnRows) {
  TBasicData& producers = *reg.GetObject(ldProducer);
  auto matching = [&](const TFilterRecord& rule) {
    // Prepared against the producers table, so the rule's field name decides what is read and its
    // column number 0 plays no part.
    const TPreparedFilterRule prepared = PrepareFilterRule(reg, producers, rule);
    std::set<std::int64_t> ids;
    for (std::int64_t id = 1; id <= 3; ++id) {
      TFilterRow row;
      row.ID = id;
      // A rule reading this text could not find "praha" or "brno" in it, so the matches below must
      // come from the table itself.
      row.RawText = [](int) { return std::string("not read"); };
      row.ShownText = [](int, bool) { return std::string("not read"); };
      if (EvaluateFilterRule(reg, ldProducer, prepared, row)) ids.insert(id);
    }
    return ids;
  };
  EXPECT_EQ(matching(Rule(0, "vyrobce", 0, "praha")), (std::set<std::int64_t>{1}));
  // Two producers share the ending, which shows that the points are matched as plain characters
  // and that one rule can select several rows.
  EXPECT_EQ(matching(Rule(0, "vyrobce", 0, "s.r.o.")), (std::set<std::int64_t>{2, 3}));
  EXPECT_EQ(matching(Rule(0, "city", 0, "brno")), (std::set<std::int64_t>{3}));
  EXPECT_EQ(matching(Rule(0, "city", 3)), (std::set<std::int64_t>{1, 2, 3}));
}

}  // namespace
