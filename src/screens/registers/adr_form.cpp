/*
 * Lets the user check products with ADR transport data and prints them through a spreadsheet
 * template. One verdict per product serves for striking rows out, for checking the starting
 * product and for the reason shown in the status label. A build collects a record for each checked
 * row, asks the service for the transport data of their ADR numbers, fills a preview and hands it
 * to the exporter. The packing instructions take a separate path that needs no checked product.
 */
#include "screens/registers/adr_form.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QVBoxLayout>

#include "foundation/text_conversion.h"
#include "foundation/tolva_exception.h"
#include "records/hazard_texts.h"
#include "records/row_fields.h"
#include "reporting/preview.h"
#include "reporting/safety_card_source.h"
#include "reports/exporter.h"
#include "screens/registers/register_product_list.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/result_table.h"
#include "store/service_client.h"
#include "store/service_files.h"
#include "ui/controls/glow_button.h"
#include "ui/measure_helpers.h"
#include "ui/open_external.h"
#include "ui/translation_rows.h"

namespace {

// An empty translation counts as missing, so the caller's fallback text is shown instead.
std::string ADRFormText(TAllData& registry, const std::string& key, const char* fallback) {
  const std::string text = TranslatedText(&registry, key);
  return text.empty() ? std::string(fallback) : text;
}

}  // namespace

TvtADRForm::TvtADRForm(QWidget* owner, TServiceClient* client, TAllData& registry, tState& state,
                       std::int64_t productId, LoadData items)
    : TReportForm(owner, client, registry, state, "btn_adrform", "adrform.xlsx", static_cast<std::uint8_t>(71)),
      items_(items),
      valid_([this](std::int64_t id) { return HasADRTransport(registry_, items_, id); }) {
  setObjectName(QStringLiteral("vtADRForm"));
  OpenDocument = [this](const std::string& path) { OpenExternal(path, TOpenKind::Document, this); };
  // A form that cannot show stops here, with list_, status_ and btn_adrpokyn_ still null.
  if (!CanShow()) return;
  Exporter().SetKey("adrform");

  QWidget* host = NewProductListHost(this);
  AddGroup(host, 1);
  // Products that cannot travel as ADR goods are struck out.
  list_ = EmbedStruckProductList(host, registry_.GetObject(items_), {"prod_id", "nazev_prod"},
                                 [this](std::int64_t id) { return ValidRow(id); }, this);

  auto* bottom = new QWidget(this);
  auto* line = new QHBoxLayout(bottom);
  line->setContentsMargins(0, 0, 0, 0);
  btn_adrpokyn_ = new TTolvaGlowButton(
      QString::fromStdString(ADRFormText(registry_, "btn_adrpokyn", "Pokyny pro balení")), bottom);
  btn_adrpokyn_->setObjectName(QStringLiteral("btn_adrpokyn"));
  btn_adrpokyn_->setToolTip(QString::fromStdString(Field("btn_adrpokyn", "t2", "")));
  connect(btn_adrpokyn_, &QPushButton::clicked, this, [this] { PackingInstructionsClick(); });
  line->addWidget(btn_adrpokyn_);
  status_ = new QLabel(bottom);
  status_->setObjectName(QStringLiteral("lbl_invadr"));
  line->addWidget(status_, 1);
  AddGroup(bottom);
  setMinimumSize(SizeInFontUnits(*this, 44, 37));
  // Comes last because it works on list_, which must exist by then. Both -1 and 0 mean there is no
  // product to check.
  if (productId > 0) CheckProduct(productId);
}

TvtADRForm::~TvtADRForm() = default;

bool TvtADRForm::ValidRow(std::int64_t productId) { return valid_(productId); }

void TvtADRForm::CheckProduct(std::int64_t productId) {
  CheckRegisterProduct(list_.get(), productId, [this](std::int64_t id) { return ValidRow(id); });
}

