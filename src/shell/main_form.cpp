// The main window: building, messages, closing, login and language.
#include "shell/register_windows.h"
#include "shell/main_form.h"

#include <QApplication>
#include <QRect>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QStackedWidget>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <boost/json.hpp>
#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>

#include "core/app_setting_json.h"
#include "core/data_module.h"
#include "foundation/files_folders.h"
#include "foundation/json_list_texts.h"
#include "foundation/log.h"
#include "platform/window_messages.h"
#include "foundation/text_conversion.h"
#include "foundation/update_message.h"
#include "shell/about_box.h"
#include "ui/dialogs/modal_run.h"
#include "ui/modal_window_runs.h"
#include "ui/measure_helpers.h"
#include "ui/text_units.h"
#include "shell/caps_lock_panel.h"
#include "shell/file_class.h"
#include "shell/local_web_server.h"
#include "shell/login_form.h"
#include "shell/metro_class.h"
#include "shell/news_html.h"
#include "shell/program_version.h"
#include "shell/setup/edit_user_form.h"
#include "shell/setup/setup_form.h"
#include "shell/strip_button.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/service_client.h"
#include "store/service_files.h"
#include "ui/lists/edit_form_pool.h"
#include "ui/controls/focus_helper.h"
#include "ui/controls/search_edit.h"
#include "ui/control_registry.h"
#include "ui/controls/glow_button.h"
#include "ui/controls/label_panel.h"
#include "ui/menu_builders.h"
#include "ui/open_external.h"
#include "ui/dialogs/message_dialogs.h"
#include "ui/dialogs/query_dialog.h"
#include "ui/controls/metro_tile.h"
#include "ui/controls/office_controls.h"
#include "ui/controls/office_pager.h"
#include "ui/theme/picture_store.h"
#include "ui/small_helpers.h"
#include "ui/theme/theme_apply.h"
#include "ui/theme/theme_sheet.h"
#include "ui/controls/tolva_panel.h"
#include "ui/editor/row_watchers.h"
#include "ui/window_helpers.h"
#include "ui/translation_rows.h"
#include "ui/ui_context.h"
#include "ui/window_services.h"

namespace {

// How soon a close held back by a running window is tried again.
constexpr int kCloseRetryMs = 50;

// Set as the last widget work of the constructor and cleared by the destructor, so MainForm()
// gives null before and after the window's life. The pointer owns nothing: the unique_ptr handed
// out by Create does.
TMainForm* g_mainForm = nullptr;

// Index into the status bar's panels, not a width. It must match the order of the AddPanel calls
// in BuildStatusBar: one panel for 0, the loop for 1 to 6, then this one.
constexpr int kHintPanel = 7;
// Stand in when the translated "statusbar" list has fewer than three texts. The order is a
// contract with UpdateThreadStatus: index 0 goes with message kind 1, index 1 with kind 3 and
// index 2 with kind 5.
constexpr const char* kStatusFallbacks[] = {"Aktualizuji soubor", "Inicializuji program soubor", "Chyba připojení"};
// Status pictures by index: idle, working, connection error, finished.
constexpr const char* kStatusPictures[] = {"info", "REPORT_ARROW", "error", "CHECK"};


// Makes a tile whose parent owns it. The name is how other code finds it again, and a null picture
// leaves the tile without one, as the recent file tiles need.
TMetroTile* MakeTile(QWidget* parent, const char* name, const QString& caption, int tag, const char* picture) {
  auto* tile = new TMetroTile(parent);
  tile->setObjectName(QLatin1String(name));
  tile->setProperty("tag", tag);
  if (picture) tile->setPicture(PictureByName(QLatin1String(picture), 32));
  SetMetroTileCaption(tile, caption);
  tile->setMinimumSize(SizeInFontUnits(*tile, 11, 3));
  return tile;
}

// The layout made here is a QVBoxLayout, and BuildHomePage relies on that: it casts layout()
// statically to add a stretch. Another layout type here would break those casts without a compile
// error.
QWidget* Column(QWidget* parent, const char* name) {
  auto* panel = new QWidget(parent);
  panel->setObjectName(QLatin1String(name));
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(8, 8, 8, 8);
  layout->setSpacing(6);
  return panel;
}

// Can be null, so the methods below test the result before they use it and then do nothing or take
// a default.
TDataModul* Module() { return DataModul(); }

constexpr const char* kNoServiceFallback = "Spojení s datovou službou není k dispozici.";
constexpr const char* kOfflineStartFallback =
    "Datová služba není dostupná. Program pracuje s uloženými daty; přihlásit se půjde, až bude služba opět "
    "dostupná.";

}  // namespace

// Null until a main form is constructed and again once it is destroyed, so a caller must test the
// result.
TMainForm* MainForm() { return g_mainForm; }

// First of two building steps: it makes the widgets, the message window and the focus helper,
// while Create adds the caption buttons and metro_. Between the two metro_ is null, which is why
// so many handlers test it.
TMainForm::TMainForm(QWidget* parent) : TAdvToolBarFormPatched(parent) {
  setObjectName(QStringLiteral("MainForm"));
  setAttribute(Qt::WA_DeleteOnClose, false);
  setMinimumSize(SizeInFontUnits(*this, 41, 43));
  resize(SizeInFontUnits(*this, 61, 53));
  SetHelpContext(10);
  BuildTopBar();
  BuildStrip();
  BuildPages();
  BuildStatusBar();
  InitControls();
  InstallRegisterWindows(*this);
  // Handle() reads this pointer without a test, so the message window has to exist before Create
  // or AfterCreate pass the handle on. Messages that reach it end in HandleMessage.
  messages_ = new TMessageWindow([this](TWindowMessage& m) { HandleMessage(m); }, this);
  // The first helper made follows the focus in every window of the program.
  focusHelper_ = new TTolvaFocusHelper(this);
  focusHelper_->setObjectName(QStringLiteral("FocusHelper"));
  // Setting show to false suppresses the helper's frame for the focused control. The test looks at
  // the parent because the focus sits in the inner edit while the TSearchEdit is the widget around
  // it.
  focusHelper_->OnShowFocus = [](QWidget* control, bool& show) {
    // A search edit draws its own frame.
    if (control && dynamic_cast<TSearchEdit*>(control->parentWidget())) show = false;
  };
  g_mainForm = this;
  // Milliseconds from a steady clock, so a change of the system time cannot upset the Esc distance
  // measured in AppKeyDown. Being a member function object, it can be replaced by another time
  // source.
  tick_ = [] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  };
  lastEscapeTick_ = tick_();
  // On the application object the filter sees the events of all widgets of the main thread, those
  // of other windows too. That is why eventFilter checks the window of the watched widget before
  // it takes a key.
  qApp->installEventFilter(this);
}

TMainForm::~TMainForm() {
  // The filter goes first, so that no event reaches eventFilter while the form is being taken
  // apart. metro_ follows while the child widgets still stand, because Qt deletes those only
  // later, in the base class.
  qApp->removeEventFilter(this);
  metro_.reset();
  if (g_mainForm == this) g_mainForm = nullptr;
}

