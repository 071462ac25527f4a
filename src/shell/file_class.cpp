// Register-file tabs and recent files.
#include "shell/file_class.h"

#include <QDropEvent>
#include <QTimer>

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QStackedWidget>
#include <memory>
#include <QVBoxLayout>
#include <QAbstractButton>
#include <QLineEdit>
#include <QSignalBlocker>

#include "core/data_module.h"
#include "foundation/log.h"
#include "foundation/text_conversion.h"
#include "foundation/text_search.h"
#include "shell/file_grid.h"
#include "ui/grid/grid_view.h"
#include "shell/metro_class.h"
#include "foundation/tolva_exception.h"
#include "ui/translation_rows.h"
#include "ui/ui_context.h"
#include "ui/controls/form_status_bar.h"
#include "store/table_data.h"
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

// Null until the data module exists and after it is gone, so callers test the result each time.
TAllData* Tables() { return DataModul() ? &DataModul()->Registry() : nullptr; }

}  // namespace

// Longer names get smaller type: 21 characters still give 11 points, 22 to 27 give 9, and 28 or
// more give 8.
int RecentFileFontSize(const QString& fileName) {
  if (fileName.size() < 22) return 11;
  return fileName.size() <= 27 ? 9 : 8;
}

// The first arg fills %1. The second replaces %2 and %3 in one pass, so a file name that itself
// contains "%3" is not taken for a placeholder. Both texts are escaped because the caption is
// HTML.
QString RecentFileCaption(const QString& fileName, const QString& company) {
  // Point sizes as styles: Qt draws every HTML <font size> at one large size.
  return QStringLiteral("<p><span style=\"font-size:%1pt\"><b>%2</b></span><br>"
                        "<span style=\"font-size:9pt\">%3</span></p>")
      .arg(RecentFileFontSize(fileName))
      .arg(fileName.toHtmlEscaped(), company.toHtmlEscaped());
}

// Shortens by measured pixels, not by a character count. If 30 of 40 characters fit, the text is
// cut to 30, loses three more to make room and ends as 27 characters plus " ...". A width too
// small for any character leaves just " ...", since chop on an empty string does nothing.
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

namespace {

// A product dragged from the active grid onto a file's tab: without Shift
// and Ctrl a copy, with either a move.
class TTabDropFilter : public QObject {
 public:
  TTabDropFilter(TFileClass& files, QTabBar* tabs) : QObject(tabs), files_(files), tabs_(tabs) {}
  // Drag and drop events are answered here with true, so the tab bar does not see them; everything
  // else goes the normal way.
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::DragEnter:
      case QEvent::DragMove: {
        // One cast serves both events: Qt's drag enter and drag move events derive from
        // QDropEvent.
        auto* drag = static_cast<QDropEvent*>(event);
        TFileGrid* grid = files_.ActiveGrid();
        // Accepts only a drag that began in the active grid's own tree, carries a row id above 0
        // and is over a tab; drags from other widgets or programs are ignored.
        const bool ours = grid && drag->source() == grid->Tree() && grid->DraggedRow() > 0 &&
                          tabs_->tabAt(drag->position().toPoint()) >= 0;
        if (ours) drag->acceptProposedAction();
        else drag->ignore();
        return true;
      }
      case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const int index = tabs_->tabAt(drop->position().toPoint());
        const TItemTransfer transfer = drop->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)
                                           ? TItemTransfer::Move
                                           : TItemTransfer::Copy;
        drop->acceptProposedAction();
        // The question runs after the drag has ended.
        TFileGrid* grid = files_.ActiveGrid();
        // The id is read now and passed by value, so the delayed call does not depend on the grid
        // still remembering its dragged row. Without a grid it is -1, which DropOnTab refuses.
        const std::int64_t id = grid ? grid->DraggedRow() : -1;
        // The tab bar is the timer's context and this filter's parent: if the bar goes first, the
        // call is dropped and never reaches a deleted filter.
        QTimer::singleShot(0, tabs_, [this, index, transfer, id] { files_.DropOnTab(index, transfer, id); });
        return true;
      }
      default:
        return QObject::eventFilter(watched, event);
    }
  }

 private:
  TFileClass& files_;
  QTabBar* tabs_;
};

}  // namespace

