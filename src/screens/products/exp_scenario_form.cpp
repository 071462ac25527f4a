/*
 * Lets the user tick products in an embedded register list and turns the ticked rows into a
 * workbook based on a template. The constructor builds the list and ticks the starting product; a
 * run goes through ValidateAndRun to BuildReport, which collects the ticked rows, has a preview
 * create the report and hands that preview to the exporter. items_ names the table for both the
 * list and the report, so the two work on the same data.
 */
#include "screens/products/exp_scenario_form.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QVBoxLayout>

#include "foundation/tolva_exception.h"
#include "reporting/preview.h"
#include "reports/exporter.h"
#include "screens/registers/register_product_list.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/result_table.h"
#include "ui/controls/office_controls.h"
#include "ui/grid/grid_binder.h"
#include "ui/grid/grid_view.h"
#include "ui/measure_helpers.h"

namespace {
constexpr const char* kExpScenarioTemplate = "expscenar.xlsx";
}  // namespace

TvtExpScenarioForm::TvtExpScenarioForm(QWidget* owner, TServiceClient* client, TAllData& registry, tState& state,
                                       std::int64_t productId, LoadData items)
    : TReportForm(owner, client, registry, state, "btn_expscenar", kExpScenarioTemplate,
                  static_cast<std::uint8_t>(71)),
      items_(items) {
  setObjectName(QStringLiteral("vtExpScenarioForm"));
  // When the base form declines to show, box_ and list_ stay null, so ListBox() and List() can
  // return null.
  if (!CanShow()) return;
  Exporter().SetKey("expscenario");
  setWindowTitle(ReportCaption());
  // The group's caption is the title in lower case with a blank after it.
  box_ = new TOfficeGroupBox(ReportCaption().toLower() + QLatin1Char(' '), this);
  box_->setObjectName(QStringLiteral("gb_list"));
  auto* boxLayout = new QVBoxLayout(box_);
  QWidget* host = NewProductListHost(box_);
  boxLayout->addWidget(host);
  AddGroup(box_);
  list_ = EmbedRegisterProductList(host, registry_.GetObject(items_), {"prod_id", "nazev_prod"});
  if (list_ && list_->Binder()) {
    // The checked rows are exported in the list's order: no order button.
    if (QWidget* order = list_->findChild<QWidget*>(QStringLiteral("btn_sortresult"))) order->hide();
    const std::vector<std::string>& fields = list_->Binder()->FieldNames();
    for (std::size_t i = 0; i < fields.size(); ++i)
      if (fields[i] == "prod_id") list_->Tree()->setColumnWidth(static_cast<int>(i), 100);
  }
  setMinimumSize(SizeInFontUnits(*this, 40, 40));
  CheckRegisterProduct(list_.get(), productId, [](std::int64_t) { return true; });
  if (list_ && list_->SearchEdit()) list_->SearchEdit()->setFocus();
}

TvtExpScenarioForm::~TvtExpScenarioForm() = default;

void TvtExpScenarioForm::ValidateAndRun() { BuildReport(); }

void TvtExpScenarioForm::BuildReport() {
  // A null result ends the run here, before any progress is shown or a preview is made.
  std::unique_ptr<TSQLTolvaTableDB> checked = CheckedProductsOrSay(list_.get());
  if (!checked) return;
  RunBuild([&] {
    ReportProgressNotification(0, 1);
    // A language set for this report wins; an empty one falls back to the program's language.
    const std::string language = reportLanguage_.empty() ? state_.GetLanguage() : reportLanguage_;
    const std::string title = ReportCaption().toStdString();
    auto preview =
        std::make_unique<reporting::TPreview>(ReportServices(), language, "ExpScenario", nullptr, title);
    preview->TemplateSet = templateAccount_;
    preview->CreateExpScenario(*checked, items_, kExpScenarioTemplate);
    // The check stands before the handover, so a failed run throws and the exporter does not
    // receive its preview.
    if (preview->RunFailed || preview->TemplateFile().empty())
      throw ETolvaException(TError::Err_Template, {kExpScenarioTemplate});
    Exporter().ReportName = preview->OutputFileName;
    Exporter().SetPreview(std::move(preview));
  });
}
