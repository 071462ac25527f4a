// The comparison report dialog: files, column and the build.
#include "reports/report_compare_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QListWidget>
#include <QScopeGuard>
#include <boost/json.hpp>

#include "foundation/files_folders.h"
#include "foundation/tolva_exception.h"
#include "reporting/accident_data.h"
#include "reporting/compare_data.h"
#include "reporting/key_value_lists.h"
#include "reporting/preview.h"
#include "reporting/report_rows.h"
#include "reporting/report_services.h"
#include "reports/exporter.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/column_queries.h"
#include "store/result_table.h"
#include "ui/measure_helpers.h"
#include "ui/window_services.h"

// Compares one chosen column across several data files and hands the exporter a table with one row
// per product and one column per file. The constructor lists the files and columns, and
// ValidateAndRun asks for at least two ticked files and a column. BuildReport then collects the
// ids and names of the ticked rows in one order. That order ties the document together: table
// columns, captions, widths and alignments are separate lists that must all follow it.
TReportCompareForm::TReportCompareForm(QWidget* owner, TServiceClient* client, TAllData& registry, tState& state)
    : TReportForm(owner, client, registry, state, "btn_repcomp", "report.xlsx", static_cast<std::uint8_t>(103),
                  TScratchRows::EmptyOnClose) {
  setObjectName(QStringLiteral("ReportCompareForm"));
  auto* group = new QGroupBox(this);
  group->setObjectName(QStringLiteral("gb_compare"));
  auto* form = new QFormLayout(group);
  fileCaption_ = Text("btn_file", "Soubor");
  edtFiles_ = new QListWidget(group);
  edtFiles_->setObjectName(QStringLiteral("edt_newfile"));
  edtFiles_->setMaximumHeight(edtFiles_->fontMetrics().height() * 7);
  for (const auto& [id, name] : reporting::DataFileChoices(registry_)) {
    auto* item = new QListWidgetItem(QString::fromStdString(name), edtFiles_);
    item->setData(Qt::UserRole, QString::fromStdString(id));
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    // Every file is ticked at first: a comparison needs two, the user unticks the others.
    item->setCheckState(Qt::Checked);
  }
  form->addRow(fileCaption_, edtFiles_);
  columnCaption_ = Text("columns", "Sloupec");
  edtColumn_ = new QComboBox(group);
  edtColumn_->setObjectName(QStringLiteral("edt_column"));
  // The empty row has an empty key, which ValidateAndRun treats as no column chosen.
  edtColumn_->addItem(QString(), QString());
  for (const auto& [key, value] : reporting::KeyValueListRows(registry_, "rcompare", state_.GetLanguage()))
    edtColumn_->addItem(QString::fromStdString(value), QString::fromStdString(key));
  // The empty row counts as one, so the first real column is preselected only when the list
  // brought at least one.
  if (edtColumn_->count() > 1) edtColumn_->setCurrentIndex(1);
  form->addRow(columnCaption_, edtColumn_);
  chckDifOnly_ = new QCheckBox(Text("chck_difonly", "Zobrazit pouze rozdílné položky"), group);
  chckDifOnly_->setObjectName(QStringLiteral("chck_difonly"));
  form->addRow(chckDifOnly_);
  AddGroup(group);
}

// Returns row numbers and not ids, so that BuildReport can read the id and the name of a file from
// the same row.
std::vector<int> TReportCompareForm::CheckedRows() const {
  std::vector<int> rows;
  for (int i = 0; i < edtFiles_->count(); ++i)
    if (edtFiles_->item(i)->checkState() == Qt::Checked) rows.push_back(i);
  return rows;
}

void TReportCompareForm::ValidateAndRun() {
  // Counted from the ticked files, not from the separators of a text.
  const std::size_t files = CheckedRows().size();
  if (files == 0) {
    ShowRequired(edtFiles_, fileCaption_);
    return;
  }
  if (files < 2) {
    // Shown directly and not thrown, since this check runs outside RunBuild. The "2" is the
    // smallest number of files that can be compared.
    ETolvaException(TError::Err_multiple_Values, {"2", Text("items", "položky").toStdString()}).ShowError();
    SetFocusSafe(edtFiles_);
    return;
  }
  if (edtColumn_->currentData().toString().isEmpty()) {
    ShowRequired(edtColumn_, columnCaption_);
    return;
  }
  BuildReport();
}

