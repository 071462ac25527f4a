// The merge of data files into a new one.
#include "screens/files/merge_file_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>
#include <boost/json.hpp>

#include "core/data_module.h"
#include "foundation/text_conversion.h"
#include "foundation/text_search.h"
#include "foundation/tolva_exception.h"
#include "records/recent_files.h"
#include "screens/files/file_form.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/json_data.h"
#include "store/user_rights.h"
#include "ui/dialogs/message_dialogs.h"
#include "ui/dialogs/query_dialog.h"
#include "ui/measure_helpers.h"
#include "ui/translation_rows.h"
#include "ui/ui_context.h"
#include "ui/window_services.h"
#include "ui/lists/edit_list_options.h"

namespace {

// Null while there is no data module; the constructor, QueryClose and WriteMergeRecord each test
// for it before they read a table.
TAllData* MergeTables() { return DataModul() ? &DataModul()->Registry() : nullptr; }

// An empty translation gives way to the built-in wording, which is read as UTF-8 so that its
// accented letters survive.
QString MergeText(const char* key, const char* fallback) {
  const std::string text = TranslatedText(UiTables(), key);
  return text.empty() ? QString::fromUtf8(fallback) : UTF8ToStr(text);
}

// Esc in either edit cancels the dialog, as it does elsewhere in it.
class TMergeEscape : public QObject {
 public:
  using QObject::QObject;
  // The watched object is cast to QWidget without a check, so this filter may be installed on
  // widgets only. The dialog is looked up when the key arrives, because the panel has no dialog
  // around it until Execute hosts it; outside a query dialog the key goes its usual way.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
      if (auto* dialog = qobject_cast<TTolvaQueryDialog*>(static_cast<QWidget*>(watched)->window())) {
        dialog->reject();
        return true;
      }
    }
    return QObject::eventFilter(watched, event);
  }
};

}  // namespace

// The first failure found is the one reported, the name before the files. With the unused name " A
// " and one tick the answer is TooFewFiles; with a blank name it is NameMissing, whatever is
// ticked. The comparison is exact, so "Data" and "data" count as two names.
TMergeCheck CheckMergeOrder(TAllData& tables, const std::string& name, std::size_t chosenFiles) {
  // Trimmed the same way as in WriteMergeRecord, so the name that is checked is the name that is
  // stored.
  const std::string trimmed = StrToUTF8(UTF8ToStr(name).trimmed());
  if (trimmed.empty()) return TMergeCheck::NameMissing;
  // Compared in memory over the stored rows: the typed name never reaches SQL.
  for (const TRegisterFileRow& file : AllRegisterFiles(tables))
    if (file.name == trimmed) return TMergeCheck::NameTaken;
  // No tick at all has its own result because QueryClose words it as a missing value, not as too
  // small a number.
  if (chosenFiles == 0) return TMergeCheck::FilesMissing;
  if (chosenFiles < 2) return TMergeCheck::TooFewFiles;
  return TMergeCheck::Ok;
}

// The panel is created without a parent and belongs to panel_. The edits and the list are its
// children, so their raw pointers are good only as long as the panel lives.
TMergeFileForm::TMergeFileForm(QWidget* owner) : owner_(owner), panel_(std::make_unique<QWidget>()) {
  panel_->setObjectName(QStringLiteral("cPanel"));
  // Set before the controls are built: it labels the file list here and later serves as the
  // dialog's instruction and as the field name in the error for missing files.
  dialogText_ = MergeText("btn_merge", "Sloučit soubory");
  auto* layout = new QVBoxLayout(panel_.get());
  layout->setContentsMargins(0, 0, 0, 0);
  auto* box = new QWidget(panel_.get());
  box->setObjectName(QStringLiteral("gb_copy"));
  auto* form = new QFormLayout(box);
  edt_newfile_ = new QLineEdit(box);
  edt_newfile_->setObjectName(QStringLiteral("edt_newfile"));
  edt_newfile_->setMaxLength(200);
  auto* nameLabel = new QLabel(MergeText("page_file", "Soubor"), box);
  nameLabel->setBuddy(edt_newfile_);
  form->addRow(nameLabel, edt_newfile_);
  edt_merge_ = new QListWidget(box);
  edt_merge_->setObjectName(QStringLiteral("edt_merge"));
  edt_merge_->setMinimumHeight(edt_merge_->fontMetrics().height() * 8);
  auto* filesLabel = new QLabel(dialogText_, box);
  filesLabel->setBuddy(edt_merge_);
  form->addRow(filesLabel, edt_merge_);
  chck_delaftermerge_ = new QCheckBox(MergeText("chck_merge", "Smazat zdrojový soubor"), box);
  chck_delaftermerge_->setObjectName(QStringLiteral("chck_delaftermerge"));
  form->addRow(chck_delaftermerge_);
  layout->addWidget(box);
  // A child of the panel, so the filter lives as long as the two controls it watches.
  auto* escape = new TMergeEscape(panel_.get());
  edt_newfile_->installEventFilter(escape);
  edt_merge_->installEventFilter(escape);
  // The files the user may see: those of his companies.
  TDataModul* dm = DataModul();
  TAllData* tables = MergeTables();
  // Without tables the form still exists but its list stays empty, and QueryClose then refuses Ok.
  if (!dm || !tables) return;
  for (const TRegisterFileRow& file : AllRegisterFiles(*tables)) {
    if (!UserHasCompany(dm->State().User, file.companyId)) continue;
    auto* item = new QListWidgetItem(UTF8ToStr(file.name), edt_merge_);
    // The flags leave out selection, so the tick is the only way a row is marked as chosen.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
    // The row shows the name but carries the file name, which is what the merge order lists and
    // what WriteMergeRecord finds the company by.
    item->setData(Qt::UserRole, UTF8ToStr(file.filename));
  }
}

