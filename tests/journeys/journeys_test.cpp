// The user's journeys through the program as it really starts: the stand-in
// service with its demo data, the desktop start of main, and only the main
// window's own controls, clicked and typed at.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QFile>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QTabBar>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>
#include <QTreeView>
#include <boost/json.hpp>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <string_view>
#include <thread>

#include "journey_program.h"
#include "journey_closing_keys.h"
#include "journey_file_grid.h"
#include "journey_language.h"
#include "journey_screens.h"
#include "core/data_module.h"
#include "records/row_fields.h"
#include "product_editor_steps.h"
#include "reports/preview_form.h"
#include "screens/products/item_form.h"
#include "screens/substances/substance_editor.h"
#include "shell/file_grid.h"
#include "shell/main_form.h"
#include "shell/system_tray.h"
#include "support/closed_port.h"
#include "ui/controls/edit_btn.h"
#include "ui/controls/form_status_bar.h"
#include "ui/controls/glow_button.h"
#include "ui/controls/metro_tile.h"
#include "ui/dialogs/query_dialog.h"
#include "ui/editor/record_editor.h"
#include "ui/grid/grid_view.h"
#include "ui/lists/list_window.h"

namespace {

// The home page's news view shows the newest news heading of the store (the
// view is filled when the page first shows, at the width it shows at).
void ExpectNewestNewsShown(TMainForm& form) {
  // Called from inside a step. An ASSERT here returns from this helper alone, so statements after
  // the call in that step would still run.
  auto* news = form.findChild<QTextBrowser*>(QStringLiteral("mtr_news"));
  ASSERT_NE(news, nullptr);
  ASSERT_NE(DataModul(), nullptr);
  // The expected heading is read from the program's own store instead of being written into the
  // test, so a change of the demo news needs no change here. Only one item is asked for, and
  // front() relies on the emptiness check that follows.
  const std::vector<TNewsItem> newest = NewestNews(DataModul()->Registry(), 1);
  ASSERT_FALSE(newest.empty()) << "the demo register has news";
  EXPECT_TRUE(news->isVisible());
  EXPECT_TRUE(news->toPlainText().contains(QString::fromStdString(newest.front().heading)))
      << news->toPlainText().toStdString();
}

// The list tiles of the home page.
const char* const kListTiles[] = {"mtr_legislativa", "mtr_msdsmain", "mtr_doctemplate", "mtr_eccs"};

QString Text(const QWidget* w) {
  // qobject_cast gives null for a null pointer and for a widget that is not a button, and both
  // then read as an empty text. Waits that compare the text with a user's name therefore just keep
  // waiting while there is no such button.
  if (auto* button = qobject_cast<const QAbstractButton*>(w)) return button->text();
  return {};
}

// The login dialog is the one modal window with a user field.
QWidget* LoginDialog() {
  // This helper and MessageOverLogin test the same modal window for an edt_user field, one for its
  // presence and the other for its absence, so one window cannot satisfy both. While a message is
  // on top this returns null, which the steps use to tell the two states apart.
  QWidget* modal = ModalWindow();
  return modal && modal->findChild<TEditBtn*>(QStringLiteral("edt_user")) ? modal : nullptr;
}

// A message dialog over the login dialog.
QWidget* MessageOverLogin() {
  QWidget* modal = ModalWindow();
  // Matches a query dialog by its type and by the lack of the user field; what lies under it is
  // not looked at. The caller has to know that the login dialog was open before.
  return modal && qobject_cast<TTolvaQueryDialog*>(modal) && !modal->findChild<TEditBtn*>(QStringLiteral("edt_user"))
             ? modal
             : nullptr;
}

// The editor's text field labelled caption (per-language fields add their language).
TEditBtn* EditorField(const QString& caption) {
  // Without an editor window the result is null and no failure is recorded here, so callers check
  // the pointer. With an editor but no such caption, the failure lists the captions that were
  // found.
  QWidget* editor = EditorWindow();
  if (!editor) return nullptr;
  QStringList labels;
  for (TEditBtn* edit : editor->findChildren<TEditBtn*>()) {
    // simplified() trims the label and turns line breaks and runs of spaces into one space, so a
    // caption wrapped over two lines still matches. The comparison is exact otherwise, and the
    // first matching field wins.
    if (edit->LabelText().simplified() == caption) return edit;
    labels << edit->LabelText();
  }
  ADD_FAILURE() << "no field " << caption.toStdString() << " among " << labels.join(" | ").toStdString();
  return nullptr;
}

// Tab until target has the focus, as a user steps through the window.
void TabTo(TJourney& j, const std::string& what, std::function<QWidget*()> target) {
  // The target is a function, not a pointer: steps are recorded before the journey starts, when
  // the list or editor that holds the control may not exist yet. It is asked when the step runs.
  j.Do("press Tab until " + what + " has the focus", [what, target] { FocusByTab(what, target()); });
}

// Tabs to the control and acts on it at once: a window still filling itself
// may move the focus in between otherwise.
void TabToAndAct(TJourney& j, const std::string& what, std::function<QWidget*()> target,
                 std::function<void()> act) {
  j.Do("press Tab until " + what + " has the focus, then act on it", [what, target, act] {
    // The same step moves the focus and acts, so no other event of the program's loop has a turn
    // between them. The focus is compared once more before act, because keys go to whatever
    // control has the focus, and typing into a wrong one would spoil later steps.
    FocusByTab(what, target());
    if (QApplication::focusWidget() == target()) act();
  });
}

// Opens the login dialog with the keyboard: logged out, the login button logs in itself.
void OpenLoginDialog(TJourney& j, TMainForm& form) {
  // Works only while logged out. With a user logged in the same button opens a menu, and the wait
  // for the dialog would not be met.
  TabTo(j, "the login button", [&form] { return form.LoginButton(); });
  j.Do("press Space on it", [] { Press(Qt::Key_Space); });
  j.WaitUntil("the login dialog shows", [] { return LoginDialog() != nullptr; });
}

// Types user, Return, password, Return: as a user logs in.
void TypeLogin(TJourney& j, const QString& user, const QString& password) {
  j.Do("type the user and the password", [user, password] {
    // The dialog offers the last user and then waits at the password.
    auto* offered = LoginDialog()->findChild<TEditBtn*>(QStringLiteral("edt_user"));
    // After an earlier login as admin the dialog comes up with "admin" filled in and the password
    // focused. Typing the user again would then put it into the password, so that part is skipped.
    // With another text offered, the user is typed and Return moves on to the password.
    if (offered->text() != user) {
      Type(user);
      Press(Qt::Key_Return);
    }
    Type(password);
    // This Return submits the login. The helper does not wait for the outcome, since callers
    // expect either a closed dialog or a message.
    Press(Qt::Key_Return);
  });
}

void ExpectMessage(TJourney& j, const QString& text) {
  // The step waits for a message of whatever text and compares the text afterwards. A wrong
  // message thus fails with its actual wording, where a wait for the right text would only run
  // out.
  j.Step("a message says: " + text.toStdString(), [] { return MessageOverLogin() != nullptr; }, [text] {
    EXPECT_TRUE(DialogText(MessageOverLogin()).contains(text)) << DialogText(MessageOverLogin()).toStdString();
    Press(Qt::Key_Return);
  });
  // Both conditions are needed before the caller goes on typing: the message must be gone and the
  // login dialog must be the modal window again, or the next keys would land in the wrong window.
  j.WaitUntil("back in the login dialog", [] { return LoginDialog() != nullptr && !MessageOverLogin(); });
}

// Opens a tile's list and waits for its rows.
void OpenList(TJourney& j, TMainForm& form, const char* tile) {
  // The tile is looked up by its object name when the step runs. The list behind it needs at least
  // one row, because an empty list keeps the wait below unmet.
  j.Do(std::string("click the tile ") + tile, [&form, tile] { Click(form.findChild<TMetroTile*>(QLatin1String(tile))); });
  j.WaitUntil("its list shows rows", [] { return ListRows() > 0; });
}

void CloseList(TJourney& j) {
  j.Do("close the list with Esc", [] {
    // The focus is put into the grid first, so that Esc is pressed from a known place whichever
    // control the previous step left focused, for instance the search field after SearchList.
    ListGrid()->setFocus();
    Press(Qt::Key_Escape);
  });
  j.WaitUntil("the list is gone", [] { return ListWindow() == nullptr; });
}

// Searches the open list for text: fewer rows, then all of them again.
void SearchList(TJourney& j, const QString& text) {
  // Shared between the steps that follow, which run after this function has returned. A plain
  // local captured by reference would be gone by then.
  auto before = std::make_shared<int>(0);
  j.Do("type into the search field", [before, text] {
    *before = ListRows();
    // The field is looked up anew in each step instead of being carried along, so no pointer into
    // the list window is held between steps.
    auto* search = ListWindow()->findChild<QLineEdit*>(QStringLiteral("edt_search"));
    search->setFocus();
    Type(text);
  });
  // The upper bound is strict: of 40 rows between 1 and 39 may remain. A text that matches every
  // row, or none, leaves the wait unmet, so the caller has to pick one that really narrows the
  // list.
  j.WaitUntil("the list shows only rows that match", [before] { return ListRows() > 0 && ListRows() < *before; });
  j.Do("clear the search", [] {
    auto* search = ListWindow()->findChild<QLineEdit*>(QStringLiteral("edt_search"));
    search->selectAll();
    Press(Qt::Key_Backspace);
  });
  // Equality with the noted count shows that clearing the field lifted the filter completely, and
  // it leaves the list unfiltered for the steps that follow.
  j.WaitUntil("every row is back", [before] { return ListRows() == *before; });
}

// Sorts by the first column twice: the second order is the first one reversed.
void SortList(TJourney& j) {
  // Holds the first order of the column from one step to the next. When the helper ends, the list
  // stays in the second, reversed order.
  auto first = std::make_shared<QStringList>();
  // The static_cast relies on the list's grid being a QTreeView; a list with another kind of view
  // must not be passed through this helper. The header is fetched at each use, not kept.
  auto header = [] { return static_cast<QTreeView*>(ListGrid())->header(); };
  // Each click a little further right: two clicks on one spot would make a double click.
  auto shift = std::make_shared<int>(0);
  // The clicks go to 12 and then 24 pixels from the left edge of column 0, but no further than 4
  // pixels short of its right edge, where a drag would resize the column. In a column 20 pixels
  // wide they land at 12 and 16.
  auto clickHeader = [header, shift] {
    QHeaderView* h = header();
    *shift += 12;
    // Sent to the header's viewport, since a scroll area receives its mouse events there.
    // sectionViewportPosition takes horizontal scrolling into account, so the point is right in a
    // scrolled list too.
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                      QPoint(h->sectionViewportPosition(0) + std::min(*shift, h->sectionSize(0) - 4), h->height() / 2));
  };
  j.Do("click the first column's header", clickHeader);
  // The order is noted once the sort indicator stands on column 0, and the second click follows in
  // the same step, so the rows cannot change between the two.
  j.Step("sorted", [header] { return header()->sortIndicatorSection() == 0; }, [first, clickHeader] {
    *first = ColumnTexts(*ListGrid(), 0);
    clickHeader();
  });
  j.WaitUntil("sorted the other way", [first] {
    // Noted as A, B, C, the column must now read C, B, A. Rows with identical texts do no harm,
    // because texts are compared and not the rows behind them.
    QStringList reversed(first->rbegin(), first->rend());
    return ColumnTexts(*ListGrid(), 0) == reversed;
  });
}

}  // namespace

// The login button has two roles, and both are exercised by key and by mouse: logged out it opens
// the login dialog, logged in it carries the user's name and opens a menu. The user logs in twice,
// once from each way of opening the dialog.
TEST(Journeys, LogInAndOutWithTheKeyboard) {
  TJourneyProgram program;
  program.Run([](TJourney& j, TMainForm& form) {
    InJourneyLanguage(j, form);
    // The caption is read from the button after the language has been set, and serves later as the
    // sign of being logged out. It thus fits each language without a text of its own here.
    auto loginCaption = std::make_shared<QString>();
    j.Do("note the login caption", [&form, loginCaption] { *loginCaption = Text(form.LoginButton()); });
    OpenLoginDialog(j, form);
    TypeLogin(j, kAdminUser, kAdminPassword);
    // The closed dialog and the new caption are both required, because the next step uses the
    // keyboard in the main window and a dialog still open would take the keys.
    j.WaitUntil("the login button names the user",
                [&form] { return !ModalWindow() && Text(form.LoginButton()) == QLatin1String(kAdminUser); });
    TabTo(j, "the login button", [&form] { return form.LoginButton(); });
    j.Do("open its menu with Return", [] { Press(Qt::Key_Return); });
    j.Step("its menu offers the logout", [] { return OpenMenu() != nullptr; }, [] {
      // An opened popup menu takes the keyboard: Down moves to the entry and Return triggers it.
      Press(Qt::Key_Down);
      Press(Qt::Key_Return);
    });
    j.WaitUntil("logged out", [&form, loginCaption] { return Text(form.LoginButton()) == *loginCaption; });
    j.Do("screenshot", [&form] { SaveJourneyScreen(form, "login_logout"); });
    // The mouse: one click on the button's caption opens the login dialog.
    // Through the window at the button's middle, where its caption is drawn.
    j.Do("click the caption of the login button once", [&form] { Click(form.LoginButton()); });
    // The absence of a menu is checked as well, since a button that still held its logged-in role
    // would open the menu on this click.
    j.WaitUntil("the login dialog shows", [] { return LoginDialog() != nullptr && !OpenMenu(); });
    TypeLogin(j, kAdminUser, kAdminPassword);
    j.WaitUntil("logged in again", [&form] { return !ModalWindow() && Text(form.LoginButton()) == QLatin1String(kAdminUser); });
    j.Do("click the login button, now the user's name", [&form] { Click(form.LoginButton()); });
    // Esc closes the menu without logging out, so the journey ends with the user logged in.
    j.Step("its menu offers the logout", [] { return OpenMenu() != nullptr; }, [] { Press(Qt::Key_Escape); });
  });
}


