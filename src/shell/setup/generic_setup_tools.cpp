// TGenericSetupForm: the connection settings with their test, the cache
// reset and the reset of the saved layouts.
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <boost/json.hpp>

#include "client/update_thread.h"
#include "core/data_module.h"
#include "foundation/text_conversion.h"
#include "foundation/thread_progress.h"
#include "foundation/tolva_exception.h"
#include "records/saved_layouts.h"
#include "shell/setup/generic_setup_form.h"
#include "shell/setup/program_settings.h"
#include "store/account_routines.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/file_data.h"
#include "store/service_client.h"
#include "ui/dialogs/message_dialogs.h"
#include "ui/dialogs/query_dialog.h"
#include "ui/translation_rows.h"
#include "ui/ui_context.h"

namespace json = boost::json;

namespace {

std::string SetupToolText(const QLineEdit* edit) { return StrToUTF8(edit->text()); }

// Gives null when there is no data module. ClearCacheClick treats that exactly like a reset that
// failed.
TServiceClient* SetupServiceClient() {
  TDataModul* dm = DataModul();
  return dm ? dm->Client().ServiceClient() : nullptr;
}

}  // namespace

// State().Proxy is derived from the settings document and does not follow it by itself, so this
// must run after each change of the connection fields: on saving, before a test and after a
// rollback.
void TGenericSetupForm::ApplyProxy() {
  TAllData* tables = UiTables();
  if (TDataModul* dm = DataModul(); dm && tables) tables->State().Proxy = dm->GetProxyInfo(tables->State().Settings);
}

// The order matters: the document first, then the proxy derived from it, then the running pull,
// and last the file.
void TGenericSetupForm::SaveConnection() {
  TAllData* tables = UiTables();
  json::value& live = tables->State().Settings;
  // as_object() below throws on any other kind of value, so a missing or malformed document starts
  // as an empty object.
  if (!live.is_object()) live = json::object();
  TConnectionFields fields{SetupToolText(edt_url_),       SetupToolText(edt_proxy_),
                           SetupToolText(edt_proxyport_), SetupToolText(edt_proxyuser_),
                           SetupToolText(edt_proxypass_), chck_useproxy_->isChecked(),
                           edt_spin_->value()};
  PutConnectionFields(live.as_object(), fields, true);
  ApplyProxy();
  TDataModul* dm = DataModul();
  // The update thread and the settings file are both reached through the data module. Without it
  // the new values stay in memory only.
  if (!dm) return;
  TServiceClient* client = dm->Client().ServiceClient();
  THTTPUpdateThread* updates = client ? client->UpdateThread() : nullptr;
  // The running pull takes the new interval at once.
  if (updates) updates->SetInterval(PullIntervalOf(fields.spin));
  try {
    // When writing fails, the error is shown and the return below skips the restart request. The
    // values already put into the document stay in force.
    if (TFileData* file = dm->Settings()) file->SaveIni(true);
  } catch (ETolvaException& e) {
    e.ShowError();
    return;
  }
  // Started without a store or without its pull: only a new start takes the new connection.
  if (!dm->DatabaseReady() || !updates) PostForceClose(true);
}

void TGenericSetupForm::TestConnectionClick() {
  TAllData* tables = UiTables();
  if (!tables) return;
  json::value& live = tables->State().Settings;
  if (!live.is_object()) live = json::object();
  // Taken only while backup_ is null, so a second test does not replace the original settings with
  // the values tried in the first.
  if (backup_.is_null()) backup_ = live;
  // The address stays empty because withUrl is false below and the stored url is kept.
  TConnectionFields fields{{}, SetupToolText(edt_proxy_), SetupToolText(edt_proxyport_), SetupToolText(edt_proxyuser_),
                           SetupToolText(edt_proxypass_), chck_useproxy_->isChecked(), edt_spin_->value()};
  PutConnectionFields(live.as_object(), fields, false);
  ApplyProxy();
  std::string answer;
  {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    // Without a tester the answer is empty, which ConnectionStatesOf reads as server and database
    // both down, so the settings are rolled back.
    answer = tester_ ? tester_() : std::string();
  }
  const TConnectionStates states = ConnectionStatesOf(answer);
  std::string up = TranslatedText(tables, "connected");
  std::string down = TranslatedText(tables, "no");
  // Both words are replaced together, so a translated word never stands beside an English one.
  if (up.empty()) up = "online", down = "offline";
  const std::string text = "Server: " + (states.server ? up : down) + "\n\nDB: " + (states.database ? up : down);
  ShowTaskDialog(text, StrToUTF8(btn_connect_->text()), {mrOk}, this, {}, qiInformation);
  // Only the server state decides. With the server up and the database down, the tried settings
  // stay in the document.
  if (!states.server) {
    // A failed test leaves the connection as it was.
    live = backup_;
    // The proxy was set from the tried values, so it is derived again from the restored ones.
    ApplyProxy();
  }
}

void TGenericSetupForm::ClearCacheClick() {
  const int answer = ShowNumberedMessage(24, {}, {mrYes, mrNo}, this, "Vyčistit cache?", kQueryFirstButton + 1);
  if (answer != mrYes && answer != mrVerified) return;
  // mrVerified confirms like mrYes, but also has the snapshot deleted and the program closed at
  // the end.
  const bool deleteSnapshot = answer == mrVerified;
  TServiceClient* client = SetupServiceClient();
  // Stays false without a client, so a missing service and a failed reset end in the same error
  // message.
  bool done = false;
  if (client) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    done = ResetData(*client, TResetTables::Pulled, deleteSnapshot ? TSnapshotReset::Delete : TSnapshotReset::Keep);
  }
  if (!done) {
    ETolvaException(TError::Err_data_parse, {"TGenericSetupForm.btn_cacheClick"}).ShowError();
    return;
  }
  ShowInfoMessage(19, this);
  // The next start loads everything afresh.
  if (deleteSnapshot) PostForceClose(true);
}

void TGenericSetupForm::ResetLayoutsClick() {
  if (ShowNumberedMessage(33, {}, {mrYes, mrNo}, this, "Obnovit výchozí rozvržení oken a sloupců?",
                          kQueryFirstButton + 1) == mrNo)
    return;
  // Works on the tables directly and needs no service client, unlike the cache reset.
  if (TAllData* tables = UiTables()) ResetSavedLayouts(*tables);
}