void TReportCompareForm::BuildReport() {
  RunBuild([&] {
    const std::string key = edtColumn_->currentData().toString().toStdString();
    std::vector<std::string> ids, names;
    // One pass fills both lists, so ids[f] and names[f] are the same file; the index f also names
    // its column below.
    for (int row : CheckedRows()) {
      ids.push_back(edtFiles_->item(row)->data(Qt::UserRole).toString().toStdString());
      names.push_back(edtFiles_->item(row)->text().toStdString());
    }
    const boost::json::array rows =
        reporting::BuildCompareData(registry_, ids, key, state_.CustomerCode, reportLanguage_, chckDifOnly_->isChecked(),
                                    [this](int step) { ReportProgressNotification(1, step); });
    if (rows.empty()) throw ETolvaException(TError::Err_no_report_data);
    if (!client_) throw ETolvaException(TError::Err_no_connection);
    std::vector<std::string> columns{"prod_id", "nazev_prod"};
    // Three files give prod_id, nazev_prod, c0, c1, c2. Captions, widths and alignments are built
    // further down in this same order and must grow together with it.
    for (std::size_t f = 0; f < ids.size(); ++f) columns.push_back("c" + std::to_string(f));
    const auto table = reporting::ReportRowsTable(rows, columns);

    const TColumnsInfo fileColumns = registry_.LoadColumns("table", reportLanguage_);
    TColumnsInfo keyColumns = fileColumns;
    // The key is looked up in the "table" columns first and in the "aoui" columns only if it is
    // absent there. The captions of the two product columns still come from the first set.
    if (IndexOfColumn(keyColumns, key) < 0) keyColumns = registry_.LoadColumns("aoui", reportLanguage_);
    // Searched again because keyColumns may have been replaced. If neither set has the key this is
    // -1: the subtitle then leaves out the column line and the file columns get alignment 0.
    const int keyAt = IndexOfColumn(keyColumns, key);
    std::vector<std::string> captions{GetColumnCaption(fileColumns, "prod_id"), GetColumnCaption(fileColumns, "nazev_prod")};
    for (const std::string& name : names) captions.push_back(name);

    reporting::TReportServices services = ReportServices();
    auto preview = std::make_unique<reporting::TPreview>(std::move(services), reportLanguage_, std::string());
    preview->TemplateSet = templateAccount_;
    std::string joined;
    for (const std::string& name : names) joined += (joined.empty() ? "" : ", ") + name;
    std::string subtitle = fileCaption_.toStdString() + ": " + joined;
    if (keyAt >= 0)
      subtitle += "\r\n" + columnCaption_.toStdString() + ": " + keyColumns[static_cast<std::size_t>(keyAt)].Caption;
    preview->Subtitle = subtitle;
    // The caption is the fallback text. Its temporary string lives until the end of this
    // statement, so the pointer is valid during the call but must not be kept.
    const std::string title = Field("btn_repcomp", "t2", ReportCaption().toStdString().c_str());
    preview->Title = title;
    preview->WidthPercents = {10, 40};
    preview->ColumnAlignments = {0, 0};
    // The two product columns take 10 and 40 percent, the files share the other 50. Integer
    // division rounds down: two files get 25 each, three get 16 each and 98 percent in total.
    // ValidateAndRun has asked for two files, so the divisor is not zero.
    const int share = 50 / static_cast<int>(ids.size());
    // Each file column shows values of the same compared column, so one alignment serves them all.
    const int alignment = keyAt >= 0 ? keyColumns[static_cast<std::size_t>(keyAt)].Alignment : 0;
    for (std::size_t f = 0; f < ids.size(); ++f) {
      preview->WidthPercents.push_back(share);
      preview->ColumnAlignments.push_back(alignment);
    }
    preview->CreateTablePreview({table.get()}, std::string(), std::string(), {title}, captions, templateName_, false,
                                false);
    // The exporter's name comes from the title alone, with characters unfit for file names
    // replaced; the document keeps the title as it is.
    Exporter().ReportName = ReplaceInvalidFileChars(title, '_');
    Exporter().SetPreview(std::move(preview));
  });
}