// From the start to an open list and back to the quit question, with keys only.
TEST(Journeys, KeysOnlyFromStartToAListAndTheQuitQuestion) {
  TJourneyProgram program;
  program.Run([](TJourney& j, TMainForm& form) {
    // Key presses go to the focus of the active window. Starting to press Tab before the main
    // window is active would lose the first keys.
    j.WaitUntil("the main window is active", [&form] { return !ModalWindow() && form.isActiveWindow(); });
    OpenLoginDialog(j, form);
    TypeLogin(j, kAdminUser, kAdminPassword);
    // Waits for the tile as well as for the name on the button. Qt leaves disabled widgets out of
    // the Tab order, so tabbing towards a tile that is still off could not reach it.
    j.WaitUntil("logged in, the substance tile enabled", [&form] {
      auto* tile = form.findChild<TMetroTile*>(QStringLiteral("mtr_eccs"));
      return !ModalWindow() && Text(form.LoginButton()) == QLatin1String(kAdminUser) && tile && tile->isEnabled();
    });
    TabTo(j, "the substance tile", [&form] { return form.findChild<TMetroTile*>(QStringLiteral("mtr_eccs")); });
    j.Do("screenshot", [&form] { SaveJourneyScreen(form, "keys_tile_focus"); });
    j.Do("press Return on it", [] { Press(Qt::Key_Return); });
    j.WaitUntil("its list shows rows", [] { return ListRows() > 0; });
    // Tabbed into, the grid shows a row as chosen and Return opens it.
    TabToAndAct(j, "the grid", [] { return ListGrid(); }, [] {
      // EXPECT lets Return be pressed even without a selection, so the log shows both the missing
      // selection and what the key did then.
      EXPECT_TRUE(ListGrid()->selectionModel()->hasSelection()) << "the grid shows no chosen row";
      Press(Qt::Key_Return);
    });
    // Nothing was typed into the editor, so Esc leaves it with no change to save.
    j.Step("the row opens in its editor", [] { return EditorWindow() != nullptr; }, [] { Press(Qt::Key_Escape); });
    j.WaitUntil("back in the list", [] { return EditorWindow() == nullptr && ListWindow() != nullptr; });
    j.Do("close the list with Esc", [] {
      // Esc must reach the list itself. After the editor closes, the list is made active where it
      // is not yet, and processEvents lets that activation arrive before the key is sent.
      if (QApplication::activeWindow() != ListWindow()) {
        ListWindow()->activateWindow();
        QApplication::processEvents();
      }
      Press(Qt::Key_Escape);
    });
    j.WaitUntil("the list is gone", [] { return ListWindow() == nullptr; });
    j.Do("press Esc on the home page", [&form] {
      // Offscreen nobody gives the window its focus back after the list: the journey does.
      if (QApplication::activeWindow() != &form) {
        form.activateWindow();
        QApplication::processEvents();
      }
      Press(Qt::Key_Escape);
    });
    // The condition returns the cast pointer itself: null, for no modal window or one of another
    // type, counts as not yet.
    j.Step("the program asks whether to quit", [] { return qobject_cast<TTolvaQueryDialog*>(ModalWindow()); }, [] {
      SaveJourneyScreen(*ModalWindow(), "keys_quit_question");
      // Esc on the question means staying in the program, which the next wait confirms. Answering
      // yes would end the program from inside the journey.
      Press(Qt::Key_Escape);
    });
    j.WaitUntil("the program stays", [&form] { return !ModalWindow() && form.isVisible(); });
  });
}

// The order makes the causes distinct. A wrong password is tried while the service answers, then
// the right one once the service is gone, so the second failure can only come from the missing
// connection.
TEST(Journeys, WrongPasswordAndUnreachableServiceSayDifferentThings) {
  TJourneyProgram program;
  // The program object is captured by reference because a step stops its service in mid-run. Run
  // does not return until the desktop has ended, so the reference holds for every step.
  program.Run([&program](TJourney& j, TMainForm& form) {
    InJourneyLanguage(j, form);
    OpenLoginDialog(j, form);
    TypeLogin(j, kAdminUser, QStringLiteral("wrong"));
    ExpectMessage(j, InLanguage("Přihlášení se nezdařilo.", "Login failed."));
    j.Do("the service goes away", [&program] { program.StopService(); });
    // TypeLogin is not used here: the dialog is still the one from the failed attempt, with the
    // user already entered. The password is selected whole, so the new text replaces whatever the
    // field still holds.
    j.Do("type the right password", [] {
      auto* password = LoginDialog()->findChild<TEditBtn*>(QStringLiteral("edt_password"));
      password->Edit()->setFocus();
      password->Edit()->selectAll();
      Type(QString::fromLatin1(kAdminPassword));
      Press(Qt::Key_Return);
    });
    ExpectMessage(j, InLanguage("Spojení s datovou službou není k dispozici.", "There is no connection to the data service."));
    j.Do("screenshot", [] { SaveJourneyScreen(*LoginDialog(), "login_messages"); });
    // The login dialog stays open after a failed attempt, so the journey closes it itself before
    // it ends.
    j.Do("leave the dialog with Esc", [] { Press(Qt::Key_Escape); });
    j.WaitUntil("the dialog is gone", [] { return LoginDialog() == nullptr; });
  });
}

// Switches away from Czech and back, because a layout made for the English captions must be made
// again for the Czech ones. The languages are fixed here and do not follow TOLVA_JOURNEY_LANGUAGE.
TEST(Journeys, SwitchLanguageCzEnCz) {
  TJourneyProgram program;
  program.Run([](TJourney& j, TMainForm& form) {
    // The last argument is the caption that shows the switch has taken effect: "Settings" in
    // English and "Nastavení" after the way back.
    SwitchLanguage(j, form, QStringLiteral("EN"), QStringLiteral("Settings"));
    j.Do("screenshot", [&form] { SaveJourneyScreen(form, "language_en"); });
    SwitchLanguage(j, form, QStringLiteral("CZ"), QStringLiteral("Nastavení"));
    j.Do("screenshot", [&form] { SaveJourneyScreen(form, "language_cz"); });
    j.Do("the help caption is whole again", [&form] {
      QToolButton* help = form.HelpButton();
      ASSERT_NE(help, nullptr);
      EXPECT_EQ(help->text(), QStringLiteral("Nápověda"));
      EXPECT_GE(help->width(), help->sizeHint().width()) << "the longer caption is not cut";
      // QRect::right() is the last column inside the rectangle, x + width - 1. In a window 1000
      // pixels wide the button must end at 991, which leaves columns 992 to 999, a margin of 8
      // pixels.
      EXPECT_EQ(help->geometry().right(), form.width() - 9) << "it stays at the top right";
      auto* login = form.findChild<QWidget*>(QStringLiteral("LoginButton"));
      ASSERT_NE(login, nullptr);
      // The login button's centre is mapped into the form's coordinates, as the button may sit
      // inside another container. The help button's geometry is used as it stands, so it has to be
      // placed directly in the form.
      const int loginCentre = login->mapTo(&form, login->rect().center()).y();
      // One pixel of difference is allowed, because the centre of a rectangle is rounded to whole
      // pixels and buttons of even and odd height round differently.
      EXPECT_LE(std::abs(help->geometry().center().y() - loginCentre), 1) << "on the line of the header's buttons";
    });
  });
}

TEST(Journeys, OpenSearchAndSortEveryList) {
  TJourneyProgram program;
  // The user is passed to Run and not typed in a dialog, since the tiles are looked at while the
  // script is being recorded. A login among the steps would come too late for these checks.
  program.Run(
      [](TJourney& j, TMainForm& form) {
        InJourneyLanguage(j, form);
        // Counted during recording, so it is complete when the loop ends, although no list has
        // been opened by then.
        int opened = 0;
        for (const char* tile : kListTiles) {
          auto* button = form.findChild<TMetroTile*>(QLatin1String(tile));
          // On failure this leaves the script at once, and the remaining tiles get no steps.
          ASSERT_NE(button, nullptr) << tile;
          if (!button->isEnabled()) {
            // A tile without its list says so.
            EXPECT_FALSE(button->toolTip().isEmpty()) << tile;
            continue;
          }
          ++opened;
          OpenList(j, form, tile);
          SortList(j);
          // string_view compares the characters; == between two const char pointers would compare
          // addresses. The two lists get a search text that their demo data are known to hold, and
          // the others are only sorted.
          if (std::string_view(tile) == "mtr_eccs") SearchList(j, QStringLiteral("ethanol"));
          if (std::string_view(tile) == "mtr_msdsmain") SearchList(j, QStringLiteral("Aceton"));
          if (std::string_view(tile) == "mtr_eccs") j.Do("screenshot", [] { SaveJourneyScreen(*ListWindow(), "list_eccs"); });
          CloseList(j);
        }
        // A disabled tile is skipped with its hint checked, so with every tile disabled the loop
        // would open nothing and still pass. At least two lists have to open.
        EXPECT_GE(opened, 2);
      },
      kAdminUser, kAdminPassword);
}

namespace {

// Without diacritics, as the list's search compares.
QString Folded(const QString& text) {
  // Form D splits a letter from its accent: "č" becomes "c" and a combining caron, and the caron
  // is dropped as a non-spacing mark. "Čistič povrchů" thus gives "Cistic povrchu". A letter
  // without such a decomposition, like "ł", stays as it is.
  QString folded;
  for (const QChar c : text.normalized(QString::NormalizationForm_D))
    if (c.category() != QChar::Mark_NonSpacing) folded += c;
  return folded;
}

// Finds the first row whose cells hold text, selects it and double-clicks it.
void OpenRowInEditor(TJourney& j, const QString& text) {
  // The text must be given without diacritics. Only the cell is folded before the comparison, so
  // "Čistič" passed here would not be found in the folded "Cistic".
  j.Do("type the record's name into the search", [text] {
    auto* search = ListWindow()->findChild<QLineEdit*>(QStringLiteral("edt_search"));
    search->setFocus();
    // Replaces an earlier search text, so the helper can be called again in a list that is still
    // filtered by its previous call.
    search->selectAll();
    Type(text);
  });
  // The first row is the record once the search has narrowed the list.
  j.Step("the record is listed first", [text] { return ListRows() > 0 && Folded(ColumnTexts(*ListGrid(), 0).front()).contains(text, Qt::CaseInsensitive); },
         [] {
           // Position and events are both in the viewport's coordinates, as visualRect returns
           // them. The single click selects the row as a user's first click does, and the double
           // click opens it.
           QAbstractItemView* grid = ListGrid();
           const QPoint at = grid->visualRect(grid->model()->index(0, 0)).center();
           QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
           QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
         });
  j.WaitUntil("the editor shows", [] { return EditorWindow() != nullptr; });
}

// For buttons that close the editor, such as btn_ok and btn_cancel. A button that keeps the editor
// open would leave the wait unmet, and so would an editor that was not opened from a list.
void PressEditorButton(TJourney& j, const char* name) {
  j.Do(std::string("press ") + name, [name] {
    // The file name is the same at each call, so within one run the last editor closed this way is
    // the one whose picture remains.
    SaveJourneyScreen(*EditorWindow(), "editor_before");
    Click(EditorWindow()->findChild<QWidget*>(QLatin1String(name)));
  });
  j.WaitUntil("the editor is gone", [] { return EditorWindow() == nullptr && ListWindow() != nullptr; });
}

}  // namespace

// Searches, opens and leaves a record without a change. The editor is closed with Cancel, so the
// demo data stay as they were.
TEST(Journeys, OpenARecordFromItsList) {
  TJourneyProgram program;
  program.Run(
      [](TJourney& j, TMainForm& form) {
        InJourneyLanguage(j, form);
        OpenList(j, form, "mtr_eccs");
        OpenRowInEditor(j, QStringLiteral("ethanol"));
        j.Do("the editor shows the record", [] {
          // This caption is the same in each language the journey runs in, so it is not passed
          // through InLanguage.
          TEditBtn* cas = EditorField(QStringLiteral("CAS"));
          ASSERT_NE(cas, nullptr);
          EXPECT_EQ(cas->text(), QStringLiteral("64-17-5"));
          // Titled with what it shows, not with the program's name.
          EXPECT_NE(EditorWindow()->windowTitle(), QStringLiteral("Tolva"));
          EXPECT_FALSE(EditorWindow()->windowTitle().isEmpty());
          SaveJourneyScreen(*EditorWindow(), "editor");
        });
        PressEditorButton(j, "btn_cancel");
        CloseList(j);
      },
      kAdminUser, kAdminPassword);
}

// The demo customer's own safety data sheet; the global rows cannot be
// written by a customer.
const char* const kOwnSheet = "Čistič povrchů Demo";

namespace {

// A function and not a constant, since the language is read from the environment at the time of
// the call. It has no Slovak caption, so journeys that use it run in Czech or English.
QString SheetNameCaption() { return InLanguage("Název výrobku", "Product name"); }

// Types text (ASCII: the test keyboard has no other keys) into the editor's
// field labelled caption, over its text or after it.
void EnterInField(TJourney& j, const QString& caption, const QString& text, bool append = false) {
  // Appending is the way to change a name with diacritics, which the test keyboard cannot type:
  // End and " Plus" turn "Čistič povrchů Demo" into "Čistič povrchů Demo Plus". Without append the
  // selected text is overwritten by the first key.
  j.Do("enter " + text.toStdString(), [caption, text, append] {
    TEditBtn* edit = EditorField(caption);
    ASSERT_NE(edit, nullptr);
    // The focus goes to the inner line edit, which is the widget that receives the keys.
    edit->Edit()->setFocus();
    if (append)
      Press(Qt::Key_End);
    else
      edit->Edit()->selectAll();
    Type(text);
  });
}

void ClickListButton(TJourney& j, const char* name) {
  j.Do(std::string("click ") + name, [name] {
    auto* button = ListWindow()->findChild<QAbstractButton*>(QLatin1String(name));
    ASSERT_NE(button, nullptr) << name;
    // Checked before the click, because a click on a hidden or disabled button does nothing and
    // the failure would only show up later as a wait that is not met.
    ASSERT_TRUE(button->isVisible() && button->isEnabled()) << name;
    Click(button);
  });
}

// The rows whose first cell holds text.
int RowsWith(const QString& text) {
  // Counts cells that contain the text, whatever their case, so "2-Butoxyethanol" also counts
  // "2-Butoxyethanol Plus". Diacritics do matter here, unlike in the list's search. It needs an
  // open list, as the grid is used without a check.
  return static_cast<int>(ColumnTexts(*ListGrid(), 0).filter(text, Qt::CaseInsensitive).size());
}

}  // namespace

// Saves two sheets and proves the change in two ways: the first by closing the list and opening
// the record again, the second by the row in the list that stayed open.
TEST(Journeys, EditARecordSaveAndReopen) {
  TJourneyProgram program;
  program.Run(
      [](TJourney& j, TMainForm& form) {
        InJourneyLanguage(j, form);
        // Both names are QString values captured by copy, as the steps outlive the script's own
        // locals.
        const QString own = QString::fromUtf8(kOwnSheet);
        const QString changed = own + QStringLiteral(" Plus");
        OpenList(j, form, "mtr_msdsmain");
        // Pulled with the login at start, not seconds later.
        j.Do("the customer's own sheets are listed at once", [own] { EXPECT_EQ(RowsWith(own), 1); });
        // The search ignores diacritics.
        OpenRowInEditor(j, QStringLiteral("Cistic povrchu"));
        EnterInField(j, SheetNameCaption(), QStringLiteral(" Plus"), true);
        PressEditorButton(j, "btn_ok");
        // The pointer on Ok left its hint in the main window's status bar, in the program's language.
        j.Do("the main window's status bar shows Ok's hint", [&form] {
          QLabel* hint = form.FormStatusBar()->Panel(form.HintPanelIndex());
          ASSERT_NE(hint, nullptr);
          EXPECT_EQ(hint->text(), InLanguage("Potvrdí zadané hodnoty", "Confirms the values entered"));
        });
        // The list is closed and opened again, so that the name found next is not just what the
        // earlier list window still showed.
        CloseList(j);
        OpenList(j, form, "mtr_msdsmain");
        // The search text includes the new ending, so the record is found only if the change was
        // saved. The unchanged name would not contain "Demo Plus".
        OpenRowInEditor(j, QStringLiteral("Cistic povrchu Demo Plus"));
        j.Do("the editor shows the change", [changed] {
          TEditBtn* edit = EditorField(SheetNameCaption());
          ASSERT_NE(edit, nullptr);
          EXPECT_EQ(edit->text(), changed);
        });
        // Left with Cancel, so this look at the record saves nothing a second time.
        PressEditorButton(j, "btn_cancel");
        // Every demo sheet comes with its file: one edited saves as the user's own did.
        OpenRowInEditor(j, QStringLiteral("2-Butoxyethanol"));
        EnterInField(j, SheetNameCaption(), QStringLiteral(" Plus"), true);
        PressEditorButton(j, "btn_ok");
        // The search from OpenRowInEditor is still in the field, and the renamed sheet still
        // matches it. Exactly one row shows that the record was changed and not copied.
        j.WaitUntil("the list shows the change", [] { return RowsWith(QStringLiteral("2-Butoxyethanol Plus")) == 1; });
        CloseList(j);
      },
      kAdminUser, kAdminPassword);
}

