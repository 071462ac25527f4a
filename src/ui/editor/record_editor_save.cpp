// The record editor's checks, the writing of the controls into the record,
// the save and its end.
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <boost/json.hpp>

#include "foundation/field_validators.h"
#include "foundation/typed_number.h"
#include "foundation/thread_progress.h"
#include "foundation/tolva_exception.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/json_data.h"
#include "ui/control_registry.h"
#include "ui/controls/date_edit.h"
#include "ui/controls/edit_btn.h"
#include "ui/controls/list_combo.h"
#include "ui/dialogs/message_dialogs.h"
#include "ui/editor/editor_field.h"
#include "ui/editor/editor_registry.h"
#include "ui/editor/record_editor.h"
#include "ui/window_services.h"
#include "ui/editor/record_editor_values.h"

namespace json = boost::json;

namespace {

// Checks the typed values, writes them into the record and follows the save to its end.
// btn_okClick calls SaveData, which stops at the first failed check and otherwise fills data_ and
// calls Update. The outcome comes back as window messages; UpdateCallBack applies the response or
// resets the operation, then calls EndSave. data_->Operation ties the steps together: while it is
// not joNone, a changed record cannot be saved again and closing has to be confirmed.
// closingAllowed_ lets closeEvent pass once without that question.
QString Trimmed(QWidget* c) { return TvtEditDetailForm::ControlText(c).trimmed(); }

constexpr const char* kDropChangesFallback = "Záznam byl změněn. Zavřít okno bez uložení změn?";

}  // namespace

void TvtEditDetailForm::ShowError(ETolvaException& error, QWidget* focus) {
  error.ShowError();
  FocusControl(focus);
}

// --- checks

int TvtEditDetailForm::CheckEmpty() const {
  // The result is an index into controls_, -1 when nothing is missing, or 56 for a required upload
  // that is not there. SaveData tests for 56 before it uses the result as an index.
  if (controls_.empty()) return -1;
  const TEditorHooks* hooks = Hooks();
  if (hooks && hooks->emptyField) {
    // The kind's hook replaces the plain test of the first control; a negative answer goes on to
    // the upload test.
    if (const int empty = hooks->emptyField(*this); empty >= 0) return empty;
  } else if (Trimmed(controls_[0]).isEmpty()) {
    return 0;
  }
  // Only a new record must bring its file; an existing one passes without a queued upload.
  if (!IsNew()) return -1;
  if (hooks && hooks->upload && hooks->upload->required &&
      IndexOfUploadKind(uploads_, static_cast<std::uint8_t>(TableKind())) < 0)
    return 56;
  return -1;
}

bool TvtEditDetailForm::CheckValue() {
  for (QWidget* c : controls_) {
    const TEditorField* field = FieldOf(c);
    const std::optional<std::string> why = field ? field->Refusal() : std::nullopt;
    // Controls without a field, and fields that refuse nothing, pass. The first refusal in the
    // order of controls_ is shown and focused, and later ones wait for the next attempt.
    if (!why) continue;
    ETolvaException e(TError::Err_invalid_value, {field->Label().toStdString(), *why});
    ShowError(e, c);
    return false;
  }
  return true;
}

TUniqueRule TvtEditDetailForm::UniqueRule() const {
  // The kind's rule replaces the default one, which asks for an exact match on the first control's
  // field: a typed " A1 " is compared as "A1".
  if (const TEditorHooks* hooks = Hooks(); hooks && hooks->unique) return hooks->unique(*this);
  TUniqueRule rule;
  if (!controls_.empty())
    rule.conditions.push_back({EntryOf(controls_[0])->FieldName, Trimmed(controls_[0]).toStdString(), TUniqueMatch::Exact});
  return rule;
}

bool TvtEditDetailForm::CheckUnique() {
  // Without a table or controls there is nothing to compare, and the value counts as unique.
  if (!table_ || controls_.empty()) return true;
  const TUniqueRule rule = UniqueRule();
  if (!rule.check) return true;
  return IsUniqueInTable(*table_, rule.conditions, id_, rule.keyField);
}

