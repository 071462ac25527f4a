// The record editor's per-table rules: adjustments after building, company
// register, translations, uploads, calculated amounts and derived fields.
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
#include "records/dossier_document.h"
#include "records/editor_queries.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/json_data.h"
#include "store/result_table.h"
#include "ui/control_registry.h"
#include "ui/controls/edit_btn.h"
#include "ui/editor/edit_setup.h"
#include "ui/editor/editor_registry.h"
#include "ui/controls/list_combo.h"
#include "ui/editor/record_editor.h"
#include "ui/window_services.h"
#include "ui/editor/record_editor_values.h"

namespace json = boost::json;

namespace {

std::string MainSchema() { return "tolva"; }

}  // namespace

void TvtEditDetailForm::AfterCreate() {
  const LoadData kind = TableKind();
  switch (kind) {
    case ldMSDSI:
    case ldAddon:
      if (QWidget* c = ControlOf("filetyp")) c->setEnabled(IsNew());
      break;
    case ldAccident:
      for (const char* f : {"v1", "class"})
        if (QWidget* c = ControlOf(f)) EntryOf(c)->ListOptionsAdd |= 0x0080;
      break;
    case ldModule:
      if (QWidget* c = ControlOf("m")) c->setEnabled(IsNew());
      break;
    case ldHGHS:
      for (const char* f : {"h", "class", "ghs"})
        if (QWidget* c = ControlOf(f)) EntryOf(c)->ListOptionsAdd |= 0x0080;
      break;
    case ldCMR:
      if (QWidget* c = ControlOf("podlimit"); c && (IsNew() || GetValue("podlimit").empty())) SetControlText(c, {});
      if (QWidget* c = ControlOf("ammount")) {
        QFont f = c->font();
        f.setBold(true);
        c->setFont(f);
      }
      if (QWidget* c = ControlOf("prod_id")) {
        EntryOf(c)->ListOptionsAdd |= 0x0080;
        EntryOf(c)->ListOptionsRemove |= 0x0004;
      }
      break;
    default:
      break;
  }
  SetUpFollowingFields();
  if (const TEditorHooks* hooks = Hooks(); hooks && hooks->beforeShow) hooks->beforeShow(*this);
}

const TEditorHooks* TvtEditDetailForm::Hooks() const { return RecordEditors().HooksOf(TableKind()); }

// --- translation

void TvtEditDetailForm::Translate(QWidget* source) {
  const QString text = ControlText(source).trimmed();
  if (text.isEmpty()) return;
  IWindowServices& services = WindowServices();
  const std::string from = RecordLanguage(source);
  for (QWidget* target : FindMultilangEditsByName(EntryOf(source)->FieldName, source)) {
    const std::optional<std::string> answer = services.Translate(text.toStdString(), from, RecordLanguage(target));
    if (!answer) continue;
    const QString translated = UTF8ToStr(*answer).trimmed();
    if (translated.isEmpty()) continue;
    SetControlText(target, translated);
    MarkChanged(target);
  }
}

// --- uploads

QString TvtEditDetailForm::UploadFilter() const {
  switch (TableKind()) {
    case ldDocTemplate:
      return QStringLiteral("(*.xls *.xlsx *.csv *.doc *.docx *.rtf *.text *.png *.jpg *.tiff *.bmp *.pdf)");
    case ldMSDSI:
    case ldAddon:
      return panelTop_->text() + QStringLiteral(" (*.xls *.xlsx *.csv *.doc *.docx *.rtf *.text *.png *.jpg *.tiff *.bmp *.pdf)");
    case ldTemplate:
      return QStringLiteral("Template (*.xlsx *.zip *.synlz *.pdf)");
    case ldDistributor:
      return QStringLiteral("Logo (PNG RGBA) (*.png)");
    default:
      return {};
  }
}

void TvtEditDetailForm::ChooseUploadFile(const QString& chosen) {
  const LoadData kind = TableKind();
  const auto tag = static_cast<std::uint8_t>(kind);
  if (HasPendingUpload(uploads_, tag)) {
    ETolvaException e(TError::Err_Upload_Progress);
    e.ShowError();
    return;
  }
  QString path = chosen;
  if (path.isEmpty()) path = QFileDialog::getOpenFileName(this, {}, {}, UploadFilter());
  if (path.isEmpty() || !QFileInfo::exists(path)) return;
  bool uploads = kind == ldDocTemplate || kind == ldTemplate || kind == ldDistributor;
  QWidget* fileType = ControlOf("filetyp");
  if (kind == ldMSDSI || kind == ldAddon) {
    auto* combo = qobject_cast<TListCombo*>(fileType);
    uploads = !combo || combo->Combo()->currentIndex() == 0;
  }
  if (uploads) {
    AddFileUpload(uploads_, tag, static_cast<std::int64_t>(kind));
    const char* field = kind == ldAddon ? "fname" : (kind == ldDocTemplate || kind == ldMSDSI) ? "file" : nullptr;
    if (field)
      if (QWidget* c = ControlOf(field)) SetControlText(c, path);
    const int index = IndexOfUploadKind(uploads_, tag);
    if (index >= 0) uploads_[static_cast<std::size_t>(index)].uf = path.toStdString();
    if (!WindowServices().Upload(path.toStdString(), tag, Handle())) {
      ETolvaException e(TError::Err_upload, {path.toStdString()});
      e.LogError();
      e.ShowError();
    }
    if (kind == ldTemplate) {
      QFile file(path);
      if (file.open(QIODevice::ReadOnly))
        templateHash_ = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Md5).toHex().toStdString();
    }
  }
  if ((kind == ldMSDSI || kind == ldAddon) && fileType) fileType->setEnabled(false);
  activateWindow();
}