// The substances' tile in Slovak: its list opens with Slovak captions.
TEST(Journeys, TheSubstancesTileInSlovak) {
  // The language is fixed to Slovak and does not follow TOLVA_JOURNEY_LANGUAGE, so the expected
  // captions are written out instead of going through InLanguage.
  TJourneyProgram program;
  program.Run(
      [](TJourney& j, TMainForm& form) {
        SwitchLanguage(j, form, QStringLiteral("SK"), QStringLiteral("Nastavenie"));
        OpenList(j, form, "mtr_eccs");
        j.Do("the list speaks Slovak", [] {
          EXPECT_EQ(ListWindow()->windowTitle(), QStringLiteral("Látky"));
          const QAbstractItemModel* model = ListGrid()->model();
          EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Názov"));
          // The picture's suffix comes from JourneyLanguage() and not from the language switched
          // to here, which is why its name carries the sk itself.
          SaveJourneyScreen(*ListWindow(), "list_eccs_sk");
        });
        CloseList(j);
      },
      kAdminUser, kAdminPassword);
}

// Keys only, from the start to a record changed and saved from its list, and
// back to the quit question.
TEST(Journeys, KeysOnlyFromStartToASavedRecordAndTheQuitQuestion) {
  // Joins the steps of the other keyboard journey with an edit: search, the grid, the edit button,
  // the name field, Ctrl+S and the mnemonic of Ok, without a mouse click on the way.
  TJourneyProgram program;
  program.Run([](TJourney& j, TMainForm& form) {
    const QString changed = QString::fromUtf8(kOwnSheet) + QStringLiteral(" Keys");
    j.WaitUntil("the main window is active", [&form] { return !ModalWindow() && form.isActiveWindow(); });
    OpenLoginDialog(j, form);
    TypeLogin(j, kAdminUser, kAdminPassword);
    j.WaitUntil("logged in, the sheet tile enabled", [&form] {
      auto* tile = form.findChild<TMetroTile*>(QStringLiteral("mtr_msdsmain"));
      return !ModalWindow() && Text(form.LoginButton()) == QLatin1String(kAdminUser) && tile && tile->isEnabled();
    });
    TabTo(j, "the sheet tile", [&form] { return form.findChild<TMetroTile*>(QStringLiteral("mtr_msdsmain")); });
    j.Do("press Return on it", [] { Press(Qt::Key_Return); });
    j.WaitUntil("its list shows rows", [] { return ListRows() > 0; });
    j.Do("type the sheet's name into the search, which has the focus", [] {
      // The focus is asserted and not set. The point is that a user can type straight away after
      // opening the list, and the text would go elsewhere if another control had the focus.
      ASSERT_EQ(QApplication::focusWidget(), ListWindow()->findChild<QLineEdit*>(QStringLiteral("edt_search")));
      Type(QStringLiteral("Cistic povrchu"));
    });
    // Return in the search field moves the focus into the grid. It is pressed once a single row is
    // left, so the row the edit button then works on is certain.
    j.Step("only the sheet is listed", [] { return ListRows() == 1; }, [] { Press(Qt::Key_Return); });
    j.WaitUntil("the grid has the focus", [] { return QApplication::focusWidget() == ListGrid(); });
    TabTo(j, "Upravit", [] { return ListWindow()->findChild<QWidget*>(QStringLiteral("btn_edt")); });
    j.Do("screenshot and press Return on it", [] {
      SaveJourneyScreen(*ListWindow(), "keys_list_edit_focus");
      Press(Qt::Key_Return);
    });
    j.WaitUntil("the editor shows", [] { return EditorWindow() != nullptr; });
    // The target is the inner line edit, since that is what QApplication::focusWidget() reports,
    // not the labelled control around it.
    TabToAndAct(j, "the product name", [] { return EditorField(SheetNameCaption())->Edit(); }, [] {
      Press(Qt::Key_End);
      Type(QStringLiteral(" Keys"));
    });
    // Saved where the user types, without a Tab to the buttons.
    j.Do("press Ctrl+S", [] { Press(Qt::Key_S, Qt::ControlModifier); });
    // The open editor and its cleared change mark are required together: a save that closed the
    // window would make the cast null and leave this wait unmet.
    j.WaitUntil("saved, the editor still open", [] {
      auto* editor = qobject_cast<TItemForm*>(EditorWindow());
      return editor && !editor->Modified();
    });
    j.Do("press Alt with the letter underlined on Ok", [] {
      SaveJourneyScreen(*EditorWindow(), "keys_editor_saved");
      const QString ok = EditorWindow()->findChild<QAbstractButton*>(QStringLiteral("btn_ok"))->text();
      // Qt marks the underlined letter with an ampersand before it. For "&Ok" the mark is at 0 and
      // the letter is O; O lies 14 after A, so the key pressed is Qt::Key_A + 14, which is
      // Qt::Key_O.
      const qsizetype mark = ok.indexOf(QLatin1Char('&'));
      ASSERT_TRUE(mark >= 0 && mark + 1 < ok.size()) << "Ok has no mnemonic: " << ok.toStdString();
      const QChar letter = ok.at(mark + 1).toUpper();
      // Only A to Z can be turned into a key by this arithmetic, because Qt numbers those keys in
      // a row. A caption whose mnemonic is an accented letter or a digit fails here with the
      // caption in the message.
      ASSERT_TRUE(letter >= QLatin1Char('A') && letter <= QLatin1Char('Z')) << ok.toStdString();
      Press(Qt::Key_A + (letter.unicode() - 'A'), Qt::AltModifier);
    });
    // Nothing typed by the Alt key: the name is the one saved.
    j.WaitUntil("the editor is gone and the list shows the change",
                [changed] { return EditorWindow() == nullptr && ListWindow() != nullptr && RowsWith(changed) == 1; });
    // Takes a function that gives the window to close, since the list is looked up when the step
    // runs.
    CloseTheListAndKeepTheProgramByKeys(j, form, [] { return ListWindow(); });
  });
}

namespace {

const char* const kNewSheet = "Odmastovac Journey";

// Adds a sheet from the list's own button and waits for it in the list.
void AddSheet(TJourney& j, TMainForm& form) {
  // Sets the language itself, so a journey that starts with AddSheet need not do it. It expects
  // the home page with the user logged in, and leaves the list open and unfiltered.
  InJourneyLanguage(j, form);
  // fromLatin1 is enough because the name is plain ASCII, which it also has to be for the test
  // keyboard to type it.
  const QString name = QString::fromLatin1(kNewSheet);
  OpenList(j, form, "mtr_msdsmain");
  ClickListButton(j, "btn_add");
  j.WaitUntil("the editor shows", [] { return EditorWindow() != nullptr; });
  EnterInField(j, SheetNameCaption(), name);
  // A sheet needs its producer and at least one file.
  PickFirstProducer(j);
  AddSheetFile(j, JourneySheetFile("journey_sheet.pdf"));
  PressEditorButton(j, "btn_ok");
  // Exactly one row: the demo data must not already hold a sheet with this name, and the new
  // record must not be listed twice.
  j.WaitUntil("the new record is listed", [name] { return RowsWith(name) == 1; });
}

}  // namespace

TEST(Journeys, AddAndDeleteARecord) {
  TJourneyProgram program;
  program.Run(
      [](TJourney& j, TMainForm& form) {
        AddSheet(j, form);
        const QString name = QString::fromLatin1(kNewSheet);
        j.Do("select it", [name] {
          QAbstractItemView* grid = ListGrid();
          // indexOf compares the whole cell, where RowsWith accepts a part of it. The deletion
          // thus starts from the row with exactly this name; -1 for a missing one fails on the
          // next line.
          const int row = static_cast<int>(ColumnTexts(*grid, 0).indexOf(name));
          ASSERT_GE(row, 0);
          const QModelIndex index = grid->model()->index(row, 0);
          // Scrolled to first, since the rectangle of a row outside the visible part lies outside
          // the viewport and the click would miss it.
          grid->scrollTo(index);
          QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
        });
        ClickListButton(j, "btn_del");
        const QString yes = InLanguage("Ano", "Yes");
        // The second half makes sure that the window on top is the question and no longer the
        // list.
        j.Step("the list asks whether to delete it", [] { return ModalWindow() && !ListWindow(); }, [yes, name] {
          // The question has to name the record, so the user can see what is about to be deleted.
          EXPECT_TRUE(DialogText(ModalWindow()).contains(name)) << DialogText(ModalWindow()).toStdString();
          QAbstractButton* confirm = nullptr;
          // Captions may carry a mnemonic mark: "&Ano" without its ampersand is "Ano". text()
          // returns a copy, so the button's own caption is not changed.
          for (auto* button : ModalWindow()->findChildren<QAbstractButton*>())
            if (button->text().remove('&') == yes) confirm = button;
          ASSERT_NE(confirm, nullptr);
          Click(confirm);
        });
        // ListWindow() is asked first, because RowsWith uses the list's grid without a check and
        // the grid cannot be had while the question is still on top.
        j.WaitUntil("the record is gone", [name] { return ListWindow() && RowsWith(name) == 0; });
        j.Do("screenshot", [] { SaveJourneyScreen(*ListWindow(), "list_msds"); });
        CloseList(j);
      },
      kAdminUser, kAdminPassword);
}

namespace {

// Selects the row whose first cell is text and deletes it with the list's
// button, answering the question with yes.
void DeleteRow(TJourney& j, const QString& text) {
  // The text must be the full content of the first cell. The helper ends with the click on yes;
  // waiting for the row to disappear is left to the caller, who knows which counts to expect.
  j.Do("select " + text.toStdString(), [text] {
    QAbstractItemView* grid = ListGrid();
    const int row = static_cast<int>(ColumnTexts(*grid, 0).indexOf(text));
    ASSERT_GE(row, 0) << text.toStdString();
    const QModelIndex index = grid->model()->index(row, 0);
    grid->scrollTo(index);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
  });
  ClickListButton(j, "btn_del");
  const QString yes = InLanguage("Ano", "Yes");
  // As the window on top must not be the list, the search for the yes button below looks through
  // the question's buttons.
  j.Step("the list asks whether to delete it", [] { return ModalWindow() && !ListWindow(); }, [yes] {
    QAbstractButton* confirm = nullptr;
    for (auto* button : ModalWindow()->findChildren<QAbstractButton*>())
      if (button->text().remove('&') == yes) confirm = button;
    ASSERT_NE(confirm, nullptr);
    Click(confirm);
  });
}

}  // namespace

// A substance is named in every language: one record with three language
// rows, listed once, and gone as a whole when deleted.
TEST(Journeys, AddAndDeleteASubstanceInEveryLanguage) {
  TJourneyProgram program;
  program.Run(
      [](TJourney& j, TMainForm& form) {
        InJourneyLanguage(j, form);
        const QString name = QStringLiteral("Journey substance");
        // Filled with the row count before anything is added. The later waits compare with it, so
        // they hold however many substances the demo data have.
        auto before = std::make_shared<int>(-1);
        OpenList(j, form, "mtr_eccs");
        j.Do("count the substances", [before] { *before = ListRows(); });
        ClickListButton(j, "btn_add");
        j.WaitUntil("the editor shows", [] { return EditorWindow() != nullptr; });
        j.Do("name it in every language", [name] {
          auto* editor = qobject_cast<TvtEditDetailForm*>(EditorWindow());
          ASSERT_NE(editor, nullptr);
          QStringList languages;
          // The editor's per-language controls are walked instead of being named one by one, so a
          // further language in the form is filled in without a change here.
          for (QWidget* control : editor->MultiLangEdits()) {
            auto* edit = qobject_cast<TEditBtn*>(control);
            // Controls of another kind and read-only fields are passed over, because text cannot
            // be typed into them this way.
            if (!edit || edit->Edit()->isReadOnly()) continue;
            const QString language = QString::fromStdString(editor->RecordLanguage(control));
            edit->Edit()->setFocus();
            edit->Edit()->selectAll();
            // The Czech field gets the plain name, another language its code after it, as in
            // "Journey substance EN". All names hold the plain one, so the counts below find the
            // record in whichever language the list shows.
            Type(language == QLatin1String("CZ") ? name : name + QLatin1Char(' ') + language);
            languages << language;
          }
          // Several fields may belong to one language, so the duplicates are removed before
          // counting. The check makes sure that the loop really filled more than one language.
          languages.removeDuplicates();
          EXPECT_GE(languages.size(), 2) << languages.join(",").toStdString();
          SaveJourneyScreen(*editor, "editor_substance_new");
        });
        PressEditorButton(j, "btn_ok");
        // RowsWith also matches the names with a language code. If the list showed each language
        // row on its own, both counts would come out higher than one new record allows.
        j.WaitUntil("it is listed once", [name, before] { return RowsWith(name) == 1 && ListRows() == *before + 1; });
        DeleteRow(j, name);
        // The total has to return to the count noted at first. A language row left behind would
        // keep it above that even if the plain name were gone.
        j.WaitUntil("it is gone, every language with it", [name, before] {
          return ListWindow() && RowsWith(name) == 0 && ListRows() == *before;
        });
        CloseList(j);
      },
      kAdminUser, kAdminPassword);
}

// A user without the right to change sheets sees why: the list's commands
// are off with the reason as their hint, and a sheet opens read-only.
TEST(Journeys, AUserWithoutTheRightReadsButDoesNotChange) {
  // The refusal text is the same in three places: the hints of the list's commands, the label in
  // the sheet's editor and the hint of its classify button. It is built once and captured by the
  // steps that compare it.
  TJourneyProgram program;
  program.Run(
      [](TJourney& j, TMainForm& form) {
        InJourneyLanguage(j, form);
        const QString refused = InLanguage("K této akci nemáte oprávnění.", "You do not have the right to do this.");
        OpenList(j, form, "mtr_msdsmain");
        j.Do("the list's changing commands are off, saying why", [refused] {
          // On a missing button the ASSERT leaves the whole step; a wrong state or hint is
          // recorded and the loop goes on to the next button.
          for (const char* name : {"btn_add", "btn_edt", "btn_del"}) {
            auto* button = ListWindow()->findChild<QAbstractButton*>(QLatin1String(name));
            ASSERT_NE(button, nullptr) << name;
            EXPECT_FALSE(button->isEnabled()) << name;
            EXPECT_EQ(button->toolTip(), refused) << name;
          }
          SaveJourneyScreen(*ListWindow(), "list_msds_readonly");
        });
        // Opened by a double click on the row, because the edit button is disabled for this user.
        // Reading a sheet has to work without the right to change it.
        OpenRowInEditor(j, QStringLiteral("Cistic povrchu"));
        j.Do("the sheet shows read-only, saying why", [refused] {
          auto* why = EditorWindow()->findChild<QLabel*>(QStringLiteral("lbl_readonly"));
          ASSERT_NE(why, nullptr);
          EXPECT_EQ(why->text(), refused);
          TEditBtn* field = EditorField(SheetNameCaption());
          ASSERT_NE(field, nullptr);
          EXPECT_TRUE(field->Edit()->isReadOnly());
          // Ok is disabled, so the editor can only be left through Cancel below.
          EXPECT_FALSE(EditorWindow()->findChild<QWidget*>(QStringLiteral("btn_ok"))->isEnabled());
          // Classifying would change the sheet: off too, with the reason.
          auto* classify = EditorWindow()->findChild<QAbstractButton*>(QStringLiteral("btn_classm"));
          ASSERT_NE(classify, nullptr);
          EXPECT_FALSE(classify->isEnabled());
          EXPECT_EQ(classify->toolTip(), refused);
          SaveJourneyScreen(*EditorWindow(), "editor_readonly");
        });
        PressEditorButton(j, "btn_cancel");
        CloseList(j);
      },
      "jana", "jana123");
}

