// The configuration tool of the running service.
#include "shell/webapi_config_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <boost/json.hpp>
#include <memory>

#include "foundation/log.h"
#include "platform/shell_open.h"
#include "foundation/text_conversion.h"
#include "records/web_publish_rows.h"
#include "shell/service_state.h"
#include "store/all_data.h"
#include "ui/check_list_picker.h"
#include "ui/controls/edit_btn.h"
#include "ui/controls/form_status_bar.h"
#include "ui/controls/tolva_panel.h"
#include "ui/dialogs/message_dialogs.h"
#include "ui/editor/edit_setup.h"
#include "ui/theme/theme_apply.h"
#include "ui/theme/theme_sheet.h"
#include "ui/translation_rows.h"
#include "webapi/service_command.h"
#include "webapi/tolva_daemon.h"

namespace json = boost::json;

namespace {

// Builds and runs the window that edits the service's web servers, one entry of entries_ at a
// time, chosen by its ID in the combo box. FormCreate has to succeed first: it loads state_ and
// entries_ from the service and fills the edits. From then on UItoSetting copies the edits into
// entries_ and builds a JSON request, SendChange exchanges it for the service's new state, and
// FillServerList shows the result. Three fields tie the handlers together: loading_ mutes signals
// while code fills controls, configModified_ marks unsaved edits, and newEntryID_ names an added
// entry not yet accepted by the service.
QPushButton* MakeButton(QWidget* parent, const char* name, const char* caption) {
  auto* button = new QPushButton(QString::fromUtf8(caption), parent);
  button->setObjectName(QLatin1String(name));
  return button;
}

// The row picker of a select edit: the table's rows with a tick each.
std::optional<std::vector<std::string>> PickRows(TAllData* registry, LoadData table,
                                                 const std::vector<std::string>& chosen) {
  // Without a registry there are no rows to offer. The empty result equals a cancelled pick, so
  // PickInto leaves the edit as it is.
  if (!registry) return std::nullopt;
  TCheckListPick pick;
  pick.windowName = QStringLiteral("WebPickForm");
  pick.listName = QStringLiteral("lst_pick");
  for (const TPickRow& row : WebPublishRows(*registry, table)) pick.choices.push_back({row.key, UTF8ToStr(row.name)});
  pick.chosen = chosen;
  return PickChecked(QApplication::activeWindow(), pick);
}

}  // namespace

// Binds each callback to the real program. The pick callback keeps the bare registry pointer, so
// the registry must outlive the returned services. The closing callback, logFile and version stay
// empty here and are for the caller to fill.
TConfigToolServices DefaultConfigToolServices(TAllData* registry) {
  TConfigToolServices services;
  services.serviceRunning = [] { return IsServiceRunning(GetServiceNames(0, TServiceNameKind::Service)); };
  services.administrator = [] { return IsAdministrator(); };
  services.send = [](const std::string& command, const std::string& data) { return SendIPCRequest(command, data, 0); };
  services.ask = [](const std::string& text, const std::string& caption, const std::vector<int>& buttons) {
    return ShowTaskDialog(text, caption, buttons);
  };
  services.pick = [registry](LoadData table, const std::vector<std::string>& chosen) {
    return PickRows(registry, table, chosen);
  };
  // The log opens in the desktop's viewer as the user who runs the tool, never elevated.
  services.openLog = [](const std::string& path) { return ShellOpen({}, path); };
  return services;
}

TWebApiConfigForm::TWebApiConfigForm(TAllData* registry, TConfigToolServices services, QWidget* parent)
    : TAdvToolBarFormPatched(parent), registry_(registry), services_(std::move(services)) {
  setObjectName(QStringLiteral("WebApiConfigForm"));
  BuildControls();
}

// An empty translation counts as missing, so the fallback written at the call is shown instead.
std::string TWebApiConfigForm::Translated(const char* key, const char* fallback) const {
  const std::string text = TranslatedText(registry_, key);
  return text.empty() ? fallback : text;
}

