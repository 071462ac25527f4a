// Journeys through the settings windows: a user changes their own password
// from the user menu of the main window (a wrong old password is refused and
// nothing changes), then logs in again with the new one; an administrator
// gives a user a right on the settings page and copies a person there.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QAbstractItemView>
#include <algorithm>
#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QSpinBox>
#include <QTabBar>
#include <QStyle>
#include <QTabWidget>
#include <QSet>
#include <QTest>
#include <memory>
#include <QToolButton>

#include "journey_program.h"
#include "journey_language.h"
#include "journey_screens.h"
#include "shell/help/help_opener.h"
#include "shell/help/help_form.h"
#include "shell/main_form.h"
#include "shell/setup/generic_setup_form.h"
#include "shell/setup/setup_form.h"
#include "ui/lists/edit_list_window.h"
#include "ui/controls/edit_btn.h"
#include "ui/controls/glow_button.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "ui/ui_context.h"

namespace {

// The modal window holding the user editor's panel.
QWidget* UserEditorDialog() {
  // The newest modal window counts as the editor only if it contains the new-password field. The
  // result is therefore also null while a list, a message or the help lies on top, and the steps
  // use that to tell that the editor is covered or back in front.
  QWidget* modal = ModalWindow();
  // The login dialog has edt_user and edt_password as well, so edt_newpassword is the field that
  // tells the two apart.
  return modal && modal->findChild<TEditBtn*>(QStringLiteral("edt_newpassword")) ? modal : nullptr;
}

// The list window over the user editor, and the row of the demo company in it.
QWidget* CompanyList() {
  QWidget* modal = ModalWindow();
  // List windows share the grid name vt, so this test alone does not say which list it is. The
  // callers know that from the step before it.
  return modal && !UserEditorDialog() && modal->findChild<QAbstractItemView*>(QStringLiteral("vt")) ? modal : nullptr;
}
// Compares the first column exactly and returns the first match. Without a grid or model, or while
// the company is not listed yet, the result is -1, so a step can keep asking until it is 0 or
// more.
int CompanyRow(QWidget* list) {
  auto* grid = list->findChild<QAbstractItemView*>(QStringLiteral("vt"));
  if (!grid || !grid->model()) return -1;
  for (int row = 0; row < grid->model()->rowCount(); ++row)
    if (grid->model()->index(row, 0).data().toString() == QLatin1String("Demo Chemie s.r.o.")) return row;
  return -1;
}

// Finds a button at any depth by its visible caption. The mnemonic mark is stripped from the copy
// that text() returns, so "&Ok" matches "Ok" and the button itself stays unchanged. Null when no
// caption matches.
QAbstractButton* SetupButtonReading(QWidget* dialog, const QString& text) {
  for (auto* button : dialog->findChildren<QAbstractButton*>())
    if (button->text().remove(QLatin1Char('&')) == text) return button;
  return nullptr;
}

// Replaces the field's content the way a user would. Type gets no target widget, so the click has
// to bring the focus first, and selectAll makes the keys overwrite the old text instead of adding
// to it. A failed assertion leaves just this function; the calling step goes on.
void TypeInto(QWidget* dialog, const char* name, const QString& text) {
  auto* edit = dialog->findChild<TEditBtn*>(QLatin1String(name));
  ASSERT_NE(edit, nullptr) << name;
  Click(edit->Edit());
  edit->Edit()->selectAll();
  Type(text);
}

// Whether the window system's input reaches a window: Qt tells a window when a modal one blocks it.
class TBlockedWindows : public QObject {
 public:
  // Installed on the application, the filter sees the events of every window. It has to exist
  // before the window in question opens, or that window's WindowBlocked event is missed and it
  // counts as reachable.
  TBlockedWindows() { qApp->installEventFilter(this); }
  // A window that got no WindowBlocked event is reported as not blocked, so the caller must check
  // separately that it is visible.
  bool Blocked(QWidget* window) const { return blocked_.contains(window); }

 protected:
  // Watches without interfering: returning false lets every event travel on to its receiver. The
  // set keeps bare pointers that are compared and not dereferenced.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::WindowBlocked) blocked_.insert(watched);
    if (event->type() == QEvent::WindowUnblocked) blocked_.remove(watched);
    return false;
  }

 private:
  QSet<QObject*> blocked_;
};