// Two runs on one TJourneyProgram: the folders belong to that object, so the second run finds the
// saved data and the settings of the first. The service is stopped in between, after the first run
// has ended.
TEST(Journeys, StartOffline) {
  TJourneyProgram program;
  // A first start on the service leaves the saved data behind.
  program.Run(
      [](TJourney& j, TMainForm& form) {
        // Set while the script is recorded, and so before the journey starts.
        j.writeSnapshot = true;
        // The language chosen stays for the next start.
        InJourneyLanguage(j, form);
        j.WaitUntil("the home page shows", [&form] { return form.isVisible(); });
        // The same check runs again offline. Passing here first shows that the news were there to
        // be saved.
        j.Do("the home page shows the newest news", [&form] { ExpectNewestNewsShown(form); });
      },
      kAdminUser, kAdminPassword);
  program.StopService();
  program.Run(
      [](TJourney& j, TMainForm& form) {
        // The message is waited for first, since it is modal and holds back the main window until
        // it is answered.
        j.Step("a message says the service is out of reach", [] { return ModalWindow() != nullptr; }, [] {
          const QString text = DialogText(ModalWindow());
          EXPECT_TRUE(text.contains(InLanguage("Datová služba není dostupná", "The data service cannot be reached")))
              << text.toStdString();
          EXPECT_TRUE(text.contains(InLanguage("uloženými daty", "saved data"))) << text.toStdString();
          SaveJourneyScreen(*ModalWindow(), "offline");
          Press(Qt::Key_Return);
        });
        // Usable means that no dialog is left in front of the visible window; the steps after it
        // click in that window.
        j.WaitUntil("the main window is usable", [&form] { return !ModalWindow() && form.isVisible(); });
        j.Do("the saved data's news show", [&form] { ExpectNewestNewsShown(form); });
        j.Do("nobody is logged in; open the files' menu", [&form] {
          // This run is handed a user and a password like the first one. That nobody is logged in
          // is due to the missing service and not to missing credentials.
          EXPECT_NE(Text(form.LoginButton()), QLatin1String(kAdminUser));
          Click(form.findChild<QWidget*>(QStringLiteral("btn_filemain")));
        });
        // The saved data hold no customer's files: the menu says why none is offered.
        j.Step("the menu says why it offers no file", [] { return OpenMenu() != nullptr; }, [] {
          // The entry is found by its object name, so it can be told apart from an entry with a
          // similar text before its caption is compared.
          QAction* none = OpenMenu()->findChild<QAction*>(QStringLiteral("nofiles"));
          ASSERT_NE(none, nullptr);
          EXPECT_FALSE(none->isEnabled());
          EXPECT_EQ(none->text(), InLanguage("Soubory registru jsou bez spojení s datovou službou nedostupné",
                                             "The register files are not available without the data service"));
          Press(Qt::Key_Escape);
        });
        j.WaitUntil("the menu closed", [] { return OpenMenu() == nullptr; });
      },
      kAdminUser, kAdminPassword);
}

namespace {

// A tool's standard output for a file.
QString ToolOutput(const char* tool, const QStringList& arguments) {
  // Blocks the calling thread until the tool ends, for at most 60 seconds. A tool that cannot be
  // started gives an empty text and no failure here. A check that something is absent from the
  // text therefore needs another beside it that something is present.
  QProcess run;
  run.start(QLatin1String(tool), arguments);
  run.waitForFinished(60000);
  return QString::fromUtf8(run.readAllStandardOutput());
}

// With a fast export menu open: chooses a kind; the message (shown once
// messageShown holds) names the saved file, whose path goes to file; Return
// leaves the folder closed.
void ChooseExportKind(TJourney& j, const QString& kind, std::shared_ptr<QString> file,
                      std::function<bool()> messageShown) {
  j.Step("its menu offers " + kind.toStdString(), [kind] {
    QMenu* menu = OpenMenu();
    // The menu may not be open yet, or may be filled without this entry; both count as not yet, so
    // the click in the action finds the entry.
    if (!menu) return false;
    for (QAction* item : menu->actions())
      if (item->text() == kind) return true;
    return false;
  }, [kind] { ClickMenuItem(OpenMenu(), kind); });
  // A long export shows its page progress first; the message comes after it.
  j.Step("a message names the saved file", [messageShown = std::move(messageShown)] {
    // messageShown tells the message from the dialog or list the export began in, which each
    // caller knows by other marks. It is asked first, then whether a message is showing.
    return messageShown() && MessageShowing();
  }, [file] {
    const QString text = DialogText(ModalWindow());
    // Takes the path from the first slash to the last .xlsx or .pdf on the line. The dot also
    // matches spaces and brackets, so a name such as "/a b/list (1).xlsx" is caught whole. Without
    // a match the file's path becomes empty.
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("(/.+\\.(xlsx|pdf))")).match(text);
    EXPECT_TRUE(match.hasMatch()) << text.toStdString();
    *file = match.captured(1);
    Press(Qt::Key_Return);
  });
}

// Chooses a kind in the list's fast export menu and comes back to the list.
void ExportListAs(TJourney& j, const QString& kind, std::shared_ptr<QString> file) {
  // Waits until the button is enabled, since a click on it before that would open no menu and the
  // step after it would have nothing to choose from.
  j.Step("the fast export is offered", [] {
    auto* button = ListWindow()->findChild<QWidget*>(QStringLiteral("btn_exportfast"));
    return button && button->isEnabled();
  }, [] { Click(ListWindow()->findChild<QWidget*>(QStringLiteral("btn_exportfast"))); });
  // The list's grid can no longer be had once another window is on top, which marks the export's
  // own window here.
  ChooseExportKind(j, kind, file, [] { return ModalWindow() && !ListGrid(); });
  j.WaitUntil("back in the list", [] { return ListGrid() != nullptr; });
}

}  // namespace

// The substance list exported by its own fast export to a workbook and a PDF:
// both files are there and hold the list's rows; the PDF reads back.
TEST(Journeys, ExportAListToWorkbookAndPdf) {
  TJourneyProgram program;
  // Filled by steps inside Run and read by later ones. Each export writes into the pointer it was
  // given, so the paths of several exports can be compared.
  auto xlsx = std::make_shared<QString>();
  auto pdf = std::make_shared<QString>();
  program.Run(
      [xlsx, pdf](TJourney& j, TMainForm& form) {
        InJourneyLanguage(j, form);
        OpenList(j, form, "mtr_eccs");
        j.Do("screenshot", [] { SaveJourneyScreen(*ListWindow(), "list_export"); });
        ExportListAs(j, QStringLiteral("Excel"), xlsx);
        ExportListAs(j, QStringLiteral("Pdf"), pdf);
        // The same list again on the same day: a numbered name, the first file stays.
        auto again = std::make_shared<QString>();
        ExportListAs(j, QStringLiteral("Excel"), again);
        j.Do("the second workbook has a name of its own", [xlsx, again] {
          // A different name alone would not show that the first file was kept; the next step
          // looks for the first file on disk.
          EXPECT_NE(*again, *xlsx);
          EXPECT_TRUE(again->endsWith(QStringLiteral("(1).xlsx"))) << again->toStdString();
          EXPECT_TRUE(QFile::exists(*again)) << again->toStdString();
        });
        j.Do("both files are there", [xlsx, pdf] {
          EXPECT_TRUE(QFile::exists(*xlsx)) << xlsx->toStdString();
          EXPECT_TRUE(QFile::exists(*pdf)) << pdf->toStdString();
          // The workbook is a zip whose first bytes say so.
          QFile book(*xlsx);
          ASSERT_TRUE(book.open(QIODevice::ReadOnly));
          EXPECT_EQ(book.read(2), QByteArray("PK"));
          // The last argument sends the text to standard output, which ToolOutput returns, and
          // -layout keeps the cells of a row on one line.
          const QString text = ToolOutput("pdftotext", {QStringLiteral("-layout"), *pdf, QStringLiteral("-")});
          EXPECT_TRUE(text.contains(QStringLiteral("64-17-5"))) << text.toStdString();
          const QString info = ToolOutput("pdfinfo", {*pdf});
          // From a line "Pages: 3" this takes "3". It serves as the loop's bound and as part of
          // the expected text, so on three pages "Page 1 of 3" to "Page 3 of 3" must occur.
          const QString pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info).captured(1);
          // Without a page count toInt() would give 0 and the loop below would check nothing, so
          // the count is required first.
          EXPECT_FALSE(pages.isEmpty()) << info.toStdString();
          // Every page is numbered in the document's language.
          for (int page = 1; page <= pages.toInt(); ++page)
            EXPECT_TRUE(text.contains(InLanguage("Strana ", "Page ") + QString::number(page) +
                                      InLanguage(" z ", " of ") + pages))
                << page << "\n" << text.toStdString();
          // The exported files are copied for looking at only when a screenshot folder is set; the
          // checks above do not depend on it.
          const QString shots = qEnvironmentVariable("TOLVA_JOURNEY_SHOTS");
          if (!shots.isEmpty())
            for (const QString* file : {xlsx.get(), pdf.get()})
              QFile::copy(*file, shots + QLatin1Char('/') + QStringLiteral("list_export_") + JourneyLanguage() +
                                     file->mid(file->lastIndexOf(QLatin1Char('.'))));
        });
        CloseList(j);
      },
      kAdminUser, kAdminPassword);
}

// The substance list opened in the preview window by its Export button: the
// pages show, the PDF button writes the file, which reads back; Esc closes the
// preview and the list is there again.
TEST(Journeys, PreviewAListAndExportItToPdf) {
  // Unlike the fast export, this way leads through the preview window. The path is read from that
  // window and not from a message.
  TJourneyProgram program;
  auto pdf = std::make_shared<QString>();
  program.Run(
      [pdf](TJourney& j, TMainForm& form) {
        InJourneyLanguage(j, form);
        OpenList(j, form, "mtr_eccs");
        j.Step("the export with a preview is offered", [] {
          auto* button = ListWindow()->findChild<QWidget*>(QStringLiteral("btn_export"));
          return button && button->isEnabled();
        }, [] { Click(ListWindow()->findChild<QWidget*>(QStringLiteral("btn_export"))); });
        // The program offers several document languages: the button's menu names them.
        j.Step("its menu offers the document's language", [] {
          QMenu* menu = OpenMenu();
          return menu && !menu->actions().isEmpty();
        }, [] { ClickMenuItem(OpenMenu(), InLanguage("Čeština", "English")); });
        // The window can be there before its pages are, so the count has to be above 0 before the
        // picture is taken and the PDF button clicked.
        j.Step("the preview shows the list's pages", [] {
          auto* preview = qobject_cast<TPreviewForm*>(ModalWindow());
          return preview && preview->PageCount() > 0;
        }, [] {
          auto* preview = qobject_cast<TPreviewForm*>(ModalWindow());
          SaveJourneyScreen(*preview, "list_preview");
          Click(preview->findChild<QPushButton*>(QStringLiteral("btn_pdf0")));
        });
        // An export that is not running may also be one that has not begun. The button for opening
        // the file has to be visible too, which shows that the file was written.
        j.Step("the PDF is written", [] {
          auto* preview = qobject_cast<TPreviewForm*>(ModalWindow());
          return preview && !preview->ExportRunning() &&
                 preview->findChild<QWidget*>(QStringLiteral("btn_openfile"))->isVisible();
        }, [pdf] {
          auto* preview = qobject_cast<TPreviewForm*>(ModalWindow());
          *pdf = QString::fromStdString(preview->TargetPath());
          const QString text = ToolOutput("pdftotext", {QStringLiteral("-layout"), *pdf, QStringLiteral("-")});
          EXPECT_TRUE(text.contains(QStringLiteral("64-17-5"))) << text.toStdString();
          // The document is in the language picked from the menu.
          EXPECT_TRUE(text.contains(InLanguage("Strana 1 z", "Page 1 of"))) << text.toStdString();
          Press(Qt::Key_Escape);
        });
        // Both halves are checked, so the journey goes on only when the preview has closed and the
        // list answers again.
        j.WaitUntil("back in the list", [] {
          return ListGrid() != nullptr && !qobject_cast<TPreviewForm*>(ModalWindow());
        });
        CloseList(j);
      },
      kAdminUser, kAdminPassword);
}

namespace {

// What one GET brought: the status, the headers and the body (or why nothing came).
struct TWebAnswer {
  // 0 stands for no HTTP answer, in which case error says why. A comparison with 200 therefore
  // fails by itself when the connection did not come about.
  int status = 0;
  std::string headers, body, error;
};

// One GET on a connection of its own, as a browser's first request; the
// answer read to the server's close.
TWebAnswer HttpGet(const std::string& host, int port, const std::string& path) {
  // Blocking calls throughout, so this must not run on the thread of the program's event loop: a
  // server that depends on that loop could not answer it.
  TWebAnswer answer;
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  if (fd < 0 || ::inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1 ||
      ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    answer.error = "cannot connect to " + host + ":" + std::to_string(port) + ": " + std::strerror(errno);
    // The socket itself may be what failed, and then there is nothing to close.
    if (fd >= 0) ::close(fd);
    return answer;
  }
  // The 30 seconds hold for each recv call, not for the whole answer: an answer that keeps
  // arriving in pieces may take longer.
  timeval wait{30, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  // Connection: close makes the server end the connection after its answer, which is what ends the
  // reading loop; with a kept-alive connection it would sit out the timeout. The identity encoding
  // asks for an uncompressed body, so the tests can search it as text.
  const std::string request = "GET " + path + " HTTP/1.1\r\nHost: " + host + ":" + std::to_string(port) +
                              "\r\nAccept-Encoding: identity\r\nConnection: close\r\n\r\n";
  // MSG_NOSIGNAL turns a connection closed by the other side into an error result; the SIGPIPE
  // sent otherwise would end the whole test process.
  if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size()))
    answer.error = "cannot send";
  std::string all;
  char buffer[8192];
  // Ends at 0, when the server has closed, and at -1, on an error or the timeout. What has arrived
  // until then is kept and judged below.
  for (ssize_t n = 0; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) all.append(buffer, static_cast<std::size_t>(n));
  ::close(fd);
  const std::size_t end = all.find("\r\n\r\n");
  // rfind with position 0 looks at the start only, so this asks whether the answer begins with the
  // HTTP version. An answer cut off before the empty line after the headers is refused as well.
  if (end == std::string::npos || all.rfind("HTTP/1.1 ", 0) != 0) {
    // A send error noted before is kept, since it is the earlier cause; the first 200 characters
    // of the answer are enough to recognise it.
    if (answer.error.empty()) answer.error = "no HTTP answer: " + all.substr(0, 200);
    return answer;
  }
  // "HTTP/1.1 " has nine characters, so the number starts at offset 9: "HTTP/1.1 200 OK" gives
  // 200, and atoi stops at the space.
  answer.status = std::atoi(all.c_str() + 9);
  // The headers include the status line but not the empty line; the body starts 4 characters after
  // end, past both line breaks. The body is kept as it was sent, without undoing a transfer
  // coding.
  answer.headers = all.substr(0, end);
  answer.body = all.substr(end + 4);
  return answer;
}