bool TvtADRForm::eventFilter(QObject* watched, QEvent* event) {
  QString reason;
  // The label changes only on a true result, so the last reason stays until the next one replaces
  // it. The event goes on to the base class either way.
  if (StruckRowReasonAt(list_.get(), watched, event, [this](std::int64_t id) { return ValidRow(id); },
                        [this] { return QString::fromStdString(ADRFormText(registry_, "invadr", "Výrobek nemá přepravní údaje ADR")); }, reason))
    status_->setText(reason);
  return TReportForm::eventFilter(watched, event);
}

void TvtADRForm::PackingInstructionsClick() {
  // A second click while the document downloads would open it twice.
  if (downloading_ || !client_) return;
  downloading_ = true;
  // The form may be destroyed while the call below waits. The QPointer then turns null, and both
  // ways out test it before touching a member.
  QPointer<TvtADRForm> self(this);
  std::string path;
  try {
    path = GetTemplateFile(*client_, this, "pokyny_baleni_adr.pdf", state_.GetLanguage(), TWait::Wait, TWindowHandle{},
                           "tolva");
  } catch (ETolvaException& e) {
    if (!self) return;
    // Cleared before the message appears, so a failed download does not leave the button ignoring
    // later clicks.
    downloading_ = false;
    e.LogError();
    e.ShowError();
    return;
  }
  if (!self) return;
  downloading_ = false;
  // An empty path without an exception also counts as a failure and gets its own message.
  if (path.empty()) {
    ETolvaException(TError::Err_connection_server, {"pokyny_baleni_adr.pdf"}).ShowError();
    return;
  }
  instructions_ = path;
  OpenDocument(path);
}

void TvtADRForm::ValidateAndRun() { BuildReport(); }

void TvtADRForm::BuildReport() {
  std::unique_ptr<TSQLTolvaTableDB> checked = CheckedProductsOrSay(list_.get());
  if (!checked) return;
  RunBuild([&] {
    ReportProgressNotification(0, 1);
    const std::string language = reportLanguage_.empty() ? state_.GetLanguage() : reportLanguage_;
    std::vector<reporting::TADRProductRow> products;
    std::string ids;
    TBasicData* table = registry_.GetObject(items_);
    // Rows count from 1, so RowCount() is itself the last valid row.
    for (int r = 1; r <= checked->RowCount(); ++r) {
      const std::int64_t id = checked->IDColumnHiddenValue(r);
      const std::string name = table ? RowTextField(*table, id, "nazev_prod").value_or(std::string()) : std::string();
      // Stored before the number is tested, so a product without a usable ADR number still has its
      // record in products although it adds nothing to ids.
      products.push_back(reporting::ReadADRProductRow(registry_, items_, id, name, language));
      std::int64_t adr = 0;
      // Text that is no number, zero and negative numbers are left out: the adr texts 12, 0 and 7
      // give the ids "12,7".
      if (!TryTextToInt64(products.back().adr, adr) || adr <= 0) continue;
      if (!ids.empty()) ids += ',';
      ids += std::to_string(adr);
    }
    // With no ADR number to ask for, or no client to ask, the build ends without a preview.
    if (ids.empty() || !client_) return;
    const std::vector<std::string> transport = reporting::ADRDataForIDs(*client_, this, language, ids);
    if (transport.empty()) return;
    const std::string title = ReportCaption().toStdString();
    auto preview = std::make_unique<reporting::TPreview>(ReportServices(), language, "adr", nullptr, title);
    preview->TemplateSet = templateAccount_;
    preview->CreateADRPreview(transport, products, "adrform.xlsx");
    // Tested before the hand-over: the throw destroys the failed preview, and nothing of it
    // reaches the exporter.
    if (preview->RunFailed) throw ETolvaException(TError::Err_Template, {"adrform.xlsx"});
    // The name has to be read first, because the preview pointer is null after std::move.
    Exporter().ReportName = preview->OutputFileName;
    Exporter().SetPreview(std::move(preview));
  });
}