// Second building step, run after the constructor: the caption buttons, the language, metro_ and
// the user state. AfterCreate uses what is made here and therefore has to come later.
std::unique_ptr<TMainForm> TMainForm::Create() {
  // A window of its own (no parent): the caller is its one owner.
  std::unique_ptr<TMainForm> form(MakeForm<TMainForm>().release());
  // The lambdas capture this raw pointer and not the unique_ptr, which is a local that is moved to
  // the caller on return. The connections have the form as their context and end with it.
  TMainForm* self = form.get();
  form->SetHintPanelIndex(kHintPanel);
  if (form->HelpButton()) {
    // Drops whatever was connected to the click before, so that one click runs MainFormHelpClick
    // alone and does not open two things.
    QObject::disconnect(form->HelpButton(), &QToolButton::clicked, nullptr, nullptr);
    QObject::connect(self->HelpButton(), &QToolButton::clicked, self, [self] { self->MainFormHelpClick(false); });
    // It opens at least the about box (see MainFormHelpClick).
    self->HelpButton()->show();
  }
  // The language button sits left of the help button.
  form->languageButton_ = form->AddCaptionButton(110, 18, {});
  form->languageButton_->setObjectName(QStringLiteral("LanguageButton"));
  form->languageButton_->setToolTip(QStringLiteral("Jazyk programu"));  // a flag only: it reads as its hint
  form->lngPopup_ = new QMenu(form->languageButton_);
  form->lngPopup_->setObjectName(QStringLiteral("lngPopup"));
  form->languageButton_->setMenu(form->lngPopup_);
  form->languageButton_->setPopupMode(QToolButton::InstantPopup);
  // Reached by Tab like every other command; Space opens its menu.
  form->languageButton_->setFocusPolicy(Qt::TabFocus);
  // The entries are made at each opening, so the menu follows the language in use at that moment.
  connect(self->lngPopup_, &QMenu::aboutToShow, self, [self] { self->FillLanguageMenu(); });
  // Without a data module the language is "CZ". The code is also the start of the picture name:
  // "CZ" gives "CZFLAG".
  const QString language = DataModul() ? UTF8ToStr(DataModul()->State().GetLanguage()) : QStringLiteral("CZ");
  form->languageButton_->setIcon(PictureIcon(language + QStringLiteral("FLAG")));
  UseQtTranslations(language.toStdString());
  form->TranslateControls({form->languageButton_});
  SetMainWindowHandle(form->Handle());
  // From here on the page commands work. Until now UpdateThreadStatus, AppKeyDown and
  // SettingsClick returned at once because metro_ was null.
  self->metro_ = std::make_unique<TMetroClass>(*self);
  form->SetFormCaption();
  TDataModul* dm = Module();
  // A user who is already active keeps the login and the button shows the name. Otherwise
  // LogoutClick(false) brings the button into its logged-out state without closing files or
  // changing the page.
  if (dm && dm->State().User.Active) {
    form->loginButton_->setText(UTF8ToStr(dm->State().User.UserName));
  } else {
    form->LogoutClick(false);
  }
  return form;
}

void TMainForm::AfterCreate() {
  TDataModul* dm = Module();
  if (dm && (dm->State().AppSetting.Http || dm->CmdLine().Html)) {
    // A hidden window needs the tray of a running server to come back.
    if (LocalWebServerRuns() && metro_) {
      // Reached only with a server running, whether the setting or the command line asked for the
      // server page. If the server did not start, the window stays visible and a warning is
      // logged.
      metro_->ShowPage(kPageServer);
    } else {
      TTolvaLog::Write(TLogLevel::Warning, "MainForm", "no local web server runs: the window shows as usual");
    }
  }
  SetMainWindowHandle(Handle());
  ApplyCommandStates();
  // Without the data service the user learns it at once, not from a late
  // status text: as soon as the window has painted (a window that stays
  // hidden for the server page does not wait for that).
  if (dm && !dm->Connected()) {
    // On the server page the notice is queued right away. Otherwise the flag waits for eventFilter
    // to see the first paint of this window, which clears it and queues the notice once.
    if (metro_ && metro_->PageIndex() == kPageServer) QTimer::singleShot(0, this, &TMainForm::ShowOfflineStart);
    else offlineNoticeDue_ = true;
  }
}

void TMainForm::ShowOfflineStart() {
  // The heading and the text fall back independently: if the tables hold one but not the other,
  // the dialog mixes a translated part with a built-in one.
  const std::string instruction = TranslatedText(UiTables(), "e44");
  const std::string content = TranslatedText(UiTables(), "offlinestart");
  ShowTaskDialog(content.empty() ? std::string(kOfflineStartFallback) : content,
                 instruction.empty() ? std::string(kNoServiceFallback) : instruction, {mrOk}, this, {},
                 qiWarning);
}

// The handle of the message window, not of the visible form. Passing the widget's own handle
// instead would send the posted messages past HandleMessage.
TWindowHandle TMainForm::Handle() const { return messages_->Handle(); }

// ---- building

void TMainForm::BuildTopBar() {
  auto* top = new QWidget(this);
  top->setObjectName(QStringLiteral("PanelTop"));
  top->setFixedHeight(TextLines(*top, 3));
  auto* layout = new QHBoxLayout(top);
  // Room on the right for the help and language buttons the base form puts there.
  layout->setContentsMargins(8, 4, 150, 4);
  auto* logo = new QLabel(top);
  logo->setObjectName(QStringLiteral("LogoImage"));
  logo->setPixmap(PictureByName(QStringLiteral("MAINICON"), 32));
  layout->addWidget(logo);
  layout->addStretch(1);
  btnsetup_ = new QToolButton(top);
  btnsetup_->setObjectName(QStringLiteral("btnsetup"));
  btnsetup_->setText(QStringLiteral("Nastavení"));
  btnsetup_->setIcon(PictureIcon(QStringLiteral("SETUP")));
  btnsetup_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  btnsetup_->setAutoRaise(true);
  connect(btnsetup_, &QToolButton::clicked, this, &TMainForm::SettingsClick);
  layout->addWidget(btnsetup_);
  loginButton_ = new TTolvaGlowButton(top);
  loginButton_->setObjectName(QStringLiteral("LoginButton"));
  loginButton_->setFixedWidth(FontUnits(*loginButton_, 10));
  loginPopup_ = new QMenu(loginButton_);
  loginPopup_->setObjectName(QStringLiteral("loginpopup"));
  // This must stay the first action of the menu. The visibility rule below, LogoutClick and
  // SwitchLanguage reach it as item 0 and not by its name.
  auto* login = loginPopup_->addAction(QStringLiteral("Přihlásit uživatele"));
  login->setObjectName(QStringLiteral("popup_userlogin"));
  auto* logout = loginPopup_->addAction(QStringLiteral("Odhlásit uživatele"));
  logout->setObjectName(QStringLiteral("popup_userlogout"));
  loginPopup_->addSeparator()->setObjectName(QStringLiteral("N1"));
  auto* edit = loginPopup_->addAction(QStringLiteral("Upravit uživatele"));
  edit->setObjectName(QStringLiteral("popup_useredit"));
  // The handler starts from the event loop 30 ms later, not inside the triggered signal, so the
  // menu can finish closing before a dialog opens.
  connect(edit, &QAction::triggered, this, [this] { QTimer::singleShot(30, this, &TMainForm::EditUserClick); });
  connect(login, &QAction::triggered, this, [this] { QTimer::singleShot(30, this, &TMainForm::LoginClick); });
  connect(logout, &QAction::triggered, this, [this] { QTimer::singleShot(30, this, [this] { LogoutClick(true); }); });
  connect(loginPopup_, &QMenu::aboutToShow, this, [this] {
    const bool loggedIn = Module() && Module()->State().User.Active;
    const QList<QAction*> items = loginPopup_->actions();
    // Logged out, item 0 (log in) shows and the others hide. Logged in, it is the reverse: log
    // out, the separator and edit show. An item added later falls into the second group by itself.
    for (int i = 0; i < items.size(); ++i) items[i]->setVisible(i == 0 ? !loggedIn : loggedIn);
    SetFormCaption();
  });
  loginButton_->setDropDownButton(true);
  loginButton_->setDropDownMenu(loginPopup_);
  // With a user logged in the button opens its menu, and the click must not start a login as well.
  // Logged out, FitLoginButtonToUser has switched the drop-down off and the click goes straight to
  // the login.
  connect(loginButton_, &QPushButton::clicked, this, [this] {
    if (!loginButton_->OpensDropDown()) QTimer::singleShot(30, this, &TMainForm::LoginClick);
  });
  layout->addWidget(loginButton_);
  FormLayout()->addWidget(top);
}