// Checks index and id again because it runs a turn of the event loop after the drop, when a tab
// may have closed. An index of -1 means the drop missed the tabs.
bool TFileClass::DropOnTab(int index, TItemTransfer transfer, std::int64_t itemId) {
  TFileGrid* source = ActiveGrid();
  if (!source || index < 0 || index >= OpenCount() || itemId <= 0) return false;
  TFileGrid* target = tabs_[static_cast<std::size_t>(index)].Grid.data();
  if (!target) return false;
  // Puts the id back into the grid, because CopyDraggedRow takes no row of its own as an argument.
  source->SetDraggedRow(itemId);
  return source->CopyDraggedRow(transfer, target->Items());
}

TFileClass::TFileClass(TMetroClass& metro, TOfficeTabSet* tabSet, QStackedWidget* host, QList<TMetroTile*> recentTiles)
    : metro_(metro), tabSet_(tabSet), host_(host), recentTiles_(std::move(recentTiles)) {
  if (!tabSet_) return;
  tabSet_->setAcceptDrops(true);
  tabSet_->installEventFilter(new TTabDropFilter(*this, tabSet_));
  QObject::connect(tabSet_, &QTabBar::currentChanged, tabSet_, [this](int index) { ShowTab(index); });
  QObject::connect(tabSet_, &QTabBar::tabCloseRequested, tabSet_, [this](int index) { CloseTab(index); });
}

// Releases the slots first if the items table had taken one, so the caller must not close them
// again. The file limit is only shown, a file that did not load is only logged, and any other
// result is both logged and shown.
void TFileClass::ReportOpenFailure(std::uint8_t result, std::int64_t fileId, const TFileSlots& fileSlots) {
  TAllData* tables = Tables();
  if (tables && fileSlots.items != ldNone) CloseRegisterFile(*tables, fileSlots);
  switch (result) {
    case kFileTooMany:
      ETolvaException(TError::Err_open_filelimit,
                      {"TFileGrid", "Error MaxFiles", "MaxFiles: " + std::to_string(tables ? tables->OpenDataFileCount() : 0)})
          .ShowError();
      break;
    case kFileNotLoaded:
      // The file's tables did not load: a connection failure, logged.
      ETolvaException(TError::Err_connection_server, {"TFileGrid.CreateForm", "UpdThread failure", std::to_string(fileId)})
          .LogError();
      break;
    default: {
      ETolvaException error(TError::Err_connection_server,
                            {"TFileGrid", "CreateForm TAllData.Add failure", std::to_string(fileId)});
      error.LogError();
      error.ShowError();
      break;
    }
  }
}

