// A safety data sheet made of another sheet: the sheets' list opened on the
// home page, a new sheet of the customer's own, its composition taken from a
// register sheet at half its content through the mixture list (a first try
// cancelled changes nothing), saved, and reopened with the component and the list.
#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

#include "journey_program.h"
#include "journey_screens.h"
#include "product_editor_steps.h"
#include "screens/products/item_form.h"
#include "shell/main_form.h"
#include "store/all_data.h"
#include "store/basic_data.h"
#include "store/json_data.h"
#include "ui/control_registry.h"
#include "ui/controls/edit_btn.h"
#include "ui/controls/metro_tile.h"
#include "ui/editor/record_editor.h"

namespace {

// Typed as the product name, then used as the search text and as the expected beginning of the
// first row when the sheet is reopened.
const char* const kMixtureSheet = "Journey Mixture Sheet";

// The cast gives null both when no modal window is open and when the top one is of another type. A
// null here therefore also means that a list or the row editor covers the sheet.
TItemForm* MixtureSheetEditor() { return qobject_cast<TItemForm*>(ModalWindow()); }
TvtEditDetailForm* MixtureRowEditor() { return qobject_cast<TvtEditDetailForm*>(ModalWindow()); }

QAbstractItemView* ModalGrid() {
  QWidget* modal = ModalWindow();
  return modal ? modal->findChild<QAbstractItemView*>(QStringLiteral("vt")) : nullptr;
}

// Keeps an empty list apart from no list: 0 means that a grid is shown without rows, -1 that there
// is no grid or model yet. The wait for the empty mixture list relies on this.
int ModalGridRows() {
  QAbstractItemView* grid = ModalGrid();
  return grid && grid->model() ? grid->model()->rowCount() : -1;
}

// Finds a control of the row editor by the field name it is registered under. The row editor must
// be on top, as it is not checked here. An unknown field gives null, which qobject_cast passes on
// to the caller's check.
QWidget* RowControl(const char* field) {
  for (QWidget* control : MixtureRowEditor()->Controls())
    if (AllControls().GetObject(control)->FieldName == field) return control;
  return nullptr;
}

// Does nothing unless the journey runs in English. It waits for a changed caption, not just for
// the menu to close, because later steps compare captions in the chosen language.
void SwitchToEnglish(TJourney& j, TMainForm& form) {
  if (JourneyLanguage() != QLatin1String("EN")) return;
  j.Do("click the flag", [&form] { Click(form.findChild<QWidget*>(QStringLiteral("LanguageButton"))); });
  j.Step("the language menu opens", [] { return OpenMenu() != nullptr; },
         [] { ClickMenuItem(OpenMenu(), QStringLiteral("EN")); });
  j.WaitUntil("the captions are English", [&form] {
    auto* setup = form.findChild<QAbstractButton*>(QStringLiteral("btnsetup"));
    return setup && setup->text() == QLatin1String("Settings");
  });
}

// The index counts from zero, so 1 clicks the second tab. The sheet's editor must be the top
// window when the action runs.
void ClickSheetTab(TJourney& j, int tab) {
  j.Do("click tab " + std::to_string(tab), [tab] {
    QTabBar* tabs = MixtureSheetEditor()->MainTabs();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(tab).center());
  });
}

// Clicks the first row's check box in the modal list and confirms it.
void PickFirstListedRow(TJourney& j, const std::string& what) {
  // The click is made once, and a separate step waits for the check state before pressing Ok.
  // Confirming straight away could close the list with nothing chosen, and a second click would
  // clear the box again.
  j.Step(what + " shows", [] { return ModalGridRows() > 0; }, [] {
    QAbstractItemView* grid = ModalGrid();
    const QRect first = grid->visualRect(grid->model()->index(0, 0));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(first.left() + 10, first.center().y()));
  });
  j.Step("its first row is checked", [] {
    QAbstractItemView* grid = ModalGrid();
    return grid && grid->model()->index(0, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked;
  }, [] { Click(ModalWindow()->findChild<QAbstractButton*>(QStringLiteral("btn_ok"))); });
}

