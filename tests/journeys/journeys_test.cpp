// The user's journeys through the program as it really starts: the stand-in
// service with its demo data, the desktop start of main, and only the main
// window's own controls, clicked and typed at.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <memory>
#include <string_view>

#include "journey_program.h"
#include "journey_screens.h"
#include "shell/main_form.h"
#include "ui/controls/edit_btn.h"
#include "ui/controls/glow_button.h"
#include "ui/controls/metro_tile.h"
#include "ui/dialogs/query_dialog.h"

namespace {

// The list tiles of the home page.
const char* const kListTiles[] = {"mtr_legislativa", "mtr_msdsmain", "mtr_doctemplate", "mtr_eccs"};

QString Text(const QWidget* w) {
  if (auto* button = qobject_cast<const QAbstractButton*>(w)) return button->text();
  return {};
}

// The login dialog is the one modal window with a user field.
QWidget* LoginDialog() {
  QWidget* modal = ModalWindow();
  return modal && modal->findChild<TEditBtn*>(QStringLiteral("edt_user")) ? modal : nullptr;
}

// A message dialog over the login dialog.
QWidget* MessageOverLogin() {
  QWidget* modal = ModalWindow();
  return modal && qobject_cast<TTolvaQueryDialog*>(modal) && !modal->findChild<TEditBtn*>(QStringLiteral("edt_user"))
             ? modal
             : nullptr;
}

// The list window shown modally, and its grid.
QWidget* ListWindow() {
  QWidget* modal = ModalWindow();
  return modal && modal->findChild<QAbstractItemView*>(QStringLiteral("vt")) ? modal : nullptr;
}
QAbstractItemView* ListGrid() {
  QWidget* list = ListWindow();
  return list ? list->findChild<QAbstractItemView*>(QStringLiteral("vt")) : nullptr;
}
int ListRows() {
  QAbstractItemView* grid = ListGrid();
  return grid && grid->model() ? grid->model()->rowCount() : -1;
}

QWidget* EditorWindow() {
  QWidget* modal = ModalWindow();
  return modal && modal->objectName() == QLatin1String("vtEditDetailForm") ? modal : nullptr;
}

// The editor's text field labelled caption (per-language fields add their language).
TEditBtn* EditorField(const QString& caption) {
  QWidget* editor = EditorWindow();
  if (!editor) return nullptr;
  QStringList labels;
  for (TEditBtn* edit : editor->findChildren<TEditBtn*>()) {
    if (edit->LabelText().simplified() == caption) return edit;
    labels << edit->LabelText();
  }
  ADD_FAILURE() << "no field " << caption.toStdString() << " among " << labels.join(" | ").toStdString();
  return nullptr;
}

// Opens the login dialog from the login button's menu with the keyboard.
void OpenLoginDialog(TJourney& j, TMainForm& form) {
  j.Do("click the login button", [&form] { Click(form.LoginButton()); });
  j.Step("its menu opens", [] { return OpenMenu() != nullptr; }, [] {
    Press(Qt::Key_Down);
    Press(Qt::Key_Return);
  });
  j.WaitUntil("the login dialog shows", [] { return LoginDialog() != nullptr; });
}

// Types user, Return, password, Return: as a user logs in.
void TypeLogin(TJourney& j, const QString& user, const QString& password) {
  j.Do("type the user and the password", [user, password] {
    Type(user);
    Press(Qt::Key_Return);
    Type(password);
    Press(Qt::Key_Return);
  });
}

void ExpectMessage(TJourney& j, const QString& text) {
  j.Step("a message says: " + text.toStdString(), [] { return MessageOverLogin() != nullptr; }, [text] {
    EXPECT_TRUE(DialogText(MessageOverLogin()).contains(text)) << DialogText(MessageOverLogin()).toStdString();
    Press(Qt::Key_Return);
  });
  j.WaitUntil("back in the login dialog", [] { return LoginDialog() != nullptr && !MessageOverLogin(); });
}

void SwitchLanguage(TJourney& j, TMainForm& form, const QString& code, const QString& settingsCaption) {
  auto* button = form.findChild<QToolButton*>(QStringLiteral("LanguageButton"));
  j.Do("click the flag", [button] { Click(button); });
  j.Step("the language menu offers " + code.toStdString(), [code] {
    QMenu* menu = OpenMenu();
    if (!menu) return false;
    for (QAction* item : menu->actions())
      if (item->text() == code) return true;
    return false;
  }, [code] { ClickMenuItem(OpenMenu(), code); });
  j.WaitUntil("the captions are " + code.toStdString(), [&form, settingsCaption] {
    auto* setup = form.findChild<QToolButton*>(QStringLiteral("btnsetup"));
    return setup && setup->text() == settingsCaption;
  });
}

// Opens a tile's list and waits for its rows.
void OpenList(TJourney& j, TMainForm& form, const char* tile) {
  j.Do(std::string("click the tile ") + tile, [&form, tile] { Click(form.findChild<TMetroTile*>(QLatin1String(tile))); });
  j.WaitUntil("its list shows rows", [] { return ListRows() > 0; });
}

void CloseList(TJourney& j) {
  j.Do("close the list with Esc", [] {
    ListGrid()->setFocus();
    Press(Qt::Key_Escape);
  });
  j.WaitUntil("the list is gone", [] { return ListWindow() == nullptr; });
}

// Searches the open list for text: fewer rows, then all of them again.
void SearchList(TJourney& j, const QString& text) {
  auto before = std::make_shared<int>(0);
  j.Do("type into the search field", [before, text] {
    *before = ListRows();
    auto* search = ListWindow()->findChild<QLineEdit*>(QStringLiteral("edt_search"));
    search->setFocus();
    Type(text);
  });
  j.WaitUntil("the list shows only rows that match", [before] { return ListRows() > 0 && ListRows() < *before; });
  j.Do("clear the search", [] {
    auto* search = ListWindow()->findChild<QLineEdit*>(QStringLiteral("edt_search"));
    search->selectAll();
    Press(Qt::Key_Backspace);
  });
  j.WaitUntil("every row is back", [before] { return ListRows() == *before; });
}

// Sorts by the first column twice: the second order is the first one reversed.
void SortList(TJourney& j) {
  auto first = std::make_shared<QStringList>();
  auto header = [] { return static_cast<QTreeView*>(ListGrid())->header(); };
  // Each click a little further right: two clicks on one spot would make a double click.
  auto shift = std::make_shared<int>(0);
  auto clickHeader = [header, shift] {
    QHeaderView* h = header();
    *shift += 12;
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                      QPoint(h->sectionViewportPosition(0) + std::min(*shift, h->sectionSize(0) - 4), h->height() / 2));
  };
  j.Do("click the first column's header", clickHeader);
  j.Step("sorted", [header] { return header()->sortIndicatorSection() == 0; }, [first, clickHeader] {
    *first = ColumnTexts(*ListGrid(), 0);
    clickHeader();
  });
  j.WaitUntil("sorted the other way", [first] {
    QStringList reversed(first->rbegin(), first->rend());
    return ColumnTexts(*ListGrid(), 0) == reversed;
  });
}

