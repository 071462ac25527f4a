// The main window at a common laptop size (1280×860) in the language of the
// run: the home page, a data file's page, the file's change history from the
// grid's menu and the print dialog of a product's label, each reached by
// clicks from the main window and kept as a screenshot for looking at.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPrintDialog>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "journey_file_grid.h"
#include "journey_language.h"
#include "journey_program.h"
#include "journey_screens.h"
#include "reports/label_form.h"
#include "reports/preview_form.h"
#include "shell/file_grid.h"
#include "shell/main_form.h"
#include "ui/controls/form_status_bar.h"
#include "ui/grid/grid_view.h"

namespace {

// Qt's resize() and size() both leave out the window frame, so the form can be compared with this
// value exactly.
constexpr QSize kLaptopWindow(1280, 860);
const char* const kStoreFile = "Sklad chemikálií";
const char* const kStoreProduct = "Aceton technický";
const char* const kDeletedProduct = "Líh technický 96% denaturovaný";

// Gives null while no modal window is open or a different one is in front, so a step can poll it
// as the window comes up. The object name identifies the window in whatever language the run uses.
QWidget* FileHistory() {
  QWidget* modal = ModalWindow();
  return modal && modal->objectName() == QLatin1String("FileHistory") ? modal : nullptr;
}

// A missing window, grid or model counts as 0 rows, so waiting for more than 0 covers all three as
// well as the rows themselves.
int HistoryRows() {
  QWidget* history = FileHistory();
  auto* grid = history ? history->findChild<QAbstractItemView*>(QStringLiteral("vt")) : nullptr;
  return grid && grid->model() ? grid->model()->rowCount() : 0;
}

// The grid's menu on the product's row, as a right click opens it.
void OpenGridMenuOn(TMainForm& form, const char* product) {
  // The event below is built by hand and no mouse press comes with it, so the row gets a real
  // click first.
  ClickProduct(form, product, TProductClick::Single);
  TGridView* tree = ShownFileGrid(form)->Tree();
  // visualRect() answers in viewport coordinates. The event therefore goes to the viewport with
  // this point as its local position, and only the global position needs mapping.
  const QPoint at = tree->visualRect(ProductCell(form, product)).center();
  QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, tree->viewport()->mapToGlobal(at));
  QApplication::sendEvent(tree->viewport(), &menuEvent);
}

}  // namespace

