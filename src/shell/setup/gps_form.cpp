// TGPSForm: geocoding, the map page and the marker's position.
#include "shell/setup/gps_form.h"

#include <QApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <boost/json.hpp>
#include <charconv>
#include <cmath>

#include "core/data_module.h"
#include "foundation/html_text.h"
#include "foundation/text_conversion.h"
#include "foundation/tolva_exception.h"
#include "records/gps_position.h"
#include "store/service_client.h"
#include "store/service_operations.h"
#include "ui/controls/edit_btn.h"
#include "ui/editor/edit_setup.h"
#include "ui/modal_window_runs.h"
#include "ui/measure_helpers.h"
#include "ui/translation_rows.h"
#include "ui/ui_context.h"

namespace json = boost::json;

namespace {

constexpr int kGpsFormHelp = 2200;

// The map page may run its own scripts, but goes nowhere and opens nothing.
class TGpsMapPage : public QWebEnginePage {
 public:
  using QWebEnginePage::QWebEnginePage;

 protected:
  // Frames inside the page and clicked links are refused whatever their address. What is left is
  // main frame loading, where only the two forms below pass: a script that sends the page to an
  // https address gets false.
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
    if (!isMainFrame || type == NavigationTypeLinkClicked) return false;
    // Only the page the form loads itself (setHtml gives it as data).
    return url.scheme() == QLatin1String("data") || url.toString() == QLatin1String("about:blank");
  }
  // With no page to hand over, a request for a new window or tab comes to nothing.
  QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }
};

// Our side of the page: the channel, and observers that pass on the texts of
// the page's "marker" and "position" elements whenever they change.
const char* const kGpsBridgeScript = R"((function () {
  function hook() {
    new QWebChannel(qt.webChannelTransport, function (channel) {
      var gps = channel.objects.gps;
      function watch(id, send) {
        var element = document.getElementById(id);
        if (!element) return;
        new MutationObserver(function () { send(element.textContent); })
            .observe(element, {childList: true, characterData: true, subtree: true});
      }
      watch('marker', function (text) { gps.marker(text); });
      watch('position', function (text) { gps.position(text); });
      gps.ready();
    });
  }
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', hook); else hook();
})();)";

// An empty translation counts as missing, so a caption always has at least its built-in text.
QString GpsFormText(const char* row, const char* column, const QString& fallback) {
  const std::string text = TranslatorFieldText(UiTables(), row, column);
  return text.empty() ? fallback : UTF8ToStr(text);
}

// A coordinate as a number or a text with either decimal separator; NaN otherwise.
double GpsCoordinate(const json::value* v) {
  if (!v) return std::nan("");
  // Covers whole numbers too: 50 and 50.0 give the same double.
  if (v->is_number()) return v->to_number<double>();
  if (!v->is_string()) return std::nan("");
  std::string text(v->as_string());
  for (char& c : text)
    if (c == ',') c = '.';
  double value = 0;
  // from_chars ignores the locale and expects a point, hence the replacement above: "50,0755"
  // becomes 50.0755. The whole text must be used up, so "50.1 N" gives NaN, as does an empty text.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size() ? value : std::nan("");
}

// A missing member and one that is not a string both give an empty text, so an answer without
// "Status" fails the "Ok" comparison in TakeAnswer.
std::string GpsMemberText(const json::object& o, const char* name) {
  const json::value* v = o.if_contains(name);
  return v && v->is_string() ? std::string(v->as_string()) : std::string();
}

// The map's least size, in font units and lines.
constexpr int kMapWidthUnits = 40;
constexpr int kMapHeightLines = 29;

}  // namespace