// The builders create the controls that WireControls connects, so it has to come last. A control
// added to a builder needs its signal connected there as well.
void TWebApiConfigForm::BuildControls() {
  QVBoxLayout* layout = FormLayout();
  auto* top = new QLabel(UTF8ToStr(Translated("svccfg_title", "WEB API Konfigurace")), this);
  panelTop_ = top;
  top->setObjectName(QStringLiteral("PanelTop"));
  top->setContentsMargins(12, 8, 12, 8);
  layout->addWidget(top);
  layout->addWidget(BuildServerBox());
  layout->addWidget(BuildConfigBox(), 1);
  layout->addWidget(BuildBottom());
  statusBar_ = new TFormStatusBar(this);
  statusBar_->setObjectName(QStringLiteral("StatusBar"));
  // Handlers address these panels by index: 0 holds the general state message and 1 the progress
  // text of a save. A panel inserted in front would shift both.
  for (int width : {340, 240, 40, 40, 0}) statusBar_->AddPanel(width);
  layout->addWidget(statusBar_);
  WireControls();
}

// The servers: pick one by its ID, add, delete, start and stop it.
QWidget* TWebApiConfigForm::BuildServerBox() {
  auto* servers = new QGroupBox(QStringLiteral("  HTTP Server "), this);
  servers->setObjectName(QStringLiteral("AdvGroupBox1"));
  auto* serverBox = new QVBoxLayout(servers);
  serverStrip_ = new TTolvaPanel(servers);
  serverStrip_->setObjectName(QStringLiteral("PanelServerButtons"));
  TLabelPanel* serverPanel = serverStrip_->GetPanel(serverStrip_->AddPanel());
  serverStrip_->SetClientAligned(serverPanel);
  serverBox->addWidget(serverStrip_);
  auto* serverRow = new QHBoxLayout(serverPanel);
  auto* idLabel = new QLabel(QStringLiteral("ID"), serverPanel);
  idLabel->setObjectName(QStringLiteral("lbl_label"));
  cmb_label_ = new QComboBox(serverPanel);
  cmb_label_->setObjectName(QStringLiteral("cmb_label"));
  idLabel->setBuddy(cmb_label_);
  btn_add_ = MakeButton(serverPanel, "btn_add", "Přidat");
  btn_del_ = MakeButton(serverPanel, "btn_del", "Smazat");
  btn_startservice_ = MakeButton(serverPanel, "btn_startservice", "Spustit");
  btn_stopservice_ = MakeButton(serverPanel, "btn_stopservice", "Ukončit");
  serverLabel_ = new QLabel(serverPanel);
  serverLabel_->setObjectName(QStringLiteral("ServerLabel"));
  // SettingtoUI puts an HTML anchor here while the server is active. With external links on, Qt
  // opens it in the browser and no handler is needed.
  serverLabel_->setTextFormat(Qt::RichText);
  serverLabel_->setOpenExternalLinks(true);
  serverRow->addWidget(idLabel);
  serverRow->addWidget(cmb_label_, 1);
  for (QPushButton* b : {btn_add_, btn_del_, btn_startservice_, btn_stopservice_}) serverRow->addWidget(b);
  serverRow->addWidget(serverLabel_, 1);
  // One row of buttons (with the strip's margins); the box keeps the rest.
  serverStrip_->setFixedHeight(serverRow->sizeHint().height() + 16);
  return servers;
}

// The chosen server's settings.
QWidget* TWebApiConfigForm::BuildConfigBox() {
  auto* box = new QGroupBox(QStringLiteral("  Konfigurace  "), this);
  box->setObjectName(QStringLiteral("gb_webapi"));
  auto* fields = new QVBoxLayout(box);
  edt_webport_ = MakeEditBtn(box, "edt_webport", "Port", ekText);
  edt_webcolumns_ = MakeEditBtn(box, "edt_webcolumns", "Sloupce webu", ekPick);
  edt_webcompany_ = MakeEditBtn(box, "edt_webcompany", "Zobrazené firmy", ekPick);
  edt_webfile_ = MakeEditBtn(box, "edt_webfile", "Zobrazené soubory", ekPick);
  edt_accesskey_ = MakeEditBtn(box, "edt_webaccesskey", "Přístupový klíč", ekPassword);
  edt_corsorigins_ = MakeEditBtn(box, "edt_weborigins", "Povolené původy (CORS)", ekText);
  edt_servernames_ = MakeEditBtn(box, "edt_webservernames", "Jména serveru", ekText);
  chck_enclass_ = new QCheckBox(QStringLiteral("Používat anglické názvy klasifikací"), box);
  chck_enclass_->setObjectName(QStringLiteral("chck_enclass"));
  for (TEditBtn* e : {edt_webport_, edt_webcolumns_, edt_webcompany_, edt_webfile_, edt_accesskey_, edt_corsorigins_,
                      edt_servernames_})
    fields->addWidget(e);
  fields->addWidget(chck_enclass_);
  return box;
}

