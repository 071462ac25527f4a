// The main window's pages and the home page.
#include "shell/metro_class.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QMenu>
#include <QStackedWidget>
#include <QSystemTrayIcon>
#include <QTextBrowser>

#include "core/data_module.h"
#include "foundation/files_folders.h"
#include "foundation/json_list_texts.h"
#include "foundation/text_conversion.h"
#include "foundation/tolva_exception.h"
#include "records/row_fields.h"
#include "shell/file_class.h"
#include "shell/local_web_server.h"
#include "shell/main_form.h"
#include "shell/news_html.h"
#include "shell/program_version.h"
#include "shell/system_tray.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/register_files.h"
#include "store/result_table.h"
#include "ui/theme/color_utils.h"
#include "ui/control_registry.h"
#include "ui/dialogs/message_dialogs.h"
#include "ui/controls/metro_tile.h"
#include "ui/controls/office_controls.h"
#include "ui/controls/office_pager.h"
#include "ui/theme/picture_store.h"
#include "ui/theme/theme_apply.h"
#include "ui/theme/theme_sheet.h"
#include "ui/controls/tolva_panel.h"
#include "ui/open_external.h"
#include "ui/translation_rows.h"
#include "ui/ui_context.h"
#include "ui/when_shown.h"

namespace {

constexpr int kNewsRows = 12;
// The tray texts by position: stop, open, close, balloon, hint (row "m20", "t2").
constexpr const char* kTrayFallbacks[] = {"Zastavit webový server", "Otevřít", "Ukončit program",
                                          "Web Tolva běží na adrese", "Web Tolva"};
constexpr const char* kNoWebServerHint = "Místní webový server není součástí tohoto sestavení.";


// The server page's texts by position: stop, open, close, balloon, hint.
QStringList TrayTexts() {
  // Callers index positions 0 to 4 without a check, so the list must hold at least five texts. A
  // translated row of three keeps its own 0 to 2 and takes 3 and 4 from kTrayFallbacks.
  QStringList texts;
  for (const std::string& t : JSONArrayToTexts(TranslatorFieldText(UiTables(), "m20", "t2"))) texts << UTF8ToStr(t);
  for (int i = static_cast<int>(texts.size()); i < 5; ++i) texts << QString::fromUtf8(kTrayFallbacks[i]);
  return texts;
}

// Empty when there is no local web server, so the texts built from it simply end without an
// address.
QString ServerAddress() {
  const ILocalWebServer* server = LocalWebServer();
  return server ? QString::fromStdString(server->BaseURL()) : QString();
}

// The number inside the "%" places of text, in order; the rest stays.
QString FillPercent(QString text, const QStringList& inserts) {
  // The search goes on behind each inserted text, so a percent sign inside an insert is not taken
  // for the next place: "a % b %" with "5%" and "x" becomes "a 5% b x". Surplus inserts are
  // dropped, surplus places stay.
  int at = 0;
  for (const QString& insert : inserts) {
    at = text.indexOf(QLatin1Char('%'), at);
    if (at < 0) break;
    text.replace(at, 1, insert);
    at += insert.size();
  }
  return text;
}

}  // namespace