bool TvtEditDetailForm::CheckMultiLang() {
  if (!data_ || !data_->PerLanguage || (flags_ & EditorFlag::efNoLanguageCheck)) return true;
  std::vector<std::string> seen;
  bool anyFilled = false;
  for (QWidget* first : multiLangEdits_) {
    const std::string& field = EntryOf(first)->FieldName;
    // multiLangEdits_ can hold several edits of one field; the first one met stands for the field
    // and is compared with the others.
    if (std::find(seen.begin(), seen.end(), field) != seen.end()) continue;
    seen.push_back(field);
    const bool filled = !Trimmed(first).isEmpty();
    anyFilled = anyFilled || filled;
    for (QWidget* other : FindMultilangEditsByName(field, first)) {
      // A field must be filled in all its languages or in none. If the first edit has text and
      // another is empty, true is compared with false, the loop does not continue, and the empty
      // one of the two gets the focus.
      if (Trimmed(other).isEmpty() == !filled) continue;
      FocusControl(filled ? other : first);
      return false;
    }
  }
  const TEditorHooks* hooks = Hooks();
  // Texts that are empty everywhere agree with each other and pass the loop, so they are refused
  // here unless the kind allows it.
  if (!anyFilled && !multiLangEdits_.empty() && !(hooks && hooks->textsMayStayEmpty)) {
    FocusControl(multiLangEdits_.front());
    return false;
  }
  return true;
}

// --- writing and saving

void TvtEditDetailForm::WriteValues() {
  for (const auto& field : fields_) {
    const json::value value = field->Read();
    // A per-language value goes to its own language only; any other value is repeated in every
    // record, so a RecordCount of 3 writes it at 0, 1 and 2.
    if (field->PerLanguage()) {
      data_->SetValue(field->Language(), field->FieldName(), value);
      continue;
    }
    for (int l = 0; l < data_->RecordCount; ++l) data_->SetValue(l, field->FieldName(), value);
  }
}

bool TvtEditDetailForm::SaveData() {
  const LoadData kind = TableKind();
  if (!controls_.empty()) {
    const int empty = CheckEmpty();
    if (empty == 56) {
      ETolvaException e(TError::ERR_Upload_Needed);
      ShowError(e, controls_[0]);
      return false;
    }
    if (empty >= 0) {
      ETolvaException e(TError::Err_value_required, {LabelOf(controls_[static_cast<std::size_t>(empty)]).toStdString()});
      ShowError(e, controls_[static_cast<std::size_t>(empty)]);
      return false;
    }
    if (const TEditorHooks* hooks = Hooks(); hooks && hooks->validate && !hooks->validate(*this)) return false;
    if (!CheckValue()) return false;
    if (!CheckUnique()) {
      std::string text;
      // Label indexes past the last control are skipped. Indexes 0 and 1 with the labels "Code"
      // and "Name" give "Code, Name".
      for (int i : UniqueRule().labels) {
        if (i >= static_cast<int>(controls_.size())) continue;
        if (!text.empty()) text += ", ";
        text += LabelOf(controls_[static_cast<std::size_t>(i)]).toStdString();
      }
      ETolvaException e(TError::Err_Unique_Value, {text});
      ShowError(e, controls_[0]);
      return false;
    }
  }
  if (!CheckMultiLang()) {
    // The check put the focus on the empty language's field; this window's own
    // focus child holds it even while another window is active.
    QWidget* active = focusWidget();
    // From the inner edit up to the field control that holds it.
    while (active && std::find(controls_.begin(), controls_.end(), active) == controls_.end())
      active = active->parentWidget();
    // If the focus lies in none of the controls, the message names the first language instead, or
    // nothing when there are no languages.
    const bool known = active && std::find(controls_.begin(), controls_.end(), active) != controls_.end();
    const std::string label =
        known ? LabelOf(active).toStdString() : (languages_.empty() ? std::string() : languages_.front());
    ETolvaException e(TError::Err_MultiLang, {label});
    e.ShowError();
    return false;
  }
  // Comes after all the checks, so a refused value is not written from the controls into data_.
  WriteValues();
  for (TUPloadFileRecord& entry : uploads_) {
    if (!entry.Pending) continue;
    // Saving with an unfinished upload needs a yes to question 14 for each such entry; a no, or no
    // ask_ at all, ends the save. A yes clears the entry's kind and command and the save goes on.
    if (!ask_ || !ask_(14)) return false;
    entry.Kind = 0;
    entry.Cmd = fcNone;
  }
  const TEditorHooks* hooks = Hooks();
  const int queued = IndexOfUploadKind(uploads_, static_cast<std::uint8_t>(kind));
  if (queued >= 0 && hooks && hooks->upload && hooks->upload->fillUpload)
    hooks->upload->fillUpload(*this, uploads_[static_cast<std::size_t>(queued)]);
  // Built after fillUpload, so what that hook puts into the entry is part of the JSON.
  data_->Uploads = FileUploadsToJSON(uploads_);
  // Runs after the values and uploads are in data_, so the hook sees the record as filled and its
  // changes come before Update.
  if ((flags_ & EditorFlag::efSaveCallback) && hooks && hooks->beforeSave) hooks->beforeSave(*this, *data_);
  // Has to be set before Update, because the save reports back to this window through messages.
  data_->SetProgressWindow(Handle());
  return data_->Update(false);
}

