// The editable list's deletion: the check whether a record is still in use
// (the service's answer waited for in an event loop that closing the list
// cancels), the question, and the delete itself; a legislation row is
// deleted through an asynchronous operation whose answer arrives later.
#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include "foundation/text_conversion.h"
#include "foundation/text_editing.h"
#include "foundation/thread_progress.h"
#include "foundation/tolva_exception.h"
#include "records/row_fields.h"
#include "store/all_data.h"
#include "store/basic_data.h"
#include "store/json_data.h"
#include "store/record_saver.h"
#include "store/result_table.h"
#include "store/table_catalogue.h"
#include "ui/lists/edit_list_window.h"
#include "ui/grid/grid_binder.h"
#include "ui/grid/grid_model.h"
#include "ui/dialogs/message_dialogs.h"
#include "ui/dialogs/modal_run.h"
#include "ui/translation_rows.h"
#include "ui/ui_context.h"

namespace {

constexpr int kWaitStepMs = 50;
// The modal result of a list closed because the service cannot be reached.
constexpr int kIgnoreResult = 5;
constexpr const char* kFindCaption = "findinfiles";
constexpr const char* kLegislationCaption = "legislativa";

// The hourglass for as long as the object lives.
struct TWaitCursor {
  TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
  TWaitCursor(const TWaitCursor&) = delete;
  TWaitCursor& operator=(const TWaitCursor&) = delete;
};

}  // namespace

// Reports in two ways: usage holds the places found, and the wait state tells the outcome:
// kWaitDone to go on, kWaitFailed without a usable answer, kWaitRefused when a register row would
// lose its only workplace, kWaitCancelled when the wait was broken off. The list may be destroyed
// during the wait, so a caller must make sure it still exists before reading the state.
void TvtEditForm::IsAllowedToDelete(LoadData kind, const std::string& schema, std::string& usage, std::int64_t id) {
  SetWaitState(kWaiting);
  usage.clear();
  TWaitCursor hourglass;
  // Workplace lists are checked by CheckWorkplaceUse, without FindInFiles and the wait loop below.
  if (kind >= 133 && kind <= 182) {
    CheckWorkplaceUse(kind, usage, id);
    return;
  }
  // Other tables have no usage check: the state is done and usage empty, so DeleteRecord goes on
  // to its question.
  if (kind != ldEccs && kind != ldMSDS) {
    SetWaitState(kWaitDone);
    return;
  }
  findResult_.clear();
  if (!WindowServices().FindInFiles(kind == ldEccs ? "items" : "bl", schema, id, Handle(), this)) {
    SetWaitState(kWaitFailed);
    return;
  }
  // The answer arrives as a message; the close box, Cancel and Close end the wait.
  TModalWait wait;
  QTimer step;
  step.setInterval(kWaitStepMs);
  QObject::connect(&step, &QTimer::timeout, this, [this, &wait] {
    if (WaitState() != kWaiting) wait.Quit();
  });
  step.start();
  // The list is gone, so not even the wait state may be read here.
  if (wait.Run(this) == TWaitEnd::CallerGone) return;
  if (WaitState() == kWaitCancelled) {
    WindowServices().DropRequests(this);
    return;
  }
  if (WaitState() == kWaitDone) ReadFindResult(usage);
}

void TvtEditForm::ReadFindResult(std::string& usage) {
  const std::string answer = TrimUTF8(findResult_);
  // An empty or null answer counts as a failed check, not as an unused record, so DeleteRecord
  // stops with a connection error.
  if (answer.empty() || answer == "null" || answer == "[null]") {
    SetWaitState(kWaitFailed);
    return;
  }
  // An empty text is a valid result here: the record is not in use. No value means the answer
  // could not be read; it is logged, and the cancelled state makes DeleteRecord leave without
  // asking.
  if (const auto lines = UsageOfFindAnswer(answer)) {
    usage = *lines;
    return;
  }
  ETolvaException(TError::Err_connection_server, {"TvtEditForm.IsAllowedToDelete " + answer}).LogError();
  SetWaitState(kWaitCancelled);
}

// The state starts as done, so when no register file names this list as its workplace list, the
// deletion goes on with an empty usage.
void TvtEditForm::CheckWorkplaceUse(LoadData kind, std::string& usage, std::int64_t id) {
  SetWaitState(kWaitDone);
  // The register file whose workplace list this is.
  for (int file = 83; file <= 132; ++file) {
    TBasicData* table = data_->Registry().GetObject(static_cast<LoadData>(file));
    if (!table || table->AouListLD() != kind) continue;
    auto rows = ItemWorkplaceRows(*table);
    bool only = false;
    if (rows) usage = WorkplaceUse(*rows, id, only);
    if (only) SetWaitState(kWaitRefused);
    return;
  }
}