void TvtEditDetailForm::UploadNotification(TWindowMessage& message) {
  const std::string payload = message.payload;
  TThreadProgressInfo info;
  ReadProgressMessage(message, info);
  const auto state = static_cast<TServiceResult>(info.State);
  if (state == TServiceResult::Request) return;
  if (state == TServiceResult::Uploading) {
    ShowPanelProgress(0, static_cast<int>(info.Position));  // the upload thread reports in Position
    return;
  }
  HidePanelProgress(0);
  const int position = UpdateUploadProgress(uploads_, payload);
  if (position >= 0 && state == TServiceResult::Ok) {
    modified_ = true;
    return;
  }
  ETolvaException e(state == TServiceResult::Conflict ? TError::Err_upload_client : TError::Err_upload, {info.Caption});
  e.LogError();
  e.ShowError();
}

void TvtEditDetailForm::PendingThreadCallBack(TWindowMessage& message) {
  TThreadProgressInfo info;
  ReadProgressMessage(message, info);
  if (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
  if (info.Caption != "legislativa" || !data_) return;
  if (static_cast<TServiceResult>(info.State) == TServiceResult::Ok) {
    data_->ApplyResponse();
    updateRecords_ = data_->RowActions;
    EndSave(true);
    return;
  }
  data_->Operation = joNone;
  try {
    data_->RaiseUpdateError();
  } catch (ETolvaException& e) {
    e.LogError();
    e.ShowError();
  }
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

// --- calculated fields

void TvtEditDetailForm::CMRAmmountChange(QWidget* control) {
  if (amountUpdating_) return;
  QWidget* packaging = ControlOf("baleni");
  if (!packaging || ControlText(packaging).trimmed().isEmpty()) return;
  amountUpdating_ = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{amountUpdating_};
  auto number = [this](const char* f) {
    QWidget* c = ControlOf(f);
    return c ? ReadTypedNumber(ControlText(c).toStdString()).value_or(0) : 0.0;
  };
  QWidget* unit = ControlOf("jn");
  const bool totalChanged = EntryOf(control)->FieldName == "mnozstvi";
  const TCMRAmounts a = CMRAmounts(totalChanged, number("baleni"), unit ? ControlText(unit) : QString(),
                                   number("mnozstvi"), number("ammount"));
  if (totalChanged) {
    if (number("baleni") == 0) SetControlText(packaging, QStringLiteral("1"));
    if (QWidget* c = ControlOf("ammount")) SetControlText(c, UTF8ToStr(FloatToUTF8(a.pieces)));
  } else if (QWidget* c = ControlOf("mnozstvi")) {
    SetControlText(c, UTF8ToStr(FloatToUTF8(a.total)));
  }
}

// --- derived fields

std::string TvtEditDetailForm::NewSVHCMark(bool upper) const {
  const std::set<char> taken = table_ ? TakenMarks(*table_, upper) : std::set<char>{};
  static std::mt19937 rng{std::random_device{}()};
  const std::optional<char> mark = GenerateSVHCMark(upper, taken, rng);
  if (!mark) throw ETolvaException(TError::Err_invalid_value, {"mark", "every mark is taken"});
  return std::string(1, *mark);
}

void TvtEditDetailForm::OnJSONDataSave(LoadData table, TJSONData& data) {
  auto all = [&data](const char* field, const json::value& v) {
    for (int l = 0; l < data.RecordCount; ++l) data.SetValue(l, field, v);
  };
  switch (table) {
    case ldEccs: {
      if (!IsNew() || key_ == MainSchema()) break;
      TSubstanceMarks marks;
      CollectSubstanceMarks(table_->Registry(), GetValue("e"), GetValue("c"), GetValue("i"), GetValue("r"), marks);
      if (marks.Marks.empty() || marks.Marks == "{}" || marks.Marks == "[]") break;
      all("url", json::string(marks.Url));
      all("d", json::string(marks.Marks));
      break;
    }
    case ldSVHC:
      if (IsNew()) all("mark", json::string(NewSVHCMark(key_ == MainSchema())));
      break;
    case ldMSDSTemplateText: {
      boost::system::error_code ec;
      const json::value v = json::parse(GetValue("msdstkey"), ec);
      if (!ec && v.is_array() && !v.as_array().empty()) data.SetValue(0, "msdstkey", v.as_array().front());
      break;
    }
    case ldCMR:
      if (QWidget* c = ControlOf("podlimit"); c && ControlText(c).trimmed().isEmpty())
        data.SetValue(0, "podlimit", nullptr);
      break;
    case ldDossierNote: {
      const std::string note = GetValue("note");
      if (!note.empty()) {
        // The last character, not the last byte of a multi-byte one.
        const QString text = UTF8ToStr(note);
        all("mark", json::string(text.right(1).toStdString()));
      }
      break;
    }
    case ldECCSInfo:
      if (auto* combo = qobject_cast<TListCombo*>(ControlOf("cltyp")))
        all("cltyp", static_cast<std::int64_t>(combo->Combo()->currentIndex()));
      break;
    default:
      break;
  }
}
