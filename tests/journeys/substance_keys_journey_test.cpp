// A code-list keeper who works by the keyboard: from the start, login, the
// substances tile, the search, the row opened, a changed information field saved
// with the keys, the substance opened again by Return on its row, and back to
// the quit question.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <string>

#include "journey_program.h"
#include "journey_screens.h"
#include "screens/substances/substance_editor.h"
#include "shell/main_form.h"
#include "ui/controls/edit_btn.h"
#include "ui/controls/glow_button.h"
#include "ui/controls/metro_tile.h"
#include "ui/dialogs/query_dialog.h"

namespace {

QWidget* SubstanceKeysLogin() {
  QWidget* modal = ModalWindow();
  return modal && modal->findChild<TEditBtn*>(QStringLiteral("edt_user")) ? modal : nullptr;
}
QWidget* SubstanceKeysList() {
  QWidget* modal = ModalWindow();
  return modal && modal->findChild<QAbstractItemView*>(QStringLiteral("vt")) ? modal : nullptr;
}
QAbstractItemView* SubstanceKeysGrid() {
  QWidget* list = SubstanceKeysList();
  return list ? list->findChild<QAbstractItemView*>(QStringLiteral("vt")) : nullptr;
}
int SubstanceKeysRows() {
  QAbstractItemView* grid = SubstanceKeysGrid();
  return grid && grid->model() ? grid->model()->rowCount() : -1;
}
TvtEccsEditDetailForm* SubstanceKeysEditor() { return dynamic_cast<TvtEccsEditDetailForm*>(ModalWindow()); }
QLineEdit* SubstanceKeysPnecField() {
  TvtEccsEditDetailForm* editor = SubstanceKeysEditor();
  QWidget* field = editor ? editor->InfoControl("pnfw") : nullptr;
  return field ? field->findChild<QLineEdit*>() : nullptr;
}

// Tab until target has the focus; offscreen nobody gives a window back its
// focus when a dialog over it closes, so the journey does it.
void SubstanceKeysTabTo(TJourney& j, const std::string& what, std::function<QWidget*()> target) {
  j.Do("press Tab until " + what + " has the focus", [what, target] {
    QWidget* wanted = target();
    ASSERT_NE(wanted, nullptr) << what;
    if (QApplication::activeWindow() != wanted->window()) {
      wanted->window()->activateWindow();
      QApplication::processEvents();
    }
    for (int presses = 0; presses < 80 && QApplication::focusWidget() != wanted; ++presses) Press(Qt::Key_Tab);
    QWidget* focus = QApplication::focusWidget();
    ASSERT_EQ(focus, wanted) << what << " is not reached by Tab (visible " << wanted->isVisible() << ", enabled "
                             << wanted->isEnabled() << ", focus at " << (focus ? focus->metaObject()->className() : "-")
                             << " " << (focus ? focus->objectName().toStdString() : "") << ")";
  });
}

// The row of ethanol itself (methanol is found by the same search), or -1.
int SubstanceKeysEthanolRow() {
  QAbstractItemView* grid = SubstanceKeysGrid();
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
    if (QApplication::focusWidget() != search) {
      SubstanceKeysList()->activateWindow();
      QApplication::processEvents();
    }
    ASSERT_EQ(QApplication::focusWidget(), search);
    Press(Qt::Key_A, Qt::ControlModifier);
    Type(QStringLiteral("ethanol"));
  });
  j.Step("the search leaves ethanol among a few rows", [] {
    return SubstanceKeysRows() > 0 && SubstanceKeysRows() <= 5 && SubstanceKeysEthanolRow() >= 0;
  }, [] { Press(Qt::Key_Return); });
  j.WaitUntil("the grid has the focus", [] { return QApplication::focusWidget() == SubstanceKeysGrid(); });
  j.Do("arrow down to ethanol", [] {
    QAbstractItemView* grid = SubstanceKeysGrid();
    for (int presses = 0; presses < 5 && grid->currentIndex().row() != SubstanceKeysEthanolRow(); ++presses)
      Press(Qt::Key_Down);
    ASSERT_EQ(grid->currentIndex().row(), SubstanceKeysEthanolRow());
  });
}

// No key opens a row of the main list: Upravit is off for it (its hint says
// why) and Return in the grid goes to the window's buttons; the one mouse step
// of the journey is the double click a user makes on the row.
void SubstanceKeysOpenRow(TJourney& j) {
  j.Do("Upravit is off for the row; double-click it", [] {
    auto* edit = SubstanceKeysList()->findChild<QWidget*>(QStringLiteral("btn_edt"));
    ASSERT_NE(edit, nullptr);
    EXPECT_FALSE(edit->isEnabled());
    EXPECT_FALSE(edit->toolTip().isEmpty()) << "the hint says why";
    QAbstractItemView* grid = SubstanceKeysGrid();
    ASSERT_GE(SubstanceKeysEthanolRow(), 0);
    const QPoint at = grid->visualRect(grid->model()->index(SubstanceKeysEthanolRow(), 0)).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
  });
}