TEST(Journeys, HomeDataFileHistoryAndPrintDialogAtLaptopSize) {
  TJourneyProgram program;
  program.Run(
      [](TJourney& j, TMainForm& form) {
        // The language is settled before any text is compared, because the InLanguage() calls
        // below expect the program to show the run's language.
        InJourneyLanguage(j, form);
        // The flag's hint, shown as the user picked the language, does not stay in the old one.
        j.Do("the status bar's hint is in the program's language", [&form] {
          auto* flag = form.findChild<QToolButton*>(QStringLiteral("LanguageButton"));
          // A failed ASSERT returns from this lambda alone, which is enough to keep the next line
          // from using a null button.
          ASSERT_NE(flag, nullptr);
          EXPECT_EQ(flag->toolTip(), InLanguage("Jazyk programu", "Jazyk programu", "Program language"));
          const QString hint = form.FormStatusBar()->Panel(form.HintPanelIndex())->text();
          // An empty panel passes, since no hint need be showing. A hint that is showing must
          // equal the button's present tooltip, so one left over from another language fails.
          EXPECT_TRUE(hint.isEmpty() || hint == flag->toolTip()) << hint.toStdString();
        });
        // The user drags the window to the size of the laptop's screen.
        j.Do("size the main window to 1280×860", [&form] {
          // A maximized or full-screen window has its size set by that state, so the state is
          // ended before resizing.
          form.showNormal();
          form.resize(kLaptopWindow);
        });
        // Qt does not shrink a window below its minimum size. If the layout needed 1300 pixels of
        // width, the form would never equal 1280×860 and this step would not pass.
        j.Step("the home page shows at that size", [&form] { return form.size() == kLaptopWindow; },
               [&form] { SaveJourneyScreen(form, "laptop_home"); });

        ChooseFromButtonMenu(j, form, "btn_filemain", QString::fromUtf8(kStoreFile));
        j.Step("the file's page lists its products", [&form] { return ProductCell(form, kStoreProduct).isValid(); },
               [&form] {
                 // Showing the file's page brings in other widgets, whose minimum sizes could have
                 // pushed the window larger.
                 EXPECT_EQ(form.size(), kLaptopWindow);
                 SaveJourneyScreen(form, "laptop_datafile");
               });

        // A product deleted gives the file's history a change to list.
        j.Do("open the grid's menu on a product to delete", [&form] { OpenGridMenuOn(form, kDeletedProduct); });
        j.Step("the menu offers deleting it", [] {
          QMenu* menu = OpenMenu();
          auto* item = menu ? menu->findChild<QAction*>(QStringLiteral("popup_delitem")) : nullptr;
          // The action that follows uses the menu and item without null checks, relying on this
          // condition having held.
          return item && item->isEnabled();
        }, [] { ClickMenuItem(OpenMenu(), OpenMenu()->findChild<QAction*>(QStringLiteral("popup_delitem"))->text()); });
        // Whatever modal window appears is taken as the question. If it has no Yes button, the
        // failure prints its text to show what came up instead.
        j.Step("the grid asks whether to delete it", [] { return ModalWindow() != nullptr; }, [] {
          QAbstractButton* yes = ButtonReading(ModalWindow(), InLanguage("Ano", "Áno", "Yes"));
          ASSERT_NE(yes, nullptr) << DialogText(ModalWindow()).toStdString();
          Click(yes);
        });
        // Both parts matter: the row must be gone, and no modal window may be left to block the
        // next click in the main window.
        j.WaitUntil("the product left the file",
                    [&form] { return !ModalWindow() && !ProductCell(form, kDeletedProduct).isValid(); });

        j.Do("open the grid's menu on a product", [&form] { OpenGridMenuOn(form, kStoreProduct); });
        // The same text has to match the menu item exactly and to appear in the window's title.
        const QString history = InLanguage("Historie změn", "História zmien", "Change history");
        j.Step("the menu offers the change history", [history] {
          QMenu* menu = OpenMenu();
          auto* item = menu ? menu->findChild<QAction*>(QStringLiteral("popup_history")) : nullptr;
          return item && item->isEnabled() && item->text() == history;
        }, [history] { ClickMenuItem(OpenMenu(), history); });
        j.Step("the file's change history lists its changes", [] { return HistoryRows() > 0; }, [history] {
          EXPECT_TRUE(FileHistory()->windowTitle().contains(history)) << FileHistory()->windowTitle().toStdString();
          SaveJourneyScreen(*FileHistory(), "laptop_history");
          Press(Qt::Key_Escape);
        });
        // While a modal window is open the main window takes no input, so the next click waits for
        // it to close.
        j.WaitUntil("the history closed", [] { return ModalWindow() == nullptr; });

        j.Step("the product is still listed", [&form] { return ProductCell(form, kStoreProduct).isValid(); },
               [&form] { ClickProduct(form, kStoreProduct, TProductClick::Single); });
        j.Do("click Label", [&form] { Click(form.findChild<QWidget*>(QStringLiteral("btn_label"))); });
        // Without the first test, two null pointers would compare equal and the step would pass
        // with no window open.
        j.Step("the composer opens", [] { return LabelComposer() && ModalWindow() == LabelComposer(); },
               [] { Click(LabelComposer()->findChild<QPushButton*>(QStringLiteral("btn_export"))); });
        // The cast gives null for no window or another kind of window, and the page count holds
        // the step back until there is a page to print.
        j.Step("the preview shows the label", [] {
          auto* preview = qobject_cast<TPreviewForm*>(ModalWindow());
          return preview && preview->PageCount() > 0;
        }, [] {
          auto* print = ModalWindow()->findChild<QPushButton*>(QStringLiteral("btn_printer0"));
          ASSERT_NE(print, nullptr);
          // Button text can carry an & marking its shortcut letter, so "&Tisk" is compared as
          // "Tisk". text() returns a copy, so the button keeps its mark.
          EXPECT_EQ(print->text().remove(QLatin1Char('&')), InLanguage("Tisk", "Tlač", "Print"));
          Click(print);
        });
        j.Step("the print dialog asks", [] { return qobject_cast<QPrintDialog*>(ModalWindow()) != nullptr; }, [] {
          auto* dialog = qobject_cast<QPrintDialog*>(ModalWindow());
          EXPECT_EQ(dialog->windowTitle(), InLanguage("Tisk", "Tlačiť", "Print"));
          // The Cancel button is only looked up to check its wording. Escape then leaves the
          // dialog, so nothing is printed.
          EXPECT_NE(ButtonReading(dialog, InLanguage("Zrušit", "Zrušiť", "Cancel")), nullptr);
          SaveJourneyScreen(*dialog, "laptop_print");
          Press(Qt::Key_Escape);
        });
        // Three modal windows are stacked here: composer, preview and print dialog. Each Escape
        // waits until the expected window is in front again, so that no key press reaches the
        // wrong one.
        j.Step("back in the preview", [] { return qobject_cast<TPreviewForm*>(ModalWindow()) != nullptr; },
               [] { Press(Qt::Key_Escape); });
        j.Step("back in the composer", [] { return LabelComposer() && ModalWindow() == LabelComposer(); },
               [] { Press(Qt::Key_Escape); });
        j.WaitUntil("back in the main window", [] { return ModalWindow() == nullptr; });
      },
      kAdminUser, kAdminPassword);
}
