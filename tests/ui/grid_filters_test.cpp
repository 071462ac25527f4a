// Filter rules on a real grid: rows hide and come back, rows its binder hid
// stay hidden, Esc during a pass turns every rule off and shows all rows;
// the register cell texts that list windows show.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <algorithm>

#include "register_list_fixture.h"
#include "store/app_state.h"
#include "ui/grid/register_cell_texts.h"
#include "ui_test_support.h"

namespace {

using Ids = std::vector<std::int64_t>;

// A rule that is switched on from the start. An inactive rule stays in the list but restricts
// nothing, which the tests use to drop one condition without removing it.
TFilterRecord Contains(int column, const char* field, const char* text) {
  TFilterRecord rule;
  rule.Column = column;
  rule.FieldName = field;
  rule.Text = text;
  rule.Active = true;
  return rule;
}

TEST(GridFilterRules, RowsHideAndComeBack) {
  TSeedTables seed("EN");
  PutSeed(seed.Tables(), ldProducer, "producer", "EN");
  auto* producers = dynamic_cast<TVisualData*>(seed.Tables().GetObject(ldProducer));
  ASSERT_NE(producers, nullptr);
  TSeedGrid grid(*producers, {"vyrobce", "city"});
  ASSERT_EQ(grid.Shown().size(), 7u);
  std::vector<int> progress;
  producers->FilterProgress = [&](int position, int) { progress.push_back(position); };

  producers->FilterRules = {Contains(0, "vyrobce", "s.r.o."), Contains(1, "city", "o")};
  producers->ApplyFilters();
  Ids shown = grid.Shown();
  // Only the set of rows matters here, so the IDs are sorted to make the check independent of the
  // display order.
  std::sort(shown.begin(), shown.end());
  EXPECT_EQ(shown, (Ids{2, 3})) << "both rules hold";
  EXPECT_FALSE(progress.empty());

  // Hides row 3 through the grid's binder, apart from the rules. With the city rule off, the name
  // rule alone accepts 2, 3 and 5; row 3 must still stay away, which leaves 2 and 5.
  grid.wrap->HideIDs({3});
  producers->FilterRules[1].Active = false;
  producers->ApplyFilters();
  shown = grid.Shown();
  std::sort(shown.begin(), shown.end());
  EXPECT_EQ(shown, (Ids{2, 5})) << "a hidden row stays hidden";

  producers->ClearFilters();
  // Clearing the rules brings back the rows they hid, but not row 3: 7 - 1 = 6.
  EXPECT_EQ(grid.Shown().size(), 6u);
  EXPECT_FALSE(HasActiveFilters(producers->FilterRules));
}

TEST(GridFilterRules, EscStopsThePassAndTurnsTheRulesOff) {
  TSeedTables seed("EN");
  PutSeed(seed.Tables(), ldProducer, "producer", "EN");
  auto* producers = dynamic_cast<TVisualData*>(seed.Tables().GetObject(ldProducer));
  // Declared before the grid: the grid's window tells it when it goes.
  bool closed = false;
  TSeedGrid grid(*producers, {"vyrobce", "city"});
  grid.window.show();
  QObject::connect(&grid.window, &QObject::destroyed, [&] { closed = true; });
  producers->FilterRules = {Contains(0, "vyrobce", "s.r.o.")};
  // Posted, not sent: the key waits in the queue until ApplyFilters handles events during its
  // pass. A sent key would arrive before the pass had begun. The queue takes ownership of the
  // event.
  QApplication::postEvent(grid.tree, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
  producers->ApplyFilters();
  EXPECT_EQ(grid.Shown().size(), 7u);
  EXPECT_FALSE(producers->FilterRules.front().Active);
  // The same Esc must end only the pass and not go on to close the window.
  EXPECT_TRUE(grid.window.isVisible());
  EXPECT_FALSE(closed);
}

TEST(RegisterCellTexts, DataFileRows) {
  TSeedTables seed("EN");
  TAllData& tables = seed.Tables();
  // The cell texts are built from the whole table set, not from the product table alone, so the
  // code lists are filled before any cell is asked for.
  for (auto [ld, name] : {std::pair{ldState, "state"}, {ldHGHS, "hghs"}, {ldGHSHP, "ghshp"}, {ldClass, "class"},
                          {ldProducer, "producer"}, {ldAdr, "adr"}})
    PutSeed(tables, ld, name, "EN");
  PutSeed(tables, ldFiles, "files", "EN", "demo");
  PutSeed(tables, ldtable0, "t2000001", "EN", "demo", 2000001);
  TBasicData* products = tables.GetObject(ldtable0);
  ASSERT_NE(products, nullptr);
  auto rows = products->Select({}, {}, {"nazev_prod", "skupenstvi", "class", "producer_id", "h"}, 0, "");
  ASSERT_GE(rows->RowCount(), 1);
  TRegisterCellTexts texts(tables, products);
  // Result rows count from 1, so 0 can stand for "not found" and the assertion below catches it.
  int acetone = 0;
  for (int r = 1; r <= rows->RowCount(); ++r)
    if (rows->IDColumnHiddenValue(r) == 2000001) acetone = r;
  ASSERT_GT(acetone, 0);
  // Asks for the display of one cell in the acetone row. FieldIndex finds the value's place in the
  // result, while column is the grid's own column number.
  auto shown = [&](int column, const char* field) {
    return texts.CellDisplay(TCellRef{*rows, acetone, rows->FieldIndex(field), column, ldtable0, field, 2000001});
  };
  EXPECT_EQ(shown(0, "nazev_prod").text, "Aceton technický");
  EXPECT_EQ(shown(1, "skupenstvi").text, "liquid");
  EXPECT_EQ(shown(2, "class").text, "Flam. Liq. 2, Eye Irrit. 2, STOT SE 3");
  // The pictogram column reads the row's H codes: pictures while symbols are shown, else their codes.
  auto pictograms = [&] {
    // The value comes from field "h" but the cell is named "ghs"; the name selects the pictogram
    // display, the index supplies the codes.
    return texts.CellDisplay(TCellRef{*rows, acetone, rows->FieldIndex("h"), 5, ldtable0, "ghs", 2000001});
  };
  // Changed after texts was made, and again below: the setting must be read at each CellDisplay
  // call, not kept from construction.
  tables.State().AppSetting.GHSSymbol = true;
  const TCellDisplay ghs = pictograms();
  EXPECT_TRUE(ghs.text.empty());
  EXPECT_EQ(ghs.pictures, (std::vector<std::string>{"GHS02", "GHS07"}));
  tables.State().AppSetting.GHSSymbol = false;
  // As text the codes lose their "GHS" prefix and are joined by a comma and a blank.
  EXPECT_EQ(pictograms().text, "02, 07");
  EXPECT_TRUE(pictograms().pictures.empty());
}

}  // namespace