void InJourneyLanguage(TJourney& j, TMainForm& form);

}  // namespace

TEST(Journeys, LogInAndOutWithTheKeyboard) {
  TJourneyProgram program;
  program.Run([](TJourney& j, TMainForm& form) {
    InJourneyLanguage(j, form);
    auto loginCaption = std::make_shared<QString>();
    j.Do("note the login caption", [&form, loginCaption] { *loginCaption = Text(form.LoginButton()); });
    OpenLoginDialog(j, form);
    TypeLogin(j, kAdminUser, kAdminPassword);
    j.WaitUntil("the login button names the user",
                [&form] { return !ModalWindow() && Text(form.LoginButton()) == QLatin1String(kAdminUser); });
    j.Do("click the login button", [&form] { Click(form.LoginButton()); });
    j.Step("its menu offers the logout", [] { return OpenMenu() != nullptr; }, [] {
      Press(Qt::Key_Down);
      Press(Qt::Key_Return);
    });
    j.WaitUntil("logged out", [&form, loginCaption] { return Text(form.LoginButton()) == *loginCaption; });
    j.Do("screenshot", [&form] { SaveJourneyScreen(form, "login_logout"); });
  });
}

TEST(Journeys, WrongPasswordAndUnreachableServiceSayDifferentThings) {
  TJourneyProgram program;
  program.Run([&program](TJourney& j, TMainForm& form) {
    InJourneyLanguage(j, form);
    OpenLoginDialog(j, form);
    TypeLogin(j, kAdminUser, QStringLiteral("wrong"));
    ExpectMessage(j, InLanguage("Přihlášení se nezdařilo.", "Login failed."));
    j.Do("the service goes away", [&program] { program.StopService(); });
    j.Do("type the right password", [] {
      auto* password = LoginDialog()->findChild<TEditBtn*>(QStringLiteral("edt_password"));
      password->Edit()->setFocus();
      password->Edit()->selectAll();
      Type(QString::fromLatin1(kAdminPassword));
      Press(Qt::Key_Return);
    });
    ExpectMessage(j, InLanguage("Spojení s datovou službou není k dispozici.", "There is no connection to the data service."));
    j.Do("screenshot", [] { SaveJourneyScreen(*LoginDialog(), "login_messages"); });
    j.Do("leave the dialog with Esc", [] { Press(Qt::Key_Escape); });
    j.WaitUntil("the dialog is gone", [] { return LoginDialog() == nullptr; });
  });
}

