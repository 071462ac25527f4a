// TCopyItemForm: the copy dialog, the proposed name and the copy's save.
#include "shell/setup/copy_record_form.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <boost/json.hpp>
#include <algorithm>

#include "foundation/text_conversion.h"
#include "foundation/tolva_exception.h"
#include "records/editor_queries.h"
#include "records/row_fields.h"
#include "screens/table_list_rules.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/column_queries.h"
#include "store/file_upload.h"
#include "store/json_data.h"
#include "store/result_table.h"
#include "ui/controls/edit_btn.h"
#include "ui/controls/office_controls.h"
#include "ui/dialogs/message_dialogs.h"
#include "ui/dialogs/query_dialog.h"
#include "ui/editor/edit_setup.h"
#include "ui/form_translation.h"
#include "ui/translation_rows.h"
#include "ui/ui_context.h"

namespace json = boost::json;

namespace {

// Dialog text from the translator row key, column field. An empty translation gives way to
// fallback, which is read as UTF-8.
QString CopyDialogText(const char* key, const char* field, const char* fallback) {
  const std::string text = TranslatorFieldText(UiTables(), key, field);
  return text.empty() ? QString::fromUtf8(fallback) : UTF8ToStr(text);
}

// The kinds whose rows carry files in the service's file store.
bool CopyKindHasFiles(LoadData kind) { return kind == ldMSDS || kind == ldDocTemplate || kind == ldAddon; }

}  // namespace

// The loop has no upper bound, so taken must answer false for some number. With "Acid (1)" taken,
// "Acid" gives "Acid (2)". A suffix already in the name is kept, so copying "Acid (1)" tries "Acid
// (1) (1)" first.
std::string ProposeUniqueName(const std::string& name, const std::function<bool(const std::string&)>& taken) {
  for (int n = 1;; ++n) {
    std::string proposal = name + " (" + std::to_string(n) + ")";
    if (!taken(proposal)) return proposal;
  }
}

// Three sources in order: the list rules' copyNameField, a column called "t", then the first
// column. A table without any columns still gets "t", so the result can be used as a field name.
std::string CopyNameField(TBasicData& table) {
  const TTableListRules* rules = TableListRulesOf(table.GetLoadData());
  if (rules && !rules->copyNameField.empty()) return rules->copyNameField;
  const TColumnsInfo cols = table.ColumnsInfo();
  for (const TColumnInfo& c : cols)
    if (c.FieldName == "t") return "t";
  return cols.empty() ? std::string("t") : cols.front().FieldName;
}

// Builds the whole panel up front, so Execute only has to show it. When the source row isn't found
// the constructor stops with panel_ and both controls still null; callers must check RowExists()
// before using them.
TCopyItemForm::TCopyItemForm(QWidget* owner, TBasicData& table, std::int64_t sourceId)
    : owner_(owner), table_(table), sourceId_(sourceId) {
  nameField_ = CopyNameField(table_);
  const std::optional<std::string> name = RowFieldByID(table_, sourceId_, nameField_);
  rowExists_ = name.has_value();
  if (!rowExists_) return;
  sourceName_ = *name;
  panel_ = std::make_unique<QWidget>();
  panel_->setObjectName(QStringLiteral("cPanel"));
  auto* layout = new QVBoxLayout(panel_.get());
  layout->setContentsMargins(0, 0, 0, 0);
  auto* label = new TOfficeGroupBox(QString(), panel_.get());
  label->setObjectName(QStringLiteral("gb_label"));
  auto* labelLayout = new QVBoxLayout(label);
  lblOldItem_ = new QLabel(UTF8ToStr(sourceName_), label);
  lblOldItem_->setObjectName(QStringLiteral("lbl_olditem"));
  lblOldItem_->setWordWrap(true);
  QFont bold = lblOldItem_->font();
  bold.setBold(true);
  lblOldItem_->setFont(bold);
  labelLayout->addWidget(lblOldItem_);
  layout->addWidget(label);
  auto* copy = new TOfficeGroupBox(QLatin1Char(' ') + CopyDialogText("newitem", "t", "Nová položka") + QLatin1Char(' '),
                                   panel_.get());
  copy->setObjectName(QStringLiteral("gb_copy"));
  auto* copyLayout = new QVBoxLayout(copy);
  edtNewItem_ = new TEditBtn(copy);
  edtNewItem_->setObjectName(QStringLiteral("edt_newitem"));
  SetupEditBtn(edtNewItem_, ekText, 0);
  copyLayout->addWidget(edtNewItem_);
  layout->addWidget(copy);
  if (TAllData* tables = UiTables()) TranslateForm(panel_.get(), tables->GetObject(ldTranslator));
  // Set again after TranslateForm, which works on the same named controls, so the source name and
  // the group title have the last word.
  lblOldItem_->setText(UTF8ToStr(sourceName_));
  copy->setTitle(QLatin1Char(' ') + CopyDialogText("newitem", "t", "Nová položka") + QLatin1Char(' '));
  // The panel is as wide as the source name needs, within reason.
  panel_->setMinimumWidth(std::min(560, lblOldItem_->fontMetrics().horizontalAdvance(lblOldItem_->text()) + 30));
  // Taken compares against nameField_, so that field has to be settled before a name is proposed.
  edtNewItem_->setText(UTF8ToStr(ProposeUniqueName(sourceName_, [this](const std::string& n) { return Taken(n); })));
}