// The file button's panel is as wide as the button with its caption and
// arrow, in whatever language the caption is.
static void FitFilePanel(const QWidget& form) {
  auto* file = form.findChild<TTolvaGlowButton*>(QStringLiteral("btn_filemain"));
  // The 8 added pixels are the left and right margins of 4 that BuildStrip gives the panel. A size
  // hint of 90 gives 108 + 8 = 116, a hint of 140 gives 148.
  if (file && file->parentWidget()) file->parentWidget()->setFixedWidth(std::max(108, file->sizeHint().width()) + 8);
}

void TMainForm::BuildStrip() {
  auto* strip = new TTolvaPanel(this);
  strip->setObjectName(QStringLiteral("TolvaPanel"));
  TLabelPanel* files = strip->GetPanel(strip->AddPanel());
  files->setObjectName(QStringLiteral("Panel1"));
  auto* filesLayout = new QHBoxLayout(files);
  filesLayout->setContentsMargins(4, 4, 4, 4);
  auto* fileMain = new TTolvaGlowButton(QStringLiteral("Vyberte soubor"), files);
  fileMain->setObjectName(QStringLiteral("btn_filemain"));
  fileMain->setMinimumWidth(FontUnits(*fileMain, 7));
  // The register files of the user's companies, listed as the menu opens.
  auto* fileMenu = new QMenu(fileMain);
  fileMenu->setObjectName(QStringLiteral("menupopup"));
  // Filled when it opens, not here, so the list matches the user and the files of that moment.
  connect(fileMenu, &QMenu::aboutToShow, this, [this, fileMenu] { FillFileMenu(fileMenu); });
  fileMain->setDropDownButton(true);
  fileMain->setDropDownMenu(fileMenu);
  filesLayout->addWidget(fileMain);
  // Called early so that the panel has its width before the strip's minimum is added up below. It
  // is called again on resize and after a translation, when font or caption may differ.
  FitFilePanel(*this);
  TLabelPanel* modules = strip->GetPanel(strip->AddPanel());
  modules->setObjectName(QStringLiteral("pnl_main"));
  strip->SetClientAligned(modules);
  auto* layout = new QHBoxLayout(modules);
  layout->setContentsMargins(0, 4, 4, 4);
  layout->setSpacing(0);
  const std::pair<const char*, const char*> buttons[] = {
      {"btn_ches", "CHES"},          {"btn_repacc", "Průmyslové havárie"}, {"btn_risk", "Hodnocení rizik"},
      {"btn_label", "Etiketa"},      {"btn_cmr", "Přeprava"},              {"btn_repuser", "Vlastní reporty"},
      {"btn_svhc", "Regulované látky"}, {"btn_reportother", "Ostatní reporty"}};
  for (const auto& [name, caption] : buttons) {
    auto* button = new TStripButton(QString::fromUtf8(caption), modules);
    button->setObjectName(QLatin1String(name));
    button->setMinimumWidth(FontUnits(*button, 4));
    button->setFixedHeight(TitleStripHeight(*button));
    button->setProperty("leftMargin", 16);
    // Each button gets its own spacer in front. resizeEvent later walks the layout and changes
    // these spacers, so the gaps must stay layout items and not become layout spacing.
    layout->addSpacing(16);
    layout->addWidget(button);
  }
  // The buttons that start one module go through the dispatcher.
  for (const char* name : {"btn_repacc", "btn_ches", "btn_label", "btn_svhc"})
    if (auto* button = modules->findChild<TStripButton*>(QLatin1String(name)))
      connect(button, &QAbstractButton::clicked, this, [this, button] { CentralMenuClick(button); });
  if (auto* other = modules->findChild<TStripButton*>(QStringLiteral("btn_reportother"))) {
    auto* menu = new QMenu(other);
    menu->setObjectName(QStringLiteral("menu_reportother"));
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { FillOtherReportsMenu(menu); });
    other->setDropDownButton(true);
    other->setDropDownMenu(menu);
  }
  layout->addStretch(1);
  strip->setFixedHeight(TextLines(*strip, 4));
  FormLayout()->addWidget(strip);
  // The narrowest window still shows every module caption whole (narrowest spacing, 2).
  int stripWidth = files->width() + 8;
  // A button counts with at least 68 pixels plus a gap of 2, the same values resizeEvent uses for
  // its narrowest range. Eight short captions need 8 * 70 = 560; with a file panel of 116 the
  // strip asks for 116 + 8 + 560 = 684.
  for (auto* button : modules->findChildren<TStripButton*>()) stripWidth += std::max(68, button->CaptionWidth()) + 2;
  // The maximum keeps the limit the constructor set in font units, so the strip can raise the
  // minimum width but not lower it.
  setMinimumWidth(std::max(minimumWidth(), stripWidth));
}

void TMainForm::BuildPages() {
  pages_ = new TOfficePager(this);
  pages_->setObjectName(QStringLiteral("MainPager"));
  // No tab row of its own: the user changes pages through metro_. The three builders below run in
  // the order of the page numbers, 0 home, 1 settings, 2 register files.
  pages_->SetTabRowHeight(0);
  BuildHomePage();
  BuildSetupPage();
  BuildDataPage();
  FormLayout()->addWidget(pages_, 1);
}