TEST(Journeys, SwitchLanguageCzEnCz) {
  TJourneyProgram program;
  program.Run([](TJourney& j, TMainForm& form) {
    SwitchLanguage(j, form, QStringLiteral("EN"), QStringLiteral("Settings"));
    j.Do("screenshot", [&form] { SaveJourneyScreen(form, "language_en"); });
    SwitchLanguage(j, form, QStringLiteral("CZ"), QStringLiteral("Nastavení"));
    j.Do("screenshot", [&form] { SaveJourneyScreen(form, "language_cz"); });
  });
}

TEST(Journeys, OpenSearchAndSortEveryList) {
  TJourneyProgram program;
  program.Run(
      [](TJourney& j, TMainForm& form) {
        InJourneyLanguage(j, form);
        int opened = 0;
        for (const char* tile : kListTiles) {
          auto* button = form.findChild<TMetroTile*>(QLatin1String(tile));
          ASSERT_NE(button, nullptr) << tile;
          if (!button->isEnabled()) {
            // A tile without its list says so.
            EXPECT_FALSE(button->toolTip().isEmpty()) << tile;
            continue;
          }
          ++opened;
          OpenList(j, form, tile);
          SortList(j);
          if (std::string_view(tile) == "mtr_eccs") SearchList(j, QStringLiteral("ethanol"));
          if (std::string_view(tile) == "mtr_msdsmain") SearchList(j, QStringLiteral("Aceton"));
          if (std::string_view(tile) == "mtr_eccs") j.Do("screenshot", [] { SaveJourneyScreen(*ListWindow(), "list_eccs"); });
          CloseList(j);
        }
        EXPECT_GE(opened, 2);
      },
      kAdminUser, kAdminPassword);
}

namespace {

// Without diacritics, as the list's search compares.
QString Folded(const QString& text) {
  QString folded;
  for (const QChar c : text.normalized(QString::NormalizationForm_D))
    if (c.category() != QChar::Mark_NonSpacing) folded += c;
  return folded;
}

// Finds the first row whose cells hold text, selects it and double-clicks it.
void OpenRowInEditor(TJourney& j, const QString& text) {
  j.Do("type the record's name into the search", [text] {
    auto* search = ListWindow()->findChild<QLineEdit*>(QStringLiteral("edt_search"));
    search->setFocus();
    search->selectAll();
    Type(text);
  });
  // The first row is the record once the search has narrowed the list.
  j.Step("the record is listed first", [text] { return ListRows() > 0 && Folded(ColumnTexts(*ListGrid(), 0).front()).contains(text, Qt::CaseInsensitive); },
         [] {
           QAbstractItemView* grid = ListGrid();
           const QPoint at = grid->visualRect(grid->model()->index(0, 0)).center();
           QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
           QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
         });
  j.WaitUntil("the editor shows", [] { return EditorWindow() != nullptr; });
}

void PressEditorButton(TJourney& j, const char* name) {
  j.Do(std::string("press ") + name, [name] {
    SaveJourneyScreen(*EditorWindow(), "editor_before");
    Click(EditorWindow()->findChild<QWidget*>(QLatin1String(name)));
  });
  j.WaitUntil("the editor is gone", [] { return EditorWindow() == nullptr && ListWindow() != nullptr; });
}

// The journey's first step in an English run: the flag menu.
void InJourneyLanguage(TJourney& j, TMainForm& form) {
  if (JourneyLanguage() == QLatin1String("EN")) SwitchLanguage(j, form, QStringLiteral("EN"), QStringLiteral("Settings"));
}

}  // namespace