// Whether a connection to the port is refused.
bool PortClosed(const std::string& host, int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  ::inet_pton(AF_INET, host.c_str(), &address.sin_addr);
  // Only a refused connection counts as closed; a timeout or another error gives false. errno is
  // read in the same expression, right after connect, because the close that follows may change
  // it.
  const bool refused = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 && errno == ECONNREFUSED;
  ::close(fd);
  return refused;
}

// The start page and the application's first call, from the address shown:
// asked again while the server still unpacks the application (its
// maintenance page answers meanwhile).
struct TWebVisit {
  // Both answers are kept whole, so the caller's failure messages can show the headers and errors
  // of the request that went wrong.
  TWebAnswer page, init;
};
// Runs on a background thread and therefore works with its copies of host and port alone; it
// touches no window and records no test result.
TWebVisit VisitWebServer(const std::string& host, int port) {
  TWebVisit visit;
  // 300 pauses of 200 ms make about a minute of waiting, to which the time of the requests is
  // added. If the page does not come, the last answer is kept, and the caller's check shows it.
  for (int attempt = 0; attempt < 300; ++attempt) {
    visit.page = HttpGet(host, port, "/");
    if (visit.page.status == 200 && visit.page.headers.find("text/html") != std::string::npos) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  // Asked once and only after the loop, since the start page being served is the sign that the
  // application is ready.
  visit.init = HttpGet(host, port, "/api/init");
  return visit;
}

// Null while the form has no such icon; the journey without a tray checks for exactly that.
QSystemTrayIcon* TrayIcon(TMainForm& form) { return form.findChild<QSystemTrayIcon*>(QStringLiteral("TrayIcon")); }
QMenu* TrayMenu(TMainForm& form) { return form.findChild<QMenu*>(QStringLiteral("TrayMenu")); }

// The server page: the window hidden, the tray icon showing the address.
bool OnServerPage(TMainForm& form) {
  // The checks are ordered so that no null pointer is followed. The menu must have entries
  // already, because ShownAddress reads the first of them without a check.
  QSystemTrayIcon* tray = TrayIcon(form);
  return !form.isVisible() && tray && tray->isVisible() && TrayMenu(form) && !TrayMenu(form)->actions().isEmpty();
}

// What the tray shows, split into the parts that the requests need. The port stays 0 where no
// address could be read.
struct TWebAddress {
  std::string host;
  int port = 0;
};

// The address in the tray's hint and its first menu item, which must agree.
TWebAddress ShownAddress(TMainForm& form) {
  const QRegularExpression url(QStringLiteral("http://([0-9.]+):([0-9]+)/"));
  const QRegularExpressionMatch hint = url.match(TrayIcon(form)->toolTip());
  const QRegularExpressionMatch item = url.match(TrayMenu(form)->actions().value(0)->text());
  EXPECT_TRUE(hint.hasMatch()) << TrayIcon(form)->toolTip().toStdString();
  // The full match is compared, not the whole texts, as the hint and the menu item may say other
  // things around the address.
  EXPECT_EQ(hint.captured(0), item.captured(0)) << TrayMenu(form)->actions().value(0)->text().toStdString();
  return {hint.captured(1).toStdString(), hint.captured(2).toInt()};
}

// Reads the address off the tray, fetches the start page and init from it in
// the background (the program's loop keeps running), checks both, then stops
// the server from the tray's menu and waits for the port to close.
void UseAndStopWebServer(TJourney& j, TMainForm& form, int port, const QString& language, const char* shot) {
  auto address = std::make_shared<TWebAddress>();
  // A future can only be moved, while the steps are held in std::function, which needs copyable
  // lambdas. The shared pointer makes the lambdas copyable and lets one step set the future and
  // the next read it.
  auto visit = std::make_shared<std::future<TWebVisit>>();
  // The language comes from the caller, as the server is also used before the journey has switched
  // to its own language.
  const bool english = language == QLatin1String("EN");
  j.Step("the server page shows with the tray icon", [&form] { return OnServerPage(form); }, [&form, address, visit, port] {
    *address = ShownAddress(form);
    EXPECT_EQ(address->host, "127.0.0.1");
    EXPECT_EQ(address->port, port);
    *visit = std::async(std::launch::async, VisitWebServer, address->host, address->port);
  });
  j.Step("the browser's requests are answered",
         [visit] { return visit->wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, [visit, english] {
           // get() may be called once on a future; it does not block here, because the condition
           // has just seen the result ready.
           const TWebVisit seen = visit->get();
           EXPECT_EQ(seen.page.status, 200) << seen.page.error << seen.page.headers;
           EXPECT_NE(seen.page.body.find("<html"), std::string::npos) << seen.page.body.substr(0, 300);
           // ASSERT, because the body is parsed next, and a parse error would hide the status and
           // the headers that explain the failure.
           ASSERT_EQ(seen.init.status, 200) << seen.init.error << seen.init.headers;
           boost::system::error_code ec;
           // The overload with an error code reports a malformed body without throwing, so the
           // start of that body can be shown.
           const boost::json::value init = boost::json::parse(seen.init.body, ec);
           ASSERT_FALSE(ec) << seen.init.body.substr(0, 300);
           ASSERT_TRUE(init.is_object());
           EXPECT_EQ(init.at("status"), 200);
           // The application's texts come in the desktop's language.
           const boost::json::value* lang = init.at("translate").is_object() ? init.at("translate").as_object().if_contains("web_lang") : nullptr;
           ASSERT_NE(lang, nullptr) << boost::json::serialize(init.at("translate"));
           // The application uses "cs" where the desktop says CZ, so the code is mapped here and
           // not just lower-cased.
           EXPECT_EQ(*lang, english ? "en" : "cs");
         });
  // Chosen by the language passed in and not by InLanguage: on the first start the menu is Czech
  // even when the journey is to run in English.
  const QString stop = english ? QStringLiteral("Stop the web server") : QStringLiteral("Zastavit webový server");
  j.Do("open the tray icon's menu", [&form] {
    QSystemTrayIcon* tray = TrayIcon(form);
    // Offscreen there is no tray to click: the menu opens where the icon would be.
    tray->contextMenu()->popup(QPoint(40, 40));
  });
  // Compared with the tray's own menu, so another popup that happens to be open is not taken for
  // it.
  j.Step("the menu offers to stop the server", [&form] { return OpenMenu() == TrayMenu(form); }, [stop, shot] {
    QMenu* menu = OpenMenu();
    // Entry 0 shows the address, entry 1 stops the server. The position is checked here, while the
    // click finds the entry by its text.
    EXPECT_EQ(menu->actions().value(1)->text(), stop);
    SaveJourneyScreen(*menu, shot);
    ClickMenuItem(menu, stop);
  });
  // The window coming back and the icon going away are one state for the user, so both are waited
  // for before the port is looked at.
  j.WaitUntil("the home page shows again", [&form] { return form.isVisible() && !TrayIcon(form)->isVisible(); });
  // Waited for, since the window may show again before the server has let go of its port.
  j.WaitUntil("the port is closed", [address] { return PortClosed(address->host, address->port); });
}

}  // namespace

// Started as `tolva -html -port N`, the program serves from its tray; the user
// stops it there, then starts it again from the web tile on the home page.
// Gives the desktop's tray answer while it lives.
struct TTrayAnswer {
  // The constructor fixes the answer and the destructor withdraws it, also when a test is left
  // early by an ASSERT, so the next test does not inherit it.
  explicit TTrayAnswer(bool available) { SetSystemTrayAvailableForTest(available); }
  ~TTrayAnswer() { SetSystemTrayAvailableForTest(std::nullopt); }
};

// Declared before the program, the environment setting and the tray answer are destroyed after it
// and so hold for its whole life. One port serves both rounds, so the server must really have
// released it before the tile starts it again.
TEST(Journeys, StartAndStopTheWebServer) {
  const testing_support::ScopedEnv bind("TOLVA_WEB_BIND", std::string("127.0.0.1"));
  const TTrayAnswer tray(true);  // a desktop with a tray; offscreen has none
  // Asked for once and passed on the command line, which lets the test compare the port shown in
  // the tray with a known number.
  const int port = testing_support::ClosedLoopbackPort();
  TJourneyProgram program;
  program.Run(
      [port](TJourney& j, TMainForm& form) {
        // The language chosen last time: Czech on a first start.
        UseAndStopWebServer(j, form, port, QStringLiteral("CZ"), "web_tray_start");
        InJourneyLanguage(j, form);
        j.Step("the web tile is enabled", [&form] {
          auto* tile = form.findChild<TMetroTile*>(QStringLiteral("mtr_web"));
          return tile && tile->isVisible() && tile->isEnabled();
        }, [&form] {
          SaveJourneyScreen(form, "web_home");
          Click(form.findChild<TMetroTile*>(QStringLiteral("mtr_web")));
        });
        // The same port is expected again: the server started from the tile keeps to the one given
        // by the switch.
        UseAndStopWebServer(j, form, port, JourneyLanguage(), "web_tray_tile");
      },
      kAdminUser, kAdminPassword, {"-html", "-port", std::to_string(port)});
}

// The server page inside the window: the address shown is the one that
// answers, and its stop button ends the server and brings the home page back.
void UseAndStopServerPanel(TJourney& j, TMainForm& form, const char* shot) {
  // The port is read from the window, as this helper is not told which one to expect, and is kept
  // for the last wait.
  auto port = std::make_shared<int>(0);
  j.Step("the window stays and shows the server's address", [&form] {
    // The panel may exist while it is hidden, so its visibility is asked and not just its
    // presence.
    auto* panel = form.findChild<QWidget*>(QStringLiteral("PanelServer"));
    return form.isVisible() && panel && panel->isVisible();
  }, [&form, port, shot] {
    // Without a tray there must be no icon at all, since a hidden window would leave the user no
    // way to reach the server.
    EXPECT_EQ(TrayIcon(form), nullptr);
    const QString state = form.findChild<QLabel*>(QStringLiteral("lbl_server"))->text();
    const QRegularExpressionMatch url = QRegularExpression(QStringLiteral("http://127\\.0\\.0\\.1:([0-9]+)/")).match(state);
    EXPECT_TRUE(url.hasMatch()) << state.toStdString();
    *port = url.captured(1).toInt();
    // Checked while the panel is still showing. It also gives the last wait its meaning, since a
    // port that was never open would count as closed from the start.
    EXPECT_FALSE(PortClosed("127.0.0.1", *port)) << "the server answers";
    SaveJourneyScreen(form, shot);
    Click(form.findChild<QPushButton*>(QStringLiteral("btn_serverstop")));
  });
  // The hidden panel and the visible web tile together mark the home page; the form alone is
  // visible in both states.
  j.WaitUntil("the home page shows again", [&form] {
    auto* panel = form.findChild<QWidget*>(QStringLiteral("PanelServer"));
    auto* tile = form.findChild<TMetroTile*>(QStringLiteral("mtr_web"));
    return form.isVisible() && panel && !panel->isVisible() && tile && tile->isVisible();
  });
  j.WaitUntil("the port is closed", [port] { return PortClosed("127.0.0.1", *port); });
}

// The counterpart of the tray journey: with the tray answer set to false the server's page has to
// stay inside the window. It goes through the same two rounds, first from the command line and
// then from the tile.
TEST(Journeys, TheWebTileWithoutATrayKeepsTheWindow) {
  const testing_support::ScopedEnv bind("TOLVA_WEB_BIND", std::string("127.0.0.1"));
  const TTrayAnswer tray(false);
  const int freePort = testing_support::ClosedLoopbackPort();
  TJourneyProgram program;
  program.Run([](TJourney& j, TMainForm& form) {
    // Started as a web server: its page shows at once.
    UseAndStopServerPanel(j, form, "web_notray_start");
    InJourneyLanguage(j, form);
    j.Step("the web tile is enabled", [&form] {
      auto* tile = form.findChild<TMetroTile*>(QStringLiteral("mtr_web"));
      return tile && tile->isVisible() && tile->isEnabled();
    }, [&form] { Click(form.findChild<TMetroTile*>(QStringLiteral("mtr_web"))); });
    UseAndStopServerPanel(j, form, "web_notray_tile");
  }, kAdminUser, kAdminPassword, {"-html", "-port", std::to_string(freePort)});
}

namespace {

int FileGridRows(TMainForm& form) {
  // -1 stands for no grid or no model yet, 0 for a file without products. Waits with > 0 and with
  // >= 0 thus mean different things.
  TFileGrid* grid = ShownFileGrid(form);
  return grid && grid->Tree()->model() ? grid->Tree()->model()->rowCount() : -1;
}
QTabBar* FileTabs(TMainForm& form) { return form.findChild<QTabBar*>(QStringLiteral("TabSet")); }
// The focus into the shown grid; offscreen nobody gives the window back its activation after a menu.
void FocusGrid(TMainForm& form) {
  // The window is made active first and the events are processed, because setFocus in an inactive
  // window does not yet make the grid the application's focus widget. The second round lets the
  // focus change itself arrive.
  form.activateWindow();
  QApplication::processEvents();
  ShownFileGrid(form)->Tree()->setFocus();
  QApplication::processEvents();
}

}  // namespace

// A data file opened from the file menu: its tab reads the file's name, the
// grid shows its products, the search box, the workplace and view selectors
// narrow and change it, a second file gets a tab of its own that Ctrl+Tab
// reaches, Esc closes a tab, and the closed file opens again from its tile.
TEST(Journeys, OpenADataFileAndWorkInIt) {
  TJourneyProgram program;
  program.Run(
      [](TJourney& j, TMainForm& form) {
        InJourneyLanguage(j, form);
        // File names are data and stay Czech in an English run, so they are not passed through
        // InLanguage.
        const QString store = QStringLiteral("Sklad chemikálií");
        ChooseFromButtonMenu(j, form, "btn_filemain", store);
        auto all = std::make_shared<int>(0);
        // More than two products are needed, so that the search for one product and the choice of
        // a workplace can each show a real narrowing.
        j.Step("the file's grid shows its products", [&form] { return FileGridRows(form) > 2; }, [&form, store, all] {
          *all = FileGridRows(form);
          ASSERT_EQ(FileTabs(form)->count(), 1);
          EXPECT_EQ(FileTabs(form)->tabText(0), store);
          EXPECT_TRUE(form.findChild<QWidget*>(QStringLiteral("StatusBar"))->findChildren<QLabel*>().size() > 4);
          // The search box got its buttons as the page first showed.
          auto* search = form.findChild<QLineEdit*>(QStringLiteral("edt_search"));
          EXPECT_TRUE(search->isClearButtonEnabled());
          EXPECT_NE(search->findChild<QAction*>(QStringLiteral("btn_searchcolumns")), nullptr);
        });
        j.Do("type into the search box", [&form] {
          auto* search = form.findChild<QLineEdit*>(QStringLiteral("edt_search"));
          ASSERT_TRUE(search->isEnabled());
          // Typing goes to the application's focus widget. The window is activated, the events are
          // processed and the focus is asserted before the first key, or the text could end up in
          // the grid.
          form.activateWindow();
          QApplication::processEvents();
          search->setFocus();
          QApplication::processEvents();
          ASSERT_EQ(QApplication::focusWidget(), search);
          Type(QStringLiteral("aceton"));
        });
        j.WaitUntil("only the matching product shows", [&form] { return FileGridRows(form) == 1; });
        j.Do("the status bar counts it in the right form", [&form] {
          QStringList texts;
          for (QLabel* label : form.findChild<QWidget*>(QStringLiteral("StatusBar"))->findChildren<QLabel*>())
            texts << label->text();
          // The search has left one row, so the bar must use the singular: "1 položka" or "1
          // item".
          EXPECT_TRUE(texts.contains(InLanguage("1 položka", "1 item"))) << texts.join(QStringLiteral(" | ")).toStdString();
        });
        j.Do("Down moves into the grid", [&form] {
          Press(Qt::Key_Down);
          EXPECT_EQ(QApplication::focusWidget(), ShownFileGrid(form)->Tree());
          // Back in the search box, the text is cleared in the same step, so the next wait sees
          // the unfiltered file.
          auto* search = form.findChild<QLineEdit*>(QStringLiteral("edt_search"));
          search->setFocus();
          QApplication::processEvents();
          search->selectAll();
          Press(Qt::Key_Backspace);
        });
        j.WaitUntil("every product is back", [&form, all] { return FileGridRows(form) == *all; });
        ChooseFromButtonMenu(j, form, "btn_aou", QStringLiteral("Sklad B – kyseliny a louhy"));
        // The lower bound leaves out an empty or missing grid, the upper one the state before the
        // choice took effect.
        j.WaitUntil("only the workplace's products show", [&form, all] {
          return FileGridRows(form) > 0 && FileGridRows(form) < *all;
        });
        ChooseFromButtonMenu(j, form, "btn_view", QStringLiteral("Piktogramy"));
        // The number of columns marks the change of view, since the number of rows stays the same
        // when only the view is switched.
        j.WaitUntil("the view's columns show", [&form] {
          TFileGrid* grid = ShownFileGrid(form);
          return grid && grid->Tree()->model() && grid->Tree()->model()->columnCount() == 4;
        });
        // The workplace filter is lifted and the view kept, so the picture after it shows every
        // product with the view's columns.
        ChooseFromButtonMenu(j, form, "btn_aou", InLanguage("Vše", "All"));
        j.WaitUntil("every product shows again", [&form, all] { return FileGridRows(form) == *all; });
        j.Do("screenshot of the file with pictograms", [&form] { SaveJourneyScreen(form, "datafile_grid"); });
        j.Do("right click a product", [&form] {
          TFileGrid* grid = ShownFileGrid(form);
          QWidget* viewport = grid->Tree()->viewport();
          // Row 0, column 1: the middle of a cell in the first product, in the viewport's
          // coordinates.
          const QRect first = grid->Tree()->visualRect(grid->Tree()->model()->index(0, 1));
          // The left click comes first to make the product the focused one, which the menu's
          // entries depend on.
          QTest::mouseClick(viewport, Qt::LeftButton, {}, first.center());
          // The context menu is asked for by an event sent directly, as the platform would do
          // after a right click. It needs the point twice, within the viewport and on the screen,
          // where the menu opens.
          QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, first.center(), viewport->mapToGlobal(first.center()));
          QApplication::sendEvent(viewport, &menuEvent);
        });
        j.Step("the grid's menu opens", [] { return OpenMenu() != nullptr; }, [] {
          QMenu* menu = OpenMenu();
          // The entries are found by object name, so the checks hold in each language. All of them
          // need a focused product or its grid to be enabled.
          auto* history = menu->findChild<QAction*>(QStringLiteral("popup_history"));
          ASSERT_NE(history, nullptr);
          EXPECT_TRUE(history->isEnabled());
          auto* filter = menu->findChild<QAction*>(QStringLiteral("popup_filter2"));
          ASSERT_NE(filter, nullptr);
          EXPECT_TRUE(filter->isEnabled());
          // The modules on the focused product are offered.
          auto* scenario = menu->findChild<QAction*>(QStringLiteral("popup_expscenar"));
          ASSERT_NE(scenario, nullptr);
          EXPECT_TRUE(scenario->isEnabled());
          auto* cards = menu->findChild<QAction*>(QStringLiteral("popup_bk"));
          ASSERT_NE(cards, nullptr);
          EXPECT_TRUE(cards->isEnabled());
          SaveJourneyScreen(*menu, "datafile_popup");
          Press(Qt::Key_Escape);
        });
        j.WaitUntil("the menu closed", [] { return OpenMenu() == nullptr; });
        ChooseFromButtonMenu(j, form, "btn_filemain", QStringLiteral("Laboratoř"));
        // The row count may be 0 here: it is enough that the second file has a grid with a model,
        // whatever it holds.
        j.WaitUntil("a second tab opens", [&form] { return FileTabs(form)->count() == 2 && FileGridRows(form) >= 0; });
        // Apart from the key: the next steps may run while the focus is given.
        j.Do("the focus into the shown grid", [&form] { FocusGrid(form); });
        j.Step("Ctrl+Tab goes back to the first file",
               [&form] { return QApplication::focusWidget() == ShownFileGrid(form)->Tree(); }, [&form, store] {
          EXPECT_EQ(FileTabs(form)->tabText(1), QStringLiteral("Laboratoř"));
          Press(Qt::Key_Tab, Qt::ControlModifier);
          // Read right after the key in the same step, so the tab bar has to follow the key at
          // once. The grid shown must change along with it, which the next line checks by the
          // file's name.
          EXPECT_EQ(FileTabs(form)->currentIndex(), 0);
          EXPECT_EQ(ShownFileGrid(form)->FileName(), store);
        });
        // Esc closes the shown file once the user says so: one Esc too many keeps it.
        const QString yes = InLanguage("Ano", "Yes");
        // Three rounds starting from two tabs: the first answers no and keeps 2, the second closes
        // one and leaves 1, the third leaves 0.
        const struct {
          bool close;
          int left;
        } answers[] = {{false, 2}, {true, 1}, {true, 0}};
        for (const auto& answer : answers) {
          // Copied into locals, because the steps run after the loop and its table are gone.
          const bool close = answer.close;
          const int left = answer.left;
          j.Do(close ? "Esc on the file page, to close it" : "Esc on the file page, to keep it", [&form] {
            QTest::qWait(250);  // past the Esc repeat guard
            // The focus is set anew in each round, as the question dialog took it, and after a
            // closed tab another grid is the shown one.
            FocusGrid(form);
            Press(Qt::Key_Escape);
          });
          j.Step("the program asks whether to close the shown file", [] { return ModalWindow() != nullptr; },
                 [&form, close, yes] {
                   // The question has to name the file of the current tab. With two files open,
                   // the user could not tell otherwise which one is meant.
                   EXPECT_TRUE(DialogText(ModalWindow()).contains(FileTabs(form)->tabText(FileTabs(form)->currentIndex())))
                       << DialogText(ModalWindow()).toStdString();
                   if (!close) {
                     SaveJourneyScreen(*ModalWindow(), "datafile_close_question");
                     Press(Qt::Key_Escape);
                     return;
                   }
                   QAbstractButton* confirm = ButtonReading(ModalWindow(), yes);
                   ASSERT_NE(confirm, nullptr);
                   Click(confirm);
                 });
          j.WaitUntil("the question is gone", [] { return ModalWindow() == nullptr; });
          // Checked after the question has gone, so that the answer has been carried out by then.
          j.Do("the answer closed the file or kept it", [&form, left] { EXPECT_EQ(FileTabs(form)->count(), left); });
        }
        // The tiles for recent files belong to the home page, which comes back when the last tab
        // is closed.
        j.WaitUntil("the home page shows the recent files", [&form] {
          auto* tile = form.findChild<TMetroTile*>(QStringLiteral("mtr_file0"));
          return FileTabs(form)->count() == 0 && tile && tile->isVisible();
        });
        j.Do("click the recent file's tile", [&form] { Click(form.findChild<TMetroTile*>(QStringLiteral("mtr_file0"))); });
        j.WaitUntil("a file opens from its tile", [&form] { return FileTabs(form)->count() == 1 && FileGridRows(form) > 0; });
      },
      kAdminUser, kAdminPassword);
}

