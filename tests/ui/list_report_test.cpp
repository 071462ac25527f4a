// The list report's tables: shown columns in shown order, shown rows only,
// and the sum rows of a data-file view; the sums by unit and mode.
#include <gtest/gtest.h>

#include <QHeaderView>

#include "register_list_fixture.h"
#include "store/app_state.h"
#include "ui/list_report_table.h"
#include "ui/list_sums.h"
#include "ui_test_support.h"

namespace {

TEST(ListSums, UnitsModesAndFooter) {
  TSeedTables seed("EN", R"([{"id": 90001, "lang": "EN", "data": {"n": "cmb_total", "t": "", "t2": "Total"}}])");
  TAllData& tables = seed.Tables();
  TSumarizationRecord sums;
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
  EXPECT_DOUBLE_EQ(sums.Rows[2].Kilograms, 4 + 0.5 + 3);
  EXPECT_DOUBLE_EQ(sums.Rows[0].Kilograms, 0);
  EXPECT_TRUE(sums.HasSums());
  EXPECT_EQ(sums.FooterTexts(tables, true, 2, "EN"), (std::vector<std::string>{"Total (Kg):", "    2.00", "    7.50"}));
  EXPECT_EQ(sums.FooterTexts(tables, false, 2, "EN"), (std::vector<std::string>{"Total (l):", "    3.00", " "}));
  TSumarizationRecord full;
  full.Init(TColViewItems(1, TColViewItem{"", "x", 0, true, 0, 0}));
  full.AddValue(tables, "1", "kg", -1, ldNone, 0, 0, "x", 0);
  EXPECT_EQ(full.FooterTexts(tables, true, 1, "EN"), (std::vector<std::string>{"     1.0"})) << "no room for the caption";
  sums.Clear();
  EXPECT_FALSE(sums.HasSums());
}

TEST(ListReportTable, ShownRowsColumnsAndSums) {
  TSeedTables seed("EN", R"([{"id": 90001, "lang": "EN", "data": {"n": "cmb_total", "t": "", "t2": "Total"}}])");
  TAllData& tables = seed.Tables();
  PutSeed(tables, ldState, "state", "EN");
  PutSeed(tables, ldFiles, "files", "EN", "demo");
  PutSeed(tables, ldtable0, "t2000001", "EN", "demo", 2000001);
  TSeedGrid grid(*tables.GetObject(ldtable0), {"nazev_prod", "skupenstvi", "baleni", "jn"});
  grid.wrap->SetCaptions({"Name", "State", "Package", "Unit"});
  grid.wrap->BuildHeader();
  grid.tree->header()->moveSection(2, 0);   // package first
  grid.tree->header()->setSectionHidden(3, true);
  grid.wrap->HideIDs({2000002, 2000003});
  TColViewItems view{{"Name", "nazev_prod", 0, false, 0, 0}, {"Package", "baleni", 0, true, 0, 0}};

  const TTreeReportTables report = BuildTreeReportTable(*grid.wrap, tables, {"", &view, true});
  ASSERT_EQ(report.rows->FieldCount(), 3);
  EXPECT_EQ(report.rows->RowCount(), 8);
  EXPECT_EQ(report.rows->GetU(1, report.rows->FieldIndex("Package")), "10");
  EXPECT_EQ(report.rows->GetU(1, report.rows->FieldIndex("State")), "liquid");
  EXPECT_LT(report.rows->FieldIndex("Unit"), 0) << "hidden column left out";
  // Litres: 10 + 5 + 5 + 1 + 1 + 1 + 1 of the shown rows; kilograms: the one row in kg.
  ASSERT_EQ(report.sums->RowCount(), 2);
  EXPECT_EQ(report.sums->GetU(1, report.sums->FieldIndex("baleni")), "    1.00");
  EXPECT_EQ(report.sums->GetU(2, report.sums->FieldIndex("baleni")), "   24.00");
  EXPECT_EQ(report.sums->GetU(2, report.sums->FieldIndex("nazev_prod")), "Total (l):");
}

}  // namespace
