// The record editor's calls of its kind's hooks before showing, translations,
// uploads and the service's answers.
#include <QApplication>
#include <QComboBox>
#include <QCryptographicHash>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QLineEdit>
#include <QPushButton>
#include <boost/json.hpp>

#include "client/service_result.h"
#include "foundation/text_conversion.h"
#include "foundation/typed_number.h"
#include "foundation/thread_progress.h"
#include "foundation/tolva_exception.h"
#include "records/editor_queries.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/json_data.h"
#include "store/result_table.h"
#include "ui/control_registry.h"
#include "ui/upload_step.h"
#include "ui/controls/edit_btn.h"
#include "ui/controls/label_panel.h"
#include "ui/editor/editor_registry.h"
#include "ui/controls/list_combo.h"
#include "ui/editor/record_editor.h"
#include "ui/window_services.h"
#include "ui/editor/record_editor_values.h"

// Connects the record editor to the hooks registered for its table kind and handles what reaches
// the window from outside: translated texts, files picked for upload and window messages.
// HandleMessage passes a message on by its number to the save, the asynchronous result or the
// upload. An upload starts as an entry in uploads_ tagged with the table kind, and later upload
// messages are read against that same list. An asynchronous result ends in EndSave, after the
// response is applied or the operation is reset.
void TvtEditDetailForm::AfterCreate() {
  if (const TEditorHooks* hooks = Hooks(); hooks && hooks->beforeShow) hooks->beforeShow(*this);
}

const TEditorHooks* TvtEditDetailForm::Hooks() const { return RecordEditors().HooksOf(TableKind()); }

QString TvtEditDetailForm::TopCaption() const { return panelTop_ ? panelTop_->text() : QString(); }

// --- translation

void TvtEditDetailForm::Translate(QWidget* source) {
  const QString text = ControlText(source).trimmed();
  if (text.isEmpty()) return;
  IWindowServices& services = WindowServices();
  const std::string from = RecordLanguage(source);
  for (QWidget* target : FindMultilangEditsByName(EntryOf(source)->FieldName, source)) {
    const std::optional<std::string> answer = services.Translate(text.toStdString(), from, RecordLanguage(target));
    // A language without an answer, or with a blank one below, is skipped: its field keeps its
    // text and the remaining languages still get their turn.
    if (!answer) continue;
    const QString translated = UTF8ToStr(*answer).trimmed();
    if (translated.isEmpty()) continue;
    SetControlText(target, translated);
    MarkChanged(target);
  }
}

// --- uploads

QString TvtEditDetailForm::UploadFilter() const {
  const TEditorHooks* hooks = Hooks();
  if (!hooks || !hooks->upload) return {};
  const TUploadRule& rule = *hooks->upload;
  // With the caption "Photo" and the filter "(*.jpg)" the dialog is given "Photo (*.jpg)".
  return rule.captionInFilter ? TopCaption() + QLatin1Char(' ') + rule.filter : rule.filter;
}

void TvtEditDetailForm::ChooseUploadFile(const QString& chosen) {
  const LoadData kind = TableKind();
  const auto tag = static_cast<std::uint8_t>(kind);
  // Entries are found by the kind's one-byte tag, so a second file of the same kind is refused
  // while the first is pending.
  if (HasPendingUpload(uploads_, tag)) {
    ETolvaException e(TError::Err_Upload_Progress);
    e.ShowError();
    return;
  }
  QString path = chosen;
  if (path.isEmpty()) path = QFileDialog::getOpenFileName(this, {}, {}, UploadFilter());
  // A cancelled dialog leaves the path empty and ends here, before uploads_ or a control is
  // touched.
  if (path.isEmpty() || !QFileInfo::exists(path)) return;
  const TEditorHooks* hooks = Hooks();
  const TUploadRule* rule = hooks && hooks->upload ? &*hooks->upload : nullptr;
  bool uploads = rule != nullptr;
  QWidget* fileType = ControlOf("filetyp");
  if (rule && rule->byFileType) {
    auto* combo = qobject_cast<TListCombo*>(fileType);
    // Where the file type decides, only the combo's first entry (index 0) starts an upload; a
    // filetyp control that is no TListCombo does not hold it back.
    uploads = !combo || combo->Combo()->currentIndex() == 0;
  }
  if (uploads) {
    // The entry goes in before the upload starts, because UploadNotification reads the progress
    // messages against uploads_.
    AddFileUpload(uploads_, tag, static_cast<std::int64_t>(kind));
    if (!rule->pathField.empty())
      if (QWidget* c = ControlOf(rule->pathField)) SetControlText(c, path);
    const int index = IndexOfUploadKind(uploads_, tag);
    if (index >= 0) uploads_[static_cast<std::size_t>(index)].uf = path.toStdString();
    if (!WindowServices().Upload(path.toStdString(), tag, Handle())) {
      ETolvaException e(TError::Err_upload, {path.toStdString()});
      e.LogError();
      e.ShowError();
    }
    if (rule->keepHash) {
      QFile file(path);
      // The MD5 is taken over the whole file in memory; if the file cannot be opened, uploadHash_
      // keeps its earlier value.
      if (file.open(QIODevice::ReadOnly))
        uploadHash_ = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Md5).toHex().toStdString();
    }
  }
  // The decision above was made from this choice, so it is locked once a file is picked, even when
  // nothing was uploaded.
  if (rule && rule->byFileType && fileType) fileType->setEnabled(false);
  activateWindow();
}

void TvtEditDetailForm::UploadNotification(TWindowMessage& message) {
  const TUploadStep step = ReadUploadStep(message, uploads_);
  if (step.stage == TUploadStage::Request) return;
  if (step.stage == TUploadStage::Uploading) {
    ShowPanelProgress(0, static_cast<int>(step.position));
    return;
  }
  HidePanelProgress(0);
  if (step.stored) {
    // A stored file counts as a change, so btn_cancelClick asks before dropping it.
    edited_ = true;
    return;
  }
  ShowUploadFailure(step);
}

void TvtEditDetailForm::PendingThreadCallBack(TWindowMessage& message) {
  TThreadProgressInfo info;
  ReadProgressMessage(message, info);
  // The wait cursor from btn_okClick comes off before the returns below, so none of them leaves it
  // standing.
  if (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
  if (info.Caption != "legislativa" || !data_) return;
  if (static_cast<TServiceResult>(info.State) == TServiceResult::Ok) {
    data_->ApplyResponse();
    // Taken over before EndSave, so that updateRecords_ is already set when the afterSave hook
    // runs.
    updateRecords_ = data_->RowActions;
    EndSave(true);
    return;
  }
  // btn_okClick does nothing while an operation is set; the reset lets the user save again.
  data_->Operation = joNone;
  data_->ShowUpdateError();
  // Also after 503 (not reachable) the window stays with the user's values.
  EndSave(false);
}

void TvtEditDetailForm::HandleMessage(TWindowMessage& message) {
  switch (message.message) {
    case WM_SAVE_PROGRESS: UpdateCallBack(message); break;
    case WM_ASYNC_RESULT: PendingThreadCallBack(message); break;
    case WM_UPLOAD_PROGRESS: UploadNotification(message); break;
    default: break;
  }
}