// Log at the left, Ok and Zrušit at the right.
QWidget* TWebApiConfigForm::BuildBottom() {
  panelBottom_ = new TTolvaPanel(this);
  panelBottom_->setObjectName(QStringLiteral("PanelBottom"));
  TLabelPanel* bottomPanel = panelBottom_->GetPanel(panelBottom_->AddPanel());
  panelBottom_->SetClientAligned(bottomPanel);
  auto* bottom = new QHBoxLayout(bottomPanel);
  btn_log_ = MakeButton(bottomPanel, "btn_log", "Log");
  btn_save_ = MakeButton(bottomPanel, "btn_save", "&Ok");
  btn_close_ = MakeButton(bottomPanel, "btn_close", "Zrušit");
  btn_save_->setDefault(true);
  bottom->addWidget(btn_log_);
  bottom->addStretch(1);
  bottom->addWidget(btn_save_);
  bottom->addWidget(btn_close_);
  return panelBottom_;
}

void TWebApiConfigForm::WireControls() {
  // The select edits show their buttons; the picker fills them.
  for (auto [edit, table] : {std::pair{edt_webcolumns_, ldWebColumns}, std::pair{edt_webcompany_, ldCompany},
                             std::pair{edt_webfile_, ldFiles}}) {
    edit->SetButtonVisible(true);
    // The init captures copy the pair's parts into the lambda, because a structured binding cannot
    // be captured by its plain name before C++20.
    connect(edit, &TEditBtn::ButtonClicked, this, [this, edit = edit, table = table] { PickInto(edit, table); });
  }
  // textEdited fires for typing only, not for setText, so filling these edits from code does not
  // mark the entry changed.
  for (TEditBtn* e : {edt_webport_, edt_accesskey_, edt_corsorigins_, edt_servernames_})
    connect(e->Edit(), &QLineEdit::textEdited, this, [this] { Modified(); });
  // Unlike textEdited, toggled also fires when code calls setChecked. Modified therefore relies on
  // loading_ to ignore the fill in SettingtoUI.
  connect(chck_enclass_, &QCheckBox::toggled, this, [this] { Modified(); });
  connect(cmb_label_, &QComboBox::currentIndexChanged, this, [this] { cmb_labelChange(); });
  connect(btn_add_, &QPushButton::clicked, this, [this] { btn_addClick(); });
  connect(btn_del_, &QPushButton::clicked, this, [this] { btn_delClick(); });
  connect(btn_startservice_, &QPushButton::clicked, this, [this] { btn_startserviceClick(true); });
  connect(btn_stopservice_, &QPushButton::clicked, this, [this] { btn_startserviceClick(false); });
  connect(btn_save_, &QPushButton::clicked, this, [this] { btn_saveClick(); });
  connect(btn_close_, &QPushButton::clicked, this, [this] { btn_closeClick(); });
  connect(btn_log_, &QPushButton::clicked, this, [this] { btn_logclick(); });
}

QLineEdit* TWebApiConfigForm::PortEdit() const { return edt_webport_->Edit(); }
QLineEdit* TWebApiConfigForm::AccessKeyEdit() const { return edt_accesskey_->Edit(); }
QLineEdit* TWebApiConfigForm::OriginsEdit() const { return edt_corsorigins_->Edit(); }
QLineEdit* TWebApiConfigForm::NamesEdit() const { return edt_servernames_->Edit(); }

