// The product editor's save: the checks in their fixed order, the controls
// written into the record, the asynchronous send and its end.
#include <QApplication>
#include <QDate>
#include <QLineEdit>
#include <QTabBar>
#include <QTreeWidget>
#include <boost/json.hpp>
#include <charconv>
#include <optional>

#include "foundation/document_format.h"
#include "foundation/text_conversion.h"
#include "foundation/thread_progress.h"
#include "foundation/tolva_exception.h"
#include "records/product_fields.h"
#include "screens/products/item_form.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/json_data.h"
#include "ui/control_registry.h"
#include "ui/controls/date_edit.h"
#include "ui/controls/edit_btn.h"
#include "ui/controls/label_panel.h"
#include "ui/editor/editor_field.h"
#include "ui/translation_rows.h"
#include "ui/window_services.h"

namespace json = boost::json;

namespace {

QString FieldText(const TEditorField* field) { return field ? field->Text().trimmed() : QString(); }

// The upper end of a number or range text ("0-0.5" gives 0.5); nothing when it does not read.
std::optional<double> UpperEnd(const QString& text) {
  QString t = text.trimmed();
  t.replace(',', '.');
  const int dash = t.lastIndexOf('-');
  if (dash > 0) t = t.mid(dash + 1).trimmed();
  const std::string s = t.toStdString();
  double value = 0;
  const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (s.empty() || ec != std::errc() || ptr != s.data() + s.size()) return std::nullopt;
  return value;
}

}  // namespace

bool TItemForm::Refuse(int tab, QWidget* focus, ETolvaException& error) {
  ActivateTab(tab);
  if (focus) {
    if (auto* e = qobject_cast<TEditBtn*>(focus)) e->Edit()->setFocus();
    else if (auto* d = qobject_cast<TDateEdit*>(focus)) d->Edit()->setFocus();
    else focus->setFocus();
  }
  error.ShowError();
  return false;
}

bool TItemForm::CheckRecord() {
  return CheckItemEntries() && CheckSheetFiles() && CheckNameAndProducer() && CheckPhysicalRanges() &&
         CheckConcentrations() && CheckFieldKinds();
}

// An item: a code of its own, a valid date of use and a workplace at the least.
bool TItemForm::CheckItemEntries() {
  if (!isMSDS_) {
    if (TEditorField* code = FieldOf("prod_id");
        code && !ProductCodeIsUnique(*table_, FieldText(code).toStdString(), recordId_)) {
      ETolvaException e(TError::Err_Unique_Value, {code->Label().toStdString()});
      return Refuse(0, code->Control(), e);
    }
    if (TEditorField* used = FieldOf("datum_uziti")) {
      auto* date = qobject_cast<TDateEdit*>(used->Control());
      if (date && !date->date().isValid()) {
        ETolvaException e(TError::Err_date, {used->Label().toStdString()});
        return Refuse(2, used->Control(), e);
      }
    }
    if (SubListRowCount() == 0) {
      ETolvaException e(TError::Err_value_required, {Text("btn_aou", "Provoz").toStdString()});
      return Refuse(3, SubList(), e);
    }
  }
  return true;
}

// A sheet: a file at the least.
bool TItemForm::CheckSheetFiles() {
  if (isMSDS_ && SubListRowCount() == 0) {
    // Named by the box that holds the list: the window's own title says only "sheet".
    const QGroupBox* box = GroupBox(QStringLiteral("gb_msdsfile"));
    const QString what = box ? box->title() : Text("gb_msdsfile", "Soubory bezpečnostního listu");
    ETolvaException e(TError::Err_value_required, {what.toStdString()});
    return Refuse(box ? TagOf(box) / 10 : 2, SubList(), e);
  }
  return true;
}