namespace {

// Null for no editor and for an editor of another kind. The steps below use it without a check,
// which is sound after the journey has waited for the substance editor once.
TvtEccsEditDetailForm* SubstanceEditorWindow() { return dynamic_cast<TvtEccsEditDetailForm*>(EditorWindow()); }

void ClickPage(TJourney& j, TSubstancePage page) {
  // The value of the page is used as the index of its tab, so the order of TSubstancePage has to
  // match the order of the tabs, hidden ones included.
  j.Do("click the page tab " + std::to_string(static_cast<int>(page)), [page] {
    QTabBar* tabs = SubstanceEditorWindow()->PageTabs();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(static_cast<int>(page)).center());
  });
}

}  // namespace

// A code-list keeper opens a substance, reads its classification overview and
// the dossier the service sends, changes its information record and finds
// the change when the substance opens again.
TEST(Journeys, EditASubstanceWithItsDossier) {
  // The change is made and proved through the list: saved with Ok, opened again by a new search
  // and compared with the text typed. The new value is ASCII, as the test keyboard requires.
  TJourneyProgram program;
  program.Run(
      [](TJourney& j, TMainForm& form) {
        InJourneyLanguage(j, form);
        const QString changed = QStringLiteral("0.97 mg/l journey");
        OpenList(j, form, "mtr_eccs");
        OpenRowInEditor(j, QStringLiteral("ethanol"));
        // The tab at index 2 becomes visible once the dossier is there. Going on earlier would
        // click a page that is not offered yet.
        j.WaitUntil("the dossier arrives", [] {
          return SubstanceEditorWindow() && SubstanceEditorWindow()->PageTabs()->isTabVisible(2);
        });
        ClickPage(j, TSubstancePage::Overview);
        j.Do("the overview sets the annex beside the dossier", [] {
          EXPECT_TRUE(SubstanceEditorWindow()->OverviewView()->toPlainText().contains(QStringLiteral("01-2119457610-43")));
          SaveJourneyScreen(*SubstanceEditorWindow(), "substance_overview");
        });
        ClickPage(j, TSubstancePage::Health);
        j.Do("the health page lists the oral study and its results", [] {
          QTreeView* studies = SubstanceEditorWindow()->DossierList();
          ASSERT_NE(studies, nullptr);
          // Only the first row is looked at, so the oral study has to be listed first; the result
          // checked below stands in the second column of the first detail row.
          EXPECT_TRUE(studies->model()->index(0, 0).data().toString().contains(QStringLiteral("oral")));
          QTreeView* results = SubstanceEditorWindow()->StudyDetailList();
          ASSERT_NE(results, nullptr);
          EXPECT_TRUE(results->model()->index(0, 1).data().toString().contains(QStringLiteral("10470")));
          SaveJourneyScreen(*SubstanceEditorWindow(), "substance_dossier_health");
          // The DNEL values are on the last sub-tab. It is addressed by count() - 1, so sub-tabs
          // added before it do not matter.
          QTabBar* sub = SubstanceEditorWindow()->DossierTabs();
          QTest::mouseClick(sub, Qt::LeftButton, {}, sub->tabRect(sub->count() - 1).center());
          // Asked for again after the sub-tab was clicked, since each sub-tab can show a list of
          // its own.
          QTreeView* dnel = SubstanceEditorWindow()->DossierList();
          ASSERT_NE(dnel, nullptr);
          bool found = false;
          // Searches every cell, so neither the row nor the column of the value is fixed. Any cell
          // that contains "950" is enough.
          for (int r = 0; r < dnel->model()->rowCount(); ++r)
            for (int c = 0; c < dnel->model()->columnCount(); ++c)
              found = found || dnel->model()->index(r, c).data().toString().contains(QStringLiteral("950"));
          EXPECT_TRUE(found) << "the workers' long-term inhalation DNEL";
          SaveJourneyScreen(*SubstanceEditorWindow(), "substance_dossier_dnel");
        });
        ClickPage(j, TSubstancePage::Environment);
        j.Do("the environment page", [] { SaveJourneyScreen(*SubstanceEditorWindow(), "substance_dossier_environment"); });
        ClickPage(j, TSubstancePage::Information);
        j.Do("take the classification over from the dossier", [] {
          SaveJourneyScreen(*SubstanceEditorWindow(), "substance_information");
          QToolButton* import = SubstanceEditorWindow()->ImportButton();
          ASSERT_TRUE(import->isVisible() && import->isEnabled());
          Click(import);
        });
        // The condition gives the action's pointer: a missing menu or entry counts as not yet.
        j.Step("its menu offers the dossier", [] {
          QMenu* menu = OpenMenu();
          return menu && menu->findChild<QAction*>(QStringLiteral("ImportDossier"));
        }, [] {
          QMenu* menu = OpenMenu();
          // The entry is identified by its object name and then clicked by its own caption, which
          // works in each language without writing the caption here.
          ClickMenuItem(menu, menu->findChild<QAction*>(QStringLiteral("ImportDossier"))->text());
        });
        // Waits for a non-empty text first and compares it in the action, so a wrong
        // classification fails with a check and not with a wait that runs out.
        j.Step("the dossier's classes and H statements are the substance's now", [] {
          return SubstanceEditorWindow()->HControl() && !SubstanceEditorWindow()->HControl()->text().isEmpty();
        }, [] {
          EXPECT_TRUE(SubstanceEditorWindow()->HControl()->text().contains(QStringLiteral("H225")));
          SaveJourneyScreen(*SubstanceEditorWindow(), "substance_classification");
        });
        ClickPage(j, TSubstancePage::Pnec);
        j.Do("change the freshwater PNEC", [changed] {
          QWidget* field = SubstanceEditorWindow()->InfoControl("pnfw");
          ASSERT_NE(field, nullptr);
          // The information control is a container; the typing needs the line edit inside it.
          auto* edit = field->findChild<QLineEdit*>();
          edit->setFocus();
          edit->selectAll();
          Type(changed);
          SaveJourneyScreen(*SubstanceEditorWindow(), "substance_pnec");
        });
        // Ok saves the classification taken over and the changed value together, and leads back to
        // the list that is still open.
        PressEditorButton(j, "btn_ok");
        OpenRowInEditor(j, QStringLiteral("ethanol"));
        j.Do("Ctrl+Tab walks the pages", [] {
          Press(Qt::Key_Tab, Qt::ControlModifier);
          // A newly opened editor starts on the page before the overview, so one Ctrl+Tab must
          // arrive there.
          EXPECT_EQ(SubstanceEditorWindow()->PageTabs()->currentIndex(), static_cast<int>(TSubstancePage::Overview));
        });
        ClickPage(j, TSubstancePage::Pnec);
        j.Do("the reopened substance shows the change", [changed] {
          QWidget* field = SubstanceEditorWindow()->InfoControl("pnfw");
          ASSERT_NE(field, nullptr);
          // The text is compared whole, so the unit and the added word must have been saved as
          // typed and not only the number.
          EXPECT_EQ(field->findChild<QLineEdit*>()->text(), changed);
        });
        PressEditorButton(j, "btn_cancel");
        CloseList(j);
      },
      kAdminUser, kAdminPassword);
}