QString TWebApiConfigForm::StatusText(int panel) const {
  TStatusPanel* p = statusBar_->Panel(panel);
  return p ? p->text() : QString();
}

void TWebApiConfigForm::ApplyColours() {
  TAdvToolBarFormPatched::ApplyColours();
  const TTolvaColors& theme = CurrentTheme();
  ApplyThemeColours(theme, {btn_save_, btn_close_, btn_log_, cmb_label_}, QList<TStyleKind>(4, TButtonStyle::Dialog));
  ApplyThemeColours(theme, {btn_add_, btn_del_, btn_startservice_, btn_stopservice_},
                    QList<TStyleKind>(4, TButtonStyle::Edit));
  // Widgets and styles pair up by position: panelTop_ is a label and takes the label style in
  // second place. Keep both lists in step when one changes.
  ApplyThemeColours(theme, {panelBottom_, panelTop_, serverStrip_},
                    {TStripStyle::Panel, TLabelStyle::Heading, TStripStyle::Form});
}

// --- opening ---------------------------------------------------------------

TConfigOpenFailure TWebApiConfigForm::FormCreate() {
  // The order matters: the service has to run before it can be asked for its status, and the
  // server list is read out of that status. A callback that is not set counts as a failed check.
  if (!services_.serviceRunning || !services_.serviceRunning()) {
    FailAndClose(Translated("svccfg_notrunning", "Služba neběží"));
    return TConfigOpenFailure::NotRunning;
  }
  if (!services_.administrator || !services_.administrator()) {
    FailAndClose(Translated("svccfg_admin", "Program musíte spustit s právy správce"));
    return TConfigOpenFailure::NotAdministrator;
  }
  if (!LoadServiceState(services_.send ? services_.send("status", "") : std::string())) {
    FailAndClose(Translated("svccfg_nostatus", "Nelze zjistit status služby"));
    return TConfigOpenFailure::NoStatus;
  }
  // The list is parsed from state_.Config, which LoadServiceState has just filled, so this cannot
  // move above the status check.
  if (!ServiceWebRecordsFromJSON(entries_, state_.Config)) {
    FailAndClose(Translated("svccfg_noconfig", "Nepodařilo se nahrát konfiguraci"));
    return TConfigOpenFailure::NoConfig;
  }
  if (registry_) registry_->RefreshColumnsInfo();
  setMinimumSize(sizeHint());
  setWindowTitle(UTF8ToStr(" Tolva v " + services_.version));
  FillServerList(0);
  std::string since = state_.Start;
  // A timestamp with 'T' right after a ten-character date has it at index 10, and it becomes a
  // space for display. The length test keeps the index in range, so a shorter text is shown
  // unchanged.
  if (since.size() > 10 && since[10] == 'T') since[10] = ' ';
  statusBar_->Panel(0)->setText(UTF8ToStr(Translated("svccfg_runningsince", "Služba běží od ") + since));
  configModified_ = saving_ = false;
  newEntryID_.clear();
  btn_save_->setEnabled(false);
  return TConfigOpenFailure::None;
}

// Parses into a local first, so a refused answer leaves state_ untouched. An answer without a Temp
// value is refused even if its JSON is valid. Both the opening status and the answer to every
// change pass through here.
bool TWebApiConfigForm::LoadServiceState(const std::string& answer) {
  TServiceState state;
  if (answer.empty() || !ServiceStateFromJSON(state, answer) || state.Temp.empty()) return false;
  state_ = state;
  return true;
}

// Hides the window at once but closes it from the event loop, after FormCreate has returned its
// failure code. With this as the timer's context, the call is dropped if the form is destroyed
// first.
void TWebApiConfigForm::FailAndClose(const std::string& message) {
  if (services_.ask) services_.ask(message, Translated("svccfg_error", "Chyba"), {mrOk});
  hide();
  QTimer::singleShot(0, this, [this] { close(); });
}

