// Narrowing a table's newest grid to the products of some workplaces.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "store/all_data.h"
#include "store/aou_row_selection.h"
#include "store/app_state.h"
#include "store/visual_data.h"

namespace json = boost::json;

namespace {

// Records what the routine asks of the grid.
class HidingGrid final : public TGridBinding {
 public:
  // Appends and never replaces, so ids left from an earlier call stay visible to the test unless
  // the routine resets the grid first.
  void HideIDs(const std::vector<std::int64_t>& ids) override { hidden.insert(hidden.end(), ids.begin(), ids.end()); }
  // An empty list means show everything and clears the record. Every call is counted, also one
  // with ids.
  void ShowIDs(const std::vector<std::int64_t>& ids) override {
    if (ids.empty()) hidden.clear();
    ++shows;
  }
  std::vector<std::int64_t> hidden;
  int shows = 0;
};

class AouRowSelection : public ::testing::Test {
 protected:
  // A failed ASSERT here keeps the test body from running, so the tests can use table without
  // checking it.
  void SetUp() override {
    tables.StoreOpened = true;
    ASSERT_EQ(tables.AddTable(ldProducer), ldProducer);
    table = dynamic_cast<TVisualData*>(tables.GetObject(ldProducer));
    ASSERT_NE(table, nullptr);
    // Rows 1..5: workplaces 7 and 8, "7" as text, 17 only, none, an unreadable value.
    const json::value aou[] = {json::parse(R"([[7,1,0,0],[8,0,1,0]])"), json::parse(R"([["7","2"]])"),
                               json::parse(R"([[17,1]])"), json::array{}, json::value("not json [")};
    json::array rows;
    for (int id = 1; id <= 5; ++id)
      rows.push_back(json::object{{"id", id}, {"data", json::object{{"n", "p" + std::to_string(id)},
                                                                    {"aou", aou[id - 1]}}}});
    std::int64_t stamp = 0;
    TUpdateRecordArray merged;
    table->MergeRows(json::serialize(rows), stamp, merged, TMergeMode::Insert);
    // The table takes ownership of both grids; the raw pointers are only for looking at them and
    // hold as long as the wraps stay in the table.
    older = static_cast<HidingGrid*>(table->AddWrap(std::make_unique<HidingGrid>()));
    grid = static_cast<HidingGrid*>(table->AddWrap(std::make_unique<HidingGrid>()));
  }

  tState state;
  TAllData tables{state};
  TVisualData* table = nullptr;
  HidingGrid* older = nullptr;
  HidingGrid* grid = nullptr;  // the newest of two
};

TEST_F(AouRowSelection, HidesTheRowsUsedAtNoneOfTheWorkplaces) {
  const struct Case {
    std::string list;
    std::vector<std::int64_t> hidden;
  } cases[] = {
      {R"(["7"])", {3, 4, 5}},
      {"[7]", {3, 4, 5}},
      {"[8]", {2, 3, 4, 5}},
      {R"([17,8])", {2, 4, 5}},
      {"[99]", {1, 2, 3, 4, 5}},
      {"[]", {}},
      {"", {}},
  };
  // Row 1 has 7 and 8, row 2 has "7" and row 3 has 17. So [17,8] keeps rows 1 and 3 and hides 2, 4
  // and 5, and a 7 does not match the 17. Text and number ids are equal, and an empty list hides
  // nothing.
  for (const auto& c : cases) {
    // The 99 must be gone afterwards, which shows that the grid is reset before rows are hidden.
    grid->hidden = {99};  // left over from an earlier selection
    SelectRowsByAou(table, c.list);
    EXPECT_EQ(grid->hidden, c.hidden) << c.list;
  }
  // Only the newest grid is narrowed; the older one is never called.
  EXPECT_EQ(older->shows, 0);
}

TEST_F(AouRowSelection, IdArrayIsPassedOnAsNumbers) {
  SelectRowsByAouIDs(table, {8});
  EXPECT_EQ(grid->hidden, (std::vector<std::int64_t>{2, 3, 4, 5}));
  // Empty: nothing happens; -2 stands for all workplaces.
  const int shows = grid->shows;
  SelectRowsByAouIDs(table, {});
  EXPECT_EQ(grid->shows, shows);
  // The four rows hidden by the call with 8 are still hidden, so an empty array does not mean all
  // workplaces.
  EXPECT_EQ(grid->hidden.size(), 4u);
  SelectRowsByAouIDs(table, {-2});
  EXPECT_TRUE(grid->hidden.empty());
}

TEST_F(AouRowSelection, NothingHappensWithoutATableOrGridOrWithAnUnreadableList) {
  SelectRowsByAou(nullptr, "[7]");
  SelectRowsByAou(table, "7,8");
  // The one call comes from the unreadable list: it still resets the grid, but hides no row.
  EXPECT_EQ(grid->shows, 1);
  EXPECT_TRUE(grid->hidden.empty());
  // Takes away both grids; grid and older must not be used after this loop.
  while (table->RemoveLastWrap()) {
  }
  SelectRowsByAou(table, "[7]");  // no grid left: no crash, nothing to do
  EXPECT_EQ(table->GetLastWrap(), nullptr);
}

}  // namespace