bool TFileClass::OpenDataFile(std::int64_t fileId) {
  // A file has at most one tab; opening it again brings that tab forward. ShowTab is called
  // explicitly since setCurrentIndex emits nothing when the tab is already current.
  if (const int open = TabOfFile(fileId); open >= 0) {
    tabSet_->setCurrentIndex(open);
    metro_.ShowPage(kPageData);
    ShowTab(open);
    return true;
  }
  TAllData* tables = Tables();
  if (!tables || !host_ || !tabSet_) return false;
  if (!WindowServices().CheckConnection()) {
    ETolvaException(TError::Err_no_connection).ShowError();
    return false;
  }
  // A missing right and an unknown file id both end without a message; only the missing connection
  // above is shown.
  if (!tables->State().HasRight({TUserRight::urLogin}, TReport::Show)) return false;
  const std::optional<TRegisterFileRow> file = RegisterFileById(*tables, fileId);
  if (!file) return false;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  TFileTab tab;
  tab.FileID = fileId;
  std::uint8_t result = WindowServices().OpenRegisterFile(fileId, tab.Slots);
  if (result == kFileNotLoaded) {
    // Once more: the first pull may have come too late.
    if (tab.Slots.items != ldNone) CloseRegisterFile(*tables, tab.Slots);
    // Emptied so that the second try starts afresh and ReportOpenFailure, should that fail too,
    // does not close the first try's slots a second time.
    tab.Slots = {};
    result = WindowServices().OpenRegisterFile(fileId, tab.Slots);
  }
  if (result != kFileOpened) {
    // The wait cursor goes before the report, which may open an error box.
    QApplication::restoreOverrideCursor();
    ReportOpenFailure(result, fileId, tab.Slots);
    return false;
  }
  tab.LD = tab.Slots.items;
  tab.TableName = file->name;
  tab.CompanyID = file->companyId;
  TFormPtr<TFileGrid> grid = MakeForm<TFileGrid>(fileId, tab.Slots);
  const bool opened = grid->Open();
  QApplication::restoreOverrideCursor();
  // The grid is destroyed before the file's tables are closed, as it was made over these slots.
  if (!opened) {
    grid.reset();
    CloseRegisterFile(*tables, tab.Slots);
    return false;
  }
  // Ownership leaves the form pointer here; addWidget below makes the stacked widget the grid's
  // parent, and CloseFileOfTab later deletes it.
  tab.Grid = grid.release();
  TFileGrid* page = tab.Grid;
  QObject::connect(page, &TFileGrid::captionsChanged, page, [this, page] {
    if (ActiveGrid() == page) ShowCaptions();
  });
  QObject::connect(page, &TFileGrid::searchRequested, page, [this] {
    if (auto* search = metro_.Window().findChild<QLineEdit*>(QStringLiteral("edt_search"))) search->setFocus();
  });
  host_->addWidget(page);
  // The entry must exist before addTab: adding the first tab emits currentChanged at once, and
  // ShowTab ignores an index that has no entry. From here on, entry i of tabs_ belongs to tab i of
  // the bar.
  tabs_.push_back(tab);
  const int index = tabSet_->addTab(page->FileName().isEmpty() ? UTF8ToStr(file->name) : page->FileName());
  tabSet_->setCurrentIndex(index);
  // May repeat what the signal has just done. That is harmless: shownTab_ already equals the
  // index, so no search text is stored the second time.
  ShowTab(index);
  metro_.ShowPage(kPageData);
  page->Tree()->setFocus();
  return true;
}

// The range check matters while a tab closes: the bar still has a tab whose entry is already gone,
// and its index may then lie past the end of tabs_.
TFileGrid* TFileClass::ActiveGrid() const {
  if (!tabSet_) return nullptr;
  const int index = tabSet_->currentIndex();
  return index >= 0 && index < OpenCount() ? tabs_[static_cast<std::size_t>(index)].Grid.data() : nullptr;
}

// Makes the tab's grid the visible one and moves the shared state along with it: the current file,
// the current company, the one search box and the captions.
void TFileClass::ShowTab(int index) {
  if (index < 0 || index >= OpenCount() || !host_) return;
  auto* search = metro_.Window().findChild<QLineEdit*>(QStringLiteral("edt_search"));
  // The grid that goes keeps its search text for its return.
  if (shownTab_ >= 0 && shownTab_ < OpenCount() && shownTab_ != index && search)
    if (TFileGrid* old = tabs_[static_cast<std::size_t>(shownTab_)].Grid) old->RememberSearch(search->text());
  shownTab_ = index;
  TFileGrid* grid = tabs_[static_cast<std::size_t>(index)].Grid;
  if (!grid) return;
  host_->setCurrentWidget(grid);
  if (TAllData* tables = Tables()) {
    // The cast gives null when the grid's items are no TTableData; the current file is then none.
    tables->State().CurrentFile = dynamic_cast<TTableData*>(grid->Items());
    tables->State().SetCurrentCompany(grid->CompanyID());
  }
  if (search) {
    // setText would otherwise emit textChanged, and putting back the remembered text would look
    // like a new search typed by the user.
    const QSignalBlocker quiet(search);
    search->setText(grid->RememberedSearch());
  }
  ShowCaptions();
}