// Collects the file tiles, builds files_, connects the tiles and then shows the home page. files_
// has to exist before ShowPage, which asks it for the number of open files. The tiles go over in
// the listed order, with mtr_file5 ahead of mtr_file4, so a position in the list is not the number
// in the name.
TMetroClass::TMetroClass(TMainForm& window) : window_(window), pager_(window.Pages()) {
  QList<TMetroTile*> tiles;
  if (QWidget* files = window.findChild<QWidget*>(QStringLiteral("PanelMainFiles")))
    for (const char* name : {"mtr_file0", "mtr_file1", "mtr_file2", "mtr_file3", "mtr_file5", "mtr_file4"})
      if (auto* tile = files->findChild<TMetroTile*>(QLatin1String(name))) tiles << tile;
  files_ = std::make_unique<TFileClass>(*this, window.findChild<TOfficeTabSet*>(QStringLiteral("TabSet")),
                                        window.findChild<QStackedWidget*>(QStringLiteral("GridHost")), tiles);
  for (TMetroTile* tile : window.findChildren<TMetroTile*>()) {
    QObject::connect(tile, &TMetroTile::clicked, &window, [this, tile] {
      // A tile without the tag property reads as 0 and opens the report folder, so a tile meant
      // for the dispatcher needs a tag with no case of its own here.
      switch (tile->property("tag").toInt()) {
        case 0:
          if (DataModul()) OpenExternal(DataModul()->State().GetReportPath(), TOpenKind::Folder, &window_);
          break;
        case 1:
          window_.MainFormHelpClick(true);
          break;
        case 2:
          WebTileClick();
          break;
        case 100:
          files_->OpenDataFile(AllControls().GetObject(tile)->ID);
          break;
        default:  // the register lists, as the dispatcher has them registered
          window_.CentralMenuClick(tile);
          break;
      }
    });
  }
  ApplyColours();
  ApplyWebTile();
  // ShowPage returns at once when the page is already current. Starting from another page makes it
  // go through and run EnterPage for the home page.
  pageIndex_ = kPageData;
  ShowPage(kPageHome);
  // ShowPage has just stored kPageData here, a page that was not really shown.
  previousPage_ = kPageHome;
}

// Defined here, where file_class.h is included, because std::unique_ptr needs the complete
// TFileClass to destroy it.
TMetroClass::~TMetroClass() = default;

QWidget* TMetroClass::FindHomePanel(const QString& name) const {
  QWidget* home = pager_->Page(kPageHome);
  return home ? home->findChild<QWidget*>(name) : nullptr;
}

// Leaves the old page, switches the pager and enters the new page, in that order. LeavePage may
// close the files or send the window to the server page, so the file count is tested only after
// it. A request for the data page without open files ends on the home page, which is then entered
// again and refreshed even if it was current.
void TMetroClass::ShowPage(int page) {
  if (page == pageIndex_) return;
  window_.ClearStatusPanels({}, nullptr, TAdvToolBarFormPatched::TStatusHint::Clear);
  window_.RegisterOpenChanged(files_->OpenCount() > 0);
  if (!LeavePage(page)) return;
  if (page == kPageData && files_->OpenCount() == 0) page = kPageHome;
  // Painting stops while the strip and the page change, so that the half-switched window is not
  // drawn.
  window_.setUpdatesEnabled(false);
  previousPage_ = pageIndex_;
  pageIndex_ = page;
  // The server page is left only by stopping the server.
  if (TTolvaPanel* strip = window_.PanelStrip()) strip->setVisible(page != kPageSetup && page != kPageServer);
  // The server has no fixed pager page: EnterPage either hides the window in the tray or activates
  // serverPage_, whose index came from AddPage.
  if (page != kPageServer) pager_->SetActivePage(page);
  window_.setUpdatesEnabled(true);
  EnterPage(page);
}

// Leaves the current page for page; false when the web server's page came instead.
bool TMetroClass::LeavePage(int page) {
  if (pageIndex_ == kPageSetup) {
    window_.LeaveSetupHub();
    if (QWidget* login = window_.findChild<QWidget*>(QStringLiteral("LoginButton"))) login->setEnabled(true);
    // While the server runs, leaving the setup page leads to the server page whatever page was
    // asked for.
    if (LocalWebServerRuns() && page != kPageServer) {
      // Set first, so that the nested ShowPage does not run the setup branch and LeaveSetupHub a
      // second time.
      pageIndex_ = kPageHome;
      ShowPage(kPageServer);
      // Tells the outer ShowPage to stop, as the nested one has already switched pages.
      return false;
    }
  } else if (pageIndex_ == kPageData) {
    window_.ClearStatusPanels({0, 1, 2, 3, 4, 5, 6}, nullptr, TAdvToolBarFormPatched::TStatusHint::Keep);
  } else if (pageIndex_ == kPageServer) {
    // The web server's files go; the desktop's tabs are closed first so that
    // no tab keeps tables that are dropped under it.
    files_->CloseAllFiles();
    if (TDataModul* dm = DataModul()) CloseRegisterFiles(dm->Registry());
    // The tray icon exists only if HideInTray has run; with the server panel in the window there
    // is nothing to hide.
    if (tray_) tray_->hide();
    // The window may be minimized and hidden by HideInTray, so it is shown, raised and activated
    // again.
    window_.showNormal();
    window_.raise();
    window_.activateWindow();
  }
  return true;
}