TCopyItemForm::~TCopyItemForm() = default;

bool TCopyItemForm::Taken(const std::string& name) const {
  // The id -1 exempts no existing row, so the source's own name also counts as taken.
  return !IsUniqueInTable(table_, {{nameField_, name}}, -1, "id");
}

bool TCopyItemForm::OffersFiles() const { return CopyKindHasFiles(table_.GetLoadData()); }
bool TCopyItemForm::FilesTickedAtStart() const { return table_.GetLoadData() != ldMSDS; }

// Runs when Ok is pressed. The text is trimmed as in CopyRecord, so the name checked is the name
// saved. An empty name is refused before the table is asked.
bool TCopyItemForm::CheckName() {
  const std::string name = StrToUTF8(edtNewItem_->text().trimmed());
  if (!name.empty() && !Taken(name)) return true;
  // The error names the field by its label; an edit without a label borrows the group's title
  // text.
  ETolvaException(name.empty() ? TError::Err_Empty : TError::Err_Unique_Value,
                  {StrToUTF8(edtNewItem_->LabelText().isEmpty() ? CopyDialogText("newitem", "t", "Nová položka")
                                                               : edtNewItem_->LabelText())})
      .ShowError();
  edtNewItem_->Edit()->setFocus();
  return false;
}

// Loads the source row as a record, turns it into a new one, renames it, settles its files and
// saves. The name isn't checked here: Execute gets here only after CheckName has passed.
bool TCopyItemForm::CopyRecord(bool withFiles) {
  TAllData& registry = table_.Registry();
  // The source may belong to another schema than the customer's. Keep this value, because
  // record->Schema is replaced below while the file copies still need the origin.
  const std::string sourceSchema = table_.GetSchemaOfID(sourceId_);
  auto record = TJSONData::CreateFromTemplate(panel_.get(), sourceSchema, &table_, sourceId_, TRecordLanguages::One, {}, "tolva");
  if (!record || !record->Valid || record->RecordCount < 1) return false;
  // Without this mark the loaded record would still stand for the source row instead of a new one.
  record->SetNewRecord(true);
  record->Schema = registry.State().CustomerCode;
  const std::string name = StrToUTF8(edtNewItem_->text().trimmed());
  const std::string& language = registry.State().GetLanguage();
  bool named = false;
  // Only the user's language is renamed when there are several language records: with "cs" and
  // "en" and the language "en", the "cs" record keeps the source's name. A single record is
  // renamed whatever its language.
  for (int i = 0; i < record->RecordCount; ++i)
    if (record->Records[static_cast<std::size_t>(i)].Lang == language || record->RecordCount == 1) {
      record->SetValue(i, nameField_, json::value(name));
      named = true;
    }
  // Several records and none in the user's language: the first takes the name, so the typed name
  // is never dropped.
  if (!named) record->SetValue(0, nameField_, json::value(name));
  const LoadData kind = table_.GetLoadData();
  if (CopyKindHasFiles(kind)) {
    if (withFiles) {
      TFileUpload queue;
      BuildFileUploads(registry, queue, sourceId_, static_cast<std::uint8_t>(kind), fcCopy);
      // Each entry names both ends of the copy: olic is the schema the file comes from, lic the
      // customer's schema.
      for (TUPloadFileRecord& entry : queue) {
        entry.olic = sourceSchema;
        entry.lic = registry.State().CustomerCode;
        // Keeps the low 32 bits of the id: 4294967301 becomes 5.
        if (kind == ldMSDS) entry.comp = static_cast<std::int32_t>(sourceId_ & 0xFFFFFFFF);
      }
      record->Uploads = FileUploadsToJSON(queue);
    } else {
      // The copy refers to no file of the source.
      const char* field = kind == ldMSDS ? "files" : kind == ldDocTemplate ? "file" : "fname";
      for (int i = 0; i < record->RecordCount; ++i)
        record->SetValue(i, field, kind == ldMSDS ? json::value(json::array()) : json::value(""));
    }
  }
  return record->Update(true);
}

bool TCopyItemForm::Execute() {
  if (!rowExists_) return false;
  TPanelDialogOptions options;
  options.iconKind = 2;
  options.instruction = StrToUTF8(CopyDialogText("btn_copy", "h", "Kopírovat záznam"));
  if (OffersFiles()) {
    options.verificationText = StrToUTF8(CopyDialogText("chck_copyfiles", "t", "Kopírovat i soubory"));
    options.verifyChecked = FilesTickedAtStart();
  }
  // Returning false keeps the dialog open. Cancel closes without checking the name.
  options.onQueryClose = [this](TTolvaQueryDialog&, int result) { return result != mrOk || CheckName(); };
  edtNewItem_->Edit()->setFocus();
  const TPanelAnswer answer = ShowPanelDialog(owner_.data(), {mrOk, mrCancel}, panel_.get(), options);
  if (answer.result != mrOk) return false;
  // The tick counts only where the box was offered; for other kinds the answer is ignored.
  return CopyRecord(OffersFiles() && answer.verifyChecked);
}

void CopyListRecord(TBasicData* table, std::int64_t id, QWidget* owner) {
  if (!table) return;
  TCopyItemForm form(owner, *table, id);
  // Execute needs the panel, which exists only when the source row was found.
  if (form.RowExists()) form.Execute();
}
