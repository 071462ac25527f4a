// The inspection report dialog: the source, the file and the build.
#include "reports/data_check_form.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>

#include "foundation/files_folders.h"
#include "foundation/tolva_exception.h"
#include "reporting/stored_data_checks.h"
#include "reporting/preview.h"
#include "reporting/report_choices.h"
#include "reporting/report_services.h"
#include "reports/exporter.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/result_table.h"

// Sets up the inspection dialog and turns its choices into a previewed table. The combo's source
// decides whether a data file must be picked: DataTypeChanged shows or hides that field, and
// ValidateAndRun stops at source 0 until a file is chosen. BuildReport then reads the choices,
// builds the table inside RunBuild and passes the finished preview to the exporter.
TReportInspectForm::TReportInspectForm(QWidget* owner, TServiceClient* client, TAllData& registry, tState& state)
    : TReportForm(owner, client, registry, state, "btn_repinspection", "report.xlsx",
                  static_cast<std::uint8_t>(103), TScratchRows::EmptyOnClose) {
  setObjectName(QStringLiteral("ReportInspectForm"));
  auto* group = new QGroupBox(this);
  group->setObjectName(QStringLiteral("gb_compare"));
  auto* form = new QFormLayout(group);
  cmbDataTyp_ = new QComboBox(group);
  cmbDataTyp_->setObjectName(QStringLiteral("cmb_datatyp"));
  std::vector<std::string> sources = reporting::ReportTextList(registry_, "cmb_datatyp", state_.GetLanguage());
  if (sources.empty()) sources = {Text("btn_file", "Soubor").toStdString()};
  // The third source (the service's own sheets) is not offered.
  for (std::size_t i = 0; i < sources.size(); ++i)
    if (i != 2) cmbDataTyp_->addItem(QString::fromStdString(sources[i]), static_cast<int>(i));
  form->addRow(Text("cmb_datatyp", "Určení"), cmbDataTyp_);
  AddDataFilePick(group, form);
  connect(cmbDataTyp_, &QComboBox::currentIndexChanged, this, [this] { DataTypeChanged(); });
  AddGroup(group);
  // The entries were added before the signal was connected, so the field's visibility for the
  // first entry is set by hand.
  DataTypeChanged();
}

// Reads the source stored with the entry, not its position. The constructor leaves out index 2, so
// with four texts the third entry carries 3.
int TReportInspectForm::Source() const { return cmbDataTyp_->currentData().toInt(); }

void TReportInspectForm::DataTypeChanged() {
  const bool file = Source() == 0;
  edtNewFile_->setVisible(file);
  if (auto* form = qobject_cast<QFormLayout*>(edtNewFile_->parentWidget()->layout()))
    if (QWidget* label = form->labelForField(edtNewFile_)) label->setVisible(file);
}

void TReportInspectForm::ValidateAndRun() {
  if (Source() == 0 && !DataFileChosen()) return;
  BuildReport();
}

void TReportInspectForm::BuildReport() {
  const int source = Source();
  // The id comes from the entry's data and the name from its visible text; other sources leave
  // both empty, which also keeps the file part out of the output name.
  const std::string fileId = source == 0 ? edtNewFile_->currentData().toString().trimmed().toStdString() : "";
  const std::string fileName = source == 0 ? edtNewFile_->currentText().toStdString() : "";
  RunBuild([&] {
    const auto table = reporting::BuildInspectionTable(registry_, source, fileId, reportLanguage_, state_.CustomerCode,
                                                       [this](int state, int step) { ReportProgressNotification(state, step); });
    // Thrown before a preview is made, so an empty result leaves the exporter without a new
    // document.
    if (!table || table->RowCount() == 0) throw ETolvaException(TError::Err_no_report_data);
    auto preview = MakeDataFilePreview();
    reporting::SetInspectionLayout(*preview, registry_, fileName, reportLanguage_, source);
    const auto captions = reporting::InspectionCaptions(registry_, reportLanguage_, source);
    const std::string name = ReplaceInvalidFileChars(preview->Title + (fileName.empty() ? "" : " " + fileName), '_');
    preview->OutputFileName = name;
    preview->CreateTablePreview({table.get()}, std::string(), std::string(), {preview->Title}, captions, templateName_,
                                source == 0, false);
    Exporter().ReportName = name;
    // Hands over ownership; whatever reads the preview, such as the name built from its title, has
    // to come earlier.
    Exporter().SetPreview(std::move(preview));
  });
}