// Needs a logged-in user, because the same button opens the login dialog when nobody is. The click
// and the choice are separate steps since the menu has to be open before an item can be hit. The
// item text is captured by value, so the action owns its copy.
void OpenUserMenuItem(TJourney& j, TMainForm& form, const QString& item) {
  j.Do("click the user's name", [&form] { Click(form.LoginButton()); });
  j.Step("the user menu opens", [] { return OpenMenu() != nullptr; },
         [item] { ClickMenuItem(OpenMenu(), item); });
}

// The hub's embedded list grid.
QAbstractItemView* HubGrid(TMainForm& form) {
  // Each stage may still be missing: the hub before Settings is clicked, the list editor while no
  // list is shown. Null covers both, so the conditions can call this at any moment.
  TSetupForm* hub = form.SetupHub();
  TvtEditForm* list = hub ? hub->ListEditor() : nullptr;
  return list ? list->findChild<QAbstractItemView*>(QStringLiteral("vt")) : nullptr;
}

// The grid row showing text in its first columns; -1 when none.
int HubRowShowing(TMainForm& form, const QString& text) {
  QAbstractItemView* grid = HubGrid(form);
  if (!grid || !grid->model()) return -1;
  // Looks at no more than three columns, and fewer if the grid is narrower. The comparison is
  // exact, so "Petr Svoboda" does not find "Petr Svoboda (1)", which lets the copy journey tell
  // the original from its copy.
  for (int row = 0; row < grid->model()->rowCount(); ++row)
    for (int column = 0; column < std::min(3, grid->model()->columnCount()); ++column)
      if (grid->model()->index(row, column).data().toString() == text) return row;
  return -1;
}

// The row must already be listed: neither a missing grid nor the -1 of HubRowShowing is handled
// here. A single click selects the row for a button such as copy; with twice set, a double click
// on the same spot opens the record.
void ClickHubRow(TMainForm& form, const QString& text, bool twice) {
  QAbstractItemView* grid = HubGrid(form);
  // The click goes to the first column even if the text was found in the second or third.
  // visualRect gives viewport coordinates, so the mouse events are sent to the viewport and not to
  // the grid.
  const QPoint at = grid->visualRect(grid->model()->index(HubRowShowing(form, text), 0)).center();
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
  if (twice) QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
}

// Turns a kind into its position in TabKinds, which the caller uses as the tab index: a kind in
// third place gives 2. The list is kept in a local so that both iterators belong to the same
// vector. Without a hub, or if the kind is not offered, the result is -1.
int HubTabOf(TMainForm& form, LoadData kind) {
  if (!form.SetupHub()) return -1;
  const std::vector<LoadData> kinds = form.SetupHub()->TabKinds();
  const auto it = std::find(kinds.begin(), kinds.end(), kind);
  return it == kinds.end() ? -1 : static_cast<int>(it - kinds.begin());
}

}  // namespace

