// A user report's run over data files: the rows that pass, their order, the
// file column, and the sums that stay when the last file adds no rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <boost/json.hpp>

#include "core/data_module.h"
#include "foundation/scramble_phrases.h"
#include "foundation/tolva_crypt.h"
#include "reports/user_report_data.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/file_data.h"
#include "store/result_table.h"
#include "support/service_process.h"
#include "support/temp_dir.h"
#include "shell_test_support.h"

namespace {

namespace json = boost::json;

// Merges rows into a table as JSON text, in Insert mode; the stamp and the update actions are
// outputs these tests do not use. The table must have been added before. The null check ends this
// helper alone, so the calling test runs on after a failure.
void PutUserReportRows(TAllData& reg, LoadData ld, const json::array& rows) {
  std::int64_t stamp = 0;
  TUpdateRecordArray actions;
  ASSERT_NE(reg.GetObject(ld), nullptr);
  reg.GetObject(ld)->MergeRows(json::serialize(rows), stamp, actions, TMergeMode::Insert);
}

// Builds a product row with a single H phrase and density 1. Workplace amounts and components are
// left out; tests that need them add "aou" or "items" to the data object afterwards.
json::object UserReportProduct(std::int64_t id, const char* name, const char* h, const char* unit, int amount) {
  return {{"id", id}, {"lang", "A"},
          {"data", json::object{{"nazev_prod", name}, {"h", json::array{h}}, {"jn", unit}, {"baleni", amount},
                                {"hustota", 1}}},
          {"indexchar", name}};
}

// Builds a new registry for each test, so rows added by one test are not seen by the next. Two
// files, Sklad and Dílna, and one view are the common ground.
class UserReportRun : public ::testing::Test {
 protected:
  void SetUp() override {
    state_.SetLanguage("CZ");
    reg_ = std::make_unique<TAllData>(state_);
    // Set by hand, since the fixture fills the tables in memory and opens no store.
    reg_->StoreOpened = true;
    reg_->AddTable(ldFiles);
    // The ids of these file records return as the second argument of AddTable below; that ties
    // ldtable0 to Sklad and ldtable1 to Dílna.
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
    // Two of the three products carry H225, in different units, so a run filtered by H225 gives
    // two rows and a sum row for each unit. Louh is there to be filtered out.
    reg_->AddTable(ldtable0, 2000001);
    PutUserReportRows(*reg_, ldtable0,
                      {UserReportProduct(2000001, "Aceton", "H225", "l", 10),
                       UserReportProduct(2000002, "Toluen", "H225", "kg", 4),
                       UserReportProduct(2000003, "Louh", "H314", "kg", 25)});
    // The one product here has H314, so the H225 filter leaves nothing of this file. Its id
    // repeats that of Aceton: product ids are unique within a file, not across files.
    reg_->AddTable(ldtable1, 2000002);
    PutUserReportRows(*reg_, ldtable1, {UserReportProduct(2000001, "Kyselina", "H314", "l", 1)});
  }
  // Reads one column from top to bottom, with rows counted from 1. A field the table does not have
  // gives an empty list, so the comparison fails instead of reading a wrong column.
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
  // One run object serves all cases, so direction and sort column are set again each time; the
  // filter stays from above.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    run.direction = c.direction;
    run.sortColumn = 0;
    const TUserReportTables out =
        BuildUserReportOverTables(*reg_, run, {}, c.tables,
                                  c.tables.size() > 1 ? TUserReportScope::AllFiles : TUserReportScope::OneFile);
    ASSERT_TRUE(out.rows);
    EXPECT_EQ(Column(*out.rows, "nazev_prod"), c.names);
    ASSERT_TRUE(out.sums);
    // One kilogram row (Toluen) and one litre row (Aceton).
    EXPECT_EQ(out.sums->RowCount(), 2);
    // The file column is checked just for the run over both files. Both rows come from the first
    // file, hence Sklad twice.
    if (c.tables.size() > 1) {
      EXPECT_EQ(Column(*out.rows, "file"), (std::vector<std::string>{"Sklad", "Sklad"}));
    }
  }
  // Nothing passes: no rows and no sums.
  TUserReportRun none = run;
  // The copy keeps the H225 filter and adds H400, which no product has.
  reporting::AddReportFilter(none.filters, ldGHSHP, "H", R"(["H400"])", "H400", false, true);
  const TUserReportTables empty = BuildUserReportOverTables(*reg_, none, {}, {ldtable0, ldtable1}, TUserReportScope::AllFiles);
  // An empty result still has both tables, with no rows in them, so callers can read the row
  // counts.
  EXPECT_EQ(empty.rows->RowCount(), 0);
  EXPECT_EQ(empty.sums->RowCount(), 0);
}

