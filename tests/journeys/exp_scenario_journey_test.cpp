// The exposure scenarios of a data file's products: opened from the side
// bar's risk menu with the focused product checked, a second product checked,
// exported through the preview to PDF and read back.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include "journey_file_grid.h"
#include "journey_language.h"
#include "journey_program.h"
#include "journey_screens.h"
#include "reports/preview_form.h"
#include "shell/file_grid.h"
#include "shell/main_form.h"
#include "ui/controls/glow_button.h"
#include "ui/grid/grid_view.h"

namespace {

// Null unless the scenario window is the modal one in front. While the preview lies over it this
// is null too, which lets a later step wait for the return to it.
QWidget* ScenarioWindow() {
  QWidget* modal = ModalWindow();
  return modal && modal->objectName() == QLatin1String("vtExpScenarioForm") ? modal : nullptr;
}
QAbstractItemView* ScenarioProducts() {
  QWidget* window = ScenarioWindow();
  return window ? window->findChild<QAbstractItemView*>(QStringLiteral("vt")) : nullptr;
}
// Searches column by column, so the caller need not know which column holds the text. Only a
// whole-cell match counts, and a match in column 0 at row 5 wins over one in column 1 at row 2.
// The result is -1 when nothing matches or there is no grid or model yet.
int ScenarioRowShowing(QAbstractItemView* grid, const QString& text) {
  if (!grid || !grid->model()) return -1;
  for (int column = 0; column < grid->model()->columnCount(); ++column) {
    const QStringList cells = ColumnTexts(*grid, column);
    for (int row = 0; row < cells.size(); ++row)
      if (cells[row] == text) return row;
  }
  return -1;
}
// Takes the -1 of ScenarioRowShowing() as not checked. A row of 0 or more from that function also
// means the grid has a model, so the model is not tested again. A partly checked box does not
// count as checked.
bool ScenarioRowChecked(QAbstractItemView* grid, int row) {
  return grid && row >= 0 && grid->model()->index(row, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked;
}
// The form can hold several file grids, and the visible one with a model is the one a user could
// click.
TFileGrid* ScenarioFileGrid(TMainForm& form) {
  for (TFileGrid* grid : form.findChildren<TFileGrid*>())
    if (grid->isVisible() && grid->Tree()->model()) return grid;
  return nullptr;
}
// The main window's counterpart of ScenarioRowShowing(), going row by row through the displayed
// text. It gives -1 until the grid and the text are there.
int ScenarioGridRowWith(TMainForm& form, const QString& text) {
  TFileGrid* grid = ScenarioFileGrid(form);
  if (!grid) return -1;
  const QAbstractItemModel* model = grid->Tree()->model();
  for (int row = 0; row < model->rowCount(); ++row)
    for (int column = 0; column < model->columnCount(); ++column)
      if (model->index(row, column).data().toString() == text) return row;
  return -1;
}
QString ScenarioPdfText(const QString& pdf) {
  QProcess run;
  // The final "-" sends the text to standard output, and -layout keeps the pieces of a printed
  // line together as they stand on the page.
  run.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
  // Waits up to 60 seconds. If the tool cannot be started the text comes back empty, and the
  // caller's checks fail on it.
  run.waitForFinished(60000);
  return QString::fromUtf8(run.readAllStandardOutput());
}

}  // namespace

TEST(Journeys, ExportTheExposureScenariosOfTwoProducts) {
  TJourneyProgram program;
  program.Run(
      [](TJourney& j, TMainForm& form) {
        const QString first = QStringLiteral("Aceton technický");
        const QString second = QStringLiteral("Kyselina chlorovodíková 35%");
        InJourneyLanguage(j, form);
        ChooseFromButtonMenu(j, form, "btn_filemain", QStringLiteral("Sklad chemikálií"));
        j.Step("the grid lists the product", [&form, first] { return ScenarioGridRowWith(form, first) >= 0; },
               [&form, first] {
                 TGridView* tree = ScenarioFileGrid(form)->Tree();
                 // The click selects the product that the scenario window is later expected to
                 // open with already checked.
                 const QPoint at = tree->visualRect(tree->model()->index(ScenarioGridRowWith(form, first), 1)).center();
                 QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
               });
        ChooseFromButtonMenu(j, form, "btn_risk", InLanguage("Expoziční scénář", "Exposure scenario"));
        j.Step("the window lists the file's products with the focused one checked", [first] {
          QAbstractItemView* grid = ScenarioProducts();
          // The lookup gives -1 until the product is listed, so this waits for the rows as well as
          // for the check mark.
          return grid && grid->model() && ScenarioRowChecked(grid, ScenarioRowShowing(grid, first));
        }, [second] {
          QWidget* window = ScenarioWindow();
          EXPECT_EQ(window->windowTitle(), InLanguage("Expoziční scénář", "Exposure scenario"));
          // The trailing space belongs to the expected title, as the comparison is exact.
          EXPECT_EQ(window->findChild<QGroupBox*>(QStringLiteral("gb_list"))->title(),
                    InLanguage("expoziční scénář ", "exposure scenario "));
          QAbstractItemView* grid = ScenarioProducts();
          const QModelIndex index = grid->model()->index(ScenarioRowShowing(grid, second), 0);
          // The row may lie below the visible part. It is scrolled into view before its rectangle
          // is taken, since a rectangle measured earlier would put the click in the wrong place.
          grid->scrollTo(index);
          const QRect cell = grid->visualRect(index);
          // The click goes 10 pixels in from the cell's left edge, where the check box is. In a
          // cell 200 pixels wide the centre would be at 100, well past the box.
          QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(cell.left() + 10, cell.center().y()));
        });
        j.Step("the second product is checked", [second] {
          return ScenarioRowChecked(ScenarioProducts(), ScenarioRowShowing(ScenarioProducts(), second));
        }, [] {
          SaveJourneyScreen(*ScenarioWindow(), "expscenario");
          // This button opens a menu instead of starting the export, so the next step waits for
          // that menu.
          Click(ScenarioWindow()->findChild<QWidget*>(QStringLiteral("btn_export")));
        });
        j.Step("the export button offers its languages", [] {
          QMenu* menu = OpenMenu();
          // At least one entry is required because the action takes the first one, whatever
          // language it names.
          return menu && !menu->actions().isEmpty();
        }, [] { ClickMenuItem(OpenMenu(), OpenMenu()->actions().front()->text()); });
        j.Step("the report shows", [] {
          auto* preview = qobject_cast<TPreviewForm*>(ModalWindow());
          return preview && preview->PageCount() > 0;
        }, [] {
          auto* preview = qobject_cast<TPreviewForm*>(ModalWindow());
          SaveJourneyScreen(*preview, "expscenario_preview");
          Click(preview->findChild<QPushButton*>(QStringLiteral("btn_pdf0")));
        });
        j.Step("the PDF is written", [] {
          auto* preview = qobject_cast<TPreviewForm*>(ModalWindow());
          // An export that is not running may be finished or not yet begun. The visible open-file
          // button settles which.
          return preview && !preview->ExportRunning() &&
                 preview->findChild<QWidget*>(QStringLiteral("btn_openfile"))->isVisible();
        }, [first, second] {
          auto* preview = qobject_cast<TPreviewForm*>(ModalWindow());
          const QString pdf = QString::fromStdString(preview->TargetPath());
          const QString text = ScenarioPdfText(pdf);
          // On failure the whole extracted text is printed, which shows whether the product is
          // missing or the PDF gave no text at all.
          EXPECT_TRUE(text.contains(first)) << text.toStdString();
          EXPECT_TRUE(text.contains(second)) << text.toStdString();
          // The first product's exposure limits and its component's concentration range.
          EXPECT_TRUE(text.contains(QStringLiteral("mg/m3]: 800"))) << text.toStdString();
          EXPECT_TRUE(text.contains(QStringLiteral("mg/m3]: 1210"))) << text.toStdString();
          // The decimal commas are expected in each language of the run, as this text does not go
          // through InLanguage().
          EXPECT_TRUE(text.contains(QStringLiteral("(99,00-100,00 %)"))) << text.toStdString();
          const QString shots = qEnvironmentVariable("TOLVA_JOURNEY_SHOTS");
          // The PDF is kept only when the variable names a folder. The language in the file name
          // keeps the results of different runs apart.
          if (!shots.isEmpty())
            QFile::copy(pdf, shots + QStringLiteral("/expscenario_") + JourneyLanguage() + QStringLiteral(".pdf"));
          Press(Qt::Key_Escape);
        });
        // ScenarioWindow() is non-null again only once the preview has closed, so the close button
        // is not clicked underneath it.
        j.Step("back in the scenario window", [] { return ScenarioWindow() != nullptr; },
               [] { Click(ScenarioWindow()->findChild<QWidget*>(QStringLiteral("btn_close"))); });
        j.WaitUntil("the window is closed", [] { return ModalWindow() == nullptr; });
      },
      kAdminUser, kAdminPassword);
}