// Brings the window in line with the active grid. Without one it disables the file controls,
// empties the six panels and returns early, so the rest may rely on a grid.
void TFileClass::ShowCaptions() {
  TMainForm& window = metro_.Window();
  TFileGrid* grid = ActiveGrid();
  const bool active = grid != nullptr;
  for (const char* name : {"edt_search", "btn_view", "btn_aou", "btn_filtersetting"})
    if (auto* control = window.findChild<QWidget*>(QLatin1String(name))) {
      control->setEnabled(active);
      control->setToolTip(active ? QString() : NotAvailableYetText());
    }
  TFormStatusBar* bar = window.FormStatusBar();
  if (!active) {
    if (bar) {
      window.ClearStatusPanels({1, 2, 3, 4, 5, 6}, bar, TAdvToolBarFormPatched::TStatusHint::Keep);
      // Without a file the panels shrink to their 1-pixel separators.
      for (int i = 1; i <= 6; ++i) bar->Panel(i)->setFixedWidth(1);
    }
    return;
  }
  const TFileGridCaptions c = grid->Captions();
  if (tabSet_) {
    const int index = TabOfFile(grid->FileID());
    // An empty file name leaves the tab's present text, which OpenDataFile took from the register
    // row if the grid had no name.
    if (index >= 0 && !c.file.isEmpty()) tabSet_->setTabText(index, c.file);
  }
  auto caption = [](const char* key, const char* fallback) {
    const std::string text = TranslatedText(UiTables(), key);
    return (text.empty() ? QString::fromUtf8(fallback) : UTF8ToStr(text)) + QStringLiteral(": ");
  };
  // The value is escaped because the tags make the panel's text rich text; a company name with "<"
  // would otherwise be read as markup.
  auto bold = [](const QString& value) { return QStringLiteral("<b>") + value.toHtmlEscaped() + QStringLiteral("</b>"); };
  if (bar) {
    std::string items = TranslatedText(UiTables(), "items");
    if (items.empty()) items = "položky";
    const std::string language = UiTables() ? UiTables()->State().GetLanguage() : std::string("CZ");
    bar->Panel(1)->setText(QString::number(c.shown) + QLatin1Char(' ') +
                           UTF8ToStr(PluralEnding(items, c.shown, language)));
    const std::string searched = TranslatedText(UiTables(), "searched");
    // The total appears only while some rows are hidden: 12 shown of 40 reads "Prohledáno: 40" in
    // the fallback language, 40 of 40 leaves the panel empty and so 1 pixel wide below.
    bar->Panel(2)->setText(c.shown == c.total ? QString()
                                              : (searched.empty() ? QStringLiteral("Prohledáno") : UTF8ToStr(searched)) +
                                                    QStringLiteral(": ") + QString::number(c.total));
    bar->Panel(3)->setText(caption("btn_company", "Společnost") + bold(c.company));
    bar->Panel(4)->setText(caption("btn_file", "Soubor") + bold(c.file));
    bar->Panel(5)->setText(caption("btn_aou", "Provoz") + bold(c.aou));
    bar->Panel(6)->setText(caption("btn_view", "Zobrazení") + bold(c.view));
    // Each panel as wide as its text, its bold part measured bold.
    QFont boldFont = bar->font();
    boldFont.setBold(true);
    const QFontMetrics boldMetrics(boldFont);
    for (int i = 1; i <= 6; ++i) {
      TStatusPanel* panel = bar->Panel(i);
      QString plain = panel->text();
      plain.remove(QStringLiteral("<b>")).remove(QStringLiteral("</b>"));
      // The whole text, label included, is measured in bold, with 16 pixels added: a text of 100
      // pixels gives a panel of 116.
      panel->setFixedWidth(plain.isEmpty() ? 1 : boldMetrics.horizontalAdvance(plain) + 16);
    }
  }
  for (const auto& [name, text] : {std::pair{"btn_aou", c.aou}, std::pair{"btn_view", c.view}})
    if (auto* button = window.findChild<QAbstractButton*>(QLatin1String(name))) {
      button->setText(text);
      // The button grows with its text but not below 90: a text 20 pixels wide would need 75 and
      // gets 90, one of 60 pixels gets 115.
      button->setMinimumWidth(std::max(90, button->fontMetrics().horizontalAdvance(text) + 55));
    }
}

