// The register cell texts in a data-file grid: sheet columns as links to the
// published documents, label lines of the row's classes and statements, and
// the workplaces by name; a screenshot of the grid as the user sees it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>

#include "register_list_fixture.h"
#include "store/app_state.h"
#include "ui/grid/grid_delegate.h"
#include "ui/grid/register_cell_texts.h"
#include "ui_test_support.h"

namespace {

// Loads the lookup and product tables before a test body runs, so the bodies only build their rows
// and grid. The products pointer leads into the tables held by seed, so it must not be used after
// the fixture is gone.
class RegisterCellGrid : public ::testing::Test {
 protected:
  RegisterCellGrid() : seed("EN") {
    TAllData& tables = seed.Tables();
    // Only the first element names std::pair. It fixes the element type of the list, and the bare
    // braces after it convert to that type.
    for (auto [ld, name] : {std::pair{ldHGHS, "hghs"}, {ldGHSHP, "ghshp"}, {ldClass, "class"}, {ldMSDS, "msds"}})
      PutSeed(tables, ld, name, "EN");
    // These three come from the "demo" seed folder, while the four above use PutSeed's default,
    // "tolva". PutSeed keeps the rows whose lang is "EN" or "A". The file id 2000001 takes effect
    // only because the table does not exist yet.
    PutSeed(tables, ldFiles, "files", "EN", "demo");
    PutSeed(tables, ldtable0, "t2000001", "EN", "demo", 2000001);
    PutSeed(tables, ldaou0, "t2000001_aoulist", "EN", "demo", 2000001);
    products = tables.GetObject(ldtable0);
  }