void TvtEditDetailForm::btn_okClick() {
  // With nothing to save, OK closes the window with the cancel result.
  if (!Modified() || readOnly_) {
    SetModalResult(kModalCancel);
    closingAllowed_ = true;
    close();
    return;
  }
  if (!data_ || data_->Operation != joNone) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  bool started = false;
  try {
    started = SaveData();
  } catch (ETolvaException& e) {
    e.LogError();
    e.ShowError();
  }
  // The cursor stays only while a save is running; its closing message then takes it off. A
  // refused check or an exception leaves started false and restores it here.
  if (!started || data_->Operation == joNone) QApplication::restoreOverrideCursor();
}

void TvtEditDetailForm::btn_cancelClick() {
  // Changes are not dropped without asking: no keeps the window with them.
  if (edited_ && !readOnly_ &&
      ShowNumberedMessage(31, {}, {mrYes, mrNo}, this, kDropChangesFallback, mrYes) != mrYes) {
    // Clears the modal result so that the dialog stays open.
    SetModalResult(kModalNone);
    return;
  }
  edited_ = false;
  SetModalResult(kModalCancel);
  // closingAllowed_ is not set on this path, so closeEvent still asks when a save is running.
  close();
}

// The save's end: answer applied and closed, or the window stays with the user's values.
void TvtEditDetailForm::EndSave(bool saved) {
  if (saved) {
    if (const TEditorHooks* hooks = Hooks(); hooks && hooks->afterSave) hooks->afterSave(*this);
    SetModalResult(kModalOk);
    // Lets closeEvent pass without looking at data_->Operation, so a finished save raises no
    // question about a running one.
    closingAllowed_ = true;
    close();
    return;
  }
  SetModalResult(kModalNone);
}

void TvtEditDetailForm::UpdateCallBack(TWindowMessage& message) {
  TThreadProgressInfo info;
  ReadProgressMessage(message, info);
  if (FormStatusBar()) FormStatusBar()->update();
  if (info.Kind == pkStarted) {
    // The save uses panel 1 and uploads use panel 0, so the two can show progress side by side.
    ShowPanelProgress(1, 20);
    return;
  }
  if (info.Kind == pkProgress) {
    ShowPanelProgress(1, info.Percent);
    return;
  }
  if (info.Kind != pkDone && info.Kind != pkFailed) return;
  HidePanelProgress(1);
  if (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
  if (!data_) return;
  // 0 means the response can be applied, 1 that the record was not sent; any other value is shown
  // as an update error.
  const std::uint8_t result = data_->Failed();
  if (result == 0) {
    data_->ApplyResponse();
    updateRecords_ = data_->RowActions;
    EndSave(true);
    return;
  }
  data_->Operation = joNone;
  if (result == 1) {
    // Not sent: the edits stay so that the user can try again once the service answers.
    data_->NotSent = false;
    if (!WindowServices().CheckConnection()) {
      ETolvaException e(TError::Err_no_connection);
      e.ShowError();
    }
    EndSave(false);
    return;
  }
  data_->ShowUpdateError();
  // The emptiness test guards front(); only the first entry's kind is cleared.
  if ((data_->LastStatus == 514 || data_->LastStatus == 515) && !uploads_.empty()) uploads_.front().Kind = 0;
  EndSave(false);
}

bool TvtEditDetailForm::CheckDataUpdating() {
  if (!data_ || data_->Operation == joNone) return false;
  // True means the save goes on and the window must stay. Without ask_ nobody can agree to cancel,
  // so the answer is also true.
  if (!ask_ || !ask_(13)) return true;
  data_->Cancel();
  return false;
}

void TvtEditDetailForm::closeEvent(QCloseEvent* event) {
  // This result closes the window at once as cancelled, past the question about a running save.
  if (ModalResult() == kModalIgnore) {
    SetModalResult(kModalCancel);
    TDialogForm::closeEvent(event);
    return;
  }
  if (!closingAllowed_ && CheckDataUpdating()) {
    event->ignore();
    return;
  }
  // The permission holds for one close only; a later one is checked again.
  closingAllowed_ = false;
  // Closing without a choice, as with the title bar's button, counts as cancel.
  if (ModalResult() == kModalNone) SetModalResult(kModalCancel);
  TDialogForm::closeEvent(event);
}
