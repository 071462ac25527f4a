/*
 * Turns the checked products into a CHES package through the service client and offers it for
 * preview and export. Construction passes the language and register number gates before it builds
 * the login group and the product list, so a refused form has neither. A build first looks for
 * hazard mismatches, then downloads the safety data sheets if they are to be attached, requests
 * the package and puts the files into the returned text. That text feeds the preview and is also
 * kept in package_, which the export handler writes out later. Events are processed during the
 * download, so the form can disappear in the middle of a build.
 */
#include "screens/registers/ches_form.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QToolButton>
#include <QUrl>

#include "foundation/text_conversion.h"
#include "foundation/text_editing.h"
#include "foundation/tolva_exception.h"
#include "records/hazard_consistency.h"
#include "records/hazard_texts.h"
#include "records/row_fields.h"
#include "reporting/preview.h"
#include "reports/exporter.h"
#include "screens/registers/register_product_list.h"
#include "store/account_routines.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/documentation_xml.h"
#include "store/file_download.h"
#include "store/msds_files.h"
#include "store/result_table.h"
#include "store/service_client.h"
#include "store/service_operations.h"
#include "ui/controls/glow_button.h"
#include "ui/controls/office_controls.h"
#include "ui/dialogs/message_dialogs.h"
#include "ui/measure_helpers.h"
#include "ui/open_external.h"
#include "ui/translation_rows.h"

namespace {

std::string CHESText(TAllData& registry, const std::string& key, const char* fallback) {
  const std::string text = TranslatedText(&registry, key);
  return text.empty() ? std::string(fallback) : text;
}

// A missing row or field gives an empty text, which callers have to expect.
std::string CHESInfoField(TAllData& registry, const char* field) {
  return InfoRowField(registry, "n", "ches", field).value_or(std::string());
}

// A read-only edit whose text cannot be selected out of it (the password).
class TCHESSecretEdit : public QLineEdit {
 public:
  explicit TCHESSecretEdit(QWidget* parent) : QLineEdit(parent) {
    // In this echo mode Qt shows mask characters and does not copy the text to the clipboard.
    setEchoMode(QLineEdit::Password);
    setReadOnly(true);
    setContextMenuPolicy(Qt::NoContextMenu);
  }
};

}  // namespace

bool CHESWebAddressAllowed(const std::string& address) {
  // StrictMode rejects a malformed address instead of repairing it. An address without a scheme
  // fails the scheme test, and one such as "https:page" fails because it names no host.
  const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
         !url.host().isEmpty();
}

TvtCHESForm::TvtCHESForm(QWidget* owner, TServiceClient* client, TAllData& registry, tState& state,
                         std::int64_t productId, LoadData items)
    : TReportForm(owner, client, registry, state, "btn_ches", "", static_cast<std::uint8_t>(8)),
      items_(items),
      notifiable_([this](std::int64_t id) { return HasCHESStatement(registry_, items_, id); }) {
  setObjectName(QStringLiteral("vtCHESForm"));
  OpenAddress = [this](const std::string& address) { OpenExternal(address, TOpenKind::Link, this); };
  if (!CanShow()) return;
  // The gates: the data language offers the register; the company has its register number.
  std::string user, password, number;
  // Without a company table all three texts stay empty, and the empty number then refuses the form
  // further down.
  if (TBasicData* companies = registry_.GetObject(ldCompany)) {
    user = RowTextField(*companies, state_.CurrentCompany, "chcu").value_or(std::string());
    password = RowTextField(*companies, state_.CurrentCompany, "chcp").value_or(std::string());
    number = RowTextField(*companies, state_.CurrentCompany, "chn").value_or(std::string());
  }
  // The language gate comes first, so a company without a number sees just one message when the
  // language fails as well.
  if (!RequireLanguage(registry_, this, "ches", state_.GetLanguage(), TReport::Show)) {
    refused_ = true;
    return;
  }
  // Only the register number is required here; an empty user or password does not refuse the form.
  if (number.empty()) {
    ETolvaException(TError::Err_CHES_Incomplete).ShowError();
    refused_ = true;
    return;
  }
  Exporter().SetKey("ches");
  Exporter().SetOutputsOnMainButton(true);
  Exporter().SetSecondButtonVisible(false);

  BuildLoginGroup(user, password);

  QWidget* host = NewProductListHost(this);
  AddGroup(host, 1);
  // Products without a notifiable statement are struck out.
  list_ = EmbedStruckProductList(host, registry_.GetObject(items_), {"prod_id", "nazev_prod"},
                                 [this](std::int64_t id) { return Notifiable(id); }, this);
  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("lbl_invchlap"));
  AddGroup(status_);
  setMinimumSize(SizeInFontUnits(*this, 44, 40));
  // Needs the finished list_, so it stays at the end. Zero and negative numbers mean no product to
  // check.
  if (productId > 0) CheckProduct(productId);
}

