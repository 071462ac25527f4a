// The substance amount report dialog: filters, threshold and the build.
#include "reports/report_amount_form.h"

#include <QApplication>
#include <QComboBox>
#include <QDoubleValidator>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QLabel>
#include <QListWidget>
#include <QScopeGuard>
#include <boost/json.hpp>

#include "foundation/files_folders.h"
#include "foundation/tolva_exception.h"
#include "reporting/accident_data.h"
#include "reporting/amount_data.h"
#include "reporting/amount_layout.h"
#include "reporting/preview.h"
#include "reporting/report_choices.h"
#include "reporting/report_rows.h"
#include "reporting/report_services.h"
#include "reports/exporter.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/result_table.h"
#include "store/table_data.h"

namespace {
// With a substance chosen every product holding it counts, whatever its mass.
constexpr const char* kAmountAnyMass = "0.0000000001";

// The height is capped at six lines of text, so a long list scrolls and does not stretch the
// dialog.
QListWidget* AmountCheckList(QWidget* parent, const char* name) {
  auto* list = new QListWidget(parent);
  list->setObjectName(QLatin1String(name));
  list->setMaximumHeight(list->fontMetrics().height() * 6);
  return list;
}

// Giving the list to the item's constructor appends the item and makes the list its owner. The id
// is stored under the role that CheckedIds reads, so the two must stay alike.
void AddAmountChoice(QListWidget* list, std::int64_t id, const std::string& name) {
  auto* item = new QListWidgetItem(QString::fromStdString(name), list);
  item->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(id));
  item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
  item->setCheckState(Qt::Unchecked);
}
}  // namespace

// Works on the file open in the main window, so there is no file pick and the caption names that
// file. The controls are all created first and the choices fetched last, which keeps the member
// pointers valid even when the constructor returns early.
TReportAmountForm::TReportAmountForm(QWidget* owner, TServiceClient* client, TAllData& registry, tState& state)
    : TReportForm(owner, client, registry, state, "btn_repamount", "report.xlsx", static_cast<std::uint8_t>(103),
                  TScratchRows::EmptyOnClose) {
  setObjectName(QStringLiteral("ReportAmountForm"));
  // With no file open the name stays empty, and BuildReport refuses with Err_no_report_data.
  if (state.CurrentFile) fileName_ = state.CurrentFile->FileName();
  const QString caption = ReportCaption() + QStringLiteral(" - ") + QString::fromStdString(fileName_);
  setWindowTitle(caption);
  // The heading label is not held by this class, so it is looked up by object name and left alone
  // if absent.
  if (auto* top = findChild<QLabel*>(QStringLiteral("PanelTop"))) top->setText(caption);

  auto* group = new QGroupBox(this);
  group->setObjectName(QStringLiteral("gb_copy"));
  auto* form = new QFormLayout(group);
  edtAmount_ = new QLineEdit(QStringLiteral("1000"), group);
  edtAmount_->setObjectName(QStringLiteral("edt_amount"));
  auto* validator = new QDoubleValidator(0, 1e12, 3, edtAmount_);
  // Standard notation keeps exponents out: "1000.5" can be typed, "1e5" cannot.
  validator->setNotation(QDoubleValidator::StandardNotation);
  edtAmount_->setValidator(validator);
  amountCaption_ = QString::fromStdString(Field("btn_repamount", "h", "Hranice množství")) +
                   QStringLiteral(" ( > kg )");
  form->addRow(amountCaption_, edtAmount_);

  edtAou_ = AmountCheckList(group, "edt_aou");
  form->addRow(Text("btn_aou", "Provoz"), edtAou_);
  edtStates_ = AmountCheckList(group, "edt_stav_pouzivani");
  form->addRow(Text("edt_stav_pouzivani", "Stav používání"), edtStates_);

  edtEin_ = new QComboBox(group);
  edtEin_->setObjectName(QStringLiteral("edt_ein"));
  // The row for all substances holds an invalid QVariant. SubstanceChanged and BuildReport
  // recognise it by isValid() and not by its index, so each real substance row must carry an id.
  edtEin_->addItem(QString::fromStdString(Field("btn_eccs", "t2", "Všechny látky")), QVariant());
  form->addRow(QString::fromStdString(Field("btn_eccs", "t2", "Všechny látky")), edtEin_);
  // The first row is already current when the handler is connected, and the substances are
  // appended after it, so filling the box does not change the choice.
  connect(edtEin_, &QComboBox::currentIndexChanged, this, [this] { SubstanceChanged(); });
  AddGroup(group);

  if (!CanShow()) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // The guard comes after the early return above, so it restores only a cursor that was really
  // set, also when a fetch throws.
  const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
  if (state.CurrentFile)
    for (const auto& [id, name] : reporting::FetchOperations(registry_, state.CurrentFile->ServiceName(),
                                                             state_.CustomerCode, state_.GetLanguage()))
      AddAmountChoice(edtAou_, id, name);
  for (const auto& [id, name] : reporting::UseStateChoices(registry_)) AddAmountChoice(edtStates_, id, name);
  for (const auto& [id, name] : reporting::SubstanceChoices(registry_))
    edtEin_->addItem(QString::fromStdString(name), QVariant::fromValue<qlonglong>(id));
  // An empty list would be a control that does nothing.
  for (QListWidget* list : {edtAou_, edtStates_})
    if (list->count() == 0) list->setEnabled(false);
}