// Opens the mixture list, adds the acetone sheet at 50 % and closes the list with the button (btn_ok or btn_cancel).
void AddAcetoneToTheMixture(TJourney& j, const char* button) {
  // Starts and ends in the sheet's editor, with the tab holding the mixture button open. The
  // windows stack up on the way: mixture list, row editor, sheets' list. Each condition names the
  // window expected on top.
  j.Do("click the mixture button's caption", [] {
    QPushButton* mixture = MixtureSheetEditor()->MixtureButton();
    ASSERT_TRUE(mixture && mixture->isVisible() && mixture->isEnabled());
    EXPECT_EQ(mixture->text().remove(QLatin1Char('&')), InLanguage("Směs ze směsí…", "Mixture of mixtures…"));
    Click(mixture);
  });
  // Requiring zero rows matters most in the second call: it shows that the row added before the
  // cancel was not kept.
  j.Step("the mixture list shows, empty", [] { return ModalGridRows() == 0 && !MixtureSheetEditor(); }, [] {
    SaveJourneyScreen(*ModalWindow(), "mixture_list_empty");
    auto* add = ModalWindow()->findChild<QAbstractButton*>(QStringLiteral("btn_add"));
    ASSERT_TRUE(add && add->isEnabled());
    Click(add);
  });
  j.Step("the mixture row's editor shows", [] { return MixtureRowEditor() != nullptr; }, [] {
    auto* sheet = qobject_cast<TEditBtn*>(RowControl("bl"));
    ASSERT_NE(sheet, nullptr);
    Click(sheet->Button());
  });
  j.Step("the sheets' list shows", [] { return ModalGridRows() > 0 && !MixtureRowEditor(); }, [] {
    auto* search = ModalWindow()->findChild<QLineEdit*>(QStringLiteral("edt_search"));
    ASSERT_NE(search, nullptr);
    search->setFocus();
    search->selectAll();
    Type(QStringLiteral("Aceton"));
  });
  // The first row is picked blindly afterwards, so the search must have taken effect by then.
  // Until it has, row 0 may be any other sheet.
  j.WaitUntil("the acetone sheet is listed first", [] {
    QAbstractItemView* grid = ModalGrid();
    return grid && grid->model() && grid->model()->rowCount() > 0 &&
           grid->model()->index(0, 0).data().toString().startsWith(QLatin1String("Aceton"));
  });
  PickFirstListedRow(j, "the acetone sheet");
  j.Step("the row names the sheet", [] {
    // The row editor is tested before RowControl, which would otherwise dereference null while the
    // list is still closing. A filled field shows that the choice has arrived.
    auto* sheet = MixtureRowEditor() ? qobject_cast<TEditBtn*>(RowControl("bl")) : nullptr;
    return sheet && !sheet->text().isEmpty();
  }, [] {
    auto* content = qobject_cast<TEditBtn*>(RowControl("content"));
    ASSERT_NE(content, nullptr);
    content->Edit()->setFocus();
    content->Edit()->selectAll();
    Type(QStringLiteral("50"));
    SaveJourneyScreen(*MixtureRowEditor(), "mixture_row");
    Click(MixtureRowEditor()->findChild<QWidget*>(QStringLiteral("btn_ok")));
  });
  j.Step("the mixture list holds the sheet", [] { return !MixtureRowEditor() && ModalGridRows() == 1; }, [button] {
    SaveJourneyScreen(*ModalWindow(), "mixture_list");
    Click(ModalWindow()->findChild<QAbstractButton*>(QString::fromLatin1(button)));
  });
}

}  // namespace