// Runs after pageIndex_ and the pager are set, and does what each page needs on arrival. The home
// page rereads its recent files and news each time; the setup page disables the login button that
// LeavePage enables again.
void TMetroClass::EnterPage(int page) {
  switch (page) {
    case kPageHome:
      window_.SetHelpContext(10);
      window_.ApplyCommandStates();
      files_->FillRecentFiles();
      ShowNews();
      break;
    case kPageSetup:
      if (QWidget* login = window_.findChild<QWidget*>(QStringLiteral("LoginButton"))) login->setEnabled(false);
      window_.SetHelpContext(100);
      window_.ShowSetupHub();
      break;
    case kPageData:
      window_.SetHelpContext(200);
      break;
    case kPageServer:
      // Hidden without a tray icon, the window could not come back: it stays
      // and offers the server's address and commands itself.
      if (SystemTrayAvailable()) HideInTray();
      else ShowServerPanel();
      break;
    default:
      break;
  }
}

// The window goes to the tray while the web server runs.
void TMetroClass::HideInTray() {
  // Icon, menu and connection are made once and reused; only the menu's content is rebuilt on each
  // later visit.
  if (!tray_) {
    trayMenu_ = new QMenu(&window_);
    trayMenu_->setObjectName(QStringLiteral("TrayMenu"));
    tray_ = new QSystemTrayIcon(PictureIcon(QStringLiteral("MAINICON")), &window_);
    tray_->setObjectName(QStringLiteral("TrayIcon"));
    tray_->setContextMenu(trayMenu_);
    QObject::connect(tray_, &QSystemTrayIcon::activated, &window_, [this](QSystemTrayIcon::ActivationReason why) {
      // A double click opens the server's address and does not bring the window back; that takes
      // the stop command.
      if (why == QSystemTrayIcon::DoubleClick) OpenServerPage();
    });
  }
  // Must come before showMessage, because it also sets trayBalloon_.
  BuildTrayMenu();
  tray_->show();
  tray_->showMessage(QStringLiteral("Tolva"), trayBalloon_, QSystemTrayIcon::Information, 2000);
  window_.showMinimized();
  window_.hide();
}

// trayMenu_ and tray_ are created together in HideInTray, so the test of the menu covers the use
// of tray_ below as well.
void TMetroClass::BuildTrayMenu() {
  if (!trayMenu_) return;
  const QString address = ServerAddress();
  const QStringList texts = TrayTexts();
  trayMenu_->clear();
  trayMenu_->setTitle(QStringLiteral("Tolva"));
  // Each text is paired with the tag TrayMenuClick expects: 0 opens, 1 stops, 2 quits. The texts
  // come in another order, stop first, hence texts[1] with tag 0. The "-" becomes a separator and
  // its tag is not used.
  const std::pair<QString, int> items[] = {
      {texts[1] + QLatin1Char(' ') + address, 0}, {texts[0], 1}, {QStringLiteral("-"), 0}, {texts[2], 2}};
  for (const auto& [text, tag] : items) {
    if (text == QLatin1String("-")) {
      trayMenu_->addSeparator();
      continue;
    }
    QAction* item = trayMenu_->addAction(text);
    item->setData(tag);
    QObject::connect(item, &QAction::triggered, &window_, [this, tag = tag] { TrayMenuClick(tag); });
  }
  tray_->setToolTip(texts[4] + QStringLiteral(": ") + address);
  trayBalloon_ = texts[3] + QStringLiteral(": ") + address;
}