// BuildFields and BuildBottom must run before the connections, because they create the edit, the
// button and the status labels that the handlers use. The web view is not created here but in
// ShowPage, with the first map that arrives.
TGPSForm::TGPSForm(QWidget* owner, const QString& instruction, const std::string& postcode,
                   const std::string& street, const std::string& city)
    : QDialog(owner) {
  setObjectName(QStringLiteral("GPSForm"));
  setProperty("helpContext", kGpsFormHelp);
  setWindowTitle(GpsFormText("company_gps", "t", QStringLiteral("GPS")));
  positionWord_ = GpsFormText("position", "t", QStringLiteral("Pozice"));
  auto* layout = new QVBoxLayout(this);
  panelTop_ = new QLabel(this);
  panelTop_->setObjectName(QStringLiteral("PanelTop"));
  QFont bold = panelTop_->font();
  bold.setBold(true);
  panelTop_->setFont(bold);
  layout->addWidget(panelTop_);
  // Puts the address in the order postcode, city, street: "110 00", "Praha" and "Dlouhá 1" give
  // "110 00 Praha, Dlouhá 1".
  layout->addLayout(BuildFields(instruction, UTF8ToStr(postcode + " " + city + ", " + street)));
  webHost_ = new QWidget(this);
  webHost_->setObjectName(QStringLiteral("WebHost"));
  // Keeps room for the map while webHost_ is still empty, so the dialog need not grow when the
  // page arrives.
  webHost_->setMinimumSize(SizeInFontUnits(*webHost_, kMapWidthUnits, kMapHeightLines));
  auto* webLayout = new QVBoxLayout(webHost_);
  webLayout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(webHost_, 1);
  layout->addLayout(BuildBottom());
  connect(btn_search_, &QPushButton::clicked, this, &TGPSForm::Search);
  connect(edt_address_->Edit(), &QLineEdit::textChanged, this, [this](const QString& text) {
    panelTop_->setText(text);
    // The panel's text carries markup for the bold label, so the typed address is escaped.
    // Otherwise a "<" in it would be read as a tag.
    ShowStatus(0, QStringLiteral("<b>%1</b>: %2").arg(edt_address_->LabelText().toHtmlEscaped(), text.toHtmlEscaped()));
  });
  // The address was set in BuildFields, before textChanged was connected, so the first heading has
  // to be set by hand.
  panelTop_->setText(edt_address_->text());
  // The client is looked up at each call and not kept, so a search uses the one present at that
  // moment. No client gives an empty answer, which Search takes as a failed request.
  geocoder_ = [this](const std::string& address) -> std::string {
    TDataModul* dm = DataModul();
    TServiceClient* client = dm ? dm->Client().ServiceClient() : nullptr;
    return client ? GeocodeAddress(*client, this, address) : std::string();
  };
}

// The address to search for and the position found.
QHBoxLayout* TGPSForm::BuildFields(const QString& instruction, const QString& address) {
  // The layout has no parent yet. The constructor adds it to the dialog's layout, which then owns
  // it.
  auto* fields = new QHBoxLayout();
  edt_address_ = new TEditBtn(this);
  edt_address_->setObjectName(QStringLiteral("edt_address"));
  SetupEditBtn(edt_address_, ekText, 0);
  edt_address_->SetLabelText(instruction);
  edt_address_->setText(address);
  fields->addWidget(edt_address_, 3);
  btn_search_ = new QPushButton(GpsFormText("edt_search", "t", QStringLiteral("Hledat")), this);
  btn_search_->setObjectName(QStringLiteral("btn_search"));
  fields->addWidget(btn_search_, 0, Qt::AlignBottom);
  auto* gpsField = new QVBoxLayout();
  auto* gpsLabel = new QLabel(GpsFormText("company_gps", "t", QStringLiteral("GPS")), this);
  gpsLabel->setObjectName(QStringLiteral("lbl_gps"));
  edt_gps_ = new QLineEdit(this);
  edt_gps_->setObjectName(QStringLiteral("edt_gps"));
  // The position cannot be typed. Its text comes from FormatGpsPosition or ParseGpsPosition, so
  // PickGpsPosition hands on a text in their form.
  edt_gps_->setReadOnly(true);
  // Measured with three-digit degrees in both halves and a blank at the end, so a long position
  // shows without scrolling.
  edt_gps_->setMinimumWidth(edt_gps_->fontMetrics().horizontalAdvance(QStringLiteral("000°00'00.000\"N, 000°00'00.000\"E ")));
  gpsLabel->setBuddy(edt_gps_);
  gpsField->addWidget(gpsLabel);
  gpsField->addWidget(edt_gps_);
  fields->addLayout(gpsField, 2);
  return fields;
}

