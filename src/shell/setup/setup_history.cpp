// The settings hub's history group: the menu of lists and data files whose
// change log can be listed, and the loading of one of them.
#include <QApplication>
#include <QMenu>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QToolButton>

#include "foundation/text_conversion.h"
#include "foundation/tolva_exception.h"
#include "records/file_grid_rows.h"
#include "shell/setup/setup_form.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/column_queries.h"
#include "store/table_data.h"
#include "store/user_rights.h"
#include "ui/grid/grid_view.h"
#include "ui/lists/edit_list_window.h"
#include "ui/ui_context.h"

namespace {

// The title from the column info wins, and the table name stands in when that title is empty. A
// null table gives an empty caption, and the first letter is raised only after the emptiness test,
// because an empty string has no character to index.
QString HistoryListCaption(TBasicData* table) {
  std::string title = table ? GetColumnsTitle(table->ColumnsInfo()) : std::string();
  if (title.empty() && table) title = table->TableName();
  QString caption = UTF8ToStr(title);
  if (!caption.isEmpty()) caption[0] = caption[0].toUpper();
  return caption;
}

}  // namespace

// The file id decides what the entry stands for, whatever its kind says: id 7 is named
// "history_file_7", while id 0 falls back to the number of the kind. The entry is captured by
// value because the click comes long after the caller's temporary is gone.
void TSetupForm::AddHistoryEntry(QMenu* menu, const THistoryEntry& entry) {
  QAction* item = menu->addAction(entry.caption);
  item->setObjectName(entry.fileId > 0 ? QStringLiteral("history_file_%1").arg(entry.fileId)
                                       : QStringLiteral("history_ld_%1").arg(static_cast<int>(entry.kind)));
  connect(item, &QAction::triggered, this, [this, entry] { ShowHistoryOf(entry); });
}

void TSetupForm::FillHistoryGroup(QMenu* menu, int group) {
  TAllData* tables = UiTables();
  if (!tables) return;
  const tState& state = tables->State();
  const bool fileActive = state.CurrentFile != nullptr;
  const auto addList = [&](const TSetupListEntry& listed) {
    if (!CanShowSetupList(state, listed, fileActive)) return;
    LoadData kind = listed.kind;
    // The workplace row is listed with ldNone, so its real kind has to be asked from the active
    // data file. The cast pointer can't be null here: CanShowSetupList has already turned the row
    // down when no file is active.
    if (listed.workplaces) kind = static_cast<TBasicData*>(state.CurrentFile)->AouListLD();
    TBasicData* table = tables->GetObject(kind);
    if (!table) return;
    // The caption below is read from the column info, so it is loaded first for a table that has
    // none yet.
    if (table->ColumnsInfo().empty()) table->RefreshColumnsInfo();
    AddHistoryEntry(menu, {kind, 0, HistoryListCaption(table)});
  };
  const std::vector<TSetupListEntry>& lists = SetupGroupLists(group);
  // This branch relies on row positions in SetupGroupLists: 0 is the companies, 1 the data files,
  // and the rest follow from 2. Reordering those rows means changing the indexes here too.
  if (group == sgFiles) {
    addList(lists[0]);
    menu->addSeparator();
    if (CanShowSetupList(state, lists[1], fileActive))
      for (const TNamedRow& company : NamedRows(tables->GetObject(ldCompany), "n")) {
        if (!UserHasCompany(state.User, company.id)) continue;
        QMenu* files = menu->addMenu(UTF8ToStr(company.name));
        files->setObjectName(QStringLiteral("history_company_%1").arg(company.id));
        for (const TNamedRow& file : FilesOfCompany(*tables, company.id))
          AddHistoryEntry(files, {ldFiles, file.id, UTF8ToStr(file.name)});
        // A company with no files keeps its place in the menu but can't be opened.
        files->menuAction()->setEnabled(!files->isEmpty());
      }
    menu->addSeparator();
    for (std::size_t i = 2; i < lists.size(); ++i) addList(lists[i]);
    return;
  }
  for (const TSetupListEntry& listed : lists) {
    // The mail list of the administrator keeps no history of its own.
    if (listed.kind == ldInfoMail) continue;
    addList(listed);
  }
}

void TSetupForm::FillHistoryMenu() {
  historyPopup_->clear();
  for (int group : {sgFiles, sgSubstances, sgOther}) {
    QToolButton* tile = Tile(group);
    // isHidden is true for a tile that was itself hidden, not for one whose page merely isn't on
    // screen, so the menu follows the user's tiles even while the page is covered.
    if (!tile || tile->isHidden()) continue;
    QString caption = tile->text();
    // Tags in the tile's text are cut out for the menu: "<b>Files</b>" becomes "Files".
    caption.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    QMenu* sub = historyPopup_->addMenu(caption);
    sub->setObjectName(QStringLiteral("history_group_%1").arg(group));
    FillHistoryGroup(sub, group);
  }
}

void TSetupForm::ShowHistoryOf(const THistoryEntry& entry) {
  QString caption = entry.caption;
  caption.remove(QLatin1Char('&'));
  function_->setText(caption);
  function_->setMinimumWidth(function_->fontMetrics().horizontalAdvance(caption) + 50);
  TAllData* tables = UiTables();
  TBasicData* log = tables ? tables->GetObject(ldChangeLog) : nullptr;
  if (!log) return;
  // The embedded list goes before the log is emptied and refilled, so that it isn't attached to
  // rows that change under it. ShowListEditor is called again once the loading is over.
  ReleaseListEditor();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // The guard gives the cursor back on each way out, also when an exception other than
  // ETolvaException passes through.
  const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
  log->EmptyTable();
  const std::string schema = tables->State().CustomerCode;
  try {
    if (entry.fileId > 0) {
      // A data file whose row is gone only clears the list.
      const std::string fileName = NameOfRow(tables->GetObject(ldFiles), "filename", entry.fileId);
      if (!fileName.empty()) {
        // The table object may be absent; the history is then still requested by file name, with
        // ldNone as the kind.
        TBasicData* items = tables->FindObject(fileName);
        tables->GetHistory(items ? items->GetLoadData() : ldNone, fileName, schema, -1, THistoryLog::Replace,
                           TNoHistory::Answers);
      }
    } else if (TBasicData* table = tables->GetObject(entry.kind)) {
      table->LoadHistory(-1, schema, THistoryLog::Replace, TNoHistory::Answers);
    }
  } catch (ETolvaException& e) {
    // After the error is shown the method carries on, so the page gets its list back with whatever
    // the log table holds.
    e.ShowError();
  }
  ShowListEditor(tabs_->currentIndex());
  if (list_ && list_->Tree() && list_->Tree()->model() && list_->Tree()->model()->rowCount() > 0)
    list_->Tree()->setCurrentIndex(list_->Tree()->model()->index(0, 0));
}