// The major-accident report of the data file worked on: the side bar opens
// its dialog with the file chosen, the fast export writes a PDF that names
// the company and the report, and Esc closes the dialog.
TEST(Journeys, MajorAccidentReportOfADataFile) {
  // Follows the pattern the other report journeys share: open a file, open the dialog, export,
  // take the path from the message, and read the PDF back once the dialog is on top again.
  TJourneyProgram program;
  auto pdf = std::make_shared<QString>();
  program.Run(
      [pdf](TJourney& j, TMainForm& form) {
        InJourneyLanguage(j, form);
        const QString store = QStringLiteral("Sklad chemikálií");
        ChooseFromButtonMenu(j, form, "btn_filemain", store);
        j.WaitUntil("the file's grid shows its products", [&form] { return FileGridRows(form) > 2; });
        j.Step("the major-accident report is offered", [&form] {
          auto* button = form.findChild<QWidget*>(QStringLiteral("btn_repacc"));
          return button && button->isEnabled();
        }, [&form] { Click(form.findChild<QWidget*>(QStringLiteral("btn_repacc"))); });
        // The dialog is recognised by its object name, which stays the same in each language,
        // unlike its title.
        j.Step("its dialog opens with the file chosen", [] {
          return ModalWindow() && ModalWindow()->objectName() == QLatin1String("ReportAccidentForm");
        }, [store] {
          QWidget* dialog = ModalWindow();
          auto* file = dialog->findChild<QComboBox*>(QStringLiteral("edt_newfile"));
          ASSERT_NE(file, nullptr);
          EXPECT_EQ(file->currentText(), store);
        });
        // The operations depend on the chosen file and are waited for; the demo file has two.
        j.Step("the file's operations are listed", [] {
          auto* aou = ModalWindow()->findChild<QListWidget*>(QStringLiteral("edt_aou"));
          return aou && aou->count() == 2;
        }, [] {
          auto* aou = ModalWindow()->findChild<QListWidget*>(QStringLiteral("edt_aou"));
          EXPECT_EQ(aou->item(0)->text(), QStringLiteral("Sklad A – hořlaviny"));
          // Chosen with the keyboard: Down moves within the list and Space ticks the current row.
          aou->setFocus();
          Press(Qt::Key_Down);
          Press(Qt::Key_Space);
        });
        j.Step("one operation is chosen", [] {
          auto* aou = ModalWindow()->findChild<QListWidget*>(QStringLiteral("edt_aou"));
          // Either row will do, because which one Down arrives at depends on the row that was
          // current before.
          return aou->item(0)->checkState() == Qt::Checked || aou->item(1)->checkState() == Qt::Checked;
        }, [] {
          SaveJourneyScreen(*ModalWindow(), "report_accident");
          Click(ModalWindow()->findChild<QWidget*>(QStringLiteral("btn_exportfast")));
        });
        // The export's message is told from the dialog by the object name. A plain check for a
        // modal window would hold from the start, as the dialog itself is modal.
        ChooseExportKind(j, QStringLiteral("Pdf"), pdf, [] {
          return ModalWindow() && ModalWindow()->objectName() != QLatin1String("ReportAccidentForm");
        });
        j.Step("back in the dialog", [] {
          return ModalWindow() && ModalWindow()->objectName() == QLatin1String("ReportAccidentForm");
        }, [pdf] {
          const QString text = ToolOutput("pdftotext", {QStringLiteral("-layout"), *pdf, QStringLiteral("-")});
          // The PDF is read after the message has been answered, at which point the path has been
          // stored and the file is complete.
          EXPECT_TRUE(text.contains(QStringLiteral("Demo Chemie"))) << text.toStdString();
          EXPECT_TRUE(text.contains(InLanguage("Zařazení objektu", "Classification of the establishment")))
              << text.toStdString();
          // The demo file's acetone counts in the physical group by its category.
          EXPECT_TRUE(text.contains(QStringLiteral("Aceton technický"))) << text.toStdString();
          const QString shots = qEnvironmentVariable("TOLVA_JOURNEY_SHOTS");
          if (!shots.isEmpty())
            QFile::copy(*pdf, shots + QStringLiteral("/report_accident_") + JourneyLanguage() + QStringLiteral(".pdf"));
          Press(Qt::Key_Escape);
        });
        j.WaitUntil("the dialog is gone", [] { return ModalWindow() == nullptr; });
      },
      kAdminUser, kAdminPassword);
}

// The major-accident report of the laboratory, a file that is not open: it is
// read for the run; its oxidisers toxic to aquatic life are no mismatch.
TEST(Journeys, MajorAccidentReportOfAFileThatIsNotOpen) {
  // The store's file is opened only to make the report available; the dialog then chooses another
  // one. The grids are counted at the end to show that the laboratory was read without being
  // opened.
  TJourneyProgram program;
  auto pdf = std::make_shared<QString>();
  program.Run(
      [pdf](TJourney& j, TMainForm& form) {
        InJourneyLanguage(j, form);
        ChooseFromButtonMenu(j, form, "btn_filemain", QStringLiteral("Sklad chemikálií"));
        j.WaitUntil("the file's grid shows its products", [&form] { return FileGridRows(form) > 2; });
        j.Step("the major-accident report is offered", [&form] {
          auto* button = form.findChild<QWidget*>(QStringLiteral("btn_repacc"));
          return button && button->isEnabled();
        }, [&form] { Click(form.findChild<QWidget*>(QStringLiteral("btn_repacc"))); });
        j.Step("its dialog opens", [] {
          return ModalWindow() && ModalWindow()->objectName() == QLatin1String("ReportAccidentForm");
        }, [] {
          auto* file = ModalWindow()->findChild<QComboBox*>(QStringLiteral("edt_newfile"));
          ASSERT_NE(file, nullptr);
          file->setFocus();
          // Typing the start of a name in a focused combo box selects the entry that begins with
          // it, here "Laboratoř". The three letters are ASCII, which the full name is not.
          Type(QStringLiteral("Lab"));
        });
        j.Step("the laboratory is chosen", [] {
          auto* file = ModalWindow()->findChild<QComboBox*>(QStringLiteral("edt_newfile"));
          return file && file->currentText() == QStringLiteral("Laboratoř");
        }, [] { Click(ModalWindow()->findChild<QWidget*>(QStringLiteral("btn_exportfast"))); });
        ChooseExportKind(j, QStringLiteral("Pdf"), pdf, [] {
          return ModalWindow() && ModalWindow()->objectName() != QLatin1String("ReportAccidentForm");
        });
        j.Step("back in the dialog", [] {
          return ModalWindow() && ModalWindow()->objectName() == QLatin1String("ReportAccidentForm");
        }, [pdf, &form] {
          const QString text = ToolOutput("pdftotext", {QStringLiteral("-layout"), *pdf, QStringLiteral("-")});
          EXPECT_TRUE(text.contains(QStringLiteral("Manganistan draselný"))) << text.toStdString();
          EXPECT_TRUE(text.contains(QStringLiteral("Kyselina dusičná 65%"))) << text.toStdString();
          // An absent product alone would also be true of an empty text. The two products required
          // above show that the document was read and is the laboratory's.
          EXPECT_FALSE(text.contains(QStringLiteral("Aceton technický"))) << text.toStdString();
          // Only the store's grid is open: the laboratory was read for the report.
          EXPECT_EQ(form.findChildren<TFileGrid*>().size(), 1);
          Press(Qt::Key_Escape);
        });
        j.WaitUntil("the dialog is gone", [] { return ModalWindow() == nullptr; });
      },
      kAdminUser, kAdminPassword);
}

// The environmental report from the other reports' menu: the file is chosen
// with the keyboard, the fast export writes a PDF that names the company.
TEST(Journeys, EnvironmentalReportFromTheOtherReportsMenu) {
  // Two exports from one dialog: first the file that is open, then the one that is not. The dialog
  // stays open between them.
  TJourneyProgram program;
  auto pdf = std::make_shared<QString>();
  program.Run(
      [pdf](TJourney& j, TMainForm& form) {
        InJourneyLanguage(j, form);
        const QString store = QStringLiteral("Sklad chemikálií");
        ChooseFromButtonMenu(j, form, "btn_filemain", store);
        j.WaitUntil("the file's grid shows its products", [&form] { return FileGridRows(form) > 2; });
        ChooseFromButtonMenu(j, form, "btn_reportother",
                             InLanguage("Ohlášení pro životní prostředí", "Environmental report"));
        j.Step("its dialog opens", [] {
          return ModalWindow() && ModalWindow()->objectName() == QLatin1String("ReportEcoForm");
        }, [] {
          auto* file = ModalWindow()->findChild<QComboBox*>(QStringLiteral("edt_newfile"));
          ASSERT_NE(file, nullptr);
          // No file is preset here, unlike in the major-accident dialog, so the first Down has to
          // choose one.
          EXPECT_TRUE(file->currentText().isEmpty());
          file->setFocus();
          Press(Qt::Key_Down);
        });
        // The choice is waited for in a step of its own, and the export starts only when the box
        // really shows the store.
        j.Step("the file is chosen", [store] {
          auto* file = ModalWindow()->findChild<QComboBox*>(QStringLiteral("edt_newfile"));
          return file && file->currentText() == store;
        }, [] {
          SaveJourneyScreen(*ModalWindow(), "report_eco");
          Click(ModalWindow()->findChild<QWidget*>(QStringLiteral("btn_exportfast")));
        });
        ChooseExportKind(j, QStringLiteral("Pdf"), pdf, [] {
          return ModalWindow() && ModalWindow()->objectName() != QLatin1String("ReportEcoForm");
        });
        j.Step("back in the dialog", [] {
          return ModalWindow() && ModalWindow()->objectName() == QLatin1String("ReportEcoForm");
        }, [pdf, store] {
          const QString text = ToolOutput("pdftotext", {QStringLiteral("-layout"), *pdf, QStringLiteral("-")});
          EXPECT_TRUE(text.contains(QStringLiteral("Demo Chemie"))) << text.toStdString();
          EXPECT_TRUE(text.contains(store)) << text.toStdString();
          const QString shots = qEnvironmentVariable("TOLVA_JOURNEY_SHOTS");
          if (!shots.isEmpty())
            QFile::copy(*pdf, shots + QStringLiteral("/report_eco_") + JourneyLanguage() + QStringLiteral(".pdf"));
          // From the store, one more Down reaches the next entry, the laboratory. The file read
          // just before has been checked by now, so the shared path may be overwritten by the
          // second export.
          auto* file = ModalWindow()->findChild<QComboBox*>(QStringLiteral("edt_newfile"));
          file->setFocus();
          Press(Qt::Key_Down);
        });
        // The laboratory is not open: its rows are read for the report.
        j.Step("the laboratory is chosen", [] {
          auto* file = ModalWindow()->findChild<QComboBox*>(QStringLiteral("edt_newfile"));
          return file && file->currentText() == QStringLiteral("Laboratoř");
        }, [] { Click(ModalWindow()->findChild<QWidget*>(QStringLiteral("btn_exportfast"))); });
        ChooseExportKind(j, QStringLiteral("Pdf"), pdf, [] {
          return ModalWindow() && ModalWindow()->objectName() != QLatin1String("ReportEcoForm");
        });
        j.Step("back in the dialog with the laboratory's report", [] {
          return ModalWindow() && ModalWindow()->objectName() == QLatin1String("ReportEcoForm");
        }, [pdf] {
          const QString text = ToolOutput("pdftotext", {QStringLiteral("-layout"), *pdf, QStringLiteral("-")});
          // The file's name tells the second document from the first, which named the store; the
          // company stands in both.
          EXPECT_TRUE(text.contains(QStringLiteral("Laboratoř"))) << text.toStdString();
          EXPECT_TRUE(text.contains(QStringLiteral("Demo Chemie"))) << text.toStdString();
          Press(Qt::Key_Escape);
        });
        j.WaitUntil("the dialog is gone", [] { return ModalWindow() == nullptr; });
      },
      kAdminUser, kAdminPassword);
}

// Started without the service after an earlier run: a list opens from the
// saved data; once the service is back the user logs in and the commands
// that change data come on.
TEST(Journeys, OfflineReadsASavedListThenReconnectsAndLogsIn) {
  // Needs two runs on one object, as the second can only read offline what the first has saved.
  // The service returns in the middle of the second run, not between runs.
  TJourneyProgram program;
  program.Run(
      [](TJourney& j, TMainForm& form) {
        j.writeSnapshot = true;
        InJourneyLanguage(j, form);
        j.WaitUntil("the home page shows", [&form] { return form.isVisible(); });
        j.Do("the home page shows the newest news", [&form] { ExpectNewestNewsShown(form); });
      },
      kAdminUser, kAdminPassword);
  program.StopService();
  // No user is passed this time, so the login after the reconnection is the first one of this run.
  // The program is captured because a step starts its service.
  program.Run([&program](TJourney& j, TMainForm& form) {
    j.Step("a message says the service is out of reach", [] { return ModalWindow() != nullptr; },
           [] { Press(Qt::Key_Return); });
    j.WaitUntil("the main window is usable", [&form] { return !ModalWindow() && form.isVisible(); });
    j.Do("screenshot", [&form] { SaveJourneyScreen(form, "offline_home"); });
    OpenList(j, form, "mtr_msdsmain");
    j.Do("nothing can be changed without a login", [] {
      auto* add = ListWindow()->findChild<QWidget*>(QStringLiteral("btn_add"));
      ASSERT_NE(add, nullptr);
      // Hidden or disabled are both accepted; what matters is that the button cannot be used.
      EXPECT_FALSE(add->isVisible() && add->isEnabled());
      SaveJourneyScreen(*ListWindow(), "offline_list");
    });
    j.WaitUntil("its status bar counts the rows", [] {
      auto* list = dynamic_cast<TvtForm*>(ListWindow());
      // With 12 rows the text must start with "12 ". The space belongs to the check, since "12"
      // alone would also match a bar that says 123.
      return list && list->StatusText(0).startsWith(QString::number(ListRows()) + QLatin1Char(' '));
    });
    // The list is closed before the login and opened again after it, so its commands are set up
    // for the user who is then logged in.
    CloseList(j);
    // The service comes back on its old port, the one in the settings file the program has already
    // read, so the program can reach it without a restart.
    j.Do("the service comes back", [&program] { program.StartService(); });
    OpenLoginDialog(j, form);
    TypeLogin(j, kAdminUser, kAdminPassword);
    j.WaitUntil("logged in", [&form] { return !ModalWindow() && Text(form.LoginButton()) == QLatin1String(kAdminUser); });
    OpenList(j, form, "mtr_msdsmain");
    // Waited for, and not checked once, as the command may come on after the rows are there.
    j.WaitUntil("the list's Přidat is on", [] {
      auto* add = ListWindow()->findChild<QWidget*>(QStringLiteral("btn_add"));
      return add && add->isVisible() && add->isEnabled();
    });
    CloseList(j);
  });
}