// Rebuilds the combo box from entries_ and shows one entry. Clearing and adding items emit index
// changes, which loading_ mutes. An index out of range, such as -1 for an ID that is gone, leaves
// Qt's own choice, the first item; an empty list gives currentIndex_ -1. It ends by marking the
// window clean, so a caller with something unsaved must set the flag again afterwards.
void TWebApiConfigForm::FillServerList(int index) {
  loading_ = true;
  cmb_label_->clear();
  for (const TServiceWebRecord& r : entries_) cmb_label_->addItem(UTF8ToStr(r.ServerID));
  if (index >= 0 && index < cmb_label_->count()) cmb_label_->setCurrentIndex(index);
  loading_ = false;
  currentIndex_ = cmb_label_->currentIndex();
  SettingtoUI(ShownID());
  ShowClean();
}

std::string TWebApiConfigForm::ShownID() const { return StrToUTF8(cmb_label_->currentText()); }

// --- showing and reading an entry ------------------------------------------

void TWebApiConfigForm::SetStored(TEditBtn* edit, LoadData table, const std::string& value) {
  // The raw value lives in the "stored" property, while the edit shows readable names for it.
  // Saving and picking read the property through Stored, so changing only the visible text would
  // have no effect on the entry.
  edit->setProperty("stored", UTF8ToStr(value));
  edit->setText(registry_ ? UTF8ToStr(WebPublishNames(*registry_, table, value)) : UTF8ToStr(value));
}

std::string TWebApiConfigForm::Stored(TEditBtn* edit) const { return StrToUTF8(edit->property("stored").toString()); }

// Blanks the text fields and sets the buttons for a stopped server before it looks up the ID. An
// ID that is not in the list, as with an empty list, thus shows no values of the previous entry,
// and Delete is disabled.
void TWebApiConfigForm::SettingtoUI(const std::string& serverId) {
  loading_ = true;
  for (TEditBtn* e : {edt_webport_, edt_accesskey_, edt_corsorigins_, edt_servernames_}) e->setText({});
  for (auto [e, t] : {std::pair{edt_webcolumns_, ldWebColumns}, std::pair{edt_webcompany_, ldCompany},
                      std::pair{edt_webfile_, ldFiles}})
    SetStored(e, t, {});
  btn_startservice_->setEnabled(true);
  btn_stopservice_->setEnabled(false);
  serverLabel_->setText(UTF8ToStr(Translated("svccfg_notlistening", "Neběží")));
  const int at = IndexOfServerID(entries_, serverId);
  if (at >= 0) {
    const TServiceWebRecord& r = entries_[static_cast<std::size_t>(at)];
    edt_webport_->setText(UTF8ToStr(r.Port));
    SetStored(edt_webcolumns_, ldWebColumns, r.WebColumns);
    SetStored(edt_webcompany_, ldCompany, r.WebCompany);
    SetStored(edt_webfile_, ldFiles, r.WebFile);
    edt_accesskey_->setText(UTF8ToStr(r.AccessKey));
    edt_corsorigins_->setText(UTF8ToStr(r.CorsOrigins));
    edt_servernames_->setText(UTF8ToStr(r.ServerNames));
    if (r.Active) {
      // The port is free text that ends up in a rich text label, so the link is escaped before it
      // is placed in the anchor. A single arg call fills both %1 places, target and caption.
      const QString link = QStringLiteral("http://localhost:%1/").arg(UTF8ToStr(r.Port));
      serverLabel_->setText(UTF8ToStr(Translated("svccfg_runningat", "Běží na ")) +
                            QStringLiteral("<a href=\"%1\">%1</a>").arg(link.toHtmlEscaped()));
    }
    // EnClass is text, not a flag: only "1" ticks the box. Any other value shows unticked and is
    // written back as "0" by the next UItoSetting.
    chck_enclass_->setChecked(r.EnClass == "1");
    btn_stopservice_->setEnabled(r.Active);
    btn_startservice_->setEnabled(!r.Active);
  }
  btn_del_->setEnabled(at >= 0);
  loading_ = false;
}