// The status panels, Ok and Zrušit.
QHBoxLayout* TGPSForm::BuildBottom() {
  auto* bottom = new QHBoxLayout();
  // The index is the panel number for ShowStatus: 0 shows the address, 1 the position of the
  // marker or pointer.
  for (int i = 0; i < 2; ++i) {
    status_[i] = new QLabel(this);
    status_[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
    bottom->addWidget(status_[i], 1);
  }
  auto* ok = new QPushButton(GpsFormText("btn_ok", "t", QStringLiteral("OK")), this);
  ok->setObjectName(QStringLiteral("btn_ok"));
  auto* cancel = new QPushButton(GpsFormText("btn_cancel", "t", QStringLiteral("Zrušit")), this);
  cancel->setObjectName(QStringLiteral("btn_cancel"));
  bottom->addWidget(ok);
  bottom->addWidget(cancel);
  // Ok closes the dialog even without a position. PickGpsPosition checks for that afterwards.
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  return bottom;
}

// Page and profile are both children of web_, and the profile was created first. Left to the
// parent, the profile could be destroyed while the page still uses it. The bridge and the channel
// are children of the page and go with it.
TGPSForm::~TGPSForm() {
  // The page goes before its profile.
  if (web_) delete web_->page();
}

void TGPSForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A dialog hidden and shown again keeps its position and does not ask the service a second time.
  if (!firstShow_) return;
  firstShow_ = false;
  // The search starts by itself once the form shows.
  QTimer::singleShot(0, this, &TGPSForm::Search);
}

QString TGPSForm::PositionText() const { return edt_gps_->text(); }

// The panel must be 0 or 1. There is no range check.
void TGPSForm::ShowStatus(int panel, const QString& text) { status_[panel]->setText(text); }

// Runs on the main thread and waits for the geocoder, hence the wait cursor. The guard puts the
// cursor back on an exception too.
void TGPSForm::Search() {
  const std::string address = StrToUTF8(edt_address_->text().trimmed());
  if (address.empty() || !geocoder_) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
  const std::string answer = geocoder_(address);
  // An empty answer means that the request failed, so the fields and the map stay as they are.
  if (!answer.empty()) TakeAnswer(answer);
}

// The answer is checked completely before the first field changes, so a rejected one leaves no mix
// of old and new values.
void TGPSForm::TakeAnswer(const std::string& answer) {
  json::error_code ec;
  const json::value v = json::parse(answer, ec);
  // Points into v, so it is valid only as long as v lives. Null stands for a parse error or for
  // JSON that is not an object.
  const json::object* o = !ec && v.is_object() ? &v.as_object() : nullptr;
  // A missing or unreadable coordinate goes in as NaN. An empty text coming back rejects the whole
  // answer below.
  const std::string position =
      o ? FormatGpsPosition(GpsCoordinate(o->if_contains("Latitude")), GpsCoordinate(o->if_contains("Longitude")))
        : std::string();
  if (!o || GpsMemberText(*o, "Status") != "Ok" || position.empty()) {
    // The fields stay as they were; only the log hears of it.
    ETolvaException(TError::Err_connection_server, {"TGPSForm.PendingThreadCallBack", answer}).LogError();
    return;
  }
  edt_gps_->setText(UTF8ToStr(position));
  const QString found = UTF8ToStr(GpsMemberText(*o, "address"));
  if (!found.isEmpty()) {
    // With the edit's signals blocked the textChanged handler does not run, so the heading is set
    // by hand below, and status panel 0 keeps the address that was searched for.
    const QSignalBlocker quiet(edt_address_->Edit());
    edt_address_->setText(found);
    panelTop_->setText(found);
  }
  const QString html = UTF8ToStr(GpsMemberText(*o, "HTML")).trimmed();
  // The page arrives with its markup escaped and must be unescaped before loading. An answer
  // without a page still sets the position and leaves an earlier map in place.
  if (!html.isEmpty()) ShowPage(HTMLUnescape(html));
}