// Page 0: the tiles, the recent files and the news.
void TMainForm::BuildHomePage() {
  auto* home = new QWidget;
  home->setObjectName(QStringLiteral("PanelMain"));
  auto* homeLayout = new QHBoxLayout(home);
  homeLayout->setContentsMargins(8, 8, 8, 8);
  QWidget* left = Column(home, "PanelLeft");
  left->layout()->addWidget(MakeTile(left, "mtr_help", QStringLiteral("Nápověda"), 1, "HELP"));
  left->layout()->addWidget(MakeTile(left, "mtr_web", QStringLiteral("Web Tolva"), 2, "REPORT_HTML"));
  left->layout()->addWidget(MakeTile(left, "mtr_outputdir", QStringLiteral("Výstupní adresář"), 0, "FILEPATH"));
  static_cast<QVBoxLayout*>(left->layout())->addStretch(1);
  QWidget* middle = Column(home, "PanelMainMiddle1");
  middle->layout()->addWidget(MakeTile(middle, "mtr_legislativa", QStringLiteral("Legislativa"), 4, "TRANSLATOR"));
  // This tile and mtr_eccs carry the same tag, 5, and two tiles of other columns differ from it
  // only by number. Code that must tell these two apart needs the object name.
  middle->layout()->addWidget(MakeTile(middle, "mtr_msdsmain", QStringLiteral("Bezpečnostní listy"), 5, "GHS07"));
  middle->layout()->addWidget(MakeTile(middle, "mtr_doctemplate", QStringLiteral("Vzory dokumentů"), 3, "REPORT_EXCEL"));
  middle->layout()->addWidget(MakeTile(middle, "mtr_eccs", QStringLiteral("Látky"), 5, "GHS02"));
  static_cast<QVBoxLayout*>(middle->layout())->addStretch(1);
  auto* version = new QLabel(middle);
  version->setObjectName(QStringLiteral("versionlabel"));
  version->setWordWrap(true);
  version->setTextFormat(Qt::RichText);
  version->hide();
  // Its anchors name info-table links ("webdl", "webcl").
  connect(version, &QLabel::linkActivated, this, [](const QString& name) { OpenInfoLink(name.toStdString()); });
  middle->layout()->addWidget(version);
  QWidget* right = Column(home, "PanelRight");
  auto* recentTitle = new QLabel(QStringLiteral("Poslední soubory"), right);
  recentTitle->setObjectName(QStringLiteral("lbl_recent"));
  right->layout()->addWidget(recentTitle);
  QWidget* files = Column(right, "PanelMainFiles");
  files->layout()->setContentsMargins(0, 0, 0, 0);
  // The list order is the order on screen from top to bottom, so mtr_file5 stands above mtr_file4.
  // The tiles start hidden and without a caption, and they share the tag 100.
  for (const char* name : {"mtr_file0", "mtr_file1", "mtr_file2", "mtr_file3", "mtr_file5", "mtr_file4"}) {
    auto* tile = MakeTile(files, name, {}, 100, nullptr);
    tile->setFixedSize(SizeInFontUnits(*tile, 15, 3));
    tile->hide();
    files->layout()->addWidget(tile);
  }
  right->layout()->addWidget(files);
  static_cast<QVBoxLayout*>(right->layout())->addStretch(1);
  QWidget* newsPanel = Column(home, "PanelMainMiddle2");
  auto* newsTitle = new QLabel(QStringLiteral("Novinky"), newsPanel);
  newsTitle->setObjectName(QStringLiteral("lbl_news"));
  auto* news = new QTextBrowser(newsPanel);
  news->setObjectName(QStringLiteral("mtr_news"));
  // Stops the browser from following links itself. Without it a click would load the address into
  // the news view, besides the handler below.
  news->setOpenLinks(false);
  news->setFrameShape(QFrame::NoFrame);
  connect(news, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
    // Only web addresses are handed to the desktop; anything else in a news text stays a text.
    if (IsOpenableNewsLink(url.toString())) OpenExternal(url.toString().toStdString(), TOpenKind::Link, this);
  });
  newsPanel->layout()->addWidget(newsTitle);
  newsPanel->layout()->addWidget(news);
  homeLayout->addWidget(left);
  homeLayout->addWidget(middle);
  homeLayout->addWidget(right);
  homeLayout->addWidget(newsPanel, 1);
  pages_->AddPage(home, QStringLiteral("Úvodní stránka"));
}

// Page 1: settings; the settings hub moves in with the settings windows.
void TMainForm::BuildSetupPage() {
  auto* setup = new QWidget;
  // ShowSetupHub looks this panel up by name and adds the settings form to its layout, below the
  // title.
  setup->setObjectName(QStringLiteral("PanelSetup"));
  auto* setupLayout = new QVBoxLayout(setup);
  auto* setupTitle = new TLabelPanel(setup);
  setupTitle->setObjectName(QStringLiteral("lbl_setup"));
  setupTitle->setText(QStringLiteral("Nastavení"));
  setupTitle->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  setupTitle->setFixedHeight(TextLines(*setupTitle, 2));
  setupLayout->addWidget(setupTitle);
  pages_->AddPage(setup, QStringLiteral("Nastavení"));
}

// Page 2: the register files.
void TMainForm::BuildDataPage() {
  auto* data = new QWidget;
  data->setObjectName(QStringLiteral("PanelData"));
  auto* dataLayout = new QVBoxLayout(data);
  dataLayout->setContentsMargins(0, 0, 0, 0);
  dataLayout->setSpacing(0);
  // The name "TabSet" is used elsewhere: ApplyColours finds the tabs by it for their style, and
  // AppKeyDown steps through them with Ctrl+Tab and Shift+Tab.
  auto* tabs = new TOfficeTabSet(data);
  tabs->setObjectName(QStringLiteral("TabSet"));
  tabs->setTabsClosable(true);
  tabs->setExpanding(false);
  dataLayout->addWidget(tabs);
  auto* gridTop = new QWidget(data);
  gridTop->setObjectName(QStringLiteral("PanelGridTop"));
  auto* gridTopLayout = new QHBoxLayout(gridTop);
  gridTopLayout->setContentsMargins(4, 2, 4, 2);
  for (const auto& [name, caption] : {std::pair{"btn_filtersetting", "Filtr"}, std::pair{"btn_aou", "Provoz"}}) {
    auto* button = new TTolvaGlowButton(QString::fromUtf8(caption), gridTop);
    button->setObjectName(QLatin1String(name));
    DisableUnbuilt(button);  // the file grid's commands come with the grid
    gridTopLayout->addWidget(button);
  }
  auto* search = new QLineEdit(gridTop);
  search->setObjectName(QStringLiteral("edt_search"));
  DisableUnbuilt(search);
  gridTopLayout->addWidget(search, 1);
  auto* view = new TTolvaGlowButton(gridTop);
  view->setObjectName(QStringLiteral("btn_view"));
  DisableUnbuilt(view);
  gridTopLayout->addWidget(view);
  dataLayout->addWidget(gridTop);
  auto* host = new QStackedWidget(data);
  host->setObjectName(QStringLiteral("GridHost"));
  dataLayout->addWidget(host, 1);
  WireDataPage(data);
  pages_->AddPage(data, QStringLiteral("Datový soubor"));
}

void TMainForm::BuildStatusBar() {
  auto* bar = new TFormStatusBar(this);
  bar->setObjectName(QStringLiteral("StatusBar"));
  bar->setMinimumHeight(22);  // room for the 16-pixel status pictures: pixels, as they are
  bar->AddPanel(20);  // 0: status picture and text
  // Narrow panels that keep the numbering: leaving one out would move the hint panel from 7 and
  // the Caps Lock panel from 8.
  for (int i = 1; i <= 6; ++i) bar->AddPanel(1);
  bar->AddPanel(0);   // 7: hints and progress
  bar->AddPanel(54);  // 8: Caps Lock
  new TCapsLockPanel(bar->Panel(8));
  // The bar lies free in the hint panel, without a layout. ShowProgressBar gives it its geometry
  // at each call.
  progress_ = new QProgressBar(bar->Panel(kHintPanel));
  progress_->setObjectName(QStringLiteral("StatusProgress"));
  progress_->setRange(0, 100);
  progress_->setTextVisible(false);
  progress_->hide();
  // The picture has a label of its own at the panel's left, so that clearing
  // the panels' texts keeps it and a text stands beside it.
  QLabel* first = bar->Panel(0);
  // The left margin of 22 leaves room for the picture, which covers x from 2 to 18. With the right
  // margin of 4 this makes the 26 pixels UpdateThreadStatus adds to the text width.
  first->setContentsMargins(22, 0, 4, 0);
  statusImage_ = new QLabel(first);
  statusImage_->setObjectName(QStringLiteral("StatusPicture"));
  statusImage_->setAlignment(Qt::AlignCenter);
  FormLayout()->addWidget(bar);
  // From the top: the panel may reach below the bar's visible height. A
  // picture of 16 pixels: its cell is in pixels.
  statusImage_->setGeometry(2, 2, 16, 16);
  // Has to come after statusImage_ exists, since SetStatusPicture without the label only stores
  // the index.
  SetStatusPicture(0);
}

// ---- messages

