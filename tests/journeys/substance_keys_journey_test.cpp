// A code-list keeper who works by the keyboard only: from the start, the
// language by the flag's menu, login, the substances tile, the search, a row of
// the shared register opened by Return (read-only but its information record),
// a changed information field saved, the substance opened again by Upravit,
// and back to the quit question.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QTabBar>
#include <functional>
#include <string>

#include "journey_closing_keys.h"
#include "journey_language.h"
#include "journey_program.h"
#include "journey_screens.h"
#include "screens/substances/substance_editor.h"
#include "shell/main_form.h"
#include "ui/controls/edit_btn.h"
#include "ui/controls/glow_button.h"
#include "ui/controls/metro_tile.h"

namespace {

// The login dialog is known by its field "edt_user"; any other topmost window gives null.
QWidget* SubstanceKeysLogin() {
  QWidget* modal = ModalWindow();
  return modal && modal->findChild<TEditBtn*>(QStringLiteral("edt_user")) ? modal : nullptr;
}
// No window is remembered between steps: each call looks at the topmost one. A result that is not
// null therefore also says that a list is on top, with no editor or message over it.
QWidget* SubstanceKeysList() {
  QWidget* modal = ModalWindow();
  return modal && modal->findChild<QAbstractItemView*>(QStringLiteral("vt")) ? modal : nullptr;
}
QAbstractItemView* SubstanceKeysGrid() {
  QWidget* list = SubstanceKeysList();
  return list ? list->findChild<QAbstractItemView*>(QStringLiteral("vt")) : nullptr;
}
// -1 means no grid or no model and 0 an empty list, so a test for more than 0 covers both.
int SubstanceKeysRows() {
  QAbstractItemView* grid = SubstanceKeysGrid();
  return grid && grid->model() ? grid->model()->rowCount() : -1;
}
TvtEccsEditDetailForm* SubstanceKeysEditor() { return dynamic_cast<TvtEccsEditDetailForm*>(ModalWindow()); }
// The field is the first line edit inside the information control "pnfw". Each stage passes null
// on, so the call is harmless while the editor is not open.
QLineEdit* SubstanceKeysPnecField() {
  TvtEccsEditDetailForm* editor = SubstanceKeysEditor();
  QWidget* field = editor ? editor->InfoControl("pnfw") : nullptr;
  return field ? field->findChild<QLineEdit*>() : nullptr;
}

// Tab until target has the focus.
void SubstanceKeysTabTo(TJourney& j, const std::string& what, std::function<QWidget*()> target) {
  // target is a function and not a widget because it is called inside the step: the widget may not
  // exist yet when the step is set up.
  j.Do("press Tab until " + what + " has the focus", [what, target] { FocusByTab(what, target()); });
}

// The row of ethanol itself (methanol is found by the same search), or -1.
int SubstanceKeysEthanolRow() {
  QAbstractItemView* grid = SubstanceKeysGrid();
  // SubstanceKeysRows gives -1 without a model, so the loop body is not entered and grid->model()
  // is not null inside it.
  for (int r = 0; grid && r < SubstanceKeysRows(); ++r)
    for (int c = 0; c < grid->model()->columnCount(); ++c)
      if (grid->model()->index(r, c).data().toString().compare(QStringLiteral("ethanol"), Qt::CaseInsensitive) == 0)
        return r;
  return -1;
}

// The substance ethanol from the list's search, then Return until the grid has the focus.
void SubstanceKeysSearch(TJourney& j) {
  j.Do("type the substance's name into the search, which has the focus", [] {
    QWidget* search = SubstanceKeysList()->findChild<QLineEdit*>(QStringLiteral("edt_search"));
    // A window that is not active has no focus widget, so the list is activated and the pending
    // events are handled before the focus is judged. The assertion then stops the step, as the
    // keys below would otherwise go elsewhere.
    if (QApplication::focusWidget() != search) {
      SubstanceKeysList()->activateWindow();
      QApplication::processEvents();
    }
    ASSERT_EQ(QApplication::focusWidget(), search);
    // Ctrl+A makes the typed name replace what the field holds, which matters on the second
    // search.
    Press(Qt::Key_A, Qt::ControlModifier);
    Type(QStringLiteral("ethanol"));
  });
  // Return is pressed once the list is narrowed and ethanol is in it, so that the grid which takes
  // the focus already shows the rows found.
  j.Step("the search leaves ethanol among a few rows", [] {
    return SubstanceKeysRows() > 0 && SubstanceKeysRows() <= 5 && SubstanceKeysEthanolRow() >= 0;
  }, [] { Press(Qt::Key_Return); });
  j.WaitUntil("the grid has the focus", [] { return QApplication::focusWidget() == SubstanceKeysGrid(); });
  j.Do("arrow down to ethanol", [] {
    QAbstractItemView* grid = SubstanceKeysGrid();
    // The search leaves at most five rows, so from the first row four presses reach the last. The
    // limit also ends the loop when the current row does not move; the assertion below then
    // reports it.
    for (int presses = 0; presses < 5 && grid->currentIndex().row() != SubstanceKeysEthanolRow(); ++presses)
      Press(Qt::Key_Down);
    ASSERT_EQ(grid->currentIndex().row(), SubstanceKeysEthanolRow());
  });
}

// A row of the shared register: Upravit is on, its hint says why the editor
// opens read-only.
void SubstanceKeysUpravitOpensReadOnly(TJourney& j) {
  j.Do("Upravit is on for the shared row, its hint says it cannot be changed", [] {
    auto* edit = SubstanceKeysList()->findChild<QWidget*>(QStringLiteral("btn_edt"));
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->isEnabled());
    EXPECT_FALSE(edit->toolTip().isEmpty()) << "the hint says why";
  });
}

