// The environmental report dialog: the file, its check and the build.
#include "reports/report_eco_form.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QScopeGuard>
#include <boost/json.hpp>

#include "foundation/files_folders.h"
#include "foundation/tolva_exception.h"
#include "reporting/accident_data.h"
#include "reporting/eco_data.h"
#include "reporting/preview.h"
#include "reporting/report_services.h"
#include "reports/exporter.h"
#include "store/app_state.h"

// Builds the environmental report for one picked data file. The constructor adds only the file
// pick to the base dialog; the exporter's report event, wired in TReportForm, calls
// ValidateAndRun, which goes on to the build once a file is chosen. BuildReport then gathers the
// data, fills a TPreview and hands it to the exporter inside RunBuild, so a thrown ETolvaException
// ends in the shared cleanup and message.
TReportEcoForm::TReportEcoForm(QWidget* owner, TServiceClient* client, TAllData& registry, tState& state)
    : TReportForm(owner, client, registry, state, "btn_repeco", "reporteco.xlsx", static_cast<std::uint8_t>(103)) {
  setObjectName(QStringLiteral("ReportEcoForm"));
  // Without the right or the service the base constructor returns before it creates the exporter,
  // and Exporter() would dereference null.
  if (CanShow()) Exporter().SetKey("eco");
  auto* compare = new QGroupBox(this);
  compare->setObjectName(QStringLiteral("gb_compare"));
  auto* form = new QFormLayout(compare);
  AddDataFilePick(compare, form);
  AddGroup(compare);
}

void TReportEcoForm::ValidateAndRun() {
  if (DataFileChosen()) BuildReport();
}

void TReportEcoForm::BuildReport() {
  const std::string fileId = edtNewFile_->currentData().toString().toStdString();
  const std::string fileName = edtNewFile_->currentText().toStdString();
  RunBuild([&] {
    ReportProgressNotification(0, 1);
    const auto data = reporting::BuildEcoData(registry_, fileId, state_.CustomerCode, reportLanguage_);
    ReportProgressNotification(1, 50);
    // Thrown before a preview exists, so a file without data never reaches the exporter.
    if (!data) throw ETolvaException(TError::Err_no_report_data);
    if (!client_) throw ETolvaException(TError::Err_no_connection);
    const std::string title = ReportCaption().toStdString();
    auto preview = MakeDataFilePreview(title);
    preview->Title = title;
    preview->Subtitle = fileCaption_.toStdString() + ": " + fileName;
    // The file's name comes from data: it may hold characters a file name may not.
    const std::string name = ReplaceInvalidFileChars(title + " " + fileName, '_');
    preview->OutputFileName = name;
    preview->CreateECOPreview(*data, templateName_);
    Exporter().ReportName = name;
    // The move empties the local pointer, so everything set on the preview must come before this
    // line.
    Exporter().SetPreview(std::move(preview));
  });
}
