// A colleague's save of the record while the product editor holds it. The
// update pull announces the changed row; the editor compares the row's stored
// version with the one it started from, says so at once and asks before a
// save would overwrite it. A save without such a change asks nothing.
#include <QLabel>
#include <QTabBar>

#include "foundation/json_arrays.h"
#include "foundation/text_conversion.h"
#include "records/row_fields.h"
#include "screens/products/item_form.h"
#include "store/basic_data.h"
#include "store/json_data.h"
#include "store/result_table.h"
#include "store/table_catalogue.h"
#include "ui/controls/form_status_bar.h"
#include "ui/dialogs/query_dialog.h"
#include "ui/editor/row_watchers.h"
#include "ui/translation_rows.h"

namespace {

constexpr int kRemoteStatusPanel = 2;

TRemoteConflictAnswer AskRemoteConflictDialog(QWidget* owner, const QString& instruction, const QString& content,
                                              const QStringList& buttons) {
  TTolvaQueryDialog dialog(owner);
  dialog.SetIcon(qiWarning);
  dialog.SetInstruction(instruction);
  dialog.SetContent(content);
  for (const QString& text : buttons) dialog.AddButton(text);
  // Enter keeps the user's edits and changes nothing.
  dialog.SetDefaultButton(kQueryFirstButton + 2);
  switch (dialog.Execute()) {
    case kQueryFirstButton: return TRemoteConflictAnswer::Overwrite;
    case kQueryFirstButton + 1: return TRemoteConflictAnswer::LoadTheirs;
    default: return TRemoteConflictAnswer::Cancel;
  }
}

}  // namespace

void TItemForm::WatchRemoteChanges() {
  if (!table_ || !data_) return;
  knownStamp_ = recordId_ > 0 ? StoredStamp() : 0;
  // Data-file tables announce their rows once opened; the sheets' table only while a sheet is edited.
  if (!table_->HasFlag(cfRowMessages)) {
    table_->SetFlag(cfRowMessages, true);
    rowMessagesSet_ = true;
  }
  rowWatch_ = std::make_unique<TRowWatch>(
      [this](LoadData table, const TUpdateRecord& record) { RemoteRowChanged(table, record); });
  askConflict_ = [this] {
    const QStringList fallback = {QStringLiteral("Přepsat mými úpravami"), QStringLiteral("Načíst verzi kolegy"),
                                  QStringLiteral("Zrušit")};
    QStringList buttons = JSONToStringList(TranslatorFieldText(&table_->Registry(), "remoteconflict", "v"));
    for (int i = static_cast<int>(buttons.size()); i < 3; ++i) buttons << fallback[i];
    return AskRemoteConflictDialog(
        this, Text("remoteconflict", "Záznam mezitím uložil jiný uživatel."),
        Text("remoteconflict",
             "Přepsat jeho verzi vašimi úpravami, načíst jeho verzi (vaše úpravy se zahodí), nebo pokračovat v "
             "úpravách?",
             "h"),
        buttons);
  };
}

// The stored row's version stamp; 0 when the row is not in the store.
std::int64_t TItemForm::StoredStamp() const {
  const std::int64_t id = data_ && data_->ID > 0 ? data_->ID : recordId_;
  if (!table_ || id <= 0) return 0;
  return RowIntegerField(*table_, id, "lastmodifieddate").value_or(0);
}

void TItemForm::RemoteRowChanged(LoadData table, const TUpdateRecord& record) {
  if (!table_ || !data_ || table != table_->GetLoadData()) return;
  const std::int64_t id = data_->ID > 0 ? data_->ID : recordId_;
  if (id <= 0 || record.ID != id) return;
  // The editor's own save comes back with the pull too: only a newer version than
  // the one the editor holds is a colleague's. A save under way settles it itself.
  if (Saving()) return;
  if (record.Action == uaDeleted) {
    remoteDeleted_ = true;
  } else {
    const std::int64_t stamp = StoredStamp();
    if (stamp <= knownStamp_) return;
    knownStamp_ = stamp;
    remoteDeleted_ = false;
  }
  remoteChange_ = true;
  ShowRemoteChange();
}

void TItemForm::ShowRemoteChange() {
  auto* bar = findChild<TFormStatusBar*>(QStringLiteral("StatusBar"));
  QLabel* panel = bar ? bar->Panel(kRemoteStatusPanel) : nullptr;
  if (!panel) return;
  if (!remoteChange_) {
    panel->clear();
    return;
  }
  panel->setText(remoteDeleted_ ? Text("remotechange", "Záznam mezitím smazal jiný uživatel.", "t2")
                                 : Text("remotechange", "Záznam mezitím uložil jiný uživatel."));
}

bool TItemForm::ResolveRemoteChange() {
  if (!remoteChange_) return true;
  const TRemoteConflictAnswer answer = askConflict_ ? askConflict_() : TRemoteConflictAnswer::Cancel;
  if (answer == TRemoteConflictAnswer::Overwrite) return true;
  if (answer == TRemoteConflictAnswer::LoadTheirs) {
    // The edits are dropped by the user's choice: the editor opens again on the stored record.
    modified_ = false;
    SetModalResult(kItemModalReload);
    closingAllowed_ = true;
    close();
  }
  return false;
}