// The view, profile, page and channel are built once, with the first map. Later calls only load
// new HTML into them.
void TGPSForm::ShowPage(const QString& html) {
  if (!web_) {
    web_ = new QWebEngineView(webHost_);
    web_->setObjectName(QStringLiteral("Web"));
    // Off the record: nothing of the page stays on disk.
    auto* profile = new QWebEngineProfile(web_);
    auto* page = new TGpsMapPage(profile, web_);
    QWebEngineSettings* settings = page->settings();
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    bridge_ = new TGpsBridge(page);
    auto* channel = new QWebChannel(page);
    // The name must match channel.objects.gps in kGpsBridgeScript.
    channel->registerObject(QStringLiteral("gps"), bridge_);
    // Must be the same world as the script's below. The page's own scripts run in the main world
    // and do not see the channel there.
    page->setWebChannel(channel, QWebEngineScript::ApplicationWorld);
    QFile channelCode(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    QString code;
    if (channelCode.open(QIODevice::ReadOnly)) code = QString::fromUtf8(channelCode.readAll());
    QWebEngineScript script;
    script.setName(QStringLiteral("gpsbridge"));
    script.setInjectionPoint(QWebEngineScript::DocumentReady);
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setRunsOnSubFrames(false);
    // The channel library has to come first, because the bridge script creates a QWebChannel from
    // it.
    script.setSourceCode(code + QLatin1Char('\n') + QLatin1String(kGpsBridgeScript));
    // The script belongs to the page object, not to one document, so it runs again for each HTML
    // text loaded later.
    page->scripts().insert(script);
    web_->setPage(page);
    webHost_->layout()->addWidget(web_);
    // A change of the marker text goes from the observer in the page to TGpsBridge::marker, from
    // there as a signal to MarkerMoved, and ends in edt_gps_.
    connect(bridge_, &TGpsBridge::markerMoved, this, &TGPSForm::MarkerMoved);
    connect(bridge_, &TGpsBridge::pointerMoved, this, &TGPSForm::PointerMoved);
    connect(bridge_, &TGpsBridge::pageReady, this, [this] { pageShown_ = true; });
  }
  // Reset before loading, so PageShown() turns true again only when the new page's script has
  // connected and called gps.ready().
  pageShown_ = false;
  web_->setHtml(html, QUrl(QStringLiteral("about:blank")));
}

// A text that does not parse is ignored and the last position stays. The edit takes the parsed
// form, while the status panel shows the page's own text, escaped.
void TGPSForm::MarkerMoved(const QString& text) {
  const std::string position = ParseGpsPosition(StrToUTF8(text));
  if (position.empty()) return;
  edt_gps_->setText(UTF8ToStr(position));
  ShowStatus(1, positionWord_ + QStringLiteral(": ") + text.toHtmlEscaped());
}

// Parsing only tests the text here. edt_gps_ is left alone, so moving the pointer does not change
// the position that Ok returns. The heading shows the pointer's position until the address is next
// set.
void TGPSForm::PointerMoved(const QString& text) {
  if (ParseGpsPosition(StrToUTF8(text)).empty()) return;
  ShowStatus(1, positionWord_ + QStringLiteral(": ") + text.toHtmlEscaped());
  panelTop_->setText(positionWord_ + QStringLiteral(": ") + text);
}

bool PickGpsPosition(QWidget* owner, const QString& instruction, const std::string& postcode,
                     const std::string& street, const std::string& city, QString& position) {
  TFormPtr<TGPSForm> form(new TGPSForm(owner, instruction, postcode, street, city));
  // The caller's position is written only after Ok with a position present. On cancel, or on Ok
  // without one, it keeps its old value.
  if (!RunModal(form).Accepted() || form->PositionText().isEmpty()) return false;
  position = form->PositionText();
  return true;
}
