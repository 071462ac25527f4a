// TGenericSetupForm: connection settings, their test and the layout reset.
#include "shell/setup/generic_setup_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScopeGuard>
#include <QSpinBox>
#include <QVBoxLayout>
#include <boost/json.hpp>

#include "core/data_module.h"
#include "foundation/text_conversion.h"
#include "foundation/tolva_exception.h"
#include "shell/setup/program_settings.h"
#include "store/account_routines.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/file_data.h"
#include "ui/dialogs/message_dialogs.h"
#include "ui/dialogs/query_dialog.h"
#include "ui/form_translation.h"
#include "ui/translation_rows.h"
#include "ui/ui_context.h"

namespace json = boost::json;

namespace {

QLineEdit* SetupEdit(QWidget* parent, const char* name, int maxLength) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QLatin1String(name));
  edit->setMaxLength(maxLength);
  return edit;
}

std::string SetupEditText(const QLineEdit* edit) { return StrToUTF8(edit->text()); }

}  // namespace

TGenericSetupForm::TGenericSetupForm(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("GenericSetupForm"));
  auto* layout = new QVBoxLayout(this);
  auto* server = new QGroupBox(QStringLiteral("  Server  "), this);
  server->setObjectName(QStringLiteral("gb_server"));
  auto* form = new QFormLayout(server);
  edt_url_ = SetupEdit(server, "edt_url", 50);
  edt_spin_ = new QSpinBox(server);
  edt_spin_->setObjectName(QStringLiteral("edt_spin"));
  edt_spin_->setRange(0, 3600);
  chck_useproxy_ = new QCheckBox(QStringLiteral("Používat proxy"), server);
  chck_useproxy_->setObjectName(QStringLiteral("chck_useproxy"));
  edt_proxy_ = SetupEdit(server, "edt_proxy", 50);
  edt_proxyport_ = SetupEdit(server, "edt_proxyport", 4);
  edt_proxyport_->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,4}")), edt_proxyport_));
  edt_proxyuser_ = SetupEdit(server, "edt_proxyuser", 30);
  edt_proxypass_ = SetupEdit(server, "edt_proxypass", 30);
  edt_proxypass_->setEchoMode(QLineEdit::Password);
  btn_connect_ = new QPushButton(QStringLiteral("Test spojení"), server);
  btn_connect_->setObjectName(QStringLiteral("btn_connect"));
  const auto labelled = [server, form](const char* name, const char* fallback, QWidget* field) {
    auto* label = new QLabel(QString::fromUtf8(fallback), server);
    label->setObjectName(QLatin1String(name));
    label->setBuddy(field);
    form->addRow(label, field);
  };
  labelled("lbl_url", "URL", edt_url_);
  labelled("lbl_spin", "Refresh (s)", edt_spin_);
  form->addRow(QString(), chck_useproxy_);
  labelled("lbl_proxy", "Proxy", edt_proxy_);
  labelled("lbl_proxyport", "Port", edt_proxyport_);
  labelled("lbl_proxyuser", "Uživatel", edt_proxyuser_);
  labelled("lbl_proxypass", "Heslo", edt_proxypass_);
  form->addRow(QString(), btn_connect_);
  layout->addWidget(server);
  auto* cache = new QGroupBox(QStringLiteral("  Cache  "), this);
  cache->setObjectName(QStringLiteral("gb_cache"));
  auto* cacheRow = new QHBoxLayout(cache);
  auto* resetCol = new QPushButton(QStringLiteral("Reset sloupců"), cache);
  resetCol->setObjectName(QStringLiteral("btn_resetcol"));
  cacheRow->addWidget(resetCol);
  cacheRow->addStretch(1);
  layout->addWidget(cache);
  layout->addStretch(1);
  if (TAllData* tables = UiTables()) TranslateForm(this, tables->GetObject(ldTranslator));

  const auto changed = [this] {
    if (!loading_) connectionModified_ = true;
  };
  for (QLineEdit* e : {edt_url_, edt_proxy_, edt_proxyport_, edt_proxyuser_, edt_proxypass_})
    connect(e, &QLineEdit::textEdited, this, changed);
  connect(edt_spin_, &QSpinBox::valueChanged, this, changed);
  connect(chck_useproxy_, &QCheckBox::toggled, this, changed);
  connect(btn_connect_, &QPushButton::clicked, this, &TGenericSetupForm::TestConnectionClick);
  connect(resetCol, &QPushButton::clicked, this, &TGenericSetupForm::ResetLayoutsClick);
  tester_ = [this]() -> std::string {
    TDataModul* dm = DataModul();
    TServiceClient* client = dm ? dm->Client().ServiceClient() : nullptr;
    return client ? TestConnection(*client, this, true) : std::string();
  };
}