TMergeFileForm::~TMergeFileForm() = default;

// The names come in list order, not in the order of ticking; WriteMergeRecord relies on the first
// one for the company.
std::vector<std::string> TMergeFileForm::ChosenFileNames() const {
  std::vector<std::string> names;
  for (int i = 0; i < edt_merge_->count(); ++i)
    if (edt_merge_->item(i)->checkState() == Qt::Checked)
      names.push_back(StrToUTF8(edt_merge_->item(i)->data(Qt::UserRole).toString()));
  return names;
}

bool TMergeFileForm::QueryClose() {
  TAllData* tables = MergeTables();
  if (!tables) return false;
  const std::vector<std::string> chosen = ChosenFileNames();
  switch (CheckMergeOrder(*tables, StrToUTF8(edt_newfile_->text()), chosen.size())) {
    case TMergeCheck::NameMissing:
      ETolvaException(TError::Err_value_required, {StrToUTF8(MergeText("page_file", "Soubor"))}).ShowError();
      edt_newfile_->setFocus();
      return false;
    case TMergeCheck::NameTaken:
      ETolvaException(TError::Err_Unique_Value, {StrToUTF8(MergeText("page_file", "Soubor"))}).ShowError();
      edt_newfile_->setFocus();
      return false;
    case TMergeCheck::FilesMissing:
      ETolvaException(TError::Err_value_required, {StrToUTF8(dialogText_)}).ShowError();
      edt_merge_->setFocus();
      return false;
    case TMergeCheck::TooFewFiles: {
      // The message needs the number 2 and a noun in the form that goes with it in the user's
      // language.
      const std::string language = DataModul() ? DataModul()->State().GetLanguage() : std::string("CZ");
      const std::string items = PluralEnding(StrToUTF8(MergeText("items", "položky")), 2, language);
      ETolvaException(TError::Err_multiple_Values, {"2", items}).ShowError();
      edt_merge_->setFocus();
      return false;
    }
    case TMergeCheck::Ok:
      return true;
  }
  return false;
}

bool TMergeFileForm::Execute() {
  TPanelDialogOptions options;
  options.instruction = StrToUTF8(dialogText_);
  options.iconKind = qiQuestion;
  options.onShow = [this](TTolvaQueryDialog&) { edt_newfile_->setFocus(); };
  // Only Ok runs the check; Cancel and Esc close the dialog whatever the fields hold.
  options.onQueryClose = [this](TTolvaQueryDialog&, int result) { return result != mrOk || QueryClose(); };
  const TPanelAnswer answer = ShowPanelDialog(owner_, {mrOk, mrCancel}, panel_.get(), options);
  return answer.result == mrOk && WriteMergeRecord();
}

// Reads the controls again and tests only that something is ticked. The name and the minimum of
// two files are QueryClose's work, so call it after that has returned true.
bool TMergeFileForm::WriteMergeRecord() {
  TAllData* tables = MergeTables();
  TBasicData* files = tables ? tables->GetObject(ldFiles) : nullptr;
  if (!files) return false;
  // The id -1 asks for a new row, as it does in TFileForm.
  record_ = TJSONData::CreateFromTemplate(nullptr, DataFileSchema(*files), files, -1, TRecordLanguages::One, {});
  if (!record_ || !record_->Valid) return false;
  const std::vector<std::string> chosen = ChosenFileNames();
  if (chosen.empty()) return false;
  // The new file goes to the company of the topmost ticked file: with ticked files of companies 3
  // and 5, in that order, it gets 3. It stays 0 when no row bears that file name.
  std::int64_t company = 0;
  for (const TRegisterFileRow& file : AllRegisterFiles(*tables))
    if (file.filename == chosen.front()) company = file.companyId;
  boost::json::array list;
  for (const std::string& name : chosen) list.emplace_back(name);
  record_->SetValue(0, "no", company);
  record_->SetValue(0, "company", company);
  record_->SetValue(0, "name", boost::json::value(StrToUTF8(edt_newfile_->text().trimmed())));
  // The list is stored as JSON text in a single field: files a and b become ["a","b"]. Serializing
  // takes care of quotes and backslashes in the names.
  record_->SetValue(0, "m", boost::json::value(boost::json::serialize(list)));
  record_->SetValue(0, "mr", chck_delaftermerge_->isChecked() ? 1 : 0);
  return SaveDataFileRecord(*record_);
}

bool EditDataFileRecord(const TRecordEditorCall& call) {
  // The temporary form lives until the end of the full expression, so its panel and record last
  // through Execute.
  if (call.command == "btn_merge") return TMergeFileForm(call.owner).Execute();
  // Adding ignores the id that came with the call, since the list may still have a row selected.
  return EditDataFile(call.owner, call.command == "btn_add" ? -1 : call.id);
}

TTableListRuleSet DataFileListRules() { return {{ldFiles, {eoNoCopy, 0, {}}}}; }
