// The report over all data files: criterion, value and the build.
#include "reports/report_all_files_form.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

#include "foundation/files_folders.h"
#include "foundation/tolva_exception.h"
#include "reporting/all_files_search.h"
#include "reporting/key_value_lists.h"
#include "reporting/preview.h"
#include "reporting/report_services.h"
#include "reports/exporter.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/result_table.h"
#include "store/service_operations.h"

// Searches every data file for products that match one criterion and puts the hits into a table
// document for the exporter. The criterion's number steers everything: OnCriterionChosen uses it
// to show either a typed field or a tick list, and the checks and the build ask again which of the
// two counts. Selection gives the ticked keys for the search, FieldText the readable value.
// ValidateAndRun stops when the criterion or its value is missing; BuildReport then passes a
// search callback over the service client to the reporting code.
TReportAllFilesForm::TReportAllFilesForm(QWidget* owner, TServiceClient* client, TAllData& registry, tState& state)
    : TReportForm(owner, client, registry, state, "btn_reportallfiles", "report.xlsx",
                  static_cast<std::uint8_t>(103), TScratchRows::EmptyOnClose) {
  setObjectName(QStringLiteral("ReportAllFilesForm"));
  auto* group = new QGroupBox(this);
  group->setObjectName(QStringLiteral("gb_copy"));
  auto* form = new QFormLayout(group);
  listCaption_ = Text("columns", "Sloupec");
  valueCaption_ = Text("value", "Hodnota");
  edtList_ = new QComboBox(group);
  edtList_->setObjectName(QStringLiteral("edt_list"));
  // The empty row carries 0, which means no criterion. The rows after it get 1, 2, 3 and so on in
  // the order KeyValueListRows returns them, so the order of that list decides which number each
  // text stands for.
  edtList_->addItem(QString(), 0);
  int number = 0;
  for (const auto& entry : reporting::KeyValueListRows(registry_, "rallfiles", state_.GetLanguage()))
    edtList_->addItem(QString::fromStdString(entry.second), ++number);
  // The first criterion is chosen: what is left to fill is its value.
  if (edtList_->count() > 1) edtList_->setCurrentIndex(1);
  form->addRow(listCaption_, edtList_);
  edtSubmenu_ = new QListWidget(group);
  edtSubmenu_->setObjectName(QStringLiteral("edt_submenu"));
  edtSubmenu_->setMinimumHeight(edtSubmenu_->fontMetrics().height() * 8);
  edtTyped_ = new QLineEdit(group);
  edtTyped_->setObjectName(QStringLiteral("edt_submenu_text"));
  auto* value = new QWidget(group);
  auto* valueLayout = new QVBoxLayout(value);
  valueLayout->setContentsMargins(0, 0, 0, 0);
  valueLayout->addWidget(edtTyped_);
  valueLayout->addWidget(edtSubmenu_);
  form->addRow(valueCaption_, value);
  AddGroup(group);
  connect(edtList_, &QComboBox::currentIndexChanged, this, [this] { OnCriterionChosen(); });
  // Called by hand because the preselection above ran before the handler was connected. Without it
  // both value editors would show and criterion_ would stay 0.
  OnCriterionChosen();
}

// Keeps criterion_ and the value editor in step. Exactly one of the two editors is visible
// afterwards, and both are emptied, so a value never outlives the criterion it was entered for.
void TReportAllFilesForm::OnCriterionChosen() {
  criterion_ = edtList_->currentData().toInt();
  // A new criterion empties the value: its keys belong to another list.
  edtSubmenu_->clear();
  edtTyped_->clear();
  const bool typed = reporting::AllFilesTyped(criterion_);
  edtTyped_->setVisible(typed);
  edtSubmenu_->setVisible(!typed);
  if (typed) return;
  for (const auto& [key, name] : reporting::AllFilesValueChoices(registry_, criterion_)) {
    auto* item = new QListWidgetItem(QString::fromStdString(name), edtSubmenu_);
    // The key stays hidden in the item for Selection; the visible text is what FieldText works
    // from.
    item->setData(Qt::UserRole, QString::fromStdString(key));
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
  }
  // Without a criterion (or with an empty list) there is nothing to pick.
  edtSubmenu_->setEnabled(edtSubmenu_->count() > 0);
  // With no criterion chosen the tooltip names the field that must be filled first.
  edtSubmenu_->setToolTip(criterion_ == 0 ? listCaption_ : QString());
}