// Runs the same mixture steps twice, cancelled and then confirmed, so the empty composition after
// the first run and the single component after the second differ by the closing button alone.
TEST(Journeys, MakeASheetOfAnotherSheet) {
  TJourneyProgram program;
  program.Run(
      [](TJourney& j, TMainForm& form) {
        SwitchToEnglish(j, form);
        j.Do("click the sheets' tile", [&form] { Click(form.findChild<TMetroTile*>(QStringLiteral("mtr_msdsmain"))); });
        j.WaitUntil("the sheets are listed", [] { return ModalGridRows() > 0; });
        j.Do("click add under the sheets", [] {
          auto* add = ModalWindow()->findChild<QAbstractButton*>(QStringLiteral("btn_add"));
          ASSERT_TRUE(add && add->isEnabled());
          Click(add);
        });
        j.WaitUntil("the new sheet's editor shows", [] { return MixtureSheetEditor() != nullptr; });
        j.Do("type the sheet's name", [] {
          auto* name = qobject_cast<TEditBtn*>(MixtureSheetEditor()->FieldControl("nazev_prod"));
          ASSERT_NE(name, nullptr);
          name->Edit()->setFocus();
          Type(QString::fromUtf8(kMixtureSheet));
        });
        PickFirstProducer(j);
        AddSheetFile(j, JourneySheetFile("journey_mixture.pdf"));
        ClickSheetTab(j, 1);
        AddAcetoneToTheMixture(j, "btn_cancel");
        j.WaitUntil("back in the sheet, its composition as it was", [] {
          return MixtureSheetEditor() && MixtureSheetEditor()->Components().empty();
        });
        AddAcetoneToTheMixture(j, "btn_ok");
        j.WaitUntil("the sheet's composition holds the other sheet's component at half",
                    [] { return MixtureSheetEditor() && MixtureSheetEditor()->Components().size() == 1; });
        j.Do("the component's concentration is half of the other sheet's; Ok", [] {
          TItemForm* editor = MixtureSheetEditor();
          // The expected value follows from the row's 50 %: a component at 100 in the chosen sheet
          // gives 100 × 50 / 100 = 50 here.
          EXPECT_EQ(editor->ComponentEdit(4, 1)->text(), QStringLiteral("50"));
          SaveJourneyScreen(*editor, "mixture_composition");
          Click(editor->OkButton());
        });
        j.WaitUntil("the sheet is saved and listed", [] { return ModalGridRows() > 0 && !MixtureSheetEditor(); });
        j.Do("type the sheet's name into the search", [] {
          auto* search = ModalWindow()->findChild<QLineEdit*>(QStringLiteral("edt_search"));
          ASSERT_NE(search, nullptr);
          search->setFocus();
          search->selectAll();
          Type(QString::fromUtf8(kMixtureSheet));
        });
        j.Step("the sheet is listed first", [] {
          QAbstractItemView* grid = ModalGrid();
          return grid && grid->model() && grid->model()->rowCount() > 0 &&
                 grid->model()->index(0, 0).data().toString().startsWith(QString::fromUtf8(kMixtureSheet));
        }, [] {
          QAbstractItemView* grid = ModalGrid();
          const QPoint at = grid->visualRect(grid->model()->index(0, 0)).center();
          // The first click selects the row and the double click on the same spot opens it, as in
          // a user's hands.
          QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
          QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
        });
        // A visible editor is not enough here: the checks that follow read the loaded components,
        // so DeferredDone must hold as well.
        j.WaitUntil("the sheet's editor shows", [] {
          return MixtureSheetEditor() && MixtureSheetEditor()->DeferredDone();
        });
        j.Do("the reopened sheet has the component and its mixture list", [] {
          TItemForm* editor = MixtureSheetEditor();
          ASSERT_EQ(editor->Components().size(), 1u);
          // The mixture list is looked up through the sheet's own table. A count of 1 shows that
          // the list was saved along with the component calculated from it.
          TBasicData* mixture = editor->Data()->Table->Registry().GetObject(ldMSDSMixture);
          ASSERT_NE(mixture, nullptr);
          EXPECT_EQ(mixture->Count(), 1);
        });
        j.Do("Esc closes the sheet", [] { Press(Qt::Key_Escape); });
        // Waits for the editor alone to go, because the sheets' list it was opened from is a modal
        // window too and stays open.
        j.WaitUntil("the editor is gone", [] { return !MixtureSheetEditor(); });
      },
      kAdminUser, kAdminPassword);
}