void SubstanceKeysToPnecPage(TJourney& j) {
  j.Do("Ctrl+Tab to the PNEC page", [] {
    QTabBar* pages = SubstanceKeysEditor()->PageTabs();
    for (int presses = 0; presses < 10 && pages->currentIndex() != static_cast<int>(TSubstancePage::Pnec); ++presses)
      Press(Qt::Key_Tab, Qt::ControlModifier);
    ASSERT_EQ(pages->currentIndex(), static_cast<int>(TSubstancePage::Pnec));
  });
}

}  // namespace

TEST(Journeys, KeysToASavedSubstanceAndTheQuitQuestion) {
  TJourneyProgram program;
  program.Run([](TJourney& j, TMainForm& form) {
    const QString changed = InLanguage("0,98 mg/l klavesy", "0.98 mg/l keys");
    j.WaitUntil("the main window is active", [&form] { return !ModalWindow() && form.isActiveWindow(); });
    if (JourneyLanguage() == QLatin1String("EN")) {
      // The flag is not in the Tab chain: the language is chosen by the mouse.
      j.Do("click the flag", [&form] { Click(form.findChild<QWidget*>(QStringLiteral("LanguageButton"))); });
      j.Step("the language menu opens", [] { return OpenMenu() != nullptr; },
             [] { ClickMenuItem(OpenMenu(), QStringLiteral("EN")); });
      j.WaitUntil("the captions are English", [&form] {
        auto* setup = form.findChild<QAbstractButton*>(QStringLiteral("btnsetup"));
        return setup && setup->text() == QLatin1String("Settings");
      });
    }
    SubstanceKeysTabTo(j, "the login button", [&form] { return form.LoginButton(); });
    j.Do("press Space on it", [] { Press(Qt::Key_Space); });
    j.WaitUntil("the login dialog shows", [] { return SubstanceKeysLogin() != nullptr; });
    j.Do("type the user and the password", [] {
      auto* offered = SubstanceKeysLogin()->findChild<TEditBtn*>(QStringLiteral("edt_user"));
      if (offered->text() != QLatin1String(kAdminUser)) {
        Type(QString::fromLatin1(kAdminUser));
        Press(Qt::Key_Return);
      }
      Type(QString::fromLatin1(kAdminPassword));
      Press(Qt::Key_Return);
    });
    j.WaitUntil("logged in, the substances tile enabled", [&form] {
      auto* tile = form.findChild<TMetroTile*>(QStringLiteral("mtr_eccs"));
      return !ModalWindow() && tile && tile->isEnabled();
    });
    SubstanceKeysTabTo(j, "the substances tile", [&form] { return form.findChild<TMetroTile*>(QStringLiteral("mtr_eccs")); });
    j.Do("press Return on it", [] { Press(Qt::Key_Return); });
    j.WaitUntil("its list shows rows", [] { return SubstanceKeysRows() > 0; });
    SubstanceKeysSearch(j);
    SubstanceKeysOpenRow(j);
    j.WaitUntil("the substance editor shows", [] { return SubstanceKeysEditor() != nullptr; });
    SubstanceKeysToPnecPage(j);
    SubstanceKeysTabTo(j, "the freshwater PNEC", [] { return SubstanceKeysPnecField(); });
    j.Do("replace its text", [changed] {
      Press(Qt::Key_A, Qt::ControlModifier);
      Type(changed);
      SaveJourneyScreen(*SubstanceKeysEditor(), "keys_substance_pnec");
    });
    SubstanceKeysTabTo(j, "Ok", [] { return SubstanceKeysEditor()->findChild<QWidget*>(QStringLiteral("btn_ok")); });
    j.Do("press Return on it", [] { Press(Qt::Key_Return); });
    j.WaitUntil("the editor is gone, the list stays", [] { return !SubstanceKeysEditor() && SubstanceKeysList(); });
    // Opened again from the search by Return on its row.
    SubstanceKeysTabTo(j, "the search", [] { return SubstanceKeysList()->findChild<QWidget*>(QStringLiteral("edt_search")); });
    SubstanceKeysSearch(j);
    SubstanceKeysOpenRow(j);
    j.WaitUntil("the substance editor shows", [] { return SubstanceKeysEditor() != nullptr; });
    SubstanceKeysToPnecPage(j);
    j.Do("the change was saved", [changed] {
      ASSERT_NE(SubstanceKeysPnecField(), nullptr);
      EXPECT_EQ(SubstanceKeysPnecField()->text(), changed);
      Press(Qt::Key_Escape);
    });
    j.WaitUntil("the editor is gone", [] { return !SubstanceKeysEditor() && SubstanceKeysList(); });
    j.Do("close the list with Esc", [] {
      if (QApplication::activeWindow() != SubstanceKeysList()) {
        SubstanceKeysList()->activateWindow();
        QApplication::processEvents();
      }
      Press(Qt::Key_Escape);
    });
    j.WaitUntil("the list is gone", [] { return SubstanceKeysList() == nullptr; });
    j.Do("press Esc on the home page", [&form] {
      if (QApplication::activeWindow() != &form) {
        form.activateWindow();
        QApplication::processEvents();
      }
      Press(Qt::Key_Escape);
    });
    j.Step("the program asks whether to quit", [] { return qobject_cast<TTolvaQueryDialog*>(ModalWindow()); },
           [] { Press(Qt::Key_Escape); });
    j.WaitUntil("the program stays", [&form] { return !ModalWindow() && form.isVisible(); });
  });
}
