// The major-accident report dialog: inputs, checks and the build.
#include "reports/report_accident_form.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QFormLayout>
#include <QGroupBox>
#include <QListWidget>
#include <QScopeGuard>
#include <QSpinBox>
#include <boost/json.hpp>

#include "foundation/dates_locale.h"
#include "foundation/files_folders.h"
#include "foundation/tolva_exception.h"
#include "reporting/accident_data.h"
#include "reporting/preview.h"
#include "reporting/report_services.h"
#include "reports/exporter.h"
#include "store/app_state.h"
#include "store/table_data.h"

namespace {
// Turns a data file, its ticked operations and two decimal counts into a major-accident document
// and hands that to the exporter. The constructor builds the inputs; a change of the file pick
// refills the operation list, because the ticked ids belong to the file picked at that moment.
// ValidateAndRun lets a build start only with a file chosen, and BuildReport copies the widgets
// into a request, has the data built from it and makes the preview. The list and the file pick are
// the state these steps share, so they must change together.
constexpr int kAccidentDefaultDecimals = 4;
// Characters a file name may not hold on any system the files travel to.
constexpr char kAccidentNameReplacement = '_';
}  // namespace

TReportAccidentForm::TReportAccidentForm(QWidget* owner, TServiceClient* client, TAllData& registry, tState& state)
    : TReportForm(owner, client, registry, state, "btn_repacc", "reportacc.xlsx",
                  static_cast<std::uint8_t>(71)) {
  setObjectName(QStringLiteral("ReportAccidentForm"));
  auto* accident = new QGroupBox(this);
  accident->setObjectName(QStringLiteral("gb_accident"));
  auto* form = new QFormLayout(accident);
  AddDataFilePick(accident, form);
  // The file worked on in the main window is the likely choice.
  if (state.CurrentFile) {
    // findData gives -1 for a file that is not among the choices; the pick then stays as
    // AddDataFilePick left it.
    const int at = edtNewFile_->findData(QString::fromStdString(state.CurrentFile->ServiceName()));
    if (at >= 0) edtNewFile_->setCurrentIndex(at);
  }
  edtAou_ = new QListWidget(accident);
  edtAou_->setObjectName(QStringLiteral("edt_aou"));
  edtAou_->setMaximumHeight(edtAou_->fontMetrics().height() * 6);
  form->addRow(Text("btn_aou", "Provoz"), edtAou_);
  AddGroup(accident);
  // The first fetch is called by hand because the handler is connected only after the preselection
  // above. When CanShow() is false neither happens and the list stays empty.
  if (CanShow()) {
    FetchOperations();
    connect(edtNewFile_, &QComboBox::currentIndexChanged, this, [this] { FetchOperations(); });
  }

  auto* round = new QGroupBox(this);
  round->setObjectName(QStringLiteral("gb_round"));
  auto* roundForm = new QFormLayout(round);
  edtSpinAmount_ = new QSpinBox(round);
  edtSpinAmount_->setObjectName(QStringLiteral("edt_spinammount"));
  edtSpinAmount_->setRange(0, 10);
  edtSpinAmount_->setValue(kAccidentDefaultDecimals);
  edtSpinN_ = new QSpinBox(round);
  edtSpinN_->setObjectName(QStringLiteral("edt_spinn"));
  edtSpinN_->setRange(0, 10);
  edtSpinN_->setValue(kAccidentDefaultDecimals);
  roundForm->addRow(Text("edt_spinammount", "Desetinná místa množství"), edtSpinAmount_);
  roundForm->addRow(Text("edt_spinn", "Desetinná místa poměrů"), edtSpinN_);
  AddGroup(round);
}

// Clears before anything else, so the ticks of the former file are gone even when no file is
// picked and the method returns early.
void TReportAccidentForm::FetchOperations() {
  edtAou_->clear();
  const std::string fileId = edtNewFile_->currentData().toString().toStdString();
  if (fileId.empty()) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // The guard puts the cursor back on every way out, an exception included. Override cursors
  // stack, so each one set needs its own restore.
  const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
  for (const auto& [id, name] : reporting::FetchOperations(registry_, fileId, state_.CustomerCode, state_.GetLanguage())) {
    auto* item = new QListWidgetItem(QString::fromStdString(name), edtAou_);
    // The id travels in the item as a qlonglong; ChosenOperations reads it back from the same
    // role.
    item->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(id));
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
  }
}

std::vector<std::int64_t> TReportAccidentForm::ChosenOperations() const {
  std::vector<std::int64_t> ids;
  for (int i = 0; i < edtAou_->count(); ++i)
    if (edtAou_->item(i)->checkState() == Qt::Checked) ids.push_back(edtAou_->item(i)->data(Qt::UserRole).toLongLong());
  return ids;
}

void TReportAccidentForm::ValidateAndRun() {
  if (DataFileChosen()) BuildReport();
}

void TReportAccidentForm::BuildReport() {
  reporting::TAccidentRequest request;
  // The request takes a list of files; this dialog puts exactly one in it.
  request.Files = {edtNewFile_->currentData().toString().toStdString()};
  request.Operations = ChosenOperations();
  request.Language = reportLanguage_;
  request.RatioDecimals = edtSpinN_->value();
  request.AmountDecimals = edtSpinAmount_->value();
  request.Issue = FormatDateLang(reportLanguage_, QDate::currentDate());
  request.Customer = state_.CustomerCode;
  // The lambda refers to the local request, so it is valid only while this call runs.
  RunBuild([&] {
    const auto data = reporting::BuildAccidentData(registry_, request, [this](int step) {
      ReportProgressNotification(1, step);
    });
    // Both checks come before the preview is made, so a failure here leaves the exporter's name
    // and preview untouched.
    if (!data) throw ETolvaException(TError::Err_no_report_data);
    if (!client_) throw ETolvaException(TError::Err_no_connection);
    const std::string caption = ReportCaption().toStdString();
    auto preview = MakeDataFilePreview(caption, "accident");
    preview->CreateAccidentPreview(*data, templateName_, caption);
    // The name is made of the caption and a date: both may hold characters
    // that a file name may not.
    const std::string name = ReplaceInvalidFileChars(
        caption + "_" + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")).toStdString(),
        kAccidentNameReplacement);
    // The preview is filled in completely before the move below, which leaves this pointer null.
    preview->OutputFileName = name;
    Exporter().ReportName = name;
    Exporter().SetPreview(std::move(preview));
  });
}