void TMainForm::HandleMessage(TWindowMessage& message) {
  // Entry for what is posted to Handle(), called by messages_. Each case reads the payload with
  // the reader that belongs to its message number.
  switch (message.message) {
    case WM_SERVICE_PROGRESS: {
      TThreadProgressInfo info;
      ReadProgressMessage(message, info);
      UpdateThreadStatus(info);
      break;
    }
    case WM_ROW_UPDATE: {
      // The wParam names the table and the record carries the row. Open grids and row watchers are
      // told only for an ID above 0, while the recent files are refreshed for company and file
      // rows with any ID.
      const LoadData table = static_cast<LoadData>(message.wParam);
      TUpdateRecord record;
      ReadUpdateMessage(message, record);
      // The open files' grids follow their company, file, view and workplace rows.
      if (metro_ && record.ID > 0 && (table == ldCompany || table == ldFiles || table == ldView || IsAouList(table)))
        metro_->Files().RemoteUpdate(table, record);
      if (metro_ && metro_->PageIndex() != kPageServer && (table == ldCompany || table == ldFiles))
        metro_->RefreshRecentFiles();
      // An open editor notices a colleague's save of its record.
      if (record.ID > 0) NotifyRowWatchers(table, record);
      if (FormStatusBar()) FormStatusBar()->update();
      break;
    }
    case WM_DOWNLOAD_PROGRESS: {
      TThreadProgressInfo info;
      ReadProgressMessage(message, info);
      // The caption is the path of the downloaded file. It is read whole, closed and then deleted,
      // in that order, because Windows does not delete a file that is still open this way.
      if (info.Caption.find("setup.version") != std::string::npos) {
        std::ifstream file(info.Caption, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        file.close();
        std::remove(info.Caption.c_str());
        if (metro_) metro_->ShowVersionInfo(QString::fromUtf8(text.str()).trimmed());
      }
      break;
    }
    case WM_SECOND_START:
      EnsureRestored();
      break;
    case WM_FORCE_CLOSE:
      // An lParam of 1 means close without writing the snapshot. Any other value leaves that
      // decision to the conditions in ForceClose.
      ForceClose(message.lParam == 1);
      break;
    default:
      message.payload.clear();
  }
}

void TMainForm::SetStatusPicture(int index) {
  // The index is kept even if no picture can be shown for it. Only 0 to 3 are looked up, the four
  // entries of kStatusPictures; a new picture needs the limit below raised too.
  statusPicture_ = index;
  if (!statusImage_ || index < 0 || index > 3) return;
  statusImage_->setPixmap(PictureByName(QLatin1String(kStatusPictures[index]), 16));
}

// Asks for the bar's own hidden flag and not for visibility, so the answer stays true while the
// whole window is hidden or minimised.
bool TMainForm::ProgressShown() const { return progress_ && !progress_->isHidden(); }

// The place is worked out anew at each call because the panel may have been resized since. During
// a pull the repeated kind 0 messages thereby keep the bar inside its panel.
void TMainForm::ShowProgressBar(bool on) {
  if (!progress_) return;
  QLabel* panel = FormStatusBar()->Panel(kHintPanel);
  // Inside the panel's frame, between four and twelve font units wide.
  QRect room = panel->rect().adjusted(2, 3, -2, -3);
  room.setWidth(std::clamp(room.width(), FontUnits(*panel, 4), FontUnits(*panel, 12)));
  progress_->setGeometry(room);
  progress_->setVisible(on);
}

// Turns a progress message into picture, bar and text of the status bar. Kind 0 is a step with a
// position, 1 and 3 name an item, 2 returns to idle, 4 is the finish and 5 a failed connection. On
// the server page nothing is updated.
void TMainForm::UpdateThreadStatus(const TThreadProgressInfo& info) {
  if (!metro_ || metro_->PageIndex() == kPageServer || !FormStatusBar()) return;
  TFormStatusBar* bar = FormStatusBar();
  QLabel* text = bar->Panel(0);
  // The bar takes 0 to 100. The clamp on 64 bits comes before the cast, so a very large position
  // ends at 100 and does not wrap to some other int.
  progress_->setValue(static_cast<int>(std::clamp<std::int64_t>(info.Position, 0, 100)));
  // The client knows best whether the connection stands, so its answer overrides the kind of the
  // message. Without a data module only kind 5 counts as unreachable.
  const bool reachable = Module() ? Module()->Client().Connected() : info.Kind != 5;
  // While the service is unreachable the old text stays, so a late message of kind 0, 2 or 4 does
  // not wipe out the connection error.
  if (reachable) text->clear();
  if (info.Kind == 1 || info.Kind == 3 || info.Kind == 5) {
    // Makes up for a translation that has not been done yet. The file panel and the web tile are
    // fitted afterwards because their captions may have changed with it.
    if (!Translated()) {
      Translate();
      FitFilePanel(*this);
      metro_->ApplyWebTile();
    }
    ShowProgressBar(false);
    statusTexts_.clear();
    // Read again for each message with a text, so a change of language or freshly loaded tables
    // take effect. The switch below indexes 0 to 2 without a test, so the list must leave this
    // block with at least three entries.
    for (const std::string& t : JSONArrayToTexts(TranslatorFieldText(UiTables(), "statusbar", "v"))) statusTexts_ << UTF8ToStr(t);
    if (statusTexts_.size() < 3) {
      statusTexts_.clear();
      for (const char* t : kStatusFallbacks) statusTexts_ << QString::fromUtf8(t);
    }
  }
  const QString caption = UTF8ToStr(info.Caption);
  QString shown;
  switch (info.Kind) {
    case 0:
      // A position of 100 no longer brings the bar up, so a last step arriving late does not show
      // it again. Kinds 1 to 5 hide it.
      if (info.Position < 100 && reachable) ShowProgressBar(true);
      SetStatusPicture(1);
      break;
    case 1:
      SetStatusPicture(1);
      // The detail wins over the caption when both are there, for instance a readable name over
      // the plain item name.
      shown = statusTexts_[0] + QLatin1Char(' ') + (info.Detail.empty() ? caption : UTF8ToStr(info.Detail));
      break;
    case 2:
      SetStatusPicture(0);
      ShowProgressBar(false);
      break;
    case 3:
      shown = statusTexts_[1] + QLatin1Char(' ') + caption;
      break;
    case 4:
      ShowProgressBar(false);
      SetStatusPicture(3);
      break;
    case 5:
      SetStatusPicture(2);
      shown = statusTexts_[2];
      break;
    default:
      break;
  }
  // A pull that ends or a connection that comes or goes changes what the commands can do.
  if (info.Kind != 0) ApplyCommandStates();
  // Panel 0 carries the picture and, after it, the text (picture plus text width + 26).
  if (!shown.isEmpty() || info.Kind == 1 || info.Kind == 3 || info.Kind == 5) text->setText(shown);
  const QString current = text->text();
  // 26 is the panel's left margin of 22 plus its right margin of 4. A text 120 pixels wide gives a
  // panel of 146; without text it shrinks to 20, the width it was made with.
  const int width = current.isEmpty() ? 20 : text->fontMetrics().horizontalAdvance(current) + 26;
  text->setFixedWidth(width);
  text->setToolTip(current);
}

// Answers a second start of the program. On the server page the user decides whether to stop the
// server and go to the home page; on the other pages the window simply comes to the front.
void TMainForm::EnsureRestored() {
  if (metro_ && metro_->PageIndex() == kPageServer) {
    if (ShowNumberedMessage(29, {}, {mrYes, mrNo}, this, {}, mrNo) == mrYes) {
      if (ILocalWebServer* server = LocalWebServer()) server->Stop();
      metro_->ShowPage(kPageHome);
    } else if (metro_->PageIndex() == kPageServer) {
      // The question ran its own event loop, in which the page may have changed. The server page
      // is opened again only if it is still the current one.
      metro_->OpenServerPage();
    }
    return;
  }
  if (isMinimized()) showNormal();
  show();
  raise();
  activateWindow();
}

void TMainForm::ForceClose(bool skipSnapshot) {
  // Set before close(), so that QueryClose lets the window go without asking. Dialogs still
  // running are waited for all the same, because closeEvent checks closing_ there and not this
  // flag.
  forcedClose_ = true;
  // Can switch the snapshot off but not on: it stays on only if the caller allows it, the database
  // is ready and it was on before. An unfinished store is therefore not written.
  if (TDataModul* dm = Module()) dm->SetWriteSnapshot(!skipSnapshot && dm->DatabaseReady() && dm->WriteSnapshot());
  close();
}

void TMainForm::SessionEnding() {
  // closing_ means the close is already done or under way, so a repeated notice does not write the
  // snapshot twice.
  if (closing_) return;
  TDataModul* dm = Module();
  forcedClose_ = true;
  if (dm) {
    // Nothing may pull into the store while it is written and freed.
    dm->Client().SetUpdateActive(false);
    dm->Client().PauseUpdate();
    // The files close before the snapshot is saved, and the pulls stop before both. Another order
    // could change the store while it is being written.
    if (metro_) metro_->Files().CloseAllFiles();
    dm->SetWriteSnapshot(dm->DatabaseReady() && dm->WriteSnapshot());
    dm->SaveSnapshot();
  }
  // Set before close() and not after it: closeEvent then skips the wait for dialogs, the question
  // and the closing of files, none of which can be afforded while the session ends.
  closing_ = true;
  close();
}

// ---- closing

void TMainForm::RefreshAll() {
  TDataModul* dm = Module();
  if (!dm) return;
  // The data module does the refresh and calls back for the windows it does not know. Without
  // metro_ the two callbacks for files stay empty, so dm->RefreshAll has to cope with unset ones.
  TRefreshWindows windows;
  windows.clearFormPool = [] { FormPool().Clear(); };
  if (metro_) {
    windows.closeFiles = [this] { metro_->Files().CloseAllFiles(); };
    windows.refreshRecentFiles = [this] { metro_->RefreshRecentFiles(); };
  }
  dm->RefreshAll(windows);
}

bool TMainForm::QueryClose() {
  // No question for a forced close, before metro_ exists or on the server page. Otherwise the user
  // is asked, with No as the default, so a stray Enter keeps the program open.
  if (forcedClose_ || !metro_ || metro_->PageIndex() == kPageServer) return true;
  return ShowNumberedMessage(11, {}, {mrYes, mrNo}, this, "Opravdu chcete ukončit program?", mrNo) == mrYes;
}

void TMainForm::closeEvent(QCloseEvent* event) {
  // A window still running over the files ends first: the files stay until
  // its loop returns (a forced close or the session's end reaches us then).
  if (!closing_ && ModalRunsWaiting() > 0) {
    // Each try closes the topmost dialog and starts again after kCloseRetryMs, so two nested
    // dialogs go one after the other in two tries. A dialog that refuses to close holds the main
    // window open and is asked again each time.
    event->ignore();
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != this) modal->close();
    QTimer::singleShot(kCloseRetryMs, this, &QWidget::close);
    return;
  }
  if (!closing_ && !QueryClose()) {
    event->ignore();
    return;
  }
  // Stands after both refusals, so a close that the user turns down stores no placement.
  TAdvToolBarFormPatched::closeEvent(event);  // stores the placement
  if (!closing_ && metro_ && metro_->PageIndex() != kPageHome) {
    try {
      metro_->Files().CloseAllFiles();
    } catch (const std::exception& e) {
      TTolvaLog::Write(TLogLevel::Error, "MainForm.Close", e.what());
      // Ends the process at once, without destructors or exit handlers, so nothing further touches
      // files whose closing failed halfway. The error is logged before, since nothing after this
      // line runs.
      std::_Exit(0);
    }
  }
  // From here on a further close event passes without the wait, the question and the closing of
  // files.
  closing_ = true;
  event->accept();
  // Queued, so this event is finished before the application's loop ends.
  QTimer::singleShot(0, qApp, &QCoreApplication::quit);
}