// The substance amounts of the file worked on: the menu entry waits for an
// open file, the default threshold finds the demo file's bulk substances with
// their masses; choosing one substance turns the threshold off.
TEST(Journeys, SubstanceAmountReportOfTheOpenFile) {
  // Starts on the home page on purpose: the same menu is opened twice, without a file and with
  // one, and its entry must change from disabled to enabled.
  TJourneyProgram program;
  auto pdf = std::make_shared<QString>();
  program.Run(
      [pdf](TJourney& j, TMainForm& form) {
        InJourneyLanguage(j, form);
        const QString amounts = InLanguage("Množství látek", "Substance amounts");
        j.Do("open the other reports without a file", [&form] {
          Click(form.findChild<TTolvaGlowButton*>(QStringLiteral("btn_reportother")));
        });
        // The menu must hold the entry and the entry must be off. A menu without it keeps the wait
        // unmet, so a missing entry is not mistaken for a disabled one.
        j.Step("the amounts wait for an open file", [amounts] {
          QMenu* menu = OpenMenu();
          if (!menu) return false;
          for (QAction* item : menu->actions())
            if (item->text() == amounts) return !item->isEnabled();
          return false;
        }, [] { Press(Qt::Key_Escape); });
        j.WaitUntil("the menu is closed", [] { return OpenMenu() == nullptr; });
        const QString store = QStringLiteral("Sklad chemikálií");
        ChooseFromButtonMenu(j, form, "btn_filemain", store);
        j.WaitUntil("the file's grid shows its products", [&form] { return FileGridRows(form) > 2; });
        ChooseFromButtonMenu(j, form, "btn_reportother", amounts);
        j.Step("its dialog opens", [] {
          return ModalWindow() && ModalWindow()->objectName() == QLatin1String("ReportAmountForm");
        }, [store] {
          auto* amount = ModalWindow()->findChild<QLineEdit*>(QStringLiteral("edt_amount"));
          ASSERT_NE(amount, nullptr);
          EXPECT_EQ(amount->text(), QStringLiteral("1000"));
          EXPECT_TRUE(ModalWindow()->windowTitle().endsWith(store)) << ModalWindow()->windowTitle().toStdString();
          // Compares the dialog's heading with the colour the current theme gives to title panels,
          // so the check follows the theme and names no colour.
          EXPECT_EQ(HeadingColour(*ModalWindow()), TitleColour());
        });
        // The default is asked for again in a step of its own, after the program's loop has had a
        // turn, so a value changed while the dialog fills itself would be noticed before the
        // export.
        j.Step("the threshold keeps its default", [] {
          auto* amount = ModalWindow()->findChild<QLineEdit*>(QStringLiteral("edt_amount"));
          return amount && amount->text() == QLatin1String("1000");
        }, [] {
          SaveJourneyScreen(*ModalWindow(), "report_amount");
          Click(ModalWindow()->findChild<QWidget*>(QStringLiteral("btn_exportfast")));
        });
        ChooseExportKind(j, QStringLiteral("Pdf"), pdf, [] {
          return ModalWindow() && ModalWindow()->objectName() != QLatin1String("ReportAmountForm");
        });
        j.Step("back in the dialog", [] {
          return ModalWindow() && ModalWindow()->objectName() == QLatin1String("ReportAmountForm");
        }, [pdf, store] {
          const QString text = ToolOutput("pdftotext", {QStringLiteral("-layout"), *pdf, QStringLiteral("-")});
          // Acetone: 1500 l at 0.79 kg/l; propane: 60 % of 2000 kg; hydrogen chloride
          // (0.83 kg) stays under the threshold.
          EXPECT_TRUE(text.contains(InLanguage("aceton", "acetone"))) << text.toStdString();
          // 1500 l x 0.79 kg/l = 1185 kg, and 0.6 x 2000 kg = 1200 kg. Both lie above the default
          // threshold of 1000, so both substances must be listed with these masses.
          EXPECT_TRUE(text.contains(QStringLiteral("1185"))) << text.toStdString();
          EXPECT_TRUE(text.contains(InLanguage("propan", "propane"))) << text.toStdString();
          EXPECT_TRUE(text.contains(QStringLiteral("1200"))) << text.toStdString();
          EXPECT_TRUE(text.contains(store)) << text.toStdString();
          // Meaningful only with the positive checks above, since an empty text would pass this
          // one too.
          EXPECT_FALSE(text.contains(InLanguage("chlorovodík", "hydrogen chloride"))) << text.toStdString();
          const QString shots = qEnvironmentVariable("TOLVA_JOURNEY_SHOTS");
          if (!shots.isEmpty())
            QFile::copy(*pdf, shots + QStringLiteral("/report_amount_") + JourneyLanguage() + QStringLiteral(".pdf"));
          // Down in the substance box picks an entry. The dialog is then left with Esc, without a
          // second export.
          ModalWindow()->findChild<QComboBox*>(QStringLiteral("edt_ein"))->setFocus();
          Press(Qt::Key_Down);
        });
        j.Step("a chosen substance turns the threshold off", [] {
          auto* amount = ModalWindow()->findChild<QLineEdit*>(QStringLiteral("edt_amount"));
          return amount && !amount->isEnabled();
        }, [] { Press(Qt::Key_Escape); });
        j.WaitUntil("the dialog is gone", [] { return ModalWindow() == nullptr; });
      },
      kAdminUser, kAdminPassword);
}

// The regulated-substances button opens the list report on the third
// regulated list; its document lists that list's substances. The lists
// entry of the other reports prints the H statements.
TEST(Journeys, RegulatedSubstancesAndStatementLists) {
  // One dialog class serves both halves. Opened from the button it has its list box hidden and
  // offers only the regulated lists; opened from the menu it starts on the H statements.
  TJourneyProgram program;
  auto pdf = std::make_shared<QString>();
  program.Run(
      [pdf](TJourney& j, TMainForm& form) {
        InJourneyLanguage(j, form);
        j.Do("click the regulated substances", [&form] {
          auto* button = form.findChild<TTolvaGlowButton*>(QStringLiteral("btn_svhc"));
          ASSERT_NE(button, nullptr);
          ASSERT_TRUE(button->isEnabled());
          Click(button);
        });
        j.Step("the list report opens on a regulated list", [] {
          return ModalWindow() && ModalWindow()->objectName() == QLatin1String("ReportListForm");
        }, [] {
          auto* list = ModalWindow()->findChild<QComboBox*>(QStringLiteral("edt_list"));
          auto* sub = ModalWindow()->findChild<QComboBox*>(QStringLiteral("edt_submenu"));
          ASSERT_TRUE(list && sub);
          // The box still exists while it is hidden, so its visibility is what tells this way of
          // opening the dialog from the other.
          EXPECT_FALSE(list->isVisible());
          EXPECT_EQ(sub->currentText(), InLanguage("Příloha XVII – omezení", "Annex XVII – restriction"));
          SaveJourneyScreen(*ModalWindow(), "report_regulated");
          Click(ModalWindow()->findChild<QWidget*>(QStringLiteral("btn_exportfast")));
        });
        ChooseExportKind(j, QStringLiteral("Pdf"), pdf, [] {
          return ModalWindow() && ModalWindow()->objectName() != QLatin1String("ReportListForm");
        });
        j.Step("back in the dialog", [] {
          return ModalWindow() && ModalWindow()->objectName() == QLatin1String("ReportListForm");
        }, [pdf] {
          const QString text = ToolOutput("pdftotext", {QStringLiteral("-layout"), *pdf, QStringLiteral("-")});
          EXPECT_TRUE(text.contains(InLanguage("toluen", "toluene"))) << text.toStdString();
          EXPECT_TRUE(text.contains(QStringLiteral("67-66-3"))) << text.toStdString();
          // Acetone is among the demo substances but must not be on this list, so the document is
          // shown to be filtered. The two substances above prove that it has content.
          EXPECT_FALSE(text.contains(InLanguage("aceton", "acetone"))) << text.toStdString();
          const QString shots = qEnvironmentVariable("TOLVA_JOURNEY_SHOTS");
          if (!shots.isEmpty())
            QFile::copy(*pdf, shots + QStringLiteral("/report_regulated_") + JourneyLanguage() + QStringLiteral(".pdf"));
          Press(Qt::Key_Escape);
        });
        // The first dialog must be gone before the menu is used again. It has the same object name
        // as the second, and the next wait would take it for the new one.
        j.WaitUntil("the dialog is gone", [] { return ModalWindow() == nullptr; });
        ChooseFromButtonMenu(j, form, "btn_reportother", InLanguage("Seznamy", "Lists"));
        j.WaitUntil("the list report opens", [] {
          return ModalWindow() && ModalWindow()->objectName() == QLatin1String("ReportListForm");
        });
        // The first list is chosen from the start: the defaults give a document.
        j.Step("the H statements are chosen", [] {
          // The box is waited for until it shows its first entry, and the export then runs with
          // nothing chosen by the journey.
          auto* list = ModalWindow()->findChild<QComboBox*>(QStringLiteral("edt_list"));
          return list && list->currentText() == InLanguage("H věty", "H statements");
        }, [] {
          SaveJourneyScreen(*ModalWindow(), "report_list");
          Click(ModalWindow()->findChild<QWidget*>(QStringLiteral("btn_exportfast")));
        });
        ChooseExportKind(j, QStringLiteral("Pdf"), pdf, [] {
          return ModalWindow() && ModalWindow()->objectName() != QLatin1String("ReportListForm");
        });
        j.Step("back in the list dialog", [] {
          return ModalWindow() && ModalWindow()->objectName() == QLatin1String("ReportListForm");
        }, [pdf] {
          const QString text = ToolOutput("pdftotext", {QStringLiteral("-layout"), *pdf, QStringLiteral("-")});
          EXPECT_TRUE(text.contains(QStringLiteral("H225"))) << text.toStdString();
          const QString shots = qEnvironmentVariable("TOLVA_JOURNEY_SHOTS");
          if (!shots.isEmpty())
            QFile::copy(*pdf, shots + QStringLiteral("/report_list_h_") + JourneyLanguage() + QStringLiteral(".pdf"));
          Press(Qt::Key_Escape);
        });
        j.WaitUntil("the list dialog is gone", [] { return ModalWindow() == nullptr; });
      },
      kAdminUser, kAdminPassword);
}

// Two data files compared by their stored amounts: one ticked file is not
// enough (a clear message, no document); with both, the document sets the
// file that is open beside the one read from the service.
TEST(Journeys, CompareTwoDataFilesByTheirStoredAmounts) {
  // Goes through the refusal first and the document second in the same dialog, which shows that
  // the message leaves the dialog and its choices usable.
  TJourneyProgram program;
  auto pdf = std::make_shared<QString>();
  program.Run(
      [pdf](TJourney& j, TMainForm& form) {
        InJourneyLanguage(j, form);
        const QString store = QStringLiteral("Sklad chemikálií");
        ChooseFromButtonMenu(j, form, "btn_filemain", store);
        j.WaitUntil("the file's grid shows its products", [&form] { return FileGridRows(form) > 2; });
        ChooseFromButtonMenu(j, form, "btn_reportother", InLanguage("Porovnání souborů", "File comparison"));
        j.Step("its dialog opens", [] {
          return ModalWindow() && ModalWindow()->objectName() == QLatin1String("ReportCompareForm");
        }, [] {
          auto* files = ModalWindow()->findChild<QListWidget*>(QStringLiteral("edt_newfile"));
          ASSERT_NE(files, nullptr);
          // The steps below use rows 0 and 1, so two files must be there before either is touched.
          ASSERT_GE(files->count(), 2);
          // Every file is ticked at first; the second one is unticked.
          EXPECT_EQ(files->item(0)->checkState(), Qt::Checked);
          files->setFocus();
          // The row is set directly and Space toggles its tick. It stays the current row, which
          // the later step relies on when it presses Space again.
          files->setCurrentRow(1);
          Press(Qt::Key_Space);
        });
        j.Step("one file is ticked", [] {
          auto* files = ModalWindow()->findChild<QListWidget*>(QStringLiteral("edt_newfile"));
          return files && files->item(0)->checkState() == Qt::Checked && files->item(1)->checkState() == Qt::Unchecked;
        }, [] { Click(ModalWindow()->findChild<QWidget*>(QStringLiteral("btn_exportfast"))); });
        // ChooseExportKind is not used here, as it expects a message that names a saved file, and
        // this one names none.
        j.Step("its menu offers Pdf", [] {
          QMenu* menu = OpenMenu();
          return menu && !menu->actions().isEmpty();
        }, [] { ClickMenuItem(OpenMenu(), QStringLiteral("Pdf")); });
        j.Step("a message asks for two files", [] {
          return ModalWindow() && ModalWindow()->objectName() != QLatin1String("ReportCompareForm");
        }, [] {
          // The message has to contain the number 2, a check that holds in each language.
          EXPECT_TRUE(DialogText(ModalWindow()).contains(QLatin1String("2"))) << DialogText(ModalWindow()).toStdString();
          Press(Qt::Key_Return);
        });
        j.Step("back in the dialog", [] {
          return ModalWindow() && ModalWindow()->objectName() == QLatin1String("ReportCompareForm");
        }, [] {
          auto* files = ModalWindow()->findChild<QListWidget*>(QStringLiteral("edt_newfile"));
          files->setFocus();
          // Row 1 is still the current one, so this Space ticks it again and both files are
          // chosen.
          Press(Qt::Key_Space);
          auto* column = ModalWindow()->findChild<QComboBox*>(QStringLiteral("edt_column"));
          column->setFocus();
          Type(InLanguage("Sklad", "Stored"));
        });
        j.Step("both files and the stored amounts are chosen", [] {
          auto* files = ModalWindow()->findChild<QListWidget*>(QStringLiteral("edt_newfile"));
          auto* column = ModalWindow()->findChild<QComboBox*>(QStringLiteral("edt_column"));
          // The column is checked by the entry's data and not by its caption, because the data are
          // the same in each language.
          return files && column && files->item(1)->checkState() == Qt::Checked &&
                 column->currentData().toString() == QLatin1String("skl");
        }, [] {
          SaveJourneyScreen(*ModalWindow(), "report_compare");
          Click(ModalWindow()->findChild<QWidget*>(QStringLiteral("btn_exportfast")));
        });
        ChooseExportKind(j, QStringLiteral("Pdf"), pdf, [] {
          return ModalWindow() && ModalWindow()->objectName() != QLatin1String("ReportCompareForm");
        });
        j.Step("back in the dialog with the document", [] {
          return ModalWindow() && ModalWindow()->objectName() == QLatin1String("ReportCompareForm");
        }, [pdf, store] {
          // In the checks below a row's amounts are matched with the white space around them.
          // "Aceton technický 50 1 " fits: 40 + 10 = 50 in the first file and 1 in the second. A
          // value such as 10 or 1,5 in the second place would not.
          const QString text = ToolOutput("pdftotext", {QStringLiteral("-layout"), *pdf, QStringLiteral("-")});
          EXPECT_TRUE(text.contains(store)) << text.toStdString();
          EXPECT_TRUE(text.contains(QStringLiteral("Laboratoř"))) << text.toStdString();
          // Product 1: 40 + 10 l stored in the open file, 1 l in the other one.
          EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Aceton technický\\s+50\\s+1\\s"))))
              << text.toStdString();
          // 0.5 l of the other file's product 11, in the document's language.
          EXPECT_TRUE(text.contains(QRegularExpression(InLanguage("\\s0,5\\s", "\\s0\\.5\\s"))))
              << text.toStdString();
          const QString shots = qEnvironmentVariable("TOLVA_JOURNEY_SHOTS");
          if (!shots.isEmpty())
            QFile::copy(*pdf, shots + QStringLiteral("/report_compare_") + JourneyLanguage() + QStringLiteral(".pdf"));
          Press(Qt::Key_Escape);
        });
        j.WaitUntil("the dialog is gone", [] { return ModalWindow() == nullptr; });
      },
      kAdminUser, kAdminPassword);
}