// Passes a change to each open grid and closes the tab of a grid that answers false. Going
// backwards keeps the indexes still to come valid when CloseTab erases an entry; the repeated
// range test covers a call that closes more than one.
void TFileClass::RemoteUpdate(LoadData ld, const TUpdateRecord& record) {
  for (int i = OpenCount() - 1; i >= 0; --i) {
    if (i >= OpenCount()) continue;
    TFileGrid* grid = tabs_[static_cast<std::size_t>(i)].Grid;
    if (grid && !grid->RemoteUpdate(ld, record)) CloseTab(i);
  }
}

int TFileClass::TabOfFile(std::int64_t fileId) const {
  for (std::size_t i = 0; i < tabs_.size(); ++i)
    if (tabs_[i].FileID == fileId) return static_cast<int>(i);
  return -1;
}

// A negative index means the current tab. False means there was no such tab and nothing was
// changed.
bool TFileClass::CloseTab(int index) {
  if (index < 0 && tabSet_) index = tabSet_->currentIndex();
  if (index < 0 || index >= OpenCount()) return false;
  // A copy, because the entry is erased before the file is closed.
  const TFileTab tab = tabs_[static_cast<std::size_t>(index)];
  // Erased before removeTab, which can emit currentChanged: ShowTab then looks up the bar's new
  // index in a list that no longer has the closed file.
  tabs_.erase(tabs_.begin() + index);
  // The positions have shifted, so the old index could name another grid; -1 keeps ShowTab from
  // storing the search text there.
  shownTab_ = -1;
  CloseFileOfTab(tab);
  if (tabSet_) tabSet_->removeTab(index);
  if (tabs_.empty()) {
    // After the last tab no ShowTab follows to set another current file, so it is cleared here and
    // the home page takes over.
    if (TAllData* tables = Tables()) tables->State().CurrentFile = nullptr;
    ShowCaptions();
    metro_.ShowPage(kPageHome);
  }
  return true;
}

QString TFileClass::ActiveTabCaption() const {
  return tabSet_ && tabSet_->currentIndex() >= 0 ? tabSet_->tabText(tabSet_->currentIndex()) : QString();
}

// Closes from the last tab to the first and, unlike CloseTab, leaves the page shown as it is.
void TFileClass::CloseAllFiles() {
  while (!tabs_.empty()) {
    const TFileTab tab = tabs_.back();
    tabs_.pop_back();
    CloseFileOfTab(tab);
  }
  shownTab_ = -1;
  // tabs_ is already empty, so the currentChanged signals of these removals find no entry in
  // ShowTab and do nothing.
  if (tabSet_)
    while (tabSet_->count() > 0) tabSet_->removeTab(0);
  if (TAllData* tables = Tables()) tables->State().CurrentFile = nullptr;
  ShowCaptions();
}

void TFileClass::CloseFileOfTab(const TFileTab& tab) {
  AddRecentFile(tab);
  // The grid lets go of the file's tables before they are dropped.
  if (tab.Grid) {
    // Release must come before CloseRegisterFile at the end. deleteLater only deletes the grid
    // once the event loop runs again, so the object outlives its tables and must not hold on to
    // them.
    tab.Grid->Release();
    if (host_) host_->removeWidget(tab.Grid);
    tab.Grid->hide();
    tab.Grid->deleteLater();
  }
  if (TAllData* tables = Tables()) CloseRegisterFile(*tables, tab.Slots);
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

// Fills the tiles in the order of the recent rows; used counts the tiles taken. Without an active
// user it stays 0 and all tiles are hidden.
void TFileClass::FillRecentFiles() {
  TAllData* tables = Tables();
  int used = 0;
  if (tables && tables->State().User.Active) {
    for (const TRecentFileRow& recent : RecentFileRows(*tables)) {
      // Rows past the last tile are not looked at, so one whose file is gone stays until a later
      // fill reaches it.
      if (used >= recentTiles_.size()) break;
      // Rows of another customer, or of a company this user has no access to, are skipped but
      // kept.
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
      // The company line gets the tile's width less 60 pixels: a tile of 200 leaves 140 before the
      // name is cut.
      tile->setCaption(RecentFileCaption(UTF8ToStr(file->name), FitCompanyCaption(companyCaption, tile->width() - 60)));
      tile->show();
    }
  }
  for (int i = used; i < recentTiles_.size(); ++i) recentTiles_[i]->hide();
}