// Runs as the administrator and opens the user editor twice: first for a new user who is abandoned
// after the company pick, then for jana, whose changed right is confirmed with Ok. The person is
// copied last, in another group of the hub.
TEST(Journeys, GiveAUserARightAndCopyAPersonOnTheSettingsPage) {
  TJourneyProgram program;
  program.Run(
      [](TJourney& j, TMainForm& form) {
        InJourneyLanguage(j, form);
        j.Do("click Settings", [&form] { Click(form.findChild<QAbstractButton*>(QStringLiteral("btnsetup"))); });
        j.Step("the hub offers the users' tile", [&form] {
          return form.SetupHub() && form.SetupHub()->isVisible() && !form.SetupHub()->Tile(sgUsers)->isHidden();
        }, [&form] {
          SaveJourneyScreen(form, "setup_hub");
          Click(form.SetupHub()->Tile(sgUsers));
        });
        // A new user administrator gets the companies picked from their list on the first click.
        j.Step("the users are listed", [&form] { return HubRowShowing(form, QStringLiteral("jana")) >= 0; },
               [&form] { Click(form.SetupHub()->ListEditor()->findChild<QWidget*>(QStringLiteral("btn_add"))); });
        j.Step("the user editor shows a new user", [] { return UserEditorDialog() != nullptr; }, [] {
          auto* type = UserEditorDialog()->findChild<QComboBox*>(QStringLiteral("cmb_usertyp"));
          ASSERT_NE(type, nullptr);
          // With the focus on the closed combo box, one Down key moves the choice by one entry.
          // Reaching index 1 thus also shows that a new user starts at index 0. The company field
          // is expected to be enabled for this type.
          type->setFocus();
          Press(Qt::Key_Down);
          ASSERT_EQ(type->currentIndex(), 1) << "a user administrator";
          auto* companies = UserEditorDialog()->findChild<TEditBtn*>(QStringLiteral("edt_company"));
          ASSERT_TRUE(companies->isEnabled());
          Click(companies->Button());
        });
        j.Step("the companies' list shows them", [] { return CompanyList() && CompanyRow(CompanyList()) >= 0; }, [] {
          QWidget* list = CompanyList();
          auto* grid = list->findChild<QAbstractItemView*>(QStringLiteral("vt"));
          // The click lands 10 pixels inside the cell's left edge, at half its height, where the
          // row's check box is. The centre of the cell would hit the company's name instead.
          const QRect cell = grid->visualRect(grid->model()->index(CompanyRow(list), 0));
          QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(cell.left() + 10, cell.center().y()));
          Click(list->findChild<QAbstractButton*>(QStringLiteral("btn_ok")));
        });
        // UserEditorDialog gives null while the company list is on top, so a result here means
        // that the list has closed and its choice can be read from the field.
        j.Step("the editor shows the company", [] { return UserEditorDialog() != nullptr; }, [] {
          auto* companies = UserEditorDialog()->findChild<TEditBtn*>(QStringLiteral("edt_company"));
          EXPECT_EQ(companies->text(), QStringLiteral("Demo Chemie s.r.o."));
          // Escape drops the new user. The next step waits until no modal window is left, so the
          // journey also relies on no question being asked here.
          Press(Qt::Key_Escape);
        });
        j.Step("the editor is gone", [] { return ModalWindow() == nullptr; },
               [&form] { ClickHubRow(form, QStringLiteral("jana"), true); });
        j.Step("the user editor shows jana with her rights", [] { return UserEditorDialog() != nullptr; }, [] {
          QWidget* dialog = UserEditorDialog();
          EXPECT_EQ(dialog->findChild<TEditBtn*>(QStringLiteral("edt_user"))->text(), QStringLiteral("jana"));
          auto* files = dialog->findChild<QCheckBox*>(QStringLiteral("chck_4"));
          ASSERT_NE(files, nullptr);
          EXPECT_FALSE(files->isChecked());
          // Aims at the box itself, 8 pixels from the left, because the centre of a wide check box
          // can lie beyond its caption. The checks before and after make sure that the click
          // switched the right on and not off.
          QTest::mouseClick(files, Qt::LeftButton, {}, QPoint(8, files->height() / 2));
          EXPECT_TRUE(files->isChecked());
          SaveJourneyScreen(*dialog, "user_editor_admin");
          Click(SetupButtonReading(dialog, QStringLiteral("Ok")));
        });
        j.WaitUntil("the editor closed", [] { return ModalWindow() == nullptr; });
        j.Do("open the companies and files", [&form] { Click(form.SetupHub()->Tile(sgFiles)); });
        // The tabs follow the chosen tile, so the index stays -1 until the people are among them.
        // The action looks the index up again instead of keeping the one from the condition.
        j.Step("the people tab is offered", [&form] { return HubTabOf(form, ldAouPerson) >= 0; },
               [&form] { form.SetupHub()->Tabs()->setCurrentIndex(HubTabOf(form, ldAouPerson)); });
        j.Step("the people are listed", [&form] { return HubRowShowing(form, QStringLiteral("Petr Svoboda")) >= 0; },
               [&form] {
                 // Copying works on the selected row, so one click is enough; a double click would
                 // open the person's editor in place of the copy dialog.
                 ClickHubRow(form, QStringLiteral("Petr Svoboda"), false);
                 Click(form.SetupHub()->ListEditor()->findChild<QWidget*>(QStringLiteral("btn_copy")));
               });
        j.Step("the copy dialog proposes a free name", [] {
          QWidget* modal = ModalWindow();
          return modal && modal->findChild<TEditBtn*>(QStringLiteral("edt_newitem"));
        }, [] {
          QWidget* dialog = ModalWindow();
          // The original name is taken, so the proposal adds a number: "Petr Svoboda" becomes
          // "Petr Svoboda (1)".
          EXPECT_EQ(dialog->findChild<TEditBtn*>(QStringLiteral("edt_newitem"))->text(), QStringLiteral("Petr Svoboda (1)"));
          SaveJourneyScreen(*dialog, "copy_record");
          Click(SetupButtonReading(dialog, QStringLiteral("Ok")));
        });
        j.WaitUntil("the copy is listed", [&form] {
          return !ModalWindow() && HubRowShowing(form, QStringLiteral("Petr Svoboda (1)")) >= 0;
        });
      },
      kAdminUser, kAdminPassword);
}