bool TMainForm::event(QEvent* event) {
  if (event->type() == QEvent::WindowActivate && firstActivation_) {
    firstActivation_ = false;
    // Runs after the activation has been handled. FirstActivation may take long or change the
    // page, and the flag cleared above keeps it to one run.
    QTimer::singleShot(0, this, &TMainForm::FirstActivation);
  }
  return TAdvToolBarFormPatched::event(event);
}

// Two cases. With a ready database it asks for an offered program version. Without one it tries to
// fill the store from the service, and if there is no connection it shows the settings page, where
// one can be set up.
void TMainForm::FirstActivation() {
  TDataModul* dm = Module();
  if (!dm) return;
  if (dm->DatabaseReady()) {
    // Its answer arrives as a download message (WM_DOWNLOAD_PROGRESS).
    if (TServiceClient* client = dm->Client().ServiceClient()) {
      const std::string offered = FetchSetupVersion(*client, Handle());
      // An answer that is there at once comes back as text and is shown here; an empty one means
      // there is nothing to show yet. The path through the message shows its text with the same
      // call.
      if (!offered.empty() && metro_) metro_->ShowVersionInfo(QString::fromStdString(offered).trimmed());
    }
    return;
  }
  // Off while the store is being filled, so a close in the middle of it does not write a partial
  // snapshot. It goes on again only once the connection test below succeeds.
  dm->SetWriteSnapshot(false);
  try {
    dm->Client().ForceUpdate(1000000);
  } catch (const std::exception& e) {
    // A failed update is only logged. What happens next depends on TestConnection alone, so an
    // error with a working connection does not lead to the settings page.
    TTolvaLog::Write(TLogLevel::Warning, "MainForm.Activate", e.what());
  }
  if (dm->Client().TestConnection()) {
    dm->SetWriteSnapshot(true);
  } else if (metro_) {
    metro_->ShowPage(kPageSetup);
  }
}

// ---- keys and size

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
  // The filter sees the paint event before the window does. The zero timer therefore lets the
  // painting finish first, and the cleared flag keeps later paints from repeating the notice.
  if (offlineNoticeDue_ && watched == this && event->type() == QEvent::Paint) {
    offlineNoticeDue_ = false;
    QTimer::singleShot(0, this, &TMainForm::ShowOfflineStart);
  }
  // Only keys of this window while no dialog runs: a dialog's keys stay its own.
  if (event->type() == QEvent::KeyPress && watched->isWidgetType() && !QApplication::activeModalWidget() &&
      static_cast<QWidget*>(watched)->window() == this) {
    auto* key = static_cast<QKeyEvent*>(event);
    // True swallows the key, so the focused control does not get it. False lets it go on as usual,
    // for instance to an edit field.
    if (AppKeyDown(key->key(), key->modifiers())) return true;
  }
  return TAdvToolBarFormPatched::eventFilter(watched, event);
}

