// Register-file tabs and recent files.
#include "shell/file_class.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QStackedWidget>
#include <memory>
#include <QVBoxLayout>

#include "core/data_module.h"
#include "foundation/log.h"
#include "foundation/text_conversion.h"
#include "shell/metro_class.h"
#include "shell/main_form.h"
#include "records/recent_files.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/result_table.h"
#include "ui/control_registry.h"
#include "ui/dialogs/message_dialogs.h"
#include "ui/controls/metro_tile.h"
#include "ui/controls/office_controls.h"
#include "ui/small_helpers.h"
#include "ui/window_services.h"


namespace {

constexpr int kRecentPerCustomer = 6;

TAllData* Tables() { return DataModul() ? &DataModul()->Registry() : nullptr; }

}  // namespace

int RecentFileFontSize(const QString& fileName) {
  if (fileName.size() < 22) return 11;
  return fileName.size() <= 27 ? 9 : 8;
}

QString RecentFileCaption(const QString& fileName, const QString& company) {
  // Point sizes as styles: Qt draws every HTML <font size> at one large size.
  return QStringLiteral("<p><span style=\"font-size:%1pt\"><b>%2</b></span><br>"
                        "<span style=\"font-size:9pt\">%3</span></p>")
      .arg(RecentFileFontSize(fileName))
      .arg(fileName.toHtmlEscaped(), company.toHtmlEscaped());
}

QString FitCompanyCaption(const QString& caption, int width) {
  // The caption's font: the program's own at the caption's 9 points.
  QFont font = QApplication::font();
  font.setPointSize(9);
  const QFontMetrics metrics(font);
  if (metrics.horizontalAdvance(caption) <= width) return caption;
  QString cut = caption;
  while (!cut.isEmpty() && metrics.horizontalAdvance(cut) > width) cut.chop(1);
  cut.chop(3);
  return cut + QStringLiteral(" ...");
}

TFileClass::TFileClass(TMetroClass& metro, TOfficeTabSet* tabSet, QStackedWidget* host, QList<TMetroTile*> recentTiles)
    : metro_(metro), tabSet_(tabSet), host_(host), recentTiles_(std::move(recentTiles)) {
  if (!tabSet_) return;
  QObject::connect(tabSet_, &QTabBar::currentChanged, tabSet_, [this](int index) { ShowTab(index); });
  QObject::connect(tabSet_, &QTabBar::tabCloseRequested, tabSet_, [this](int index) { CloseTab(index); });
}

QWidget* TFileClass::MakeTabPage(const TFileTab& tab) {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("FileTab_") + QString::number(tab.FileID));
  auto* layout = new QVBoxLayout(page);
  auto* name = new QLabel(UTF8ToStr(tab.TableName), page);
  name->setObjectName(QStringLiteral("lbl_filename"));
  QFont font = name->font();
  font.setPointSize(font.pointSize() + 4);
  font.setBold(true);
  name->setFont(font);
  std::int64_t rows = 0;
  if (TAllData* tables = Tables())
    if (TBasicData* items = tables->GetObject(tab.LD)) rows = items->Count();
  auto* count = new QLabel(QString::number(rows), page);
  count->setObjectName(QStringLiteral("lbl_rowcount"));
  layout->addWidget(name);
  layout->addWidget(count);
  layout->addStretch(1);
  return page;
}

