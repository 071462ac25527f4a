// The report dialog base: layout, rights, exporter binding and progress.
#include "reports/report_form.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpacerItem>
#include <QStatusBar>
#include <QVBoxLayout>

#include "foundation/tolva_exception.h"
#include "reporting/accident_data.h"
#include "reporting/data_file_rows.h"
#include "reporting/preview.h"
#include "reporting/report_choices.h"
#include "reporting/report_services.h"
#include "reports/exporter.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/result_table.h"
#include "store/user_rights.h"
#include "ui/controls/glow_button.h"
#include "ui/measure_helpers.h"
#include "ui/text_units.h"
#include "ui/translation_rows.h"
#include "ui/window_services.h"

// Carries what the fixed report dialogs share: layout, access check, export buttons, progress line
// and error handling. The constructor builds the widgets first and creates the exporter only when
// the dialog may be shown. An export then runs through the exporter's OnReport, which stores
// language and template source and calls the descendant's ValidateAndRun. The descendant builds
// inside RunBuild, with previews made over ReportServices, whose progress calls come back to the
// status line here.
int AddReportProgressStep(int position, int step) {
  // The wrap is tested before the step is added, so the bar stands at 99 once before it restarts:
  // 98 with step 5 gives 103, held at 99; the next step of 5 starts from 0 and gives 5.
  if (position >= 99) position = 0;
  position += step;
  return position >= 100 ? 99 : position;
}

TReportForm::TReportForm(QWidget* owner, TServiceClient* client, TAllData& registry, tState& state,
                         std::string menuKey, std::string templateName, std::uint8_t outputs,
                         TScratchRows scratch)
    : TDialogForm(owner), client_(client), registry_(registry), state_(state), templateName_(std::move(templateName)),
      scratch_(scratch) {
  setObjectName(QStringLiteral("ReportForm"));
  reportLanguage_ = state_.GetLanguage();
  // The key doubles as the fallback, so a missing translation shows the key instead of an empty
  // caption.
  reportCaption_ = Text(menuKey, menuKey.c_str());
  setWindowTitle(reportCaption_);

  QVBoxLayout* layout = FormLayout();
  SetDialogMargins(*layout);
  panelTop_ = new QLabel(reportCaption_, this);
  panelTop_->setObjectName(QStringLiteral("PanelTop"));
  QFont font = panelTop_->font();
  font.setBold(true);
  font.setPointSizeF(font.pointSizeF() * 1.2);
  panelTop_->setFont(font);
  layout->addWidget(panelTop_);
  groups_ = new QVBoxLayout;
  layout->addLayout(groups_);
  layout->addStretch(1);

  // The export buttons before the base's row; Zavřít ends it as Esc does.
  const TDialogButtonRow foot = AddButtonRow({});
  // The cast is unchecked: it relies on AddButtonRow giving its row a QHBoxLayout.
  auto* bottom = static_cast<QHBoxLayout*>(foot.row->layout());
  bottom->setContentsMargins(0, 0, 0, 0);
  btnExportFast_ = new TTolvaGlowButton(Text("btn_exportfast", "export"), foot.row);
  btnExportFast_->setObjectName(QStringLiteral("btn_exportfast"));
  btnExport_ = new TTolvaGlowButton(Text("btn_export", "export"), foot.row);
  btnExport_->setObjectName(QStringLiteral("btn_export"));
  auto* close = new TTolvaGlowButton(Text("btn_close", "Zavřít"), foot.row);
  close->setObjectName(QStringLiteral("btn_close"));
  connect(close, &QPushButton::clicked, this, [this] { Reject(); });
  for (TTolvaGlowButton* button : {btnExportFast_, btnExport_, close}) {
    // With autoDefault, Enter presses the button that has the focus.
    button->setAutoDefault(true);
    bottom->addWidget(button);
  }

  layout->addLayout(BuildStatusLine());

  // The right is tested only when the service answers.
  canShow_ = WindowServices().CheckConnection() && state_.HasRight({TUserRight::urReport}, TReport::Show, this);
  // From here on exporter_ stays null, so descendants must test CanShow() before they use
  // Exporter() in their constructors.
  if (!canShow_) return;
  exporter_ = std::make_unique<TExporter>(this, "r", false, outputs, btnExport_, btnExportFast_);
  // The lambda holds this; the exporter is a member of the dialog, so the two end together.
  // Language and template source are stored before ValidateAndRun because the build reads both
  // from the members.
  exporter_->OnReport = [this](TExporter& exporter) {
    reportLanguage_ = exporter.Output().Lang.empty() ? state_.GetLanguage() : exporter.Output().Lang;
    templateAccount_ = exporter.TemplateSource();
    ValidateAndRun();
  };
  WindowServices().FetchTemplate(templateName_, reportLanguage_, templateAccount_);
}