// Runs as jana, who has no administration rights, so the editor reached from the user menu is the
// restricted one. The same new password is submitted twice, first with a wrong old password and
// then with the right one, and the final login proves that it was stored.
TEST(Journeys, ChangeTheOwnPassword) {
  TJourneyProgram program;
  program.Run(
      [](TJourney& j, TMainForm& form) {
        InJourneyLanguage(j, form);
        OpenUserMenuItem(j, form, InLanguage("Upravit uživatele", "Edit user"));
        // The editor's help button shows the help, which takes the user's input over the editor.
        auto blocked = std::make_shared<TBlockedWindows>();
        j.Step("the user editor shows", [] { return UserEditorDialog() != nullptr; }, [] {
          auto* help = UserEditorDialog()->findChild<QAbstractButton*>(QStringLiteral("HelpButton"));
          ASSERT_TRUE(help && help->isVisible());
          Click(help);
        });
        // Being visible is not enough: while the editor is modal, Qt can show another window and
        // still withhold input from it. The lambda shares ownership of the filter, which keeps it
        // installed for as long as the condition may be asked.
        j.Step("the help shows and takes input", [blocked] {
          THelpForm* help = ProgramHelpForm();
          return help && help->isVisible() && !blocked->Blocked(help);
        }, [] { ProgramHelpForm()->close(); });
        j.Step("the user editor shows the own record", [] { return UserEditorDialog() != nullptr; }, [] {
          QWidget* dialog = UserEditorDialog();
          EXPECT_EQ(dialog->findChild<TEditBtn*>(QStringLiteral("edt_user"))->text(), QStringLiteral("jana"));
          EXPECT_TRUE(dialog->findChild<QGroupBox*>(QStringLiteral("gb_typ"))->isHidden())
              << "a user without the administration rights sees no user type";
          TypeInto(dialog, "edt_password", QStringLiteral("spatne"));
          TypeInto(dialog, "edt_newpassword", QStringLiteral("nove-heslo"));
          SaveJourneyScreen(*dialog, "user_editor");
          Click(SetupButtonReading(dialog, QStringLiteral("Ok")));
        });
        // A modal window that is not the editor must be the refusal lying over it. Its text is
        // checked for one word in the journey's language, so the exact wording may change.
        j.Step("a wrong old password is refused", [] { return ModalWindow() && !UserEditorDialog(); }, [] {
          EXPECT_TRUE(DialogText(ModalWindow()).contains(InLanguage("heslo", "password"), Qt::CaseInsensitive))
              << DialogText(ModalWindow()).toStdString();
          SaveJourneyScreen(*ModalWindow(), "user_editor_wrong_password");
          Press(Qt::Key_Return);
        });
        j.Step("the editor stays open", [] { return UserEditorDialog() != nullptr; }, [] {
          QWidget* dialog = UserEditorDialog();
          // Only the old password is typed again. The new one is still in its field from the
          // refused attempt, and the login at the end depends on that.
          TypeInto(dialog, "edt_password", QStringLiteral("jana123"));
          Click(SetupButtonReading(dialog, QStringLiteral("Ok")));
        });
        j.WaitUntil("the editor closed", [] { return ModalWindow() == nullptr; });
        OpenUserMenuItem(j, form, InLanguage("Odhlásit uživatele", "Log out user"));
        // Asks only that the name has gone from the button, so the condition does not depend on
        // the caption shown to a logged-out user.
        j.WaitUntil("logged out", [&form] { return form.LoginButton()->text() != QLatin1String("jana"); });
        // Logged out, the button opens the login dialog itself.
        j.Do("click the login button once", [&form] { Click(form.LoginButton()); });
        j.Step("the login dialog shows", [] {
          QWidget* modal = ModalWindow();
          return modal && !UserEditorDialog() && modal->findChild<TEditBtn*>(QStringLiteral("edt_password")) != nullptr;
        }, [] {
          QWidget* dialog = ModalWindow();
          auto* user = dialog->findChild<TEditBtn*>(QStringLiteral("edt_user"));
          // The user name is set directly, but the password is typed, which leaves the focus in
          // this dialog so that Return confirms it.
          user->setText(QStringLiteral("jana"));
          TypeInto(dialog, "edt_password", QStringLiteral("nove-heslo"));
          Press(Qt::Key_Return);
        });
        j.WaitUntil("logged in with the new password", [&form] {
          return !ModalWindow() && form.LoginButton()->text() == QLatin1String("jana");
        });
      },
      "jana", "jana123");
}

