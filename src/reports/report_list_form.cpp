// The list report dialog: the kind, the regulated list and the build.
#include "reports/report_list_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QScopeGuard>
#include <QStandardItemModel>

#include "foundation/files_folders.h"
#include "foundation/tolva_exception.h"
#include "reporting/key_value_lists.h"
#include "reporting/list_report_data.h"
#include "reporting/preview.h"
#include "reporting/report_choices.h"
#include "reporting/report_services.h"
#include "reports/exporter.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/result_table.h"
#include "store/table_data.h"
#include "ui/window_services.h"

namespace {
// The regulated mode opens on the third regulated list.
constexpr int kPresetRegulatedRow = 3;
}  // namespace

// Makes one of the register's lists into a document. The kind picked in edtList_ drives the rest:
// ListKindChosen stores it in listKind_, refills and shows the sub-list for the kinds that need
// one, and sets the template. ValidateAndRun refuses a missing kind or regulated list, and
// BuildReport then takes one of two ways, a statement or pictogram preview made without table
// rows, or a table of rows from the registry. The regulated mode uses the same path with the kind
// preset and its pick hidden.
TReportListForm::TReportListForm(QWidget* owner, TServiceClient* client, TAllData& registry, tState& state,
                                 bool regulatedMode)
    : TReportForm(owner, client, registry, state, regulatedMode ? "btn_svhc" : "btn_replist", "report.xlsx",
                  static_cast<std::uint8_t>(103), TScratchRows::EmptyOnClose),
      regulatedMode_(regulatedMode) {
  setObjectName(QStringLiteral("ReportListForm"));
  auto* group = new QGroupBox(this);
  group->setObjectName(QStringLiteral("gb_copy"));
  auto* form = new QFormLayout(group);
  listCaption_ = QString::fromStdString(Field("btn_replist", "t2", "Seznam"));
  edtList_ = new QComboBox(group);
  edtList_->setObjectName(QStringLiteral("edt_list"));
  // Data 0 stands for no kind chosen; ListKindChosen and ValidateAndRun test for it.
  edtList_->addItem(QString(), 0);
  int row = 0;
  auto* model = qobject_cast<QStandardItemModel*>(edtList_->model());
  for (const auto& [key, value] : reporting::KeyValueListRows(registry_, "rlist", state_.GetLanguage())) {
    // The row number is the kind itself, so the order of the "rlist" rows must match the lk
    // constants. Kinds that cannot be built are counted and listed as well, only disabled, or the
    // later numbers would shift.
    ++row;
    edtList_->addItem(QString::fromStdString(value), row);
    if (!reporting::ListReportKindBuilt(row) && model) {
      QStandardItem* item = model->item(edtList_->count() - 1);
      item->setEnabled(false);
      item->setToolTip(Text("notavailableyet", "Tato část programu zatím není k dispozici."));
    }
  }
  form->addRow(listCaption_, edtList_);

  submenuCaption_ = Text("btn_svhc", "Regulované látky");
  edtSubmenu_ = new QComboBox(group);
  edtSubmenu_->setObjectName(QStringLiteral("edt_submenu"));
  FillSubmenu(reporting::lkRegulated);
  form->addRow(submenuCaption_, edtSubmenu_);
  // The label is made by addRow from the caption text, so it can be fetched only after that call.
  submenuLabel_ = qobject_cast<QLabel*>(form->labelForField(edtSubmenu_));
  chckReport_ = new QCheckBox(Text("acf_items", "Po produktech"), group);
  chckReport_->setObjectName(QStringLiteral("chck_report"));
  form->addRow(chckReport_);
  AddGroup(group);

  // Connected after the lists are filled, since adding the first entry already changes the current
  // index.
  connect(edtList_, &QComboBox::currentIndexChanged, this, [this] { ListKindChosen(); });
  if (regulatedMode_) {
    edtList_->hide();
    if (auto* label = form->labelForField(edtList_)) label->hide();
    edtList_->setCurrentIndex(edtList_->findData(static_cast<int>(reporting::lkRegulated)));
    // Entry 0 is empty, so index 3 is the third list and needs at least four entries; with fewer
    // the sub-list stays on the empty entry.
    if (edtSubmenu_->count() > kPresetRegulatedRow) edtSubmenu_->setCurrentIndex(kPresetRegulatedRow);
  } else {
    // The first list that can be made is chosen: the defaults give a document.
    for (int i = 1; i < edtList_->count(); ++i)
      if (reporting::ListReportKindBuilt(edtList_->itemData(i).toInt())) {
        edtList_->setCurrentIndex(i);
        break;
      }
  }
  // Called directly because no signal comes when the index did not change. If it did, this second
  // pass keeps the preset sub-list entry, as FillSubmenu returns early for the same kind.
  ListKindChosen();
}