// No valid id means all substances, the one case where the threshold is used. Disabling the field
// keeps its text, so the typed limit is back when the user returns to all substances.
void TReportAmountForm::SubstanceChanged() { edtAmount_->setEnabled(!edtEin_->currentData().isValid()); }

// Ids and names are pushed in the same pass, so entry i of one belongs to entry i of the other.
// Names are appended without clearing, which is why the caller passes a fresh header; null skips
// them.
std::vector<std::int64_t> TReportAmountForm::CheckedIds(const QListWidget* list, std::vector<std::string>* names) const {
  std::vector<std::int64_t> ids;
  for (int i = 0; i < list->count(); ++i) {
    const QListWidgetItem* item = list->item(i);
    if (item->checkState() != Qt::Checked) continue;
    ids.push_back(item->data(Qt::UserRole).toLongLong());
    if (names) names->push_back(item->text().toStdString());
  }
  return ids;
}

void TReportAmountForm::ValidateAndRun() {
  if (edtAmount_->text().trimmed().isEmpty()) {
    ShowRequired(edtAmount_, amountCaption_);
    return;
  }
  BuildReport();
}

// Splits the input in two: the request holds ids and the threshold for the data, the header holds
// the names printed above the table. Both are filled from the same widgets in one go so that the
// document describes the filter that was applied.
void TReportAmountForm::BuildReport() {
  RunBuild([&] {
    if (!state_.CurrentFile) throw ETolvaException(TError::Err_no_report_data);
    reporting::TAmountRequest request;
    reporting::TAmountHeader header;
    request.File = state_.CurrentFile->GetLoadData();
    request.Workplaces = CheckedIds(edtAou_, &header.Workplaces);
    request.States = CheckedIds(edtStates_, &header.States);
    if (edtEin_->currentData().isValid()) {
      request.Substances = {edtEin_->currentData().toLongLong()};
      header.Substances = {edtEin_->currentText().toStdString()};
    }
    // The threshold goes on as text. With all substances and the initial value it is "1000"; once
    // SubstanceChanged has disabled the field, kAmountAnyMass takes its place.
    request.Threshold = edtAmount_->isEnabled() ? edtAmount_->text().trimmed().toStdString() : kAmountAnyMass;
    request.Language = reportLanguage_;
    header.FileName = fileName_;
    // Derived from the request and then used for both the columns and the captions below. They
    // must get the same mode, or headings and cells would no longer match.
    header.SubstanceMode = !request.Substances.empty();
    header.Language = reportLanguage_;
    const boost::json::array rows =
        reporting::BuildAmountData(registry_, request, [this](int step) { ReportProgressNotification(1, step); });
    if (rows.empty()) throw ETolvaException(TError::Err_no_report_data);
    if (!client_) throw ETolvaException(TError::Err_no_connection);
    const auto table = reporting::ReportRowsTable(rows, reporting::AmountRowColumns(header.SubstanceMode));
    auto preview = MakeDataFilePreview();
    reporting::SetAmountHeader(*preview, registry_, header);
    const auto captions = reporting::AmountColumnCaptions(registry_, header.SubstanceMode, reportLanguage_);
    // The title comes first and the open file's name after a space; characters that cannot stand
    // in a file name become underscores.
    const std::string name = ReplaceInvalidFileChars(preview->Title + " " + fileName_, '_');
    preview->OutputFileName = name;
    preview->CreateTablePreview({table.get()}, std::string(), std::string(), {preview->Title}, captions, templateName_,
                                false, false);
    Exporter().ReportName = name;
    Exporter().SetPreview(std::move(preview));
  });
}