TEST(Journeys, ChangeTheRefreshOnTheProgramSettingsPage) {
  TJourneyProgram program;
  program.Run(
      [](TJourney& j, TMainForm& form) {
        InJourneyLanguage(j, form);
        // Looks the page up on every call, since the hub does not exist until Settings is clicked.
        // The two lambdas below use the result unchecked, so a condition that may run early must
        // test page() first.
        const auto page = [&form] { return form.SetupHub() ? form.SetupHub()->SettingsPage() : nullptr; };
        const auto batch = [page] { return page()->findChild<QCheckBox*>(QStringLiteral("chck_sarze")); };
        const auto spin = [page] { return page()->findChild<QSpinBox*>(QStringLiteral("edt_spin")); };
        j.Do("click Settings", [&form] { Click(form.findChild<QAbstractButton*>(QStringLiteral("btnsetup"))); });
        j.Step("the hub shows the program tile", [&form] {
          return form.SetupHub() && form.SetupHub()->isVisible() && form.SetupHub()->Tile(sgProgram)->isEnabled();
        }, [&form] { Click(form.SetupHub()->Tile(sgProgram)); });
        j.Step("the common page shows the label's batch number", [page, batch] {
          // The box has to start unchecked. The click in the action toggles it, so a box already
          // checked would be switched off and the saved value could prove nothing.
          return page() && page()->isVisible() && batch() && batch()->isVisible() && !batch()->isChecked();
        }, [&form, page, batch] {
          // Its caption, as a user clicks it.
          const int indicator = batch()->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, batch());
          // Clicking 8 pixels past the indicator hits the caption: with an indicator 13 pixels
          // wide, x is 21. This checks that the caption toggles the box too.
          QTest::mouseClick(batch(), Qt::LeftButton, {}, QPoint(indicator + 8, batch()->height() / 2));
          EXPECT_TRUE(batch()->isChecked());
          SaveJourneyScreen(form, "program_settings_common");
          QTabBar* tabs = page()->Pager()->tabBar();
          QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        });
        j.Step("the program page shows", [spin] { return spin() && spin()->isVisible(); }, [&form, spin] {
          Click(spin());
          // Without selecting the old number first, the typed digits would be mixed into it. The
          // value is read before the focus leaves the field, so 45 must have been taken over while
          // typing.
          spin()->selectAll();
          QTest::keyClicks(spin(), QStringLiteral("45"));
          EXPECT_EQ(spin()->value(), 45);
          SaveJourneyScreen(form, "program_settings");
          // Leaving the page saves it, asking first.
          Click(form.SetupHub()->Tile(sgUsers));
        });
        j.Step("the save is asked", [] { return ModalWindow() != nullptr; }, [] {
          SaveJourneyScreen(*ModalWindow(), "program_settings_save");
          Press(Qt::Key_Return);
        });
        // The page is left only once the question is answered, so the condition wants both the
        // dialog gone and the users' group active.
        j.WaitUntil("the users are shown", [&form] { return !ModalWindow() && form.SetupHub()->ActiveGroup() == sgUsers; });
        j.Do("open the program tile again", [&form] { Click(form.SetupHub()->Tile(sgProgram)); });
        j.WaitUntil("the page shows the saved batch number and refresh", [page, batch, spin] {
          return page() && page()->isVisible() && batch()->isChecked() && spin()->value() == 45;
        });
        // Reads the stored settings and not the control, so the value must have reached the
        // program's state: the checked box is held there as 1.
        j.Do("the label settings hold the batch number", [] {
          EXPECT_EQ(UiTables()->State().AppSetting.LabelSetting.Sarze, 1);
        });
      },
      kAdminUser, kAdminPassword);
}