// Every record: a name and a producer.
bool TItemForm::CheckNameAndProducer() {
  if (TEditorField* name = FieldOf("nazev_prod"); name && FieldText(name).isEmpty()) {
    ETolvaException e(TError::Err_value_required, {name->Label().toStdString()});
    return Refuse(0, name->Control(), e);
  }
  if (TEditorField* producer = FieldOf("producer_id")) {
    const std::string stored = AllControls().GetObject(producer->Control())->Value;
    if (LookupValueEmpty(stored)) {
      ETolvaException e(TError::Err_value_required, {producer->Label().toStdString()});
      return Refuse(0, producer->Control(), e);
    }
  }
  return true;
}

// A density of zero and a VOC share outside 0 to 100 are refused and reset.
bool TItemForm::CheckPhysicalRanges() {
  if (TEditorField* density = FieldOf("hustota")) {
    const std::optional<double> upper = UpperEnd(FieldText(density));
    if (upper && *upper == 0) {
      ETolvaException e(TError::Err_Zero_Value, {density->Label().toStdString()});
      Refuse(2, density->Control(), e);
      density->Write("1");
      return false;
    }
  }
  if (TEditorField* voc = FieldOf("voc"); voc && !FieldText(voc).isEmpty()) {
    const std::optional<double> value = UpperEnd(FieldText(voc));
    if (!value || *value < 0 || *value > 100) {
      ETolvaException e(TError::Err_Limit_range, {voc->Label().toStdString() + "\r\n0 - 100%"});
      Refuse(2, voc->Control(), e);
      voc->Write("0");
      return false;
    }
  }
  return true;
}

// Each concentration readable and their sum at 100 % within the tolerance.
bool TItemForm::CheckConcentrations() {
  if (const int row = BadConcentrationRow()) {
    const int index = shownPage_ * kComponentRows + row - 1;
    ETolvaException e(TError::Err_Limit_range,
                      {ComponentLabel(index).toStdString() + ": " + ComponentEdit(4, row)->text().trimmed().toStdString() +
                       "\r\n0 - 100 %"});
    return Refuse(1, ComponentEdit(4, row), e);
  }
  if (const int index = ConcentrationSumOver(); index >= 0) {
    double sum = 0;
    for (int i = 0; i <= index; ++i)
      if (components_[static_cast<std::size_t>(i)].ID > 0) sum += components_[static_cast<std::size_t>(i)].Lower;
    const QChar separator = QLatin1Char(DocumentDecimalSeparator(table_->State().GetLanguage()));
    const auto number = [separator](double v) {
      return QString::number(v, 'g', 6).replace(QLatin1Char('.'), separator);
    };
    const QString why = Text("hm_sum_over", "The concentrations add up to %2 % at %1; they may come to 100 % "
                                            "at most (tolerance %3 %).")
                            .arg(ComponentLabel(index), number(sum), number(kConcentrationSumTolerance));
    ETolvaException e(TError::Err_Limit_range, {why.toStdString()});
    ShowComponentAt(index);
    return Refuse(1, ComponentEdit(4, index % kComponentRows + 1), e);
  }
  return true;
}

// What the user typed must read as its field's kind.
bool TItemForm::CheckFieldKinds() {
  for (const auto& field : fields_) {
    const std::optional<std::string> why = field->Refusal();
    if (!why) continue;
    ETolvaException e(TError::Err_invalid_value, {field->Label().toStdString(), *why});
    int tab = 0;
    for (QWidget* p = field->Control(); p; p = p->parentWidget())
      if (auto* box = qobject_cast<QGroupBox*>(p)) {
        tab = TagOf(box) / 10;
        break;
      }
    return Refuse(tab, field->Control(), e);
  }
  return true;
}