// Top: the register's web button, the company's login and whether the sheets go along.
void TvtCHESForm::BuildLoginGroup(const std::string& user, const std::string& password) {
  auto* top = new TOfficeGroupBox(this);
  top->setObjectName(QStringLiteral("pnl_top"));
  auto* topLine = new QGridLayout(top);
  btn_ches_ = new TTolvaGlowButton(QString::fromStdString(CHESText(registry_, "btn_ches", "CHES") + " Web"), top);
  btn_ches_->setObjectName(QStringLiteral("btn_ches"));
  btn_ches_->setToolTip(QString::fromStdString(Field("btn_ches", "t2", "")));
  connect(btn_ches_, &QPushButton::clicked, this, [this] { WebClick(); });
  // Spans two grid rows, so the button stands beside both the user line and the password line.
  topLine->addWidget(btn_ches_, 0, 0, 2, 1);
  edt_chcu_ = new QLineEdit(QString::fromStdString(user), top);
  edt_chcu_->setObjectName(QStringLiteral("edt_chcu"));
  edt_chcu_->setReadOnly(true);
  edt_chcp_ = new TCHESSecretEdit(top);
  edt_chcp_->setObjectName(QStringLiteral("edt_chcp"));
  edt_chcp_->setText(QString::fromStdString(password));
  auto* userLabel = new QLabel(QString::fromStdString(CHESText(registry_, "edt_chcu", "Uživatel")), top);
  userLabel->setBuddy(edt_chcu_);
  auto* passwordLabel = new QLabel(QString::fromStdString(CHESText(registry_, "edt_chcp", "Heslo")), top);
  passwordLabel->setBuddy(edt_chcp_);
  topLine->addWidget(userLabel, 0, 1);
  topLine->addWidget(edt_chcu_, 0, 2);
  topLine->addWidget(passwordLabel, 1, 1);
  topLine->addWidget(edt_chcp_, 1, 2);
  btn_join_ = new QToolButton(top);
  btn_join_->setObjectName(QStringLiteral("btn_join"));
  btn_join_->setText(QString::fromStdString(CHESText(registry_, "btn_join", "Přiložit bezpečnostní listy")));
  btn_join_->setCheckable(true);
  // Attaching the sheets is off until the user turns it on; BuildReport reads the state anew on
  // each run.
  btn_join_->setChecked(false);
  topLine->addWidget(btn_join_, 0, 3, 2, 1);
  // The empty fifth column takes up spare width, which keeps the controls together on the left.
  topLine->setColumnStretch(4, 1);
  AddGroup(top);
}

TvtCHESForm::~TvtCHESForm() = default;

// The struck-out list, the starting check and the reason text all ask here, so they agree on which
// products can be notified.
bool TvtCHESForm::Notifiable(std::int64_t productId) { return notifiable_(productId); }

void TvtCHESForm::CheckProduct(std::int64_t productId) {
  CheckRegisterProduct(list_.get(), productId, [this](std::int64_t id) { return Notifiable(id); });
}

bool TvtCHESForm::eventFilter(QObject* watched, QEvent* event) {
  QString reason;
  // The label is written only when a reason was found; the event itself is passed on to the base
  // class in both cases.
  if (StruckRowReasonAt(list_.get(), watched, event, [this](std::int64_t id) { return Notifiable(id); },
                        [this] { return QString::fromStdString(CHESText(registry_, "invchlap", "Výrobek nepodléhá oznámení")); }, reason))
    status_->setText(reason);
  return TReportForm::eventFilter(watched, event);
}

void TvtCHESForm::WebClick() {
  // Trimmed first, so blanks around the stored address do not matter. A missing address becomes an
  // empty text, which the test below refuses with a message.
  const std::string address = TrimUTF8(CHESInfoField(registry_, "web"));
  // Only a web page: the address comes from the data, it must not start a program or open a file.
  if (!CHESWebAddressAllowed(address)) {
    ETolvaException(TError::Err_invalid_value, {address}).ShowError();
    return;
  }
  OpenAddress(address);
}

