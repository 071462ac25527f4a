// Journeys through the data-file grid's commands: a product copied and moved
// into another data file from the grid's menu, the file's change history and
// a product deleted, each from the main window on the program's real start path.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTimer>
#include <QTabBar>
#include <QTest>
#include <memory>

#include "journey_program.h"
#include "journey_language.h"
#include "journey_screens.h"
#include "shell/file_class.h"
#include "shell/file_grid.h"
#include "shell/metro_class.h"
#include "ui/grid/grid_binder.h"
#include "ui/grid/grid_model.h"
#include "shell/main_form.h"
#include "ui/controls/glow_button.h"
#include "ui/grid/grid_view.h"

namespace {

const char* const kCopyStoreFile = "Sklad chemikálií";
const char* const kCopyLabFile = "Laboratoř";

TFileGrid* FileGridNamed(TMainForm& form, const QString& name) {
  for (TFileGrid* grid : form.findChildren<TFileGrid*>())
    if (grid->FileName() == name) return grid;
  return nullptr;
}
int RowsOfFile(TMainForm& form, const char* name) {
  TFileGrid* grid = FileGridNamed(form, QString::fromUtf8(name));
  return grid && grid->Tree()->model() ? grid->Tree()->model()->rowCount() : -1;
}
QTabBar* CopyJourneyTabs(TMainForm& form) { return form.findChild<QTabBar*>(QStringLiteral("TabSet")); }

// The grid row showing text in any column; -1 when none.
int RowShowing(TFileGrid* grid, const QString& text) {
  if (!grid || !grid->Tree()->model()) return -1;
  const QAbstractItemModel* model = grid->Tree()->model();
  for (int row = 0; row < model->rowCount(); ++row)
    for (int column = 0; column < model->columnCount(); ++column)
      if (model->index(row, column).data().toString() == text) return row;
  return -1;
}

void OpenFileFromMenu(TJourney& j, TMainForm& form, const char* name, int tabs) {
  j.Do(std::string("open the file menu for ") + name,
       [&form] { Click(form.findChild<TTolvaGlowButton*>(QStringLiteral("btn_filemain"))); });
  j.Step("it offers the file", [] { return OpenMenu() != nullptr; },
         [name] { ClickMenuItem(OpenMenu(), QString::fromUtf8(name)); });
  j.WaitUntil("the file's tab shows its products", [&form, name, tabs] {
    return CopyJourneyTabs(form)->count() == tabs && RowsOfFile(form, name) > 0;
  });
}

// Clicks the product's row in the shown store grid and opens the grid's menu on it.
void OpenMenuOnProduct(TJourney& j, TMainForm& form, const QString& product) {
  j.Step("the store lists " + product.toStdString(),
         [&form, product] { return RowShowing(FileGridNamed(form, QString::fromUtf8(kCopyStoreFile)), product) >= 0; },
         [&form, product] {
           TFileGrid* grid = FileGridNamed(form, QString::fromUtf8(kCopyStoreFile));
           ASSERT_TRUE(grid->isVisible());
           QWidget* viewport = grid->Tree()->viewport();
           const QPoint at =
               grid->Tree()->visualRect(grid->Tree()->model()->index(RowShowing(grid, product), 1)).center();
           QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
           QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
           QApplication::sendEvent(viewport, &menuEvent);
         });
}

// Clicks the grid menu's item of that object name.
void ClickGridMenuItem(TJourney& j, const char* name) {
  j.Step(std::string("the grid's menu offers ") + name, [name] {
    QMenu* menu = OpenMenu();
    auto* item = menu ? menu->findChild<QAction*>(QLatin1String(name)) : nullptr;
    return item && item->isEnabled() && item->isVisible();
  }, [name] { ClickMenuItem(OpenMenu(), OpenMenu()->findChild<QAction*>(QLatin1String(name))->text()); });
}

QWidget* CopyDialog() {
  QWidget* modal = ModalWindow();
  return modal && modal->findChild<QComboBox*>(QStringLiteral("cmb_file")) ? modal : nullptr;
}

// Chooses the lab file in the copy dialog, with the workplaces, and answers yes;
// then reads the result message and closes it.
void CopyIntoLab(TJourney& j, bool move, const char* shot) {
  j.Step("the copy dialog asks for the target file", [] { return CopyDialog() != nullptr; }, [move, shot] {
    QWidget* dialog = CopyDialog();
    auto* files = dialog->findChild<QComboBox*>(QStringLiteral("cmb_file"));
    // Moving never offers the product's own file; copying preselects it.
    EXPECT_EQ(files->findText(QString::fromUtf8(kCopyStoreFile)) < 0, move);
    if (!move) {
      EXPECT_EQ(files->currentText(), QString::fromUtf8(kCopyStoreFile));
    }
    auto* amounts = dialog->findChild<QCheckBox*>(QStringLiteral("chck_aouvals"));
    EXPECT_FALSE(amounts->isEnabled());
    // A click on the box itself, at the left of the check box's row.
    auto* fill = dialog->findChild<QCheckBox*>(QStringLiteral("chck_aoufill"));
    QTest::mouseClick(fill, Qt::LeftButton, {}, QPoint(8, fill->height() / 2));
    EXPECT_TRUE(amounts->isEnabled());
    // Offscreen the dialog does not get the keyboard focus: the choice is made on the list itself.
    files->setCurrentIndex(files->findText(QString::fromUtf8(kCopyLabFile)));
    ASSERT_EQ(files->currentText(), QString::fromUtf8(kCopyLabFile));
    SaveJourneyScreen(*dialog, shot);
    QAbstractButton* yes = ButtonReading(dialog, InLanguage("Ano", "Yes"));
    ASSERT_NE(yes, nullptr);
    Click(yes);
  });
  j.Step("the result names the old and the new product",
         [] { return ModalWindow() && !CopyDialog() && DialogText(ModalWindow()).contains(QStringLiteral("\n..\n")); },
         [move, shot] {
           // The headline says what happened, not the command's name.
           const QString headline = move ? InLanguage("Přestěhováno:", "Moved:") : InLanguage("Zkopírováno:", "Copied:");
           EXPECT_TRUE(DialogText(ModalWindow()).contains(headline)) << DialogText(ModalWindow()).toStdString();
           SaveJourneyScreen(*ModalWindow(), (std::string(shot) + "_done").c_str());
           Press(Qt::Key_Return);
         });
  j.WaitUntil("the message closed", [] { return ModalWindow() == nullptr; });
}

}  // namespace