// Has a side effect besides building the request: the edits are written into entries_. A caller
// that wants to undo this must copy entries_ beforehand. The ID must be the shown one, or the
// edits would overwrite another entry. The request carries the whole list in "data", while "id"
// and "operation" say which entry is meant and what happens to it.
std::string TWebApiConfigForm::UItoSetting(TServerChange change, const std::string& serverId) {
  const int at = IndexOfServerID(entries_, serverId);
  if (at < 0) return {};
  TServiceWebRecords list = entries_;
  TServiceWebRecord& r = list[static_cast<std::size_t>(at)];
  r.WebColumns = Stored(edt_webcolumns_);
  r.WebCompany = Stored(edt_webcompany_);
  r.WebFile = Stored(edt_webfile_);
  r.Port = StrToUTF8(edt_webport_->text().trimmed());
  r.EnClass = chck_enclass_->isChecked() ? "1" : "0";
  // The key is taken untrimmed, unlike port, origins and names, so spaces at its ends belong to
  // it.
  r.AccessKey = StrToUTF8(edt_accesskey_->text());
  r.CorsOrigins = StrToUTF8(edt_corsorigins_->text().trimmed());
  r.ServerNames = StrToUTF8(edt_servernames_->text().trimmed());
  entries_ = list;
  return json::serialize(json::object{
      {"data", ServiceWebRecordsToJSON(list)}, {"id", serverId}, {"operation", change == TServerChange::Delete ? "delete" : "update"}});
}

void TWebApiConfigForm::Modified() {
  // Filling the controls from an entry must not count as an edit, or each switch of server would
  // leave the window marked as changed.
  if (loading_) return;
  configModified_ = true;
  btn_save_->setEnabled(true);
}

void TWebApiConfigForm::ShowClean() {
  configModified_ = false;
  btn_save_->setEnabled(false);
}

void TWebApiConfigForm::PickInto(TEditBtn* edit, LoadData table) {
  if (!services_.pick) return;
  const auto keys = services_.pick(table, WebPublishKeys(Stored(edit)));
  // No value means the pick was cancelled and the edit stays. An empty list is a real answer,
  // meaning nothing is ticked, and is stored below as "" for files and as "[]" for the other
  // tables.
  if (!keys) return;
  SetStored(edit, table, keys->empty() ? std::string(table == ldFiles ? "" : "[]") : WebPublishValue(table, *keys));
  // Companies or files, never both.
  if (table == ldCompany && !keys->empty()) SetStored(edt_webfile_, ldFiles, {});
  // Picking files clears the companies, and the line above does the reverse. Each side is cleared
  // only by a non-empty pick, so unticking everything in one does not touch the other.
  if (table == ldFiles && !keys->empty()) SetStored(edt_webcompany_, ldCompany, "[]");
  Modified();
}

// Tests the trimmed text, the same form UItoSetting stores. Callers run it before they change
// entries_, so a refused port needs no rollback.
bool TWebApiConfigForm::PortAccepted() {
  if (ValidServicePort(entries_, ShownID(), StrToUTF8(edt_webport_->text().trimmed()))) return true;
  if (services_.ask)
    services_.ask(Translated("svccfg_badport", "Port musí být číslo od 1024 do 65535, které nepoužívá jiný server."),
                  Translated("svccfg_error", "Chyba"), {mrOk});
  edt_webport_->Edit()->setFocus();
  return false;
}

// --- exchanges -------------------------------------------------------------

void TWebApiConfigForm::ShowSaveError() {
  // Takes the wait cursor of a running save away before the message appears. btn_saveClick
  // restores it once more at its end, which Qt ignores when no override cursor is left.
  QApplication::restoreOverrideCursor();
  if (services_.ask) services_.ask(Translated("svccfg_saveerror", "Chyba při ukládání konfigurace"), Translated("svccfg_error", "Chyba"), {mrOk});
}

// Counts as done only if the answer parses as a service state and its Config as a server list.
// That list then replaces entries_ entirely, so the window shows what the service holds, not what
// was sent. On failure entries_ still contains what UItoSetting wrote into it; undoing that is up
// to the caller.
bool TWebApiConfigForm::SendChange(const std::string& request) {
  const TServiceWebRecords before = entries_;
  const std::string answer = services_.send ? services_.send("serviceconfig", request) : std::string();
  TServiceWebRecords list;
  if (!answer.empty() && LoadServiceState(answer) && ServiceWebRecordsFromJSON(list, state_.Config)) {
    entries_ = list;
    return true;
  }
  // The edits stay as they were, still marked changed.
  entries_ = before;
  ShowSaveError();
  return false;
}