// The current file of each checked product's sheet, to go along with the package.
void TvtCHESForm::QueueSheetFiles(const TSQLTolvaTableDB& checked, TFileDownload& files) {
  TBasicData* table = registry_.GetObject(items_);
  for (int r = 1; r <= checked.RowCount(); ++r) {
    const std::int64_t id = checked.IDColumnHiddenValue(r);
    std::string bl = table ? RowTextField(*table, id, "bl").value_or(std::string()) : std::string();
    // The field may hold the sheet number in list notation: ["123"] is reduced to 123 before it is
    // read as a number.
    std::erase_if(bl, [](char c) { return c == '[' || c == ']' || c == '"' || c == ' '; });
    std::int64_t sheet = 0;
    // A product without a usable sheet number is skipped without a message, and the remaining
    // products are still queued.
    if (!TryTextToInt64(bl, sheet) || sheet <= 0) continue;
    TMSDSFiles sheetFiles;
    LoadMSDSFilesOfRow(registry_, sheetFiles, TFilesTable::Skip, sheet);
    const std::string fileName = StrToUTF8(MSDSFileValue(sheetFiles, {}, 0));
    // A sheet with no file name has nothing to download.
    if (fileName.empty()) continue;
    // A sheet of the customer's own (IDs from 2000000) lives in the customer's account, a shared one in the shared account.
    files.Add(static_cast<TServiceFileKind>(7), fileName, std::string(), sheet,
              sheet >= 2000000 ? state_.CustomerCode : std::string("tolva"));
  }
}

void TvtCHESForm::ValidateAndRun() { BuildReport(); }

void TvtCHESForm::BuildReport() {
  // Cleared before any early return, so a build that stops halfway does not leave the previous
  // package behind.
  package_.clear();
  // The handler reads package_ when it runs. Left in place after the clear, an earlier one would
  // replace an exported file with an empty one.
  Exporter().OnExported = nullptr;
  std::unique_ptr<TSQLTolvaTableDB> checked = CheckedProductsOrSay(list_.get());
  if (!checked) return;
  // Nothing is sent for a product whose statements disagree with its classes.
  for (int r = 1; r <= checked->RowCount(); ++r) {
    const std::string notice =
        HazardMismatchNotice(registry_, items_, checked->IDColumnHiddenValue(r), state_.GetLanguage());
    // The first mismatch ends the whole run, also for the products that are in order. The loop
    // stands before RunBuild, so nothing has been downloaded or requested by then.
    if (!notice.empty()) {
      ShowInfoMessage(26, this, notice);
      return;
    }
  }
  RunBuild([&] {
    ReportProgressNotification(0, 1);
    const bool join = btn_join_->isChecked();
    TFileDownload files(*client_, this);
    if (join) {
      QueueSheetFiles(*checked, files);
      // With no file queued, neither the start nor the waiting loop runs, and the package is still
      // requested.
      if (files.Count() > 0) {
        files.Start();
        QPointer<TvtCHESForm> self(this);
        while (!files.AllDone()) {
          // Handles waiting events for up to 50 ms at a time, which keeps the window responsive
          // until the downloads are done.
          QApplication::processEvents(QEventLoop::AllEvents, 50);
          // The user may have closed the form during processEvents. Everything after this uses
          // members, so the build must leave at once when self is null.
          if (!self) return;
        }
      }
    }
    std::string package = SendCHESPackage(*client_, this, *checked, join ? TPackageFiles::Attached : TPackageFiles::Without);
    // An empty answer ends the build before a preview exists, and package_ stays empty.
    if (package.empty()) return;
    std::string filled;
    // The text with the files in it goes to a separate string and replaces the package only on
    // success; otherwise the package is used as it was returned.
    const bool embedded = join && FillDocumentationXml(package, files, filled);
    if (embedded) package = filled;
    const std::string title = "IS CHLAP";
    auto preview = std::make_unique<reporting::TPreview>(ReportServices(), reportLanguage_, "ches", nullptr, title);
    preview->CreateTextPreview(package, title);
    // Copied into the member because the handler below runs after this local text is gone. It must
    // be set before an export can start.
    package_ = package;
    // The preview shows the package's lines; the file written is the package itself, in UTF-8.
    Exporter().OnExported = [this](const std::string& fileName) {
      // Removes the file the exporter has just written, so that the package takes its place under
      // the same name.
      QFile::remove(QString::fromStdString(fileName));
      QFile out(QString::fromStdString(fileName));
      // Opened without the Text flag, so line ends are written unchanged. Comparing the count with
      // the package size catches a failed write, which returns -1, as well as a short one.
      if (!out.open(QIODevice::WriteOnly) ||
          out.write(package_.data(), static_cast<qint64>(package_.size())) != static_cast<qint64>(package_.size()))
        ETolvaException(TError::Err_report_create, {fileName}).ShowError();
    };
    // Must come before the next line, which moves the preview away and leaves the pointer null.
    Exporter().ReportName = preview->OutputFileName;
    Exporter().SetPreview(std::move(preview));
  });
}