// The program's keys ahead of the focused control. Returns true when the key is used up; before
// metro_ exists no key is.
bool TMainForm::AppKeyDown(int key, Qt::KeyboardModifiers modifiers) {
  if (!metro_) return false;
  if (key == Qt::Key_Escape) {
    // A second Esc within 200 ms (a held or bouncing key) does nothing.
    const std::int64_t now = tick_();
    // The swallowed press does not move the mark. With presses at 1000, 1150 and 1250 ms the
    // second is dropped and the third counts, being 250 ms after the first.
    if (now - lastEscapeTick_ < 200) return true;
    lastEscapeTick_ = now;
    if (metro_->PageIndex() == kPageSetup) {
      QApplication::setOverrideCursor(Qt::WaitCursor);
      metro_->ShowPreviousPage();
      QApplication::restoreOverrideCursor();
    } else if (metro_->PageIndex() == kPageData) {
      // One Esc too many must not close the open file: it closes when the user says so.
      const std::string file = StrToUTF8(metro_->Files().ActiveTabCaption());
      if (ShowNumberedMessage(34, {TVariant(file)}, {mrYes, mrNo}, this, "Zavřít soubor %?", mrNo) == mrYes)
        metro_->Files().CloseTab(-1);
    } else {
      // Esc on the remaining pages closes the window by the normal way, so QueryClose still asks
      // on the home page and lets the server page go without a question.
      close();
    }
    return true;
  }
  if (metro_->PageIndex() == kPageData && (key == Qt::Key_Tab || key == Qt::Key_Backtab)) {
    // Qt reports Shift+Tab as Key_Backtab, so both forms are tested. Shift wins over Ctrl:
    // Ctrl+Shift+Tab steps back, Ctrl+Tab forward, and a plain Tab goes on to move the focus.
    const bool shift = key == Qt::Key_Backtab || (modifiers & Qt::ShiftModifier);
    const bool ctrl = modifiers & Qt::ControlModifier;
    if (!shift && !ctrl) return false;
    return StepTabSet(findChild<QWidget*>(QStringLiteral("TabSet")), shift ? -1 : 1);
  }
  return false;
}

void TMainForm::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) return;  // the program's key filter had it
  // The modifiers must be exactly Ctrl. Ctrl+Shift+S goes to the base class, whereas F1 below is
  // refused only with Ctrl held.
  if (event->key() == Qt::Key_S && event->modifiers() == Qt::ControlModifier) {
    SettingsClick();
    return;
  }
  if (event->key() == Qt::Key_F1 && !(event->modifiers() & Qt::ControlModifier)) {
    ShowHelp(this, HelpContext());
    return;
  }
  TAdvToolBarFormPatched::keyPressEvent(event);
}

void TMainForm::resizeEvent(QResizeEvent* event) {
  TAdvToolBarFormPatched::resizeEvent(event);
  // Shown, the button has its final font.
  FitFilePanel(*this);
  // The help button (and the flag beside it) sit on the line of the header's buttons.
  if (QWidget* help = HelpButton(); help && loginButton_ && loginButton_->height() > 0) {
    // The centre is mapped into the form's coordinates because the two buttons have different
    // parents. A centre at 30 puts a help button 18 high at y = 21; one at 6 would give -3 and is
    // held at 0.
    const int centre = loginButton_->mapTo(this, loginButton_->rect().center()).y();
    help->move(help->x(), std::max(0, centre - help->height() / 2));
  }
  // Placed after the help button has moved, since it takes its position from there, 25 pixels to
  // the left.
  if (languageButton_ && HelpButton()) languageButton_->move(HelpButton()->x() - 25, HelpButton()->y());
  // The news column needs more than 780 pixels; at exactly 780 it is hidden and leaves its room to
  // the tiles.
  const bool wide = width() > 780;
  for (const char* name : {"PanelMainMiddle2"})
    if (auto* news = findChild<QWidget*>(QLatin1String(name))) news->setVisible(wide);
  const int w = width();
  // Width and gap for a window of 820 pixels or more; the ranges below shrink both. A width of 700
  // gives 68 and 2, 750 gives 69 and 6, and 800 gives 71 and 12.
  int buttonWidth = 72, margin = 16;
  if (w >= 600 && w < 720) {
    buttonWidth = 68, margin = 2;
  } else if (w >= 720 && w < 770) {
    buttonWidth = 69, margin = 6;
  } else if (w >= 770 && w < 820) {
    buttonWidth = 71, margin = 12;
  }
  if (auto* strip = findChild<QWidget*>(QStringLiteral("pnl_main"))) {
    // The cast relies on BuildStrip, which gives pnl_main a QHBoxLayout. The items alternate
    // between spacer and button and end with the stretch, a spacer too: it gets the same width but
    // keeps its stretch factor.
    auto* layout = static_cast<QHBoxLayout*>(strip->layout());
    for (int i = 0; i < layout->count(); ++i) {
      if (QLayoutItem* item = layout->itemAt(i); item->spacerItem() && item->spacerItem()->sizeHint().width() != margin)
        item->spacerItem()->changeSize(margin, 0);
      if (QWidget* button = layout->itemAt(i)->widget()) {
        // Never narrower than the caption: a cut caption reads as another word.
        auto* strip = dynamic_cast<TStripButton*>(button);
        button->setMinimumWidth(std::max(buttonWidth, strip ? strip->CaptionWidth() : 0));
        button->setProperty("leftMargin", margin);
      }
    }
    // Qt does not notice a changed spacer by itself. Without this the layout would go on with its
    // stored sizes and the new gaps would not show.
    layout->invalidate();
  }
}

// ---- colours, caption, pages

void TMainForm::ApplyColours() {
  TAdvToolBarFormPatched::ApplyColours();
  const TTolvaColors& theme = CurrentTheme();
  // Two lists read in step: entry n of the kinds belongs to entry n of the controls. Each line
  // below appends to both or, when the control is not found, to neither.
  QList<QWidget*> controls;
  QList<TStyleKind> kinds;
  for (const char* name : {"LoginButton", "btn_aou", "btn_view"})
    if (auto* w = findChild<QWidget*>(QLatin1String(name))) controls << w, kinds << TButtonStyle::Edit;
  for (const char* name : {"lbl_news", "lbl_recent"})
    if (auto* w = findChild<QWidget*>(QLatin1String(name))) controls << w, kinds << TLabelStyle::Heading;
  if (auto* tabs = findChild<QWidget*>(QStringLiteral("TabSet"))) controls << tabs, kinds << TTabSetStyle::DataFiles;
  if (auto* strip = findChild<QWidget*>(QStringLiteral("pnl_main")))
    for (auto* button : strip->findChildren<TTolvaGlowButton*>()) controls << button, kinds << TButtonStyle::Report;
  ApplyThemeColours(theme, controls, kinds);
  if (auto* gridTop = findChild<QWidget*>(QStringLiteral("PanelGridTop"))) {
    // A plain child widget does not paint its background by itself, so the ribbon colour set in
    // the palette would not be seen without this.
    gridTop->setAutoFillBackground(true);
    QPalette palette = gridTop->palette();
    palette.setColor(QPalette::Window, ToQColor(theme.Ribbon));
    gridTop->setPalette(palette);
  }
  if (metro_) metro_->ApplyColours();
}

void TMainForm::RegisterOpenChanged(bool open) {
  // The modules that need an open register file have no windows yet: they stay disabled.
  (void)open;
  ApplyCommandStates();
}

void TMainForm::SetFormCaption() {
  setWindowTitle(QStringLiteral("Tolva v ") + QString::fromStdString(ProgramFullVersion()));
}

void TMainForm::SettingsClick() {
  if (!metro_) return;
  // Works as a switch: the first use opens the settings, the next returns to the page before them.
  // The button and Ctrl+S both come here.
  if (metro_->PageIndex() != kPageSetup) {
    metro_->ShowPage(kPageSetup);
  } else {
    metro_->ShowPreviousPage();
  }
}