TEST(Journeys, OpenARecordFromItsList) {
  TJourneyProgram program;
  program.Run(
      [](TJourney& j, TMainForm& form) {
        InJourneyLanguage(j, form);
        OpenList(j, form, "mtr_eccs");
        OpenRowInEditor(j, QStringLiteral("ethanol"));
        j.Do("the editor shows the record", [] {
          TEditBtn* cas = EditorField(QStringLiteral("CAS"));
          ASSERT_NE(cas, nullptr);
          EXPECT_EQ(cas->text(), QStringLiteral("64-17-5"));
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

QString SheetNameCaption() { return InLanguage("Název výrobku", "Product name"); }

// Types text (ASCII: the test keyboard has no other keys) into the editor's
// field labelled caption, over its text or after it.
void EnterInField(TJourney& j, const QString& caption, const QString& text, bool append = false) {
  j.Do("enter " + text.toStdString(), [caption, text, append] {
    TEditBtn* edit = EditorField(caption);
    ASSERT_NE(edit, nullptr);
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
    ASSERT_TRUE(button->isVisible() && button->isEnabled()) << name;
    Click(button);
  });
}

// The rows whose first cell holds text.
int RowsWith(const QString& text) {
  return static_cast<int>(ColumnTexts(*ListGrid(), 0).filter(text, Qt::CaseInsensitive).size());
}

}  // namespace

TEST(Journeys, EditARecordSaveAndReopen) {
  TJourneyProgram program;
  program.Run(
      [](TJourney& j, TMainForm& form) {
        InJourneyLanguage(j, form);
        const QString own = QString::fromUtf8(kOwnSheet);
        const QString changed = own + QStringLiteral(" Plus");
        OpenList(j, form, "mtr_msdsmain");
        // Pulled with the login at start, not seconds later.
        j.Do("the customer's own sheets are listed at once", [own] { EXPECT_EQ(RowsWith(own), 1); });
        // The search ignores diacritics.
        OpenRowInEditor(j, QStringLiteral("Cistic povrchu"));
        EnterInField(j, SheetNameCaption(), QStringLiteral(" Plus"), true);
        PressEditorButton(j, "btn_ok");
        CloseList(j);
        OpenList(j, form, "mtr_msdsmain");
        OpenRowInEditor(j, QStringLiteral("Cistic povrchu Demo Plus"));
        j.Do("the editor shows the change", [changed] {
          TEditBtn* edit = EditorField(SheetNameCaption());
          ASSERT_NE(edit, nullptr);
          EXPECT_EQ(edit->text(), changed);
        });
        PressEditorButton(j, "btn_cancel");
        CloseList(j);
      },
      kAdminUser, kAdminPassword);
}

namespace {

const char* const kNewSheet = "Odmastovac Journey";

// Adds a sheet from the list's own button and waits for it in the list.
void AddSheet(TJourney& j, TMainForm& form) {
  InJourneyLanguage(j, form);
  const QString name = QString::fromLatin1(kNewSheet);
  OpenList(j, form, "mtr_msdsmain");
  ClickListButton(j, "btn_add");
  j.WaitUntil("the editor shows", [] { return EditorWindow() != nullptr; });
  EnterInField(j, SheetNameCaption(), name);
  PressEditorButton(j, "btn_ok");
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
          const int row = static_cast<int>(ColumnTexts(*grid, 0).indexOf(name));
          ASSERT_GE(row, 0);
          const QModelIndex index = grid->model()->index(row, 0);
          grid->scrollTo(index);
          QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
        });
        ClickListButton(j, "btn_del");
        const QString yes = InLanguage("Ano", "Yes");
        j.Step("the list asks whether to delete it", [] { return ModalWindow() && !ListWindow(); }, [yes, name] {
          EXPECT_TRUE(DialogText(ModalWindow()).contains(name)) << DialogText(ModalWindow()).toStdString();
          QAbstractButton* confirm = nullptr;
          for (auto* button : ModalWindow()->findChildren<QAbstractButton*>())
            if (button->text().remove('&') == yes) confirm = button;
          ASSERT_NE(confirm, nullptr);
          Click(confirm);
        });
        j.WaitUntil("the record is gone", [name] { return ListWindow() && RowsWith(name) == 0; });
        j.Do("screenshot", [] { SaveJourneyScreen(*ListWindow(), "list_msds"); });
        CloseList(j);
      },
      kAdminUser, kAdminPassword);
}

TEST(Journeys, StartOffline) {
  TJourneyProgram program;
  // A first start on the service leaves the saved data behind.
  program.Run(
      [](TJourney& j, TMainForm& form) {
        j.writeSnapshot = true;
        // The language chosen stays for the next start.
        InJourneyLanguage(j, form);
        j.WaitUntil("the home page shows", [&form] { return form.isVisible(); });
      },
      kAdminUser, kAdminPassword);
  program.StopService();
  program.Run(
      [](TJourney& j, TMainForm& form) {
        j.Step("a message says the service is out of reach", [] { return ModalWindow() != nullptr; }, [] {
          const QString text = DialogText(ModalWindow());
          EXPECT_TRUE(text.contains(InLanguage("Datová služba není dostupná", "The data service cannot be reached")))
              << text.toStdString();
          EXPECT_TRUE(text.contains(InLanguage("uloženými daty", "saved data"))) << text.toStdString();
          SaveJourneyScreen(*ModalWindow(), "offline");
          Press(Qt::Key_Return);
        });
        j.WaitUntil("the main window is usable", [&form] { return !ModalWindow() && form.isVisible(); });
        j.Do("nobody is logged in", [&form] { EXPECT_NE(Text(form.LoginButton()), QLatin1String(kAdminUser)); });
      },
      kAdminUser, kAdminPassword);
}

namespace {

// A tool's standard output for a file.
QString ToolOutput(const char* tool, const QStringList& arguments) {
  QProcess run;
  run.start(QLatin1String(tool), arguments);
  run.waitForFinished(60000);
  return QString::fromUtf8(run.readAllStandardOutput());
}

// Chooses a kind in the list's fast export menu; the message names the saved
// file, whose path goes to file; Return leaves the folder closed.
void ExportListAs(TJourney& j, const QString& kind, std::shared_ptr<QString> file) {
  j.Step("the fast export is offered", [] {
    auto* button = ListWindow()->findChild<QWidget*>(QStringLiteral("btn_exportfast"));
    return button && button->isEnabled();
  }, [] { Click(ListWindow()->findChild<QWidget*>(QStringLiteral("btn_exportfast"))); });
  j.Step("its menu offers " + kind.toStdString(), [kind] {
    QMenu* menu = OpenMenu();
    if (!menu) return false;
    for (QAction* item : menu->actions())
      if (item->text() == kind) return true;
    return false;
  }, [kind] { ClickMenuItem(OpenMenu(), kind); });
  j.Step("a message names the saved file", [] { return ModalWindow() && !ListGrid(); }, [file] {
    const QString text = DialogText(ModalWindow());
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("(/.+\\.(xlsx|pdf))")).match(text);
    EXPECT_TRUE(match.hasMatch()) << text.toStdString();
    *file = match.captured(1);
    Press(Qt::Key_Return);
  });
  j.WaitUntil("back in the list", [] { return ListGrid() != nullptr; });
}

}  // namespace