// A run per workplace shows and sums that workplace's amounts only, not the
// product's amounts at all its workplaces.
TEST_F(UserReportRun, WorkplaceRunCountsThatWorkplaceOnly) {
  // A second view beside the one from SetUp, with the column rsp in place of baleni.
  PutUserReportRows(*reg_, ldView,
                    {json::object{{"id", 2000002}, {"lang", "A"},
                                  {"data", json::object{{"n", "Spotřeba"},
                                                        {"cols", json::array{json::array{"nazev_prod", 0, "false", 0, 300},
                                                                             json::array{"rsp", 1, "true", 7, 80}}}}}}});
  // H226 occurs in none of the products from SetUp, so the filter passes just the two products
  // added here.
  json::object xylene = UserReportProduct(2000004, "Xylen", "H226", "l", 1);
  // Each entry starts with the workplace and its amount: Xylen has 10 at workplace 1 and 5 at
  // workplace 2, Butanol has 7 at workplace 2.
  xylene["data"].as_object()["aou"] = json::array{json::array{"1", "10", "0", "0"}, json::array{"2", "5", "0", "0"}};
  json::object butanol = UserReportProduct(2000005, "Butanol", "H226", "l", 1);
  butanol["data"].as_object()["aou"] = json::array{json::array{"2", "7", "0", "0"}};
  PutUserReportRows(*reg_, ldtable0, {xylene, butanol});
  TUserReportRun run;
  run.viewId = 2000002;
  run.language = "CZ";
  run.sortColumn = 0;
  reporting::AddReportFilter(run.filters, ldGHSHP, "H", R"(["H226"])", "H226", false, false);
  // The sum arrives as text that may have a decimal comma. In the default C locale std::stod would
  // stop there and lose the fraction, so the comma becomes a point first. Text after the number is
  // ignored.
  const auto litres = [](const TSQLTolvaTableDB& sums) {
    std::string text(sums.GetU(1, sums.FieldIndex("rsp")));
    std::replace(text.begin(), text.end(), ',', '.');
    return std::stod(text);
  };
  // An empty workplace takes them all: Butanol 7 and Xylen "10, 5", together 22. Workplace 2
  // leaves 7 and 5, together 12. The cells are in the order of the names, Butanol first.
  struct Case {
    const char* workplace;
    std::vector<std::string> cells;
    double total;
  } cases[] = {{"", {"7", "10, 5"}, 22}, {"2", {"7", "5"}, 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.workplace);
    run.workplace = c.workplace;
    const TUserReportTables out = BuildUserReportOverTables(*reg_, run, {}, {ldtable0}, TUserReportScope::OneFile);
    ASSERT_TRUE(out.rows && out.sums);
    EXPECT_EQ(Column(*out.rows, "nazev_prod"), (std::vector<std::string>{"Butanol", "Xylen"}));
    EXPECT_EQ(Column(*out.rows, "rsp"), c.cells);
    // Both products are in litres, so there is a single sum row. This must hold before litres
    // reads row 1.
    ASSERT_EQ(out.sums->RowCount(), 1);
    EXPECT_DOUBLE_EQ(litres(*out.sums), c.total);
  }
}

// A report in another language than the data's: the captions and the
// substance names of that language come from the data service, the rows
// stay those of the store.
std::vector<std::string> UserReportCells(const TSQLTolvaTableDB& table, const char* field) {
  // Works like Column of the fixture, for the test below that runs without it: rows from 1, and an
  // empty list for an unknown field.
  std::vector<std::string> out;
  const int c = table.FieldIndex(field);
  for (int r = 1; c >= 0 && r <= table.RowCount(); ++r) out.emplace_back(table.GetU(r, c));
  return out;
}