void TReportListForm::FillSubmenu(int kind) {
  // Refilling would drop the user's choice, so the same kind leaves the entries alone. Going from
  // regulated lists to producers and back does clear it.
  if (kind == submenuKind_) return;
  submenuKind_ = kind;
  edtSubmenu_->clear();
  edtSubmenu_->addItem(QString(), QString());
  if (kind == reporting::lkSafetySheets) {
    for (const auto& [id, name] : reporting::ProducerChoices(registry_))
      edtSubmenu_->addItem(QString::fromStdString(name), QString::fromStdString(id));
    return;
  }
  for (const auto& [mark, name] : reporting::RegulatedListChoices(registry_))
    edtSubmenu_->addItem(QString::fromStdString(name), QString::fromStdString(mark));
}

void TReportListForm::ListKindChosen() {
  listKind_ = edtList_->currentData().toInt();
  const bool regulated = listKind_ == reporting::lkRegulated;
  const bool sheets = listKind_ == reporting::lkSafetySheets;
  // Other kinds only hide the sub-list; its entries and choice stay for a return to the same kind.
  if (regulated || sheets) FillSubmenu(listKind_);
  edtSubmenu_->setVisible(regulated || sheets);
  if (submenuLabel_) {
    submenuLabel_->setVisible(regulated || sheets);
    submenuLabel_->setText(sheets ? Text("edt_producer_id", "Výrobce") : submenuCaption_);
  }
  // Per product needs the data file worked on.
  chckReport_->setVisible(regulated);
  const bool fileOpen = state_.CurrentFile != nullptr;
  chckReport_->setEnabled(fileOpen);
  chckReport_->setToolTip(fileOpen ? QString() : Text("repneedsfile", "Nejprve otevřete datový soubor."));
  // The box is hidden or disabled in these cases, so a tick left over from before could not be
  // removed by the user.
  if (!regulated || !fileOpen) chckReport_->setChecked(false);
  // With no kind templateName_ keeps its earlier value; ValidateAndRun stops before a build could
  // use it.
  if (listKind_ == 0) return;
  // Replaces the template given to the base constructor; BuildReport passes this member on.
  templateName_ = reporting::ListReportTemplate(listKind_);
  // Fetched ahead so that it is cached by the time of a build.
  if (CanShow()) WindowServices().FetchTemplate(templateName_, state_.GetLanguage(), "tolva");
}

void TReportListForm::ValidateAndRun() {
  if (listKind_ == 0) {
    ShowRequired(edtList_, listCaption_);
    return;
  }
  // Only the regulated list is compulsory. For safety sheets an empty producer passes and goes
  // into the request as an empty string.
  if (listKind_ == reporting::lkRegulated && edtSubmenu_->currentData().toString().isEmpty()) {
    ShowRequired(edtSubmenu_, submenuCaption_);
    return;
  }
  BuildReport();
}

void TReportListForm::BuildReport() {
  RunBuild([&] {
    if (!client_) throw ETolvaException(TError::Err_no_connection);
    reporting::TListReportRequest request{listKind_, edtSubmenu_->currentData().toString().toStdString(),
                                          reportLanguage_};
    // The open file is tested again here, because the tick was checked against it when the kind
    // was chosen and the build runs later.
    if (listKind_ == reporting::lkRegulated && chckReport_->isChecked() && state_.CurrentFile) {
      request.PerProduct = true;
      request.FileTable = state_.CurrentFile->ServiceName();
      request.FileName = state_.CurrentFile->FileName();
    }
    reporting::TReportServices services = ReportServices();
    // Relies on lkH, lkP and lkGHS lying next to each other: a kind in the range that is neither
    // lkH nor lkP is taken as GHS.
    if (listKind_ >= reporting::lkH && listKind_ <= reporting::lkGHS) {
      auto preview = std::make_unique<reporting::TPreview>(std::move(services), reportLanguage_, std::string());
      preview->TemplateSet = templateAccount_;
      preview->CreateGHSHPPreview(listKind_ == reporting::lkH ? "H" : listKind_ == reporting::lkP ? "P" : "GHS",
                                  templateAccount_);
      Exporter().ReportName = ReplaceInvalidFileChars(preview->Title, '_');
      Exporter().SetPreview(std::move(preview));
      // Leaves only the lambda. It also keeps the table path below from using services, which has
      // been moved from.
      return;
    }
    ReportProgressNotification(0, 10);
    const auto table = reporting::ListReportRows(registry_, request);
    // A missing table and one without rows end alike, in the no-data error instead of an empty
    // document.
    if (!table || table->RowCount() == 0) throw ETolvaException(TError::Err_no_report_data);
    auto preview = std::make_unique<reporting::TPreview>(std::move(services), reportLanguage_, std::string());
    preview->TemplateSet = templateAccount_;
    reporting::ListReportLayout(*preview, registry_, request);
    const auto captions = reporting::ListReportCaptions(registry_, request);
    // The preview was constructed without a title, so this is read only after ListReportLayout has
    // had it; the same text names the sheet and the report.
    const std::string sheet = preview->Title;
    preview->CreateTablePreview({table.get()}, std::string(), std::string(), {sheet}, captions, templateName_,
                                request.PerProduct, false);
    Exporter().ReportName = ReplaceInvalidFileChars(sheet, '_');
    Exporter().SetPreview(std::move(preview));
  });
}
