// The LZV report dialog: the file, the total mode and the build.
#include "reports/report_lzv_form.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <boost/json.hpp>

#include "foundation/files_folders.h"
#include "foundation/tolva_exception.h"
#include "reporting/lzv_data.h"
#include "reporting/preview.h"
#include "reporting/report_choices.h"
#include "reporting/report_services.h"
#include "reports/exporter.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/result_table.h"

// Makes the LZV report for one data file in one of three total modes. The constructor adds the
// file pick and the mode pick to the base dialog; the exporter's report event leads to
// ValidateAndRun and, with a file chosen, to BuildReport. There the mode's index goes both into
// the data and into the preview, so the two agree, and the finished preview passes to the
// exporter. The scratch rows are emptied when the dialog closes.
TReportLZVForm::TReportLZVForm(QWidget* owner, TServiceClient* client, TAllData& registry, tState& state)
    : TReportForm(owner, client, registry, state, "btn_replzv", "reportlzv.xlsx", static_cast<std::uint8_t>(103),
                  TScratchRows::EmptyOnClose) {
  setObjectName(QStringLiteral("ReportLZVForm"));
  auto* group = new QGroupBox(this);
  group->setObjectName(QStringLiteral("gb_compare"));
  auto* form = new QFormLayout(group);
  AddDataFilePick(group, form);
  cmbTotal_ = new QComboBox(group);
  cmbTotal_->setObjectName(QStringLiteral("cmb_total"));
  cmbTotal_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  // Only an entry's position counts, as its index is the mode. The list is brought to exactly
  // three: two texts get a third entry "2", five lose the last two.
  for (const std::string& mode : reporting::ReportTextList(registry_, "cmb_total", state_.GetLanguage()))
    cmbTotal_->addItem(QString::fromStdString(mode));
  // Without the translator's list the three modes still can be told apart.
  for (int i = cmbTotal_->count(); i < 3; ++i) cmbTotal_->addItem(QString::number(i));
  while (cmbTotal_->count() > 3) cmbTotal_->removeItem(cmbTotal_->count() - 1);
  cmbTotal_->setCurrentIndex(0);
  form->addRow(Text("cmb_total", "Součet"), cmbTotal_);
  AddGroup(group);
}

void TReportLZVForm::ValidateAndRun() {
  if (DataFileChosen()) BuildReport();
}

void TReportLZVForm::BuildReport() {
  // Trimmed as in DataFileChosen(), so the id looked up is the one that was tested.
  const std::string fileId = edtNewFile_->currentData().toString().trimmed().toStdString();
  const std::string fileName = edtNewFile_->currentText().toStdString();
  // The lambda takes these values by reference; that holds because RunBuild calls it before
  // returning.
  const int mode = cmbTotal_->currentIndex();
  RunBuild([&] {
    ReportProgressNotification(0, 1);
    const auto table = reporting::BuildLZVData(registry_, fileId, mode, state_.CustomerCode, reportLanguage_);
    ReportProgressNotification(2, 100);
    if (!table || table->RowCount() == 0) throw ETolvaException(TError::Err_no_report_data);
    auto preview = MakeDataFilePreview();
    // Looked up in the report's language, which the export may set apart from the program's;
    // ReportCaption() was fixed when the dialog opened.
    const std::string title = reporting::ReportText(registry_, "btn_replzv", reportLanguage_);
    preview->Title = title;
    preview->Subtitle = reporting::ReportText(registry_, "btn_file", reportLanguage_) + ": " + fileName;
    // The file's name comes from data: it may hold characters a file name may not.
    const std::string name = ReplaceInvalidFileChars(title + " " + fileName, '_');
    preview->OutputFileName = name;
    // Company 0 means there is none to load a logo and watermark for.
    if (const std::int64_t company = reporting::DataFileCompany(registry_, fileId)) preview->LoadLogoAndWatermark(company);
    preview->CreateLZVPreview(*table, templateName_, mode);
    Exporter().ReportName = name;
    Exporter().SetPreview(std::move(preview));
  });
}