bool TFileClass::OpenDataFile(std::int64_t fileId) {
  if (const int open = TabOfFile(fileId); open >= 0) {
    tabSet_->setCurrentIndex(open);
    metro_.ShowPage(kPageData);
    return true;
  }
  TAllData* tables = Tables();
  if (!tables) return false;
  const std::optional<TRegisterFileRow> file = RegisterFileById(*tables, fileId);
  if (!file) return false;
  TFileTab tab;
  tab.FileID = fileId;
  const std::uint8_t result = WindowServices().OpenRegisterFile(fileId, tab.Slots);
  if (result != kFileOpened) {
    TTolvaLog::Write(TLogLevel::Warning, "FileClass.Open", "file " + std::to_string(fileId) + " not opened: " +
                                                              std::to_string(result));
    return false;
  }
  tab.LD = tab.Slots.items;
  tab.TableName = file->name;
  tab.CompanyID = file->companyId;
  const QString caption = UTF8ToStr(file->filename);
  tab.Grid = MakeTabPage(tab);
  if (auto* name = tab.Grid->findChild<QLabel*>(QStringLiteral("lbl_filename"))) name->setText(caption);
  host_->addWidget(tab.Grid);
  tabs_.push_back(tab);
  const int index = tabSet_->addTab(caption);
  tabSet_->setCurrentIndex(index);
  ShowTab(index);
  metro_.ShowPage(kPageData);
  return true;
}

void TFileClass::ShowTab(int index) {
  if (index < 0 || index >= OpenCount() || !host_) return;
  if (tabs_[index].Grid) host_->setCurrentWidget(tabs_[index].Grid);
}

int TFileClass::TabOfFile(std::int64_t fileId) const {
  for (std::size_t i = 0; i < tabs_.size(); ++i)
    if (tabs_[i].FileID == fileId) return static_cast<int>(i);
  return -1;
}

bool TFileClass::CloseTab(int index) {
  if (index < 0 && tabSet_) index = tabSet_->currentIndex();
  if (index < 0 || index >= OpenCount()) return false;
  CloseFileOfTab(tabs_[index]);
  tabs_.erase(tabs_.begin() + index);
  if (tabSet_) tabSet_->removeTab(index);
  if (tabs_.empty()) metro_.ShowPage(kPageHome);
  return true;
}

void TFileClass::CloseAllFiles() {
  while (!tabs_.empty()) {
    CloseFileOfTab(tabs_.back());
    tabs_.pop_back();
  }
  if (tabSet_)
    while (tabSet_->count() > 0) tabSet_->removeTab(0);
}

void TFileClass::CloseFileOfTab(const TFileTab& tab) {
  AddRecentFile(tab);
  if (TAllData* tables = Tables()) CloseRegisterFile(*tables, tab.Slots);
  // The page goes with its tab: the host gives it up to be freed here.
  if (!tab.Grid) return;
  if (host_) host_->removeWidget(tab.Grid);
  std::unique_ptr<QWidget> page(tab.Grid.data());
}

void TFileClass::AddRecentFile(const TFileTab& tab) {
  // Recording a recent file never stops a close.
  try {
    if (TAllData* tables = Tables())
      AddRecentFileRow(*tables, tables->State().CustomerCode, tab.CompanyID, tab.TableName, kRecentPerCustomer);
  } catch (const std::exception& e) {
    TTolvaLog::Write(TLogLevel::Warning, "FileClass.Recent", e.what());
  }
}

void TFileClass::FillRecentFiles() {
  TAllData* tables = Tables();
  int used = 0;
  if (tables && tables->State().User.Active) {
    for (const TRecentFileRow& recent : RecentFileRows(*tables)) {
      if (used >= recentTiles_.size()) break;
      if (recent.customer != tables->State().CustomerCode || !UserHasCompany(tables->State().User, recent.companyId))
        continue;
      const std::optional<TRegisterFileRow> file = RegisterFileByName(*tables, recent.tableName);
      if (!file) {
        // The file is gone: its recent row goes too.
        DeleteRecentFileRow(*tables, recent.rowId);
        continue;
      }
      QString companyCaption;
      if (const std::optional<TCompanyName> company = CompanyNameOf(*tables, recent.companyId))
        companyCaption = FormatWithParens(UTF8ToStr(company->name), UTF8ToStr(company->place));
      TMetroTile* tile = recentTiles_[used++];
      AllControls().GetObject(tile)->ID = file->id;
      tile->setCaption(RecentFileCaption(UTF8ToStr(file->filename), FitCompanyCaption(companyCaption, tile->width() - 60)));
      tile->show();
    }
  }
  for (int i = used; i < recentTiles_.size(); ++i) recentTiles_[i]->hide();
}