void TItemForm::WriteControls() {
  for (const auto& field : fields_) {
    // A field without a column definition is shown, never written.
    if (field->Control()->property("noColumn").toBool()) continue;
    json::value value = field->Type() == TColumnType::Lookup
                            ? LookupFieldValue(field->FieldName(), AllControls().GetObject(field->Control())->Value)
                            : field->Read();
    for (int l = 0; l < data_->RecordCount; ++l) data_->SetValue(l, field->FieldName(), value);
  }
  const json::value subList = isMSDS_ ? json::value(SheetFilesValue()) : json::value(WorkplaceRows());
  for (int l = 0; l < data_->RecordCount; ++l) data_->SetValue(l, isMSDS_ ? "files" : "aou", subList);
  if (isMSDS_) {
    const json::value mixture(MixtureRows());
    for (int l = 0; l < data_->RecordCount; ++l) data_->SetValue(l, "blitems", mixture);
  }
  if (isMSDS_)
    if (TEditorField* category = FieldOf("kategorie");
        category && LookupValueEmpty(AllControls().GetObject(category->Control())->Value))
      for (int l = 0; l < data_->RecordCount; ++l) data_->SetValue(l, "kategorie", 1);
  // Before the later tabs were built the record keeps the composition it came with.
  if (deferredDone_) {
    SaveItems(-1, -1);
    const json::value items = json::parse(ItemInfosToJSON(components_));
    for (int l = 0; l < data_->RecordCount; ++l) data_->SetValue(l, "items", items);
  }
}

void TItemForm::SaveClick(bool closeAfter) {
  if (!data_ || Saving()) return;
  if (closeAfter && !modified_) {
    SetModalResult(kModalCancel);
    closingAllowed_ = true;
    close();
    return;
  }
  SetModalResult(kModalNone);
  if (!table_->State().HasRight({TUserRight::uRedit}, TReport::Show, this)) return;
  if (!CheckRecord()) return;
  if (!ResolveRemoteChange()) return;
  closeAfterSave_ = closeAfter;
  try {
    WriteControls();
    data_->Uploads = isMSDS_ ? FileUploadsToJSON(sheetUploads_) : std::string();
    data_->SetProgressWindow(Handle());
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (!data_->Update(false) && !Saving()) {
      QApplication::restoreOverrideCursor();
      ETolvaException e(TError::Err_no_connection);
      e.ShowError();
    }
  } catch (ETolvaException& e) {
    if (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
    data_->Operation = joNone;
    e.LogError();
    e.ShowError();
  }
}

void TItemForm::UpdateCallBack(TWindowMessage& message) {
  TThreadProgressInfo info;
  ReadProgressMessage(message, info);
  if (info.Kind != pkDone && info.Kind != pkFailed) return;
  if (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
  if (!data_) return;
  const std::uint8_t result = info.Kind == pkDone ? data_->Failed() : std::uint8_t{2};
  if (result == 0) {
    data_->ApplyResponse();
    EndSave();
    return;
  }
  // A failed or refused send ends the save state: the edits stay and OK and apply work again.
  data_->Operation = joNone;
  SetModalResult(kModalNone);
  if (result == 1) {
    data_->NotSent = false;
    if (!WindowServices().CheckConnection()) {
      ETolvaException e(TError::Err_no_connection);
      e.ShowError();
    }
    return;
  }
  data_->ShowUpdateError();
}

// The service took the record: OK closes, apply stays with the saved state.
void TItemForm::EndSave() {
  saved_ = true;
  // What was saved is the version this editor holds now.
  remoteChange_ = remoteDeleted_ = false;
  if (data_ && data_->ID > 0) knownStamp_ = StoredStamp();
  ShowRemoteChange();
  if (closeAfterSave_) {
    SetModalResult(kModalOk);
    modified_ = false;
    closingAllowed_ = true;
    close();
    return;
  }
  if (recordId_ == -1) recordId_ = data_->ID;
  if (isMSDS_ && !sheetUploads_.empty()) {
    // The saved row names the files as the service keeps them now.
    sheetUploads_.clear();
    LoadSheetFiles();
    RefreshSubList();
  }
  data_->SetNewRecord(false);
  QList<QWidget*> controls;
  for (const auto& f : fields_) controls << f->Control();
  MarkModifiedAll(controls, false);
  SetModified(false);
}