// Opened read-only but for its information record, the customer's own (its
// fields are reached by Tab and changed below).
void SubstanceKeysReadOnlyButItsRecord(TJourney& j) {
  j.WaitUntil("the substance editor shows", [] { return SubstanceKeysEditor() != nullptr; });
  j.Do("the substance's own fields are read-only", [] {
    // With no controls at all the loop below would check nothing and still pass, hence this
    // assertion first.
    ASSERT_FALSE(SubstanceKeysEditor()->Controls().empty());
    for (QWidget* control : SubstanceKeysEditor()->Controls())
      EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
  });
}

void SubstanceKeysToPnecPage(TJourney& j) {
  j.Do("Ctrl+Tab to the PNEC page", [] {
    QTabBar* pages = SubstanceKeysEditor()->PageTabs();
    // Ten presses are the limit, so a page that can't be reached ends in the failed assertion
    // below and not in an endless loop.
    for (int presses = 0; presses < 10 && pages->currentIndex() != static_cast<int>(TSubstancePage::Pnec); ++presses)
      Press(Qt::Key_Tab, Qt::ControlModifier);
    ASSERT_EQ(pages->currentIndex(), static_cast<int>(TSubstancePage::Pnec));
  });
}

}  // namespace

TEST(Journeys, KeysToASavedSubstanceAndTheQuitQuestion) {
  TJourneyProgram program;
  program.Run([](TJourney& j, TMainForm& form) {
    // The text is fixed once and copied into the steps that type it and compare it, so both use
    // the same one. It differs by language and holds just letters that the keys can type.
    const QString changed = InLanguage("0,98 mg/l klavesy", "0.98 mg/l keys");
    // Keys reach the active window, so nothing is pressed before the main form is active and no
    // modal covers it.
    j.WaitUntil("the main window is active", [&form] { return !ModalWindow() && form.isActiveWindow(); });
    InJourneyLanguageByKeys(j, form);
    SubstanceKeysTabTo(j, "the login button", [&form] { return form.LoginButton(); });
    j.Do("press Space on it", [] { Press(Qt::Key_Space); });
    j.WaitUntil("the login dialog shows", [] { return SubstanceKeysLogin() != nullptr; });
    j.Do("type the user and the password", [] {
      auto* offered = SubstanceKeysLogin()->findChild<TEditBtn*>(QStringLiteral("edt_user"));
      // When the dialog already offers the administrator's name, just the password is typed, which
      // relies on the focus being in the password field by then. Otherwise the name is typed and
      // Return moves on from it.
      if (offered->text() != QLatin1String(kAdminUser)) {
        Type(QString::fromLatin1(kAdminUser));
        Press(Qt::Key_Return);
      }
      Type(QString::fromLatin1(kAdminPassword));
      Press(Qt::Key_Return);
    });
    // The tile has to be enabled as well as present, since Tab passes over a disabled widget.
    j.WaitUntil("logged in, the substances tile enabled", [&form] {
      auto* tile = form.findChild<TMetroTile*>(QStringLiteral("mtr_eccs"));
      return !ModalWindow() && tile && tile->isEnabled();
    });
    SubstanceKeysTabTo(j, "the substances tile", [&form] { return form.findChild<TMetroTile*>(QStringLiteral("mtr_eccs")); });
    j.Do("press Return on it", [] { Press(Qt::Key_Return); });
    j.WaitUntil("its list shows rows", [] { return SubstanceKeysRows() > 0; });
    SubstanceKeysSearch(j);
    SubstanceKeysUpravitOpensReadOnly(j);
    j.Do("press Return on the row", [] {
      SaveJourneyScreen(*SubstanceKeysList(), "keys_substance_list");
      Press(Qt::Key_Return);
    });
    SubstanceKeysReadOnlyButItsRecord(j);
    SubstanceKeysToPnecPage(j);
    SubstanceKeysTabTo(j, "the freshwater PNEC", [] { return SubstanceKeysPnecField(); });
    j.Do("replace its text", [changed] {
      // The old value is selected first, so the typed text replaces it and the later comparison
      // can ask for equality.
      Press(Qt::Key_A, Qt::ControlModifier);
      Type(changed);
      SaveJourneyScreen(*SubstanceKeysEditor(), "keys_substance_pnec");
    });
    SubstanceKeysTabTo(j, "Ok", [] { return SubstanceKeysEditor()->findChild<QWidget*>(QStringLiteral("btn_ok")); });
    j.Do("press Return on it", [] { Press(Qt::Key_Return); });
    // Both calls look at the topmost window, so the condition holds once the editor has closed and
    // the list is on top again.
    j.WaitUntil("the editor is gone, the list stays", [] { return !SubstanceKeysEditor() && SubstanceKeysList(); });
    // Opened again from the search, by Upravit this time.
    SubstanceKeysTabTo(j, "the search", [] { return SubstanceKeysList()->findChild<QWidget*>(QStringLiteral("edt_search")); });
    // The search step expects the focus in the search field and asserts it, so Tab has to lead
    // there first.
    SubstanceKeysSearch(j);
    SubstanceKeysUpravitOpensReadOnly(j);
    SubstanceKeysTabTo(j, "Upravit", [] { return SubstanceKeysList()->findChild<QWidget*>(QStringLiteral("btn_edt")); });
    j.Do("press Space on it", [] { Press(Qt::Key_Space); });
    SubstanceKeysReadOnlyButItsRecord(j);
    SubstanceKeysToPnecPage(j);
    j.Do("the change was saved", [changed] {
      // The next line uses the pointer, so a missing field ends the step here.
      ASSERT_NE(SubstanceKeysPnecField(), nullptr);
      // The text is read from a newly opened editor, so it shows what was saved and not what was
      // typed into the earlier one.
      EXPECT_EQ(SubstanceKeysPnecField()->text(), changed);
      Press(Qt::Key_Escape);
    });
    j.WaitUntil("the editor is gone", [] { return !SubstanceKeysEditor() && SubstanceKeysList(); });
    // The list is passed as a function, so it is looked up when it is needed and not while the
    // steps are set up.
    CloseTheListAndKeepTheProgramByKeys(j, form, [] { return SubstanceKeysList(); });
  });
}