void TWebApiConfigForm::btn_startserviceClick(bool start) {
  const std::string id = ShownID();
  const int at = IndexOfServerID(entries_, id);
  if (at < 0 || !PortAccepted()) return;
  // Copied before Active is flipped and before UItoSetting writes the edits, so a failed exchange
  // brings back both the old flag and the old values. The edits on screen are not reset.
  const TServiceWebRecords before = entries_;
  entries_[static_cast<std::size_t>(at)].Active = start;
  // Active has to be set before this call, since the request is built from entries_. Unsaved edits
  // go along with it, so starting or stopping a server also saves them.
  const std::string request = UItoSetting(TServerChange::Update, id);
  if (!SendChange(request)) {
    entries_ = before;
    return;
  }
  newEntryID_.clear();
  FillServerList(IndexOfServerID(entries_, id));
}

void TWebApiConfigForm::btn_saveClick() {
  const std::string id = ShownID();
  const int at = IndexOfServerID(entries_, id);
  if (at < 0) {
    ShowSaveError();
    return;
  }
  if (saving_ || !configModified_) return;
  if (!PortAccepted()) return;
  // Stays set until the exchange is over. Meanwhile a second save returns at the check above and
  // closeEvent refuses to close the window.
  saving_ = true;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const TServiceWebRecord old = entries_[static_cast<std::size_t>(at)];
  TTolvaLog::Write(TLogLevel::Info, "config", "Temp: " + state_.Temp);
  // Only values that differ reach the log. The access key is not among them; adding it here would
  // write it to the log in plain text.
  const std::pair<const char*, std::pair<std::string, std::string>> changes[] = {
      {"WebColumns", {old.WebColumns, Stored(edt_webcolumns_)}},
      {"WebCompany", {old.WebCompany, Stored(edt_webcompany_)}},
      {"WebFile", {old.WebFile, Stored(edt_webfile_)}},
      {"Port", {old.Port, StrToUTF8(edt_webport_->text().trimmed())}}};
  for (const auto& [name, values] : changes)
    if (values.first != values.second)
      TTolvaLog::Write(TLogLevel::Info, name, "Old: " + values.first + " New: " + values.second);
  statusBar_->Panel(1)->setText(UTF8ToStr(Translated("svccfg_saving", "Aktualizuji konfiguraci ...")));
  // Lets the status text paint before the exchange holds up the main thread. User input is
  // excluded, so no click can change the entry halfway through the save.
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  if (SendChange(UItoSetting(TServerChange::Update, id))) {
    newEntryID_.clear();
    // The service may return the list in another order or without this ID, so the index is looked
    // up again; -1 becomes 0, the first entry.
    FillServerList(std::max(0, IndexOfServerID(entries_, id)));
  }
  statusBar_->Panel(1)->setText({});
  QApplication::restoreOverrideCursor();
  saving_ = false;
  // FillServerList has cleared the flag after a successful exchange. After a failed one it is
  // still set, so the button stays enabled for another try.
  if (!configModified_) btn_save_->setEnabled(false);
  statusBar_->Panel(0)->setText(UTF8ToStr(Translated("svccfg_done", "Hotovo")));
}

void TWebApiConfigForm::btn_addClick() {
  // Unsaved changes, including an earlier added entry, must be dropped first. This way newEntryID_
  // never has to name two entries, and the port below is chosen from the list without the dropped
  // one.
  if (configModified_ && !CancelNotSaved()) return;
  const std::string port = FreeServicePort(entries_);
  const std::string id = AddServiceWebRecord(entries_, port, "[]", "[]", "1");
  newEntryID_ = id;
  FillServerList(IndexOfServerID(entries_, id));
  // FillServerList has just marked the window clean, so the flag is set after it. The new entry
  // exists only in this window until a save or a start sends it.
  configModified_ = true;
  btn_save_->setEnabled(true);
}

