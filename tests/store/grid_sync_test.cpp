// Rows changed by the update pull handed to the grids bound to a table: the
// grid re-reads added and updated rows with its own condition.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "store/all_data.h"
#include "store/app_state.h"
#include "store/result_table.h"
#include "store/visual_data.h"

namespace json = boost::json;

namespace {

// A grid that shows the rows of one supplier.
class Grid final : public TGridBinding {
 public:
  std::optional<TGridRowQuery> RowQuery() const override {
    return TGridRowQuery{"JsonGet(data,'s')='a'", {"n"}};
  }
  void MergeRows(const TSQLTolvaTableDB& rows) override {
    std::vector<std::int64_t> ids;
    rows.GetIDs(ids);
    merged.insert(merged.end(), ids.begin(), ids.end());
  }
  void ApplyRowUpdates(const TUpdateRecordArray& updates) override { applied.push_back(updates); }

  std::vector<std::int64_t> merged;
  std::vector<TUpdateRecordArray> applied;
};

TEST(GridSync, ChangedRowsAreReadWithTheGridsOwnCondition) {
  tState state;
  TAllData tables(state);
  tables.StoreOpened = true;
  ASSERT_EQ(tables.AddTable(ldProducer), ldProducer);
  auto* table = dynamic_cast<TVisualData*>(tables.GetObject(ldProducer));
  ASSERT_NE(table, nullptr);
  json::array rows;
  for (int id = 1; id <= 3; ++id)
    rows.push_back(json::object{{"id", id}, {"data", json::object{{"n", "r" + std::to_string(id)},
                                                                  {"s", id == 2 ? "b" : "a"}}}});
  std::int64_t stamp = 0;
  TUpdateRecordArray merged;
  table->MergeRows(json::serialize(rows), stamp, merged, TMergeMode::Insert);

  auto* grid = static_cast<Grid*>(table->AddWrap(std::make_unique<Grid>()));
  TUpdateRecordArray updates{{uaAdded, 1}, {uaUpdated, 2}, {uaDeleted, 9}, {uaIgnored, 3}};
  table->SynchronizeGrids(updates);
  EXPECT_EQ(grid->merged, std::vector<std::int64_t>{1});
  // Row 2 lies outside the grid's condition: nothing to show, marked ignored.
  EXPECT_EQ(updates, (TUpdateRecordArray{{uaAdded, 1}, {uaIgnored, 2}, {uaDeleted, 9}, {uaIgnored, 3}}));
  ASSERT_EQ(grid->applied.size(), 1u);

  // A deletion alone still refreshes the grid.
  TUpdateRecordArray deleted{{uaDeleted, 3}};
  table->SynchronizeGrids(deleted);
  EXPECT_EQ(grid->applied.size(), 2u);
}

// A grid whose column is computed from a stored field: rows re-read under the grid's own names.
class AliasedGrid final : public TGridBinding {
 public:
  std::optional<TGridRowQuery> RowQuery() const override { return TGridRowQuery{{}, {"n"}, R"(["shown"])"}; }
  void MergeRows(const TSQLTolvaTableDB& rows) override {
    shownColumn.push_back(rows.FieldIndex("shown"));
    std::vector<std::int64_t> ids;
    rows.GetIDs(ids);
    merged.insert(merged.end(), ids.begin(), ids.end());
  }
  std::vector<int> shownColumn;
  std::vector<std::int64_t> merged;
};

TEST(GridSync, AliasedColumnsAreReadUnderTheGridsNames) {
  tState state;
  TAllData tables(state);
  tables.StoreOpened = true;
  ASSERT_EQ(tables.AddTable(ldProducer), ldProducer);
  auto* table = dynamic_cast<TVisualData*>(tables.GetObject(ldProducer));
  ASSERT_NE(table, nullptr);
  std::int64_t stamp = 0;
  TUpdateRecordArray merged;
  table->MergeRows(R"([{"id":1,"data":{"n":"a"}},{"id":2,"data":{"n":"b"}}])", stamp, merged, TMergeMode::Insert);
  auto* grid = static_cast<AliasedGrid*>(table->AddWrap(std::make_unique<AliasedGrid>()));
  TUpdateRecordArray updates{{uaAdded, 1}, {uaUpdated, 2}, {uaUpdated, 7}};
  table->SynchronizeGrids(updates);
  EXPECT_EQ(grid->merged, (std::vector<std::int64_t>{1, 2}));
  ASSERT_EQ(grid->shownColumn.size(), 1u);
  EXPECT_GE(grid->shownColumn.front(), 0);
  // Row 7 is not there: ignored.
  EXPECT_EQ(updates.back().Action, uaIgnored);
}

}  // namespace