void TGenericSetupForm::ShowSettingsPage() {
  TAllData* tables = UiTables();
  if (!tables) return;
  const json::value& doc = tables->State().Settings;
  loading_ = true;
  edt_url_->setText(UTF8ToStr(SettingsText(doc, "url")));
  edt_spin_->setValue(static_cast<int>(SettingsInt(doc, "spin")));
  chck_useproxy_->setChecked(SettingsBool(doc, "useproxy"));
  edt_proxy_->setText(UTF8ToStr(SettingsText(doc, "proxy")));
  edt_proxyport_->setText(UTF8ToStr(SettingsText(doc, "proxyport")));
  edt_proxyuser_->setText(UTF8ToStr(SettingsText(doc, "proxyuser")));
  edt_proxypass_->setText(UTF8ToStr(SettingsText(doc, "proxypass")));
  loading_ = false;
  connectionModified_ = false;
}

void TGenericSetupForm::ApplyProxy() {
  TAllData* tables = UiTables();
  if (TDataModul* dm = DataModul(); dm && tables) tables->State().Proxy = dm->GetProxyInfo(tables->State().Settings);
}

void TGenericSetupForm::TestConnectionClick() {
  TAllData* tables = UiTables();
  if (!tables) return;
  json::value& live = tables->State().Settings;
  if (!live.is_object()) live = json::object();
  if (backup_.is_null()) backup_ = live;
  TConnectionFields fields{{}, SetupEditText(edt_proxy_), SetupEditText(edt_proxyport_), SetupEditText(edt_proxyuser_),
                           SetupEditText(edt_proxypass_), chck_useproxy_->isChecked(), edt_spin_->value()};
  PutConnectionFields(live.as_object(), fields, false);
  ApplyProxy();
  std::string answer;
  {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    answer = tester_ ? tester_() : std::string();
  }
  const TConnectionStates states = ConnectionStatesOf(answer);
  std::string up = TranslatedText(tables, "connected");
  std::string down = TranslatedText(tables, "no");
  if (up.empty()) up = "online", down = "offline";
  const std::string text = "Server: " + (states.server ? up : down) + "\n\nDB: " + (states.database ? up : down);
  ShowTaskDialog(text, StrToUTF8(btn_connect_->text()), {mrOk}, this, {}, qiInformation);
  if (!states.server) {
    // A failed test leaves the connection as it was.
    live = backup_;
    ApplyProxy();
  }
}

void TGenericSetupForm::ResetLayoutsClick() {
  if (ShowNumberedMessage(33, {}, {mrYes, mrNo}, this, "Obnovit výchozí rozvržení oken a sloupců?",
                          kQueryFirstButton + 1) == mrNo)
    return;
  if (TAllData* tables = UiTables()) ResetSavedLayouts(*tables);
}

void TGenericSetupForm::SaveSettings() {
  TAllData* tables = UiTables();
  if (!tables) return;
  if (isVisible()) setFocus();
  json::value& live = tables->State().Settings;
  if (!backup_.is_null()) {
    // Undo what a connection test put in force; the save below decides.
    live = backup_;
    backup_ = nullptr;
    ApplyProxy();
  }
  if (!connectionModified_) return;
  connectionModified_ = false;
  if (!PortTextValid(SetupEditText(edt_proxyport_))) {
    ETolvaException(TError::Err_invalid_value, {"TGenericSetupForm.SaveSettings", "proxyport"}).ShowError();
    return;
  }
  if (ShowNumberedMessage(12, {}, {mrYes, mrNo}, this, "Uložit nastavení?", kQueryFirstButton) != mrYes) return;
  if (!live.is_object()) live = json::object();
  TConnectionFields fields{SetupEditText(edt_url_),      SetupEditText(edt_proxy_),
                           SetupEditText(edt_proxyport_), SetupEditText(edt_proxyuser_),
                           SetupEditText(edt_proxypass_), chck_useproxy_->isChecked(),
                           edt_spin_->value()};
  PutConnectionFields(live.as_object(), fields, true);
  ApplyProxy();
  if (TDataModul* dm = DataModul()) {
    try {
      if (TFileData* file = dm->Settings()) file->SaveIni(true);
    } catch (ETolvaException& e) {
      e.ShowError();
    }
  }
}