void TWebApiConfigForm::btn_delClick() {
  const std::string id = ShownID();
  if (IndexOfServerID(entries_, id) < 0) return;
  // Without a way to ask, the answer counts as no and nothing is deleted.
  const int answer =
      services_.ask ? services_.ask(Translated("svccfg_delete", "Opravdu smazat ") + id + "?",
                                    Translated("svccfg_caption", "Konfigurace"), {mrYes, mrNo})
                    : mrNo;
  if (answer == mrNo) return;
  // The service does not know an entry that was added but not sent, so it is removed from the
  // local list without a request.
  if (!newEntryID_.empty() && newEntryID_ == id) {
    DeleteServiceWebRecord(entries_, id);
    newEntryID_.clear();
    FillServerList(0);
    return;
  }
  const TServiceWebRecords before = entries_;
  // The entry goes out marked inactive and still in the list; the "delete" operation and its ID
  // ask for the removal. It leaves entries_ when the service's answer replaces the list.
  entries_[static_cast<std::size_t>(IndexOfServerID(entries_, id))].Active = false;
  const std::string request = UItoSetting(TServerChange::Delete, id);
  if (!SendChange(request)) {
    entries_ = before;
    return;
  }
  newEntryID_.clear();
  FillServerList(0);
}

// Returns false both when there is nothing to drop and when the user declines, so callers test
// configModified_ first. An added entry is removed and the first one shown. For plain edits only
// the flag is cleared, and the caller has to refill the controls.
bool TWebApiConfigForm::CancelNotSaved() {
  if (!configModified_) return false;
  const int answer = services_.ask ? services_.ask(Translated("svccfg_dropchanges", "Přijdete o neuložené změny, pokračovat?"),
                                                   Translated("svccfg_caption", "Konfigurace"), {mrYes, mrNo})
                                   : mrNo;
  if (answer != mrYes) return false;
  if (!newEntryID_.empty()) {
    DeleteServiceWebRecord(entries_, newEntryID_);
    newEntryID_.clear();
    FillServerList(0);
  }
  ShowClean();
  return true;
}

void TWebApiConfigForm::cmb_labelChange() {
  if (loading_) return;
  const int wanted = cmb_label_->currentIndex();
  if (wanted == currentIndex_) return;
  // The combo box has already moved when this runs, so it is set back to the entry the edits
  // belong to before the question. Example: entry 0 is edited and the user picks 2. The box
  // returns to 0, and after a yes entry 0 is reloaded from entries_; 2 has to be picked again.
  if (configModified_) {
    loading_ = true;
    cmb_label_->setCurrentIndex(currentIndex_);
    loading_ = false;
    const bool hadNewEntry = !newEntryID_.empty();
    if (!CancelNotSaved()) return;
    // Dropped: the previous entry shows again without the changes (or the first, when a new one went).
    if (hadNewEntry) return;
    SettingtoUI(ShownID());
    ShowClean();
    return;
  }
  currentIndex_ = wanted;
  SettingtoUI(ShownID());
  ShowClean();
}

void TWebApiConfigForm::btn_logclick() {
  // The message appears only if opening was tried and failed. Its text is the log's path, so the
  // user can find the file by hand.
  if (services_.openLog && !services_.openLog(services_.logFile) && services_.ask)
    services_.ask(services_.logFile, Translated("svccfg_error", "Chyba"), {mrOk});
}

void TWebApiConfigForm::btn_closeClick() {
  // Runs only for this button and before closeEvent. Closing the window another way, or through
  // FailAndClose, does not call it.
  if (services_.closing) services_.closing();
  close();
}

void TWebApiConfigForm::closeEvent(QCloseEvent* event) {
  // btn_saveClick still uses the form's controls after its exchange, so the window has to stay
  // open until it has finished.
  if (saving_) {
    event->ignore();
    statusBar_->Panel(0)->setText(UTF8ToStr(Translated("svccfg_wait", "Probíhá ukládání konfigurace, vyčkejte prosím ...")));
    return;
  }
  TAdvToolBarFormPatched::closeEvent(event);
}