// On the home page the help tile opens the help while the caption button opens the about box. On
// the other pages both open the help for the current help context, provided there is any.
void TMainForm::MainFormHelpClick(bool fromTile) {
  // Without help the button opens the about box from every page.
  if (HelpAvailable() && (fromTile || !metro_ || metro_->PageIndex() != kPageHome)) {
    ShowHelp(this, HelpContext());
    return;
  }
  TFormPtr<TAboutBox> about = MakeForm<TAboutBox>(this);
  RunModal(about, this);
}

// ---- login

void TMainForm::ShowSetupHub() {
  auto* page = findChild<QWidget*>(QStringLiteral("PanelSetup"));
  if (!page) return;
  if (!setupForm_) {
    // Made at the first visit and kept, as a child of the page. Later visits only call ShowSetup,
    // which therefore has to bring the form up to date.
    setupForm_ = new TSetupForm(page);
    page->layout()->addWidget(setupForm_);
    // The hub fills the page below its title.
    if (auto* box = qobject_cast<QBoxLayout*>(page->layout())) box->setStretchFactor(setupForm_, 1);
  }
  setupForm_->ShowSetup();
}

void TMainForm::LeaveSetupHub() {
  // Null as long as the settings were never opened; there is nothing to leave then.
  if (!setupForm_) return;
  setupForm_->LeaveSetup();
  // Changed symbols, names or weight shares: the open data files are read again when opened.
  if (setupForm_->TakeReloadRequest() && metro_) {
    metro_->Files().CloseAllFiles();
    metro_->RefreshRecentFiles();
    // Queued so that the page change under way can finish before another one starts. metro_ is
    // tested again inside, because the form may be closing by the time the call runs.
    QMetaObject::invokeMethod(this, [this] { if (metro_) metro_->ShowPage(kPageHome); }, Qt::QueuedConnection);
  }
}

void TMainForm::EditUserClick() {
  TDataModul* dm = Module();
  if (!dm || !dm->State().User.Active) return;
  if (EditLoggedInUser(this)) loginButton_->setText(UTF8ToStr(dm->State().User.UserName));
}

void TMainForm::LoginClick() {
  TDataModul* dm = Module();
  if (!dm) return;
  // Ok alone does not prove a login: with a mail address given, the dialog closes with Ok after
  // asking for the password by mail. The button takes the name only when a user is really active.
  if (TLoginForm::ShowLogin(this) && dm->State().User.Active) {
    loginButton_->setText(UTF8ToStr(dm->State().User.UserName));
    if (metro_) metro_->RefreshRecentFiles();
  }
  // Also done after a cancelled dialog, so the caption, the button and the commands match whatever
  // state the data module is in now.
  SetFormCaption();
  FitLoginButtonToUser();
  ApplyCommandStates();
  if (dm->State().Verbose) {
    // Written only in verbose mode. The entry holds the active flag, the id and the name, and
    // leaves the password out.
    boost::json::object user{{"Active", dm->State().User.Active}, {"Id", dm->State().User.Id},
                             {"UserName", dm->State().User.UserName}};
    dm->LogEvent("Datamodul.State.ActiveUser", boost::json::serialize(user));
  }
}

// With fromUser the open files are closed and the home page comes up. Create passes false, as at
// that time there are no files to close and the start page is still to be chosen.
void TMainForm::LogoutClick(bool fromUser) {
  TDataModul* dm = Module();
  if (dm) dm->Client().LogoutUser();
  // Tested after the logout call: if the user is still active, the button keeps the name and the
  // files stay open.
  if (!dm || !dm->State().User.Active) {
    const QString login = loginPopup_->actions().value(0) ? loginPopup_->actions().value(0)->text() : QString();
    // The button shows the first word of the login item, so "Přihlásit uživatele" becomes
    // "Přihlásit". A menu without items gives an empty caption.
    loginButton_->setText(login.section(QLatin1Char(' '), 0, 0));
    if (fromUser && metro_) {
      metro_->Files().CloseAllFiles();
      metro_->ShowPage(kPageHome);
      metro_->RefreshRecentFiles();
    }
  }
  SetFormCaption();
  FitLoginButtonToUser();
  ApplyCommandStates();
}

void TMainForm::FitLoginButtonToUser() {
  // The drop-down belongs to a logged-in user. Its state decides in the click handler between
  // opening the menu and starting the login, so this must follow each login and logout.
  loginButton_->setDropDownButton(Module() && Module()->State().User.Active);
}

// ---- language

void TMainForm::FillLanguageMenu() {
  lngPopup_->clear();
  const QString current = Module() ? UTF8ToStr(Module()->State().GetLanguage()) : QString();
  // The languages the program is offered in carry the flag "tolva".
  ::FillLanguageMenu(lngPopup_, current, "tolva", [this](QAction* item) {
    if (!item) return;
    // The code is copied out now, because the menu and its items may be cleared before the timer
    // fires.
    const QString code = UTF8ToStr(AllControls().GetObject(item)->Value);
    QTimer::singleShot(30, this, [this, code] { SwitchLanguage(code); });
  });
}

void TMainForm::SwitchLanguage(const QString& code) {
  TDataModul* dm = Module();
  // Choosing the current language changes nothing. The flag stops a second switch from starting
  // while the first still works, for example from an event handled in between.
  if (!dm || languageSwitching_ || code.isEmpty() || code.toStdString() == dm->State().GetLanguage()) return;
  languageSwitching_ = true;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  bool switched = false;
  try {
    switched = dm->LoadLanguageData(code.toStdString());
  } catch (const std::exception& e) {
    // An exception leaves switched at false and so ends like a refused load: the windows keep
    // their language and the snapshot is not written.
    TTolvaLog::Write(TLogLevel::Error, "MainForm.Language", e.what());
  }
  if (!switched) {
    dm->SetWriteSnapshot(false);  // the store may be half switched: keep the old snapshot
  } else {
    if (metro_) {
      // The files close while the old texts still hold, before the form pool is emptied and the
      // controls are translated. The data page is left because it has no open file any more.
      metro_->Files().CloseAllFiles();
      if (metro_->PageIndex() == kPageData) metro_->ShowPage(kPageHome);
    }
    // Kept list windows hold the captions of the old language.
    FormPool().Clear();
    // Must come before the login caption is set below, since that is cut from the text of the
    // login item, which gets its new language here.
    Translate();
    // A hint on show (the flag's, as the user picked the language) is in the old language.
    ClearStatusPanels({}, FormStatusBar(), TStatusHint::Clear);
    FitFilePanel(*this);
    // Logged out, the button's caption comes from the login item's new caption.
    if (!dm->State().User.Active)
      if (QAction* login = loginPopup_->actions().value(0)) loginButton_->setText(login->text().section(QLatin1Char(' '), 0, 0));
    ApplyCommandStates();
    if (metro_) metro_->ApplyWebTile();
    dm->CacheTexts();
  }
  QApplication::restoreOverrideCursor();
  if (switched) {
    // The choice is stored only after a successful switch, so after a failed one the program
    // starts in the old language again.
    dm->Registry().StoreLocalRow(AppSettingToJson(dm->State().AppSetting), "ls");
    languageButton_->setIcon(PictureIcon(code + QStringLiteral("FLAG")));
    UseQtTranslations(code.toStdString());
    if (metro_) {
      metro_->RefreshRecentFiles();
      metro_->ShowNews();
    }
  }
  languageSwitching_ = false;
}