// Runs the same report twice over one store that holds Czech data, once in Czech and once in
// English. The caption and the substance name must follow the language of the run, while the
// product name stays as stored.
TEST(UserReportInOtherLanguage, CaptionsAndSubstanceNamesFromTheService) {
  testing_support::TempDir serviceData, data, settings;
  testing_support::ServiceProcess service(serviceData.path());
  // As the module takes its connection from the settings folder, the file is written first,
  // scrambled with the pass phrase for data files.
  json::object doc = DefaultSettingsDocument();
  doc["url"] = service.Url();
  doc["lic"] = "demo";
  ASSERT_TRUE(TolvaCrypt::WriteScrambledFile(settings.path() + "/tolva.ini", json::serialize(doc),
                                             DataFilePassPhrase()));
  TDataModul dm(TestModuleOptions(data, settings));
  ASSERT_TRUE(dm.Connected());
  ASSERT_TRUE(dm.Client().LoginUser("admin", "admin123"));
  TAllData& reg = dm.Registry();
  // This is the language of the data. The language of the report is a separate field of the run,
  // and the test depends on the two being able to differ.
  reg.State().SetLanguage("CZ");
  reg.State().CustomerCode = "demo";
  // The module's own registry is used here and may already have these tables, so just the missing
  // ones are added.
  for (LoadData ld : {ldView, ldEccs}) if (!reg.GetObject(ld)) reg.AddTable(ld);
  PutUserReportRows(reg, ldView,
                    {json::object{{"id", 2000009}, {"lang", "A"},
                                  {"data", json::object{{"n", "Složení"},
                                                        {"cols", json::array{json::array{"nazev_prod", 0, "false", 0, 300},
                                                                             json::array{"sl", 0, "false", 0, 200}}}}}}});
  // The store holds the substances in the data language only.
  PutUserReportRows(reg, ldEccs, {json::object{{"id", 2}, {"lang", "CZ"}, {"data", json::object{{"t", "aceton"}}}}});
  if (!reg.GetObject(ldtable0)) reg.AddTable(ldtable0, 2000001);
  json::object product = UserReportProduct(2000001, "Ředidlo", "H225", "l", 5);
  // The first number of a component is the id of its substance, here 2, the aceton row merged
  // above.
  product["data"].as_object()["items"] = json::array{json::array{2, "30", "0"}};
  PutUserReportRows(reg, ldtable0, {product});

  struct Case {
    const char* language;
    const char* caption;
    const char* substance;
  };
  // The English name is not in the store, so finding "acetone" shows that it was fetched. The
  // Czech case is the control, with the run in the language of the data.
  for (const Case& c : {Case{"CZ", "Název výrobku", "aceton"}, Case{"EN", "Product name", "acetone"}}) {
    SCOPED_TRACE(c.language);
    TUserReportRun run;
    run.viewId = 2000009;
    run.language = c.language;
    // Captions are asked for separately from the rows, with the same view and language, and column
    // 0 is the product name as in the view.
    const TColViewItems columns = UserReportColumns(reg, run.viewId, run.language, TUserReportScope::OneFile);
    ASSERT_EQ(columns.size(), 2u);
    EXPECT_EQ(columns[0].Caption, c.caption);
    const TUserReportTables out = BuildUserReportOverTables(reg, run, {}, {ldtable0}, TUserReportScope::OneFile);
    ASSERT_TRUE(out.rows);
    ASSERT_EQ(out.rows->RowCount(), 1);
    EXPECT_EQ(UserReportCells(*out.rows, "nazev_prod"), (std::vector<std::string>{"Ředidlo"}));
    const std::vector<std::string> names = UserReportCells(*out.rows, "sl");
    // Guards the access to the first cell. The name is searched for within the cell rather than
    // compared, so the check does not depend on what else the cell shows.
    ASSERT_EQ(names.size(), 1u);
    EXPECT_NE(names[0].find(c.substance), std::string::npos) << names[0];
  }
}

}  // namespace