// Joins the keys as they stand, with no quotes added: ticked keys 3 and 7 give "[3,7]". With
// nothing ticked the result is an empty string and not "[]", because ValidateAndRun tests it with
// empty().
std::string TReportAllFilesForm::Selection() const {
  std::string keys;
  for (int i = 0; i < edtSubmenu_->count(); ++i) {
    const QListWidgetItem* item = edtSubmenu_->item(i);
    if (item->checkState() != Qt::Checked) continue;
    keys += (keys.empty() ? "" : ",") + item->data(Qt::UserRole).toString().toStdString();
  }
  return keys.empty() ? std::string() : "[" + keys + "]";
}

std::string TReportAllFilesForm::FieldText() const {
  if (reporting::AllFilesTyped(criterion_)) return edtTyped_->text().trimmed().toStdString();
  // Statements are named by their codes, other picks by their texts.
  const bool codes = reporting::AllFilesCriterionKind(criterion_) == ldGHSHP;
  std::string text;
  for (int i = 0; i < edtSubmenu_->count(); ++i) {
    const QListWidgetItem* item = edtSubmenu_->item(i);
    if (item->checkState() != Qt::Checked) continue;
    // Takes the text up to the first space, so "H225 Some text" gives "H225"; a text without a
    // space is kept whole.
    const QString shown = codes ? item->text().section(QLatin1Char(' '), 0, 0) : item->text();
    text += (text.empty() ? "" : ", ") + shown.toStdString();
  }
  return text;
}

void TReportAllFilesForm::ValidateAndRun() {
  if (criterion_ == 0) {
    ShowRequired(edtList_, listCaption_);
    return;
  }
  const bool typed = reporting::AllFilesTyped(criterion_);
  // Only the editor in use is tested. For a typed criterion the tick list has been cleared, so
  // Selection is empty there and says nothing about the input; blanks alone count as empty because
  // FieldText trims.
  if (typed ? FieldText().empty() : Selection().empty()) {
    // The cast gives both branches a common type; the two widget pointers do not convert to each
    // other.
    ShowRequired(typed ? static_cast<QWidget*>(edtTyped_) : edtSubmenu_, valueCaption_);
    return;
  }
  BuildReport();
}

void TReportAllFilesForm::BuildReport() {
  RunBuild([&] {
    if (!client_) throw ETolvaException(TError::Err_no_connection);
    const std::string selection = Selection(), fieldText = FieldText();
    TServiceClient* client = client_;
    // The callback hides the service client from the reporting code, which only sees a function
    // from a column and a value to search results. The client was checked for null above, before
    // it is captured.
    const reporting::TFileSearch search = [client, this](const std::string& column, const std::string& value,
                                                          const std::vector<std::string>& forbidden, int partial) {
      return SearchFiles(*client, this, column, value, forbidden, partial);
    };
    const auto table = reporting::SearchAllFiles(registry_, state_.User, criterion_, selection, fieldText,
                                                 reportLanguage_, search,
                                                 [this](int state, int step) { ReportProgressNotification(state, step); });
    // A missing table and one without rows end in the same message, before any preview is made.
    if (!table || table->RowCount() == 0) throw ETolvaException(TError::Err_no_report_data);
    auto preview = MakeDataFilePreview();
    reporting::AllFilesHeader(*preview, registry_, criterion_, selection, reportLanguage_, fieldText);
    const auto captions = reporting::AllFilesColumnCaptions(registry_, reportLanguage_);
    // Only the file name has characters replaced; the title in the document keeps them. The title
    // is read after AllFilesHeader has had the preview.
    const std::string name = ReplaceInvalidFileChars(preview->Title, '_');
    preview->OutputFileName = name;
    preview->CreateTablePreview({table.get()}, std::string(), std::string(), {preview->Title}, captions, templateName_,
                                false, false);
    Exporter().ReportName = name;
    Exporter().SetPreview(std::move(preview));
  });
}