TEST(Journeys, CopyAndMoveProductsBetweenDataFiles) {
  TJourneyProgram program;
  program.Run(
      [](TJourney& j, TMainForm& form) {
        InJourneyLanguage(j, form);
        OpenFileFromMenu(j, form, kCopyLabFile, 1);
        auto labRows = std::make_shared<int>(0);
        auto storeRows = std::make_shared<int>(0);
        j.Do("count the lab's products", [&form, labRows] { *labRows = RowsOfFile(form, kCopyLabFile); });
        OpenFileFromMenu(j, form, kCopyStoreFile, 2);
        j.Do("count the store's products", [&form, storeRows] { *storeRows = RowsOfFile(form, kCopyStoreFile); });

        OpenMenuOnProduct(j, form, QStringLiteral("Aceton technický"));
        ClickGridMenuItem(j, "popup_copy");
        CopyIntoLab(j, false, "datafile_copy");
        j.WaitUntil("the lab lists the copy", [&form, labRows] { return RowsOfFile(form, kCopyLabFile) == *labRows + 1; });

        OpenMenuOnProduct(j, form, QStringLiteral("Kyselina chlorovodíková 35%"));
        ClickGridMenuItem(j, "popup_move");
        CopyIntoLab(j, true, "datafile_move");
        j.WaitUntil("the product left the store and came to the lab", [&form, labRows, storeRows] {
          return RowsOfFile(form, kCopyLabFile) == *labRows + 2 && RowsOfFile(form, kCopyStoreFile) == *storeRows - 1;
        });

        OpenMenuOnProduct(j, form, QStringLiteral("Aceton technický"));
        ClickGridMenuItem(j, "popup_history");
        j.Step("the store's change history lists the move", [] {
          QWidget* modal = ModalWindow();
          auto* grid = modal && modal->objectName() == QLatin1String("FileHistory")
                           ? modal->findChild<QAbstractItemView*>(QStringLiteral("vt"))
                           : nullptr;
          return grid && grid->model() && grid->model()->rowCount() > 0;
        }, [] {
          SaveJourneyScreen(*ModalWindow(), "datafile_history");
          Press(Qt::Key_Escape);
        });
        j.WaitUntil("the history closed", [] { return ModalWindow() == nullptr; });

        OpenMenuOnProduct(j, form, QStringLiteral("Líh technický 96% denaturovaný"));
        ClickGridMenuItem(j, "popup_delitem");
        j.Step("the grid asks whether to delete the product", [] { return ModalWindow() != nullptr; }, [] {
          QWidget* question = ModalWindow();
          EXPECT_TRUE(DialogText(question).contains(QStringLiteral("Líh technický"))) << DialogText(question).toStdString();
          QAbstractButton* yes = ButtonReading(question, InLanguage("Ano", "Yes"));
          ASSERT_NE(yes, nullptr);
          Click(yes);
        });
        j.WaitUntil("the product left the store", [&form, storeRows] {
          return !ModalWindow() && RowsOfFile(form, kCopyStoreFile) == *storeRows - 2;
        });

        // A product dropped on the lab's tab with Shift held moves there. The
        // offscreen platform ends a drag at once, so the drop reaches the tab
        // strip's handler directly, as its drop filter hands it on.
        j.Do("drop a product on the lab's tab with Shift", [&form] {
          TFileGrid* store = FileGridNamed(form, QString::fromUtf8(kCopyStoreFile));
          TFileGrid* lab = FileGridNamed(form, QString::fromUtf8(kCopyLabFile));
          ASSERT_TRUE(store && lab && store->Binder());
          const int row = RowShowing(store, QStringLiteral("Aceton technický"));
          ASSERT_GE(row, 0);
          const std::int64_t id = store->Binder()->Model()->RowID(store->Binder()->Model()->TableRowOf(row));
          const int labTab = form.Metro()->Files().TabOfFile(lab->FileID());
          ASSERT_GE(labTab, 0);
          QTimer::singleShot(0, &form, [&form, labTab, id] { form.Metro()->Files().DropOnTab(labTab, TItemTransfer::Move, id); });
        });
        CopyIntoLab(j, true, "datafile_drop_move");
        j.WaitUntil("the dragged product left the store for the lab", [&form, labRows, storeRows] {
          return RowsOfFile(form, kCopyLabFile) == *labRows + 3 && RowsOfFile(form, kCopyStoreFile) == *storeRows - 3;
        });
      },
      kAdminUser, kAdminPassword);
}
