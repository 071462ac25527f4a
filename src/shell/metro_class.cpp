// The main window's pages and the home page.
#include "shell/metro_class.h"

#include <QLabel>
#include <QStackedWidget>
#include <QTextBrowser>

#include "core/data_module.h"
#include "foundation/files_folders.h"
#include "shell/file_class.h"
#include "shell/main_form.h"
#include "shell/news_html.h"
#include "shell/program_version.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/result_table.h"
#include "ui/color_utils.h"
#include "ui/control_registry.h"
#include "ui/message_dialogs.h"
#include "ui/metro_tile.h"
#include "ui/office_controls.h"
#include "ui/office_pager.h"
#include "ui/theme_apply.h"
#include "ui/theme_sheet.h"
#include "ui/tolva_panel.h"
#include "ui/translation_rows.h"
#include "ui/ui_context.h"

namespace {

constexpr int kNewsRows = 12;

QString Utf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<int>(text.size())); }

// The number inside the "%" places of text, in order; the rest stays.
QString FillPercent(QString text, const QStringList& inserts) {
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

TMetroClass::TMetroClass(TMainForm& window) : window_(window), pager_(window.Pages()) {
  QList<TMetroTile*> tiles;
  if (QWidget* files = window.findChild<QWidget*>(QStringLiteral("PanelMainFiles")))
    for (const char* name : {"mtr_file0", "mtr_file1", "mtr_file2", "mtr_file3", "mtr_file5", "mtr_file4"})
      if (auto* tile = files->findChild<TMetroTile*>(QLatin1String(name))) tiles << tile;
  files_ = std::make_unique<TFileClass>(*this, window.findChild<TOfficeTabSet*>(QStringLiteral("TabSet")),
                                        window.findChild<QStackedWidget*>(QStringLiteral("GridHost")), tiles);
  for (TMetroTile* tile : window.findChildren<TMetroTile*>()) {
    QObject::connect(tile, &TMetroTile::clicked, &window, [this, tile] {
      switch (tile->property("tag").toInt()) {
        case 0:
          if (DataModul()) RunExternal({}, DataModul()->State().GetReportPath());
          break;
        case 1:
          window_.MainFormHelpClick(true);
          break;
        case 100:
          files_->OpenDataFile(AllControls().GetObject(tile)->ID);
          break;
        default:  // the web server and the modules come with their windows
          break;
      }
    });
  }
  ApplyColours();
  pageIndex_ = kPageData;
  ShowPage(kPageHome);
  previousPage_ = kPageHome;
}

TMetroClass::~TMetroClass() = default;

QWidget* TMetroClass::FindHomePanel(const QString& name) const {
  QWidget* home = pager_->Page(kPageHome);
  return home ? home->findChild<QWidget*>(name) : nullptr;
}

void TMetroClass::ShowPage(int page) {
  if (page == pageIndex_) return;
  window_.ClearStatusPanels({}, nullptr, true);
  window_.RegisterOpenChanged(files_->OpenCount() > 0);
  // Leaving.
  if (pageIndex_ == kPageSetup) {
    if (QWidget* login = window_.findChild<QWidget*>(QStringLiteral("LoginButton"))) login->setEnabled(true);
  } else if (pageIndex_ == kPageData) {
    window_.ClearStatusPanels({0, 1, 2, 3, 4, 5, 6}, nullptr, false);
  }
  if (page == kPageData && files_->OpenCount() == 0) page = kPageHome;
  if (page == kPageServer) page = kPageHome;  // the local web server is not part of this build
  window_.setUpdatesEnabled(false);
  previousPage_ = pageIndex_;
  pageIndex_ = page;
  if (TTolvaPanel* strip = window_.PanelStrip()) strip->setVisible(page != kPageSetup);
  pager_->SetActivePage(page);
  window_.setUpdatesEnabled(true);
  // Entering.
  switch (page) {
    case kPageHome:
      window_.SetHelpContext(10);
      files_->FillRecentFiles();
      ShowNews();
      break;
    case kPageSetup:
      if (QWidget* login = window_.findChild<QWidget*>(QStringLiteral("LoginButton"))) login->setEnabled(false);
      window_.SetHelpContext(100);
      break;
    case kPageData:
      window_.SetHelpContext(200);
      break;
    default:
      break;
  }
}

void TMetroClass::RefreshRecentFiles() { files_->FillRecentFiles(); }

void TMetroClass::ShowVersionInfo(const QString& offeredVersion) {
  auto* label = window_.findChild<QLabel*>(QStringLiteral("versionlabel"));
  if (!label || offeredVersion.isEmpty()) return;
  const bool differs = offeredVersion != QString::fromStdString(ProgramShortVersion());
  label->setVisible(differs);
  if (!differs) return;
  const QString text = QStringLiteral("<FONT color=\"%\"  size=\"9\" face=\"Segoe UI\">") +
                       Utf8(TranslatedText(UiTables(), "newversion")) + QStringLiteral("</FONT>");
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
  if (TBasicData* news = dm ? dm->Registry().GetObject(ldNews) : nullptr) {
    std::unique_ptr<TSQLTolvaTableDB> result =
        news->Select({}, {}, {"h", "c", "lastmodifieddate"}, SelectOption::OrderBy, "lastmodifieddate DESC");
    for (int r = 1; result && r <= std::min(result->RowCount(), kNewsRows); ++r)
      rows.push_back({Utf8(result->GetU(r, 0)), Utf8(result->GetU(r, 1)),
                      std::atoll(std::string(result->GetU(r, 2)).c_str())});
  }
  const TTolvaColors& theme = CurrentTheme();
  viewer->setHtml(NewsDocument(rows, dm ? Utf8(dm->State().GetLanguage()) : QStringLiteral("CZ"), StandardDPI(),
                               ColorToHtml(theme.FontHeader), ColorToHtml(theme.ButtonReport)));
}

void TMetroClass::ApplyColours() {
  const TTolvaColors& theme = CurrentTheme();
  QList<QWidget*> controls;
  QList<int> kinds;
  for (TMetroTile* tile : window_.findChildren<TMetroTile*>()) controls << tile, kinds << 0;
  ApplyThemeColours(theme, controls, kinds);
  for (int page : {kPageHome, kPageSetup}) {
    QWidget* panel = pager_->Page(page);
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, ToQColor(page == kPageHome ? theme.PanelMetro : theme.Form));
    panel->setPalette(palette);
  }
}