// Runs the check, the question and the delete in that order, with the list marked busy so that a
// second command is turned away. TDone lifts the mark on each return, but through the QPointer,
// because the list can be destroyed while the check or the question runs its event loop.
void TvtEditForm::DeleteRecord(QObject* sender) {
  if (Busy() || !HasEditRight()) return;
  SetBusy(true);
  QPointer<TvtEditForm> self(this);
  struct TDone {
    QPointer<TvtEditForm>& form;
    ~TDone() {
      if (form) form->SetBusy(false);
    }
  } done{self};
  const std::int64_t id = SelectedID();
  if (id < 0 || RefuseSuppliedRow(id)) return;
  const std::string schema = SchemaOfRow(id);
  std::string usage;
  IsAllowedToDelete(data_->GetLoadData(), schema, usage, id);
  if (!self || WaitState() == kWaitCancelled) return;
  if (WaitState() == kWaitFailed || WaitState() == kWaitRefused) {
    ETolvaException e = WaitState() == kWaitFailed ? ETolvaException(TError::Err_connection_server, {})
                                       : ETolvaException(TError::Err_UnableDeleteAou, {usage});
    e.LogError();
    e.ShowError();
    return;
  }
  const int row = Binder()->FocusedRow();
  std::string caption = StrToUTF8(Binder()->GetCellText(row, 0));
  const int columns = Binder()->Model()->columnCount();
  std::int64_t asNumber = 0;
  if (!TryTextToInt64(caption, asNumber) && columns > 1) caption += " " + StrToUTF8(Binder()->GetCellText(row, 1));
  const std::string question = TranslatorFieldText(UiTables(), "deldlg", usage.empty() ? "t" : "t2") + "?";
  std::string content = caption;
  if (!usage.empty()) content += "\n\n" + usage;
  if (ShowTaskDialog(content, question, {mrYes, mrNo}, this, {}, 2) != mrYes || !self) return;
  if (data_->GetLoadData() == ldLegislativa) {
    if (DeleteRecordDoc) return;  // the previous deletion is still under way
    // The record is a member here because its answer arrives after this method has returned; the
    // other tables use a local one and take the result of Delete at once.
    DeleteRecordDoc = TJSONData::CreateFromTemplate(this, schema, data_, id, TRecordLanguages::One, Handle(), "tolva");
    if (!DeleteRecordDoc || !DeleteRecordDoc->Valid) {
      DeleteRecordDoc.reset();
      return;
    }
    DeleteLegislation(*DeleteRecordDoc);
  } else {
    TWaitCursor hourglass;
    std::unique_ptr<TJSONData> doc = TJSONData::CreateFromTemplate(this, schema, data_, id, TRecordLanguages::One, {}, "tolva");
    if (!doc || !doc->Valid || !doc->Delete(true)) return;
  }
  emit recordChanged(sender);
}

void TvtEditForm::DeleteLegislation(TJSONData& doc) {
  if (std::unique_ptr<IRecordSaver> saver = WindowServices().LegislationSaver()) {
    saver->SetProgressWindow(Handle());
    doc.SetSaver(std::move(saver));
  }
  // Stays on after the return; LegislationDeleted takes it off or, if the list goes first, the
  // destructor.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Not sent: the end arrives as a message all the same, and frees the record.
  doc.Delete(false);
}

void TvtEditForm::LegislationDeleted(bool ok) {
  // Moving the record out first lets a new deletion start and makes a second end message find
  // nothing, so the cursor is restored once for each deletion.
  std::unique_ptr<TJSONData> doc = std::move(DeleteRecordDoc);
  QApplication::restoreOverrideCursor();
  if (!doc) return;
  if (ok) {
    doc->ApplyResponse();
    return;
  }
  doc->ShowUpdateError();
  const int status = doc->Saver() ? doc->Saver()->HttpStatus() : doc->LastStatus;
  // After an error other than 503 the list stays open. On 503 a modal list ends with
  // kIgnoreResult, which tells its caller the reason; one that is not modal just closes.
  if (status != 503) return;
  if (auto* run = findChild<TModalRun*>(); run && run->Running()) run->Finish(kIgnoreResult);
  else close();
}

void TvtEditForm::PendingThreadCallBack(TWindowMessage& message) {
  TThreadProgressInfo info;
  ReadProgressMessage(message, info);
  const bool ok = static_cast<TServiceResult>(info.State) == TServiceResult::Ok;
  try {
    if (info.Caption == kFindCaption) {
      // Taken before the wait state is looked at, so an answer nobody waits for any more is
      // collected too.
      const std::optional<std::string> answer = WindowServices().TakeAnswer(info.ThreadIndex);
      // A late answer of a check that was cancelled, or whose thread is gone.
      if (!answer || WaitState() != kWaiting) return;
      if (!ok) {
        SetWaitState(kWaitFailed);
        return;
      }
      findResult_ = *answer;
      SetWaitState(kWaitDone);
      return;
    }
    // The end may be announced under either caption, the fixed one or the service name of the
    // record's table.
    if (DeleteRecordDoc && (info.Caption == kLegislationCaption ||
                            (DeleteRecordDoc->Table && info.Caption == DeleteRecordDoc->Table->ServiceName())))
      LegislationDeleted(ok && DeleteRecordDoc->Failed() == 0);
  } catch (const std::exception& e) {
    // Without this the loop in IsAllowedToDelete would go on waiting for an answer that has been
    // lost.
    if (WaitState() == kWaiting) SetWaitState(kWaitCancelled);
    ETolvaException(TError::Err_connection_server, {"TvtEditForm.PendingThreadCallBack " + std::string(e.what())})
        .LogError();
  }
}

void TvtEditForm::HandleMessage(TWindowMessage& message) {
  switch (message.message) {
    case WM_ASYNC_RESULT: PendingThreadCallBack(message); break;
    case WM_SAVE_PROGRESS: {
      // The end of a legislation delete sent by the record's own saver.
      TThreadProgressInfo info;
      ReadProgressMessage(message, info);
      // Other kinds are progress on the way and leave the record alone.
      if (DeleteRecordDoc && (info.Kind == pkDone || info.Kind == pkFailed))
        LegislationDeleted(info.Kind == pkDone && DeleteRecordDoc->Failed() == 0);
      break;
    }
    default: TvtForm::HandleMessage(message); break;
  }
}