  TSeedTables seed;
  TBasicData* products = nullptr;
};

TEST_F(RegisterCellGrid, LinksLabelLinesAndWorkplaces) {
  // A fatal assertion cannot stand in a constructor, so the pointer fetched there is checked here,
  // before it is passed on.
  ASSERT_NE(products, nullptr);
  // Computed columns come as their source fields under the shown names.
  const char* aou = R"([["2000001","20","40","0"],["2000002","5","10","0"]])";
  // The ids are not in ascending order: grid row 1 is 2000003 and row 2 is 2000002. The
  // expectations below go by row position, not by id.
  auto rows = TSQLTolvaTableDB::CreateForRows(
      {"nazev_prod", "url", "cllabel", "aou"}, {2000001, 2000003, 2000002},
      {{"Aceton technický", "1", "[21,67,83]", aou},
       {"Kyselina chlorovodíková 35%", "3", "[46,63,82]", "[]"},
       {"Líh technický 96% denaturovaný", "2", "[21,67]", R"([["2000001","30","50","0"]])"}});
  QWidget window;
  auto* tree = new TGridView(&window);
  TVgWrap wrap(&window, ldtable0, rows.get(), tree);
  TRegisterCellTexts texts(seed.Tables(), products);
  // From here the shown text can differ from the stored one: the url field of row 0 holds just
  // "1", yet the cell shows a whole address.
  wrap.SetProvider(&texts);
  wrap.SetFieldNames({"nazev_prod", "url", "cllabel", "aou"});
  wrap.SetCaptions({QStringLiteral("Name"), QStringLiteral("Sheet"), QStringLiteral("Label"),
                    QStringLiteral("Workplaces")});
  // The lists for fields, captions, sort types, widths and alignments run in parallel, with four
  // entries here. A new column needs an entry in all five.
  wrap.SetSortTypes(std::vector<std::uint8_t>(4, 0));
  wrap.SetWidths({230, 290, 260, 330});
  wrap.SetAlignments(std::vector<std::uint8_t>(4, 0));
  wrap.BuildHeader();
  wrap.Refresh();

  const TGridModel* model = wrap.Model();
  auto cell = [&](int row, int column, int role) {
    return model->data(model->index(row, column), role);
  };
  EXPECT_EQ(cell(0, 1, Qt::DisplayRole).toString(), QStringLiteral("https://docs.tolva.example/api/msds/g/1"));
  EXPECT_TRUE(cell(0, 1, TGridModel::LinkRole).toBool());
  // A sheet kept on the customer's own network has no published address, so no link.
  EXPECT_EQ(cell(2, 1, Qt::DisplayRole).toString(), QString());
  EXPECT_FALSE(cell(2, 1, TGridModel::LinkRole).toBool());
  // Three stored numbers give four lines here: three pair a class with its statement, and the last
  // is a statement without a class.
  EXPECT_EQ(cell(0, 2, Qt::DisplayRole).toString(),
            QStringLiteral("Flam. Liq. 2, H225\nEye Irrit. 2, H319\nSTOT SE 3, H336\nEUH066"));
  // The two entries of the aou array become two workplace names joined by a comma. The empty array
  // of row 1 gives an empty text.
  EXPECT_EQ(cell(0, 3, Qt::DisplayRole).toString(),
            QString::fromUtf8("Sklad A – hořlaviny, Sklad B – kyseliny a louhy"));
  EXPECT_EQ(cell(1, 3, Qt::DisplayRole).toString(), QString());

  // The columns add up to 230 + 290 + 260 + 330 = 1110 pixels, so a width of 1140 shows them all
  // with 30 to spare.
  window.resize(1140, 160);
  tree->resize(window.size());
  window.show();
  // Handles the pending show and paint events before the picture is taken.
  QApplication::processEvents();
  EXPECT_TRUE(window.grab().save(QString::fromStdString(ScreenshotFolder()) +
                                 QStringLiteral("/register_cell_texts.png")));
  // The window deletes the view as its child, which happens after wrap and texts are destroyed.
  // Detaching the model first keeps the view from referring to it during that teardown.
  tree->setModel(nullptr);
}

TEST_F(RegisterCellGrid, StatementsAndClassesAsTheProductListsShowThem) {
  auto rows = TSQLTolvaTableDB::CreateForRows({"h", "class"}, {2000001},
                                              {{R"(["H225","H319","H336","EUH066"])", "[21,67,83]"}});
  QWidget window;
  auto* tree = new TGridView(&window);
  TVgWrap wrap(&window, ldtable0, rows.get(), tree);
  TRegisterCellTexts texts(seed.Tables(), products);
  wrap.SetProvider(&texts);
  wrap.SetFieldNames({"h", "class"});
  wrap.SetCaptions({QStringLiteral("H"), QStringLiteral("Class")});
  wrap.SetSortTypes(std::vector<std::uint8_t>(2, 0));
  wrap.SetWidths({200, 200});
  wrap.SetAlignments(std::vector<std::uint8_t>(2, 0));
  wrap.BuildHeader();
  wrap.Refresh();
  const TGridModel* model = wrap.Model();
  EXPECT_EQ(model->data(model->index(0, 0), Qt::DisplayRole).toString(), QStringLiteral("H225, H319, H336, EUH066"));
  // The same numbers as in the label column of the first test, here giving class names alone, on
  // one line and without the statement-only entry.
  EXPECT_EQ(model->data(model->index(0, 1), Qt::DisplayRole).toString(),
            QStringLiteral("Flam. Liq. 2, Eye Irrit. 2, STOT SE 3"));
  tree->setModel(nullptr);
}

TEST(GridRowMeasure, TheCheckBoxNarrowsTheTextOfItsColumn) {
  const QString name = QStringLiteral("Vltava Solvents s.r.o.");
  auto rows = TSQLTolvaTableDB::CreateForRows({"n"}, {1}, {{name.toStdString()}});
  QWidget window;
  auto* tree = new TGridView(&window);
  TVgWrap wrap(&window, ldProducer, rows.get(), tree);
  wrap.SetFieldNames({"n"});
  wrap.SetCaptions({QStringLiteral("Name")});
  wrap.SetSortTypes({0});
  wrap.SetAlignments({0});
  // Wide enough for the name on one line only without the check box.
  const int text = QFontMetrics(tree->font()).horizontalAdvance(name);
  // Leaves 10 pixels spare beside the text and its two margins, so a check box that takes more
  // than that forces a second line. The width is measured from the view's own font, so the test
  // does not depend on which font is installed.
  wrap.SetWidths({text + 2 * TGridDelegate::TextMargin() + 10});
  wrap.BuildHeader();
  wrap.Refresh();
  // Taken before the check box is switched on, as the baseline. Comparing two heights avoids a
  // fixed pixel figure.
  const int oneLine = wrap.MeasureTextHeight(name, 0);
  wrap.SetCheckSupport(true);
  EXPECT_GT(wrap.MeasureTextHeight(name, 0), oneLine);
}

}  // namespace