// The substance list exported by its own fast export to a workbook and a PDF:
// both files are there and hold the list's rows; the PDF reads back.
TEST(Journeys, ExportAListToWorkbookAndPdf) {
  TJourneyProgram program;
  auto xlsx = std::make_shared<QString>();
  auto pdf = std::make_shared<QString>();
  program.Run(
      [xlsx, pdf](TJourney& j, TMainForm& form) {
        InJourneyLanguage(j, form);
        OpenList(j, form, "mtr_eccs");
        j.Do("screenshot", [] { SaveJourneyScreen(*ListWindow(), "list_export"); });
        ExportListAs(j, QStringLiteral("Excel"), xlsx);
        ExportListAs(j, QStringLiteral("Pdf"), pdf);
        j.Do("both files are there", [xlsx, pdf] {
          EXPECT_TRUE(QFile::exists(*xlsx)) << xlsx->toStdString();
          EXPECT_TRUE(QFile::exists(*pdf)) << pdf->toStdString();
          // The workbook is a zip whose first bytes say so.
          QFile book(*xlsx);
          ASSERT_TRUE(book.open(QIODevice::ReadOnly));
          EXPECT_EQ(book.read(2), QByteArray("PK"));
          const QString text = ToolOutput("pdftotext", {QStringLiteral("-layout"), *pdf, QStringLiteral("-")});
          EXPECT_TRUE(text.contains(QStringLiteral("64-17-5"))) << text.toStdString();
          EXPECT_TRUE(ToolOutput("pdfinfo", {*pdf}).contains(QStringLiteral("Pages:"))) << pdf->toStdString();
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
