// A user report's run over data files: the rows that pass, their order, the
// file column, and the sums that stay when the last file adds no rows.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "reports/user_report_data.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/result_table.h"

namespace {

namespace json = boost::json;

void PutUserReportRows(TAllData& reg, LoadData ld, const json::array& rows) {
  std::int64_t stamp = 0;
  TUpdateRecordArray actions;
  ASSERT_NE(reg.GetObject(ld), nullptr);
  reg.GetObject(ld)->MergeRows(json::serialize(rows), stamp, actions, false);
}

json::object UserReportProduct(std::int64_t id, const char* name, const char* h, const char* unit, int amount) {
  return {{"id", id}, {"lang", "A"},
          {"data", json::object{{"nazev_prod", name}, {"h", json::array{h}}, {"jn", unit}, {"baleni", amount},
                                {"hustota", 1}}},
          {"indexchar", name}};
}

class UserReportRun : public ::testing::Test {
 protected:
  void SetUp() override {
    state_.SetLanguage("CZ");
    reg_ = std::make_unique<TAllData>(state_);
    reg_->StoreOpened = true;
    reg_->AddTable(ldFiles);
    PutUserReportRows(*reg_, ldFiles,
                      {json::object{{"id", 2000001}, {"lang", "A"},
                                    {"data", json::object{{"name", "Sklad"}, {"filename", "t2000001"}, {"no", 1}}}},
                       json::object{{"id", 2000002}, {"lang", "A"},
                                    {"data", json::object{{"name", "Dílna"}, {"filename", "t2000002"}, {"no", 2}}}}});
    reg_->AddTable(ldView);
    PutUserReportRows(*reg_, ldView,
                      {json::object{{"id", 2000001}, {"lang", "A"},
                                    {"data", json::object{{"n", "Sklad"},
                                                          {"cols", json::array{json::array{"nazev_prod", 0, "false", 0, 300},
                                                                               json::array{"baleni", 1, "true", 7, 80}}}}}}});
    reg_->AddTable(ldtable0, 2000001);
    PutUserReportRows(*reg_, ldtable0,
                      {UserReportProduct(2000001, "Aceton", "H225", "l", 10),
                       UserReportProduct(2000002, "Toluen", "H225", "kg", 4),
                       UserReportProduct(2000003, "Louh", "H314", "kg", 25)});
    reg_->AddTable(ldtable1, 2000002);
    PutUserReportRows(*reg_, ldtable1, {UserReportProduct(2000001, "Kyselina", "H314", "l", 1)});
  }
  std::vector<std::string> Column(const TSQLTolvaTableDB& table, const char* field) {
    std::vector<std::string> out;
    const int c = table.FieldIndex(field);
    for (int r = 1; c >= 0 && r <= table.RowCount(); ++r) out.emplace_back(table.GetU(r, c));
    return out;
  }
  tState state_;
  std::unique_ptr<TAllData> reg_;
};

TEST_F(UserReportRun, RowsOrderAndSumsOverFiles) {
  TUserReportRun run;
  run.viewId = 2000001;
  run.language = "CZ";
  reporting::AddReportFilter(run.filters, ldGHSHP, "H", R"(["H225"])", "H225", false, false);
  struct Case {
    const char* what;
    int direction;
    std::vector<LoadData> tables;
    std::vector<std::string> names;
  };
  const std::vector<Case> cases = {
      {"ascending by name", 0, {ldtable0}, {"Aceton", "Toluen"}},
      {"descending by name", 1, {ldtable0}, {"Toluen", "Aceton"}},
      // The second file has no H225 product: the first file's sums stay.
      {"over both files", 0, {ldtable0, ldtable1}, {"Aceton", "Toluen"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    run.direction = c.direction;
    run.sortColumn = 0;
    const TUserReportTables out =
        BuildUserReportOverTables(*reg_, run, {}, c.tables, c.tables.size() > 1);
    ASSERT_TRUE(out.rows);
    EXPECT_EQ(Column(*out.rows, "nazev_prod"), c.names);
    ASSERT_TRUE(out.sums);
    // One kilogram row (Toluen) and one litre row (Aceton).
    EXPECT_EQ(out.sums->RowCount(), 2);
    if (c.tables.size() > 1) EXPECT_EQ(Column(*out.rows, "file"), (std::vector<std::string>{"Sklad", "Sklad"}));
  }
  // Nothing passes: no rows and no sums.
  TUserReportRun none = run;
  reporting::AddReportFilter(none.filters, ldGHSHP, "H", R"(["H400"])", "H400", false, true);
  const TUserReportTables empty = BuildUserReportOverTables(*reg_, none, {}, {ldtable0, ldtable1}, true);
  EXPECT_EQ(empty.rows->RowCount(), 0);
  EXPECT_EQ(empty.sums->RowCount(), 0);
}

}  // namespace