// Stands in for the tray menu with the same three commands and tags. The widgets and their pager
// page are built on the first call; the texts and the address are set on each call.
void TMetroClass::ShowServerPanel() {
  if (!serverPanel_) {
    serverPanel_ = new QWidget;
    serverPanel_->setObjectName(QStringLiteral("PanelServer"));
    auto* layout = new QVBoxLayout(serverPanel_);
    layout->addStretch(1);
    auto* state = new QLabel(serverPanel_);
    state->setObjectName(QStringLiteral("lbl_server"));
    state->setAlignment(Qt::AlignCenter);
    state->setWordWrap(true);
    state->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(state);
    const std::pair<const char*, int> commands[] = {{"btn_serveropen", 0}, {"btn_serverstop", 1}, {"btn_serverquit", 2}};
    for (const auto& [name, tag] : commands) {
      auto* row = new QHBoxLayout;
      auto* button = new QPushButton(serverPanel_);
      button->setObjectName(QLatin1String(name));
      // Outside a dialog a QPushButton ignores Enter unless it is auto-default; this lets the
      // keyboard trigger the focused command.
      button->setAutoDefault(true);
      QObject::connect(button, &QPushButton::clicked, &window_, [this, tag = tag] { TrayMenuClick(tag); });
      row->addStretch(1);
      row->addWidget(button);
      row->addStretch(1);
      layout->addLayout(row);
    }
    layout->addStretch(2);
    serverPage_ = pager_->AddPage(serverPanel_, QString());
  }
  const QString address = ServerAddress();
  const QStringList texts = TrayTexts();
  serverPanel_->findChild<QLabel*>(QStringLiteral("lbl_server"))->setText(texts[3] + QStringLiteral(": ") + address);
  serverPanel_->findChild<QPushButton*>(QStringLiteral("btn_serveropen"))->setText(texts[1] + QLatin1Char(' ') + address);
  serverPanel_->findChild<QPushButton*>(QStringLiteral("btn_serverstop"))->setText(texts[0]);
  serverPanel_->findChild<QPushButton*>(QStringLiteral("btn_serverquit"))->setText(texts[2]);
  pager_->SetActivePage(serverPage_);
  serverPanel_->findChild<QPushButton*>(QStringLiteral("btn_serverstop"))->setFocus(Qt::OtherFocusReason);
}

void TMetroClass::TrayMenuClick(int tag) {
  switch (tag) {
    case 0:
      OpenServerPage();
      break;
    case 1:
      // The server stops first; ShowPage then leaves the server page, where LeavePage closes the
      // tabs and the register files.
      if (ILocalWebServer* server = LocalWebServer()) server->Stop();
      ShowPage(kPageHome);
      break;
    case 2:
      window_.close();
      break;
    default:
      break;
  }
}

void TMetroClass::OpenServerPage() {
  if (const ILocalWebServer* server = LocalWebServer()) OpenExternal(server->BaseURL(), TOpenKind::Link, &window_);
}

// Starts the server and moves to its page. Without a connection or after a failed start the user
// gets an error and the current page stays.
void TMetroClass::WebTileClick() {
  ILocalWebServer* server = LocalWebServer();
  if (!server) return;
  TDataModul* dm = DataModul();
  if (!dm || !dm->Client().Connected()) {
    ETolvaException(TError::Err_no_connection).ShowError();
    return;
  }
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // A server that is already running is restarted, not left as it was.
  server->Stop();
  const bool started = server->Start();
  QApplication::restoreOverrideCursor();
  if (!started) {
    ETolvaException(TError::Err_admin_http).ShowError();
    return;
  }
  ShowPage(kPageServer);
}