// The status text and, while a build runs, its progress bar.
QHBoxLayout* TReportForm::BuildStatusLine() {
  auto* statusLine = new QHBoxLayout;
  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("StatusText"));
  progress_ = new QProgressBar(this);
  progress_->setObjectName(QStringLiteral("StatusProgress"));
  progress_->setRange(0, 100);
  progress_->setTextVisible(false);
  progress_->hide();
  statusLine->addWidget(status_, 1);
  statusLine->addWidget(progress_, 1);
  return statusLine;
}

// Runs for a refused dialog too, so the scratch rows are emptied even if it was never shown.
TReportForm::~TReportForm() {
  if (scratch_ == TScratchRows::EmptyOnClose) reporting::EmptyScratchRows(registry_);
}

QString TReportForm::Text(const std::string& key, const char* fallback) const {
  const std::string text = TranslatedText(&registry_, key);
  // An empty translation counts as a missing one and gives way to the fallback.
  return QString::fromStdString(text.empty() ? std::string(fallback) : text);
}

std::string TReportForm::Field(const std::string& key, const char* field, const char* fallback) const {
  const std::string text = reporting::ReportTextField(registry_, key, field);
  return text.empty() ? std::string(fallback) : text;
}

void TReportForm::AddGroup(QWidget* group, int stretch) {
  groups_->addWidget(group, stretch);
  if (stretch <= 0) return;
  // The stretching group gets the height the empty room below the groups took.
  QVBoxLayout* layout = FormLayout();
  QLayoutItem* below = layout->itemAt(layout->indexOf(groups_) + 1);
  // takeAt passes ownership to the caller, hence the delete. The spacerItem() test keeps any other
  // item in place, for instance when an earlier stretching group has already removed the spacer.
  if (below && below->spacerItem()) delete layout->takeAt(layout->indexOf(below));
  layout->setStretchFactor(groups_, 1);
}

void TReportForm::RunBuild(const std::function<void()>& build) {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Set up outside the try, so the cursor is restored on every way out, also when an exception of
  // another type passes through.
  const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
  try {
    build();
  } catch (ETolvaException& e) {
    // Needs a live exporter, so RunBuild may be called only on a dialog whose CanShow() is true.
    // The half-built preview goes before the error is shown.
    Exporter().FreePreview();
    ReportProgressNotification(4, 0);
    e.LogError();
    e.ShowError();
  }
}

reporting::TReportServices TReportForm::ReportServices() {
  if (!client_) throw ETolvaException(TError::Err_no_connection);
  reporting::TReportServices services = reporting::MakeReportServices(*client_, this);
  // The callback holds this, so the services and a preview made over them must not outlive the
  // dialog.
  services.progress = [this](const std::string&, int progressState, int percent) {
    ReportProgressNotification(progressState, percent);
  };
  return services;
}

std::unique_ptr<reporting::TPreview> TReportForm::MakeDataFilePreview(const std::string& title,
                                                                      const std::string& subFolder) {
  // ReportServices() throws without a client, so call this inside RunBuild, where the error is
  // caught and shown.
  auto preview = std::make_unique<reporting::TPreview>(ReportServices(), reportLanguage_, subFolder, nullptr, title,
                                                       reporting::TOutputFolder::KindAndDataFile);
  preview->TemplateSet = templateAccount_;
  return preview;
}

void TReportForm::ShowRequired(QWidget* field, const QString& caption) {
  // The exception is built only for its message and is not thrown: the caller has to return by
  // itself.
  ETolvaException(TError::Err_value_required, {caption.toStdString()}).ShowError();
  SetFocusSafe(field);
}

void TReportForm::AddDataFilePick(QWidget* group, QFormLayout* form) {
  edtNewFile_ = new QComboBox(group);
  edtNewFile_->setObjectName(QStringLiteral("edt_newfile"));
  // The empty id of this first entry is what DataFileChosen() tests; it makes the user pick a file
  // deliberately. The other entries show the name and carry the id as data.
  edtNewFile_->addItem(QString(), QString());
  for (const auto& [id, name] : reporting::DataFileChoices(registry_))
    edtNewFile_->addItem(QString::fromStdString(name), QString::fromStdString(id));
  fileCaption_ = Text("btn_file", "Soubor");
  form->addRow(fileCaption_, edtNewFile_);
}

bool TReportForm::DataFileChosen() {
  if (!edtNewFile_->currentData().toString().trimmed().isEmpty()) return true;
  ShowRequired(edtNewFile_, fileCaption_);
  return false;
}

// A hidden bar counts as 0 whatever value it holds; isVisible() is also false while the dialog
// itself is not shown.
int TReportForm::ProgressPosition() const { return progress_->isVisible() ? progress_->value() : 0; }

void TReportForm::ReportProgressNotification(int state, int step) {
  // States 0 and 1 act alike, 2 and 4 too; any other state leaves the line as it is.
  if (state == 0 || state == 1) {
    progress_->show();
    progress_->setValue(AddReportProgressStep(progress_->value(), step));
  } else if (state == 2 || state == 4) {
    progress_->setValue(0);
    progress_->hide();
    status_->clear();
  }
}
