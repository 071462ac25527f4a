// The list report's tables: shown columns in shown order, shown rows only,
// and the sum rows of a data-file view; the sums by unit and mode; lists of
// tables held per language, of views and of key/value lists in another
// report language.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <algorithm>

#include "foundation/format_settings.h"
#include "register_list_fixture.h"
#include "store/app_state.h"
#include "store/columns_info.h"
#include "ui/lists/list_report_table.h"
#include "ui/grid/list_sums.h"
#include "ui_test_support.h"

namespace {

// Sums are display texts in the program's separator; these tests pin it to ".".
class PointSeparator {
 public:
  // The whole settings object is copied into saved_ before the separator changes, since members
  // are initialised ahead of the constructor's body. The destructor puts that copy back, so the
  // change ends with the test's scope, also when an ASSERT returns early.
  PointSeparator() : saved_(ProcessFormatSettings()) { ProcessFormatSettings().decimalSeparator = '.'; }
  ~PointSeparator() { ProcessFormatSettings() = saved_; }

 private:
  TFormatSettings saved_;
};

// Adds values to two summed columns under different modes, then reads the totals as numbers and as
// footer texts. Column 1 keeps kilograms and litres apart (mode 0), while column 2 turns its
// amounts into kilograms (mode 1).
TEST(ListSums, UnitsModesAndFooter) {
  PointSeparator point;
  TSeedTables seed("EN", R"([{"id": 90001, "lang": "EN", "data": {"n": "cmb_total", "t": "", "t2": "Total"}}])");
  TAllData& tables = seed.Tables();
  TSumarizationRecord sums;
  // Three columns, of which column 0 has no sum: a value sent to it must be dropped, and its
  // footer cell is free for the caption.
  TColViewItems view(3);
  view[1].Sum = view[2].Sum = true;
  ASSERT_TRUE(sums.Init(view));
  struct Case {
    const char* value;
    const char* unit;
    int mode, column;
    const char* field;
    double density;
  } cases[] = {
      {"2", "kg", 0, 1, "baleni", 0},      // kilograms
      {"[3]", "l", 0, 1, "baleni", 0},     // litres, brackets dropped
      {"4", "l", 1, 2, "x", 0},            // litres as kilograms, density 0 counts as 1
      {"500", "g", 1, 2, "x", 0.5},        // grams to kilograms
      {"1,5", "l", 1, 2, "x", 2},          // comma decimals, times the density
      {"9", "kg", 0, 0, "x", 0},           // column without a sum
      {"", "kg", 0, 1, "x", 0},            // empty value
  };
  for (const auto& c : cases)
    sums.AddValue(tables, c.value, c.unit, -1, ldNone, c.mode, c.column, c.field, c.density);
  EXPECT_DOUBLE_EQ(sums.Rows[1].Kilograms, 2);
  EXPECT_DOUBLE_EQ(sums.Rows[1].Litres, 3);
  // Worked through: 4 l with density 0 counts as 4 x 1 = 4, 500 g is 500 / 1000 = 0.5 whatever the
  // density, and 1,5 l x 2 = 3, together 7.5.
  EXPECT_DOUBLE_EQ(sums.Rows[2].Kilograms, 4 + 0.5 + 3);
  EXPECT_DOUBLE_EQ(sums.Rows[0].Kilograms, 0);
  EXPECT_TRUE(sums.HasSums());
  // The sums are padded on the left to eight characters, with as many decimals as the third
  // argument says. The caption is the translated word followed by the unit.
  EXPECT_EQ(sums.FooterTexts(tables, TSumarizationRecord::TSumUnit::Kilograms, 2, "EN"), (std::vector<std::string>{"Total (Kg):", "    2.00", "    7.50"}));
  // Column 2 is blank here because mode 1 booked its litres as kilograms.
  EXPECT_EQ(sums.FooterTexts(tables, TSumarizationRecord::TSumUnit::Litres, 2, "EN"), (std::vector<std::string>{"Total (l):", "    3.00", " "}));
  TSumarizationRecord full;
  // The one column is itself summed, so the number takes the cell where the caption would go.
  full.Init(TColViewItems(1, TColViewItem{"", "x", 0, true, 0, 0}));
  full.AddValue(tables, "1", "kg", -1, ldNone, 0, 0, "x", 0);
  EXPECT_EQ(full.FooterTexts(tables, TSumarizationRecord::TSumUnit::Kilograms, 1, "EN"), (std::vector<std::string>{"     1.0"})) << "no room for the caption";
  sums.Clear();
  EXPECT_FALSE(sums.HasSums());
}

// Changes the grid as a user would (order, a hidden column, hidden rows) and checks that the
// report follows what is shown, not what is stored.
TEST(ListReportTable, ShownRowsColumnsAndSums) {
  PointSeparator point;
  TSeedTables seed("EN", R"([{"id": 90001, "lang": "EN", "data": {"n": "cmb_total", "t": "", "t2": "Total"}}])");
  TAllData& tables = seed.Tables();
  PutSeed(tables, ldState, "state", "EN");
  PutSeed(tables, ldFiles, "files", "EN", "demo");
  PutSeed(tables, ldtable0, "t2000001", "EN", "demo", 2000001);
  TSeedGrid grid(*tables.GetObject(ldtable0), {"nazev_prod", "skupenstvi", "baleni", "jn"});
  grid.wrap->SetCaptions({"Name", "State", "Package", "Unit"});
  grid.wrap->BuildHeader();
  // moveSection changes the visual order and leaves the logical numbers alone, so section 3 in the
  // next line is still Unit.
  grid.tree->header()->moveSection(2, 0);   // package first
  grid.tree->header()->setSectionHidden(3, true);
  // The sums below are of the file's first ten products, less two.
  grid.wrap->HideIDs({2000002, 2000003, 2000011, 2000012, 2000013, 2000014, 2000015, 2000016, 2000017, 2000018,
                      2000019, 2000020, 2000021});
  // The view decides which columns are summed: Package is, Name is not, so Name's cell is free for
  // the caption of the sum row.
  TColViewItems view{{"Name", "nazev_prod", 0, false, 0, 0}, {"Package", "baleni", 0, true, 0, 0}};

  const TTreeReportTables report = BuildTreeReportTable(*grid.wrap, tables, {"", &view, true, {}});
  // Four columns less the hidden Unit.
  ASSERT_EQ(report.rows->FieldCount(), 3);
  EXPECT_EQ(report.rows->RowCount(), 8);
  EXPECT_EQ(report.rows->GetU(1, report.rows->FieldIndex("Package")), "10");
  EXPECT_EQ(report.rows->GetU(1, report.rows->FieldIndex("State")), "liquid");
  EXPECT_LT(report.rows->FieldIndex("Unit"), 0) << "hidden column left out";
  // Litres: 10 + 5 + 5 + 1 + 1 + 1 + 1 of the shown rows; kilograms: the one row in kg.
  ASSERT_EQ(report.sums->RowCount(), 2);
  // One sum row for each unit, kilograms first. The seven litre rows and the one kilogram row make
  // up the eight rows of the report.
  EXPECT_EQ(report.sums->GetU(1, report.sums->FieldIndex("baleni")), "    1.00");
  EXPECT_EQ(report.sums->GetU(2, report.sums->FieldIndex("baleni")), "   24.00");
  EXPECT_EQ(report.sums->GetU(2, report.sums->FieldIndex("nazev_prod")), "Total (l):");
}

// Captions of the data-file and workplace columns in Czech and English.
TColumnsInfo TestColumns(TAllData&, const std::string& name, const std::string& language) {
  // The list starts with one blank element, so named columns begin at index 1. A name that is
  // neither table nor aoui gets that blank element alone.
  TColumnsInfo cols(1);
  auto add = [&](const char* field, const char* en, const char* cz) {
    TColumnInfo c;
    c.FieldName = field;
    c.Caption = language == "CZ" ? cz : en;
    cols.push_back(c);
  };
  if (name == "table") {
    add("nazev_prod", "Name", "Název");
    add("skupenstvi", "State", "Skupenství");
    add("baleni", "Package", "Balení");
  } else if (name == "aoui") {
    add("rsp", "In use", "Spotřeba");
  }
  return cols;
}

TEST(ListReportTable, ViewsInAnotherLanguage) {
  TSeedTables seed("EN");
  TAllData& tables = seed.Tables();
  // The loader has to be in place before the report is built, because the Czech column names in
  // the cols field come from it.
  tables.SetColumnsLoader(TestColumns);
  PutSeed(tables, ldView, "view", "EN", "demo");
  TSeedGrid grid(*tables.GetObject(ldView), {"n", "cols"});
  const TTreeReportTables report = BuildTreeReportTable(*grid.wrap, tables, {"CZ", nullptr, false, {}});
  // Every demo view gives a row; the warehouse view's columns are named in Czech.
  ASSERT_EQ(report.rows->RowCount(), grid.rows->RowCount());
  // Report rows count from 1, so 0 stands for not found and the ASSERT below stops before a wrong
  // row is read.
  int row = 0;
  for (int r = 1; r <= report.rows->RowCount(); ++r)
    if (report.rows->IDColumnHiddenValue(r) == 2000001) row = r;
  ASSERT_GT(row, 0);
  EXPECT_EQ(report.rows->GetU(row, report.rows->FieldIndex("n")), "Sklad");
  EXPECT_EQ(report.rows->GetU(row, report.rows->FieldIndex("cols")), "Název, Skupenství, Balení, Spotřeba");
}

// The table mixes shared rows with one row of the customer's own, and the report in another
// language has to fetch both kinds and join them.
TEST(ListReportTable, RowsHeldPerLanguageAreReadAgainAndNumbered) {
  TSeedTables seed("EN");
  TAllData& tables = seed.Tables();
  tables.AddTable(ldLngTemp);
  PutSeed(tables, ldEccs, "eccs", "EN");
  TBasicData* eccs = tables.GetObject(ldEccs);
  std::int64_t stamp = 0;
  TUpdateRecordArray actions;
  eccs->MergeRows(R"([{"id": 2000005, "lang": "EN", "data": {"t": "own blend", "c": ""}}])", stamp, actions, TMergeMode::Insert);
  // Names the customer's schema; the fetcher below recognises requests for own rows by it.
  eccs->SetSchema(1, "demo");
  std::vector<std::string> schemas;
  // Stands in for the service: it tells the two kinds of request apart by the schema in the
  // payload and records the order of the calls. Its answers carry the ids, so the translated texts
  // can be matched to the rows.
  tables.SetServiceFetcher([&](const std::string&, const std::string& payload, const std::string& language)
                               -> std::optional<std::string> {
    EXPECT_EQ(language, "CZ");
    const bool own = payload.find(R"("s":"demo")") != std::string::npos;
    schemas.push_back(own ? "demo" : "tolva");
    if (own) return R"([{"id": 2000005, "data": {"t": "vlastní směs", "c": ""}}])";
    return R"([{"id": 1, "data": {"t": "ethanol", "c": "64-17-5"}}, {"id": 2, "data": {"t": "methanol", "c": "67-56-1"}}])";
  });
  TSeedGrid grid(*eccs, {"t", "c"});
  std::vector<std::int64_t> hidden;
  // Leaves three rows visible, the ones the fetcher has texts for.
  for (std::int64_t id : grid.Shown())
    if (id != 1 && id != 2 && id != 2000005) hidden.push_back(id);
  grid.wrap->HideIDs(hidden);
  const TTreeReportTables report = BuildTreeReportTable(*grid.wrap, tables, {"CZ", nullptr, false, {}});
  // The captions' translation row is asked first; the own rows come from the customer's schema.
  EXPECT_EQ(std::count(schemas.begin(), schemas.end(), "demo"), 1);
  EXPECT_EQ(schemas.back(), "demo");
  ASSERT_EQ(report.rows->RowCount(), 3);
  // The report numbers its rows itself: the row stored as 2000005 comes out as 3.
  for (int r = 1; r <= 3; ++r) EXPECT_EQ(report.rows->IDColumnHiddenValue(r), r);
  EXPECT_EQ(report.rows->GetU(2, report.rows->FieldIndex("t")), "methanol");
  EXPECT_EQ(report.rows->GetU(3, report.rows->FieldIndex("t")), "vlastní směs");
}

// A key/value list has no stored translation to read, so the report asks the caller, through
// prepareList, to fill a second table in the wanted language.
TEST(ListReportTable, KeyValueListPreparedAgainInTheReportLanguage) {
  TSeedTables seed("EN");
  TAllData& tables = seed.Tables();
  for (LoadData ld : {ldTemp, ldTemp2}) tables.AddTable(ld);
  TBasicData* temp = tables.GetObject(ldTemp);
  std::int64_t stamp = 0;
  TUpdateRecordArray actions;
  temp->MergeRows(R"([{"id": 1, "lang": "A", "data": {"key": "h", "value": "H statements"}},)"
                  R"({"id": 2, "lang": "A", "data": {"key": "p", "value": "P statements"}}])",
                  stamp, actions, TMergeMode::Insert);
  TSeedGrid grid(*temp, {"key", "value"});
  TTreeReportRequest request{"CZ", nullptr, false, {}};
  std::vector<std::string> prepared;
  // Fills ldTemp2 and leaves the table under the grid untouched. The ids match those of the shown
  // rows, 1 and 2.
  request.prepareList = [&](const std::string& language) {
    prepared.push_back(language);
    TBasicData* other = tables.GetObject(ldTemp2);
    std::int64_t s = 0;
    TUpdateRecordArray a;
    other->MergeRows(R"([{"id": 1, "lang": "A", "data": {"key": "h", "value": "Věty H"}},)"
                     R"({"id": 2, "lang": "A", "data": {"key": "p", "value": "Věty P"}}])",
                     s, a, TMergeMode::Insert);
    TColumnsInfo cols(1);
    for (auto [field, caption] : {std::pair{"key", "Klíč"}, {"value", "Hodnota"}}) {
      TColumnInfo c;
      c.FieldName = field;
      c.Caption = caption;
      cols.push_back(c);
    }
    other->SetColumnsInfo(cols);
  };
  const TTreeReportTables report = BuildTreeReportTable(*grid.wrap, tables, request);
  EXPECT_EQ(prepared, (std::vector<std::string>{"CZ"}));
  // The key column does not reach this report, and the value column is found by its Czech caption,
  // not by its field name.
  ASSERT_EQ(report.rows->FieldCount(), 1);
  ASSERT_EQ(report.rows->RowCount(), 2);
  EXPECT_EQ(report.rows->GetU(2, report.rows->FieldIndex("Hodnota")), "Věty P");
  EXPECT_EQ(report.rows->IDColumnHiddenValue(2), 2);

  // In the current language the list is reported as shown.
  request.language = "EN";
  const TTreeReportTables shown = BuildTreeReportTable(*grid.wrap, tables, request);
  // Still one entry from the first report: EN is the language the tables were seeded with, so
  // prepareList was not called again. This time both columns appear under their field names.
  EXPECT_EQ(prepared.size(), 1u);
  ASSERT_EQ(shown.rows->FieldCount(), 2);
  EXPECT_EQ(shown.rows->GetU(1, shown.rows->FieldIndex("value")), "H statements");
}

}  // namespace