void TMetroClass::ApplyWebTile() {
  QWidget* tile = window_.findChild<TMetroTile*>(QStringLiteral("mtr_web"));
  if (!tile) return;
  const bool present = LocalWebServer() != nullptr;
  tile->setEnabled(present);
  if (present) return;
  const std::string hint = TranslatedText(UiTables(), "mtr_web_none");
  tile->setToolTip(hint.empty() ? QString::fromUtf8(kNoWebServerHint) : UTF8ToStr(hint));
}

void TMetroClass::RefreshRecentFiles() { files_->FillRecentFiles(); }

// Any difference shows the label, an older offered version included; an equal one hides it, and an
// empty one leaves it as it is.
void TMetroClass::ShowVersionInfo(const QString& offeredVersion) {
  auto* label = window_.findChild<QLabel*>(QStringLiteral("versionlabel"));
  if (!label || offeredVersion.isEmpty()) return;
  const bool differs = offeredVersion != QString::fromStdString(ProgramShortVersion());
  label->setVisible(differs);
  if (!differs) return;
  const QString text = QStringLiteral("<span style=\"color:%; font-size:9pt\">") +
                       UTF8ToStr(TranslatedText(UiTables(), "newversion")) + QStringLiteral("</span>");
  // The inserts follow the places in order: the first fills the colour in the span, the other five
  // belong to the translated text as bold version, opening and closing of the first link, then of
  // the second. A translation must keep its places in that order. The version is escaped so that
  // its characters are not read as markup.
  label->setText(FillPercent(text, {label->palette().color(QPalette::WindowText).name().toUpper(),
                                    QStringLiteral("<b>") + offeredVersion.toHtmlEscaped() + QStringLiteral("</b>"),
                                    QStringLiteral("<A href=\"webdl\">"), QStringLiteral("</A><br>"),
                                    QStringLiteral("<br><A href=\"webcl\">"), QStringLiteral("</A>")}));
}

void TMetroClass::ShowNews() {
  QWidget* panel = FindHomePanel(QStringLiteral("PanelMainMiddle2"));
  auto* viewer = panel ? panel->findChild<QTextBrowser*>(QStringLiteral("mtr_news")) : nullptr;
  if (!viewer) return;
  std::vector<TNewsRow> rows;
  TDataModul* dm = DataModul();
  if (dm)
    for (const TNewsItem& item : NewestNews(dm->Registry(), kNewsRows))
      rows.push_back({UTF8ToStr(item.heading), UTF8ToStr(item.text), item.modified});
  const TTolvaColors& theme = CurrentTheme();
  // Without the data module the document is still built, with no rows and the language "CZ".
  QString html = NewsDocument(rows, dm ? UTF8ToStr(dm->State().GetLanguage()) : QStringLiteral("CZ"), StandardDPI(),
                              ColorToHtml(theme.FontHeader), ColorToHtml(theme.ButtonReport));
  // Laid out once, at the width the page shows at.
  WhenShown(viewer, [viewer, html = std::move(html)] { viewer->setHtml(html); });
}

void TMetroClass::ApplyColours() {
  const TTolvaColors& theme = CurrentTheme();
  QList<QWidget*> controls;
  QList<TStyleKind> kinds;
  // ApplyThemeColours gets two parallel lists; adding to both in one step keeps each tile matched
  // with its kind.
  for (TMetroTile* tile : window_.findChildren<TMetroTile*>()) controls << tile, kinds << TPlainStyle::Standard;
  ApplyThemeColours(theme, controls, kinds);
  for (int page : {kPageHome, kPageSetup}) {
    QWidget* panel = pager_->Page(page);
    // The Window colour set below is painted across the panel only with auto-fill on.
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, ToQColor(page == kPageHome ? theme.PanelMetro : theme.Form));
    panel->setPalette(palette);
  }
}
