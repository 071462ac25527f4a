// The data module's service client over the store's service client.
#include "core/data_module_service_client.h"

#include "client/service_exchange.h"
#include "platform/window_messages.h"
#include "store/account_routines.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/file_data.h"
#include "store/service_client.h"
#include "store/service_files.h"

namespace {

// Longer than one pull request may take (its own time-out is 30 s).
constexpr int kLoginPullMs = 60000;

TServiceConnection ConnectionOf(const tState& state) {
  TServiceConnection c;
  c.url = SettingsText(state.Settings, "url");
  if (state.Proxy.Valid) c.proxy = state.Proxy.ProxyURL + ":" + state.Proxy.Port;
  c.verbose = state.Verbose;
  return c;
}

}  // namespace

TDataModuleServiceClient::TDataModuleServiceClient(TAllData& registry, TTransportFactory transports,
                                                   bool pumpMessages)
    : registry_(registry),
      client_(std::make_unique<TServiceClient>(registry, ConnectionOf(registry.State()), std::move(transports))) {
  client_->SetPumpMessages(pumpMessages);
}

TDataModuleServiceClient::~TDataModuleServiceClient() = default;

void TDataModuleServiceClient::SyncConnection() {
  if (!client_) return;
  client_->SetConnection(ConnectionOf(registry_.State()));
  client_->SyncAccount();  // the data language may have changed
}

bool TDataModuleServiceClient::CreateUpdateThread(int intervalSeconds) {
  if (!client_) return false;
  SyncConnection();
  // While the program starts its progress goes to the splash, the main window then.
  if (!client_->StartUpdateThread(intervalSeconds, MainWindowHandle())) return false;
  // The pull starts only when the start switches it on, after the store was loaded.
  client_->UpdateThread()->SetActive(false);
  return true;
}

void TDataModuleServiceClient::SetUpdateActive(bool active) {
  if (THTTPUpdateThread* update = client_ ? client_->UpdateThread() : nullptr) {
    if (active) SyncConnection();
    update->SetActive(active);
  }
}

void TDataModuleServiceClient::PauseUpdate() {
  if (THTTPUpdateThread* update = client_ ? client_->UpdateThread() : nullptr) update->Pause();
}

void TDataModuleServiceClient::ForceUpdate(int waitMs) {
  THTTPUpdateThread* update = client_ ? client_->UpdateThread() : nullptr;
  if (!update) return;
  SyncConnection();
  update->ForceUpdate(true, waitMs);
  NoteUpdateOutcome();
}

void TDataModuleServiceClient::SwitchAccount() {
  if (!client_) return;
  SyncConnection();
  THTTPUpdateThread* update = client_->UpdateThread();
  if (!update) {
    ::SwitchAccount(*client_);
    TestConnection();  // without a pull, only whether the service answers
    return;
  }
  // The re-keying's full pull runs even while the periodic pull is still off.
  const bool wasActive = update->Active();
  update->SetActive(true);
  ::SwitchAccount(*client_);
  update->SetActive(wasActive);
  NoteUpdateOutcome();
}

bool TDataModuleServiceClient::LoginUser(const std::string& user, const std::string& password) {
  if (!client_) return false;
  SyncConnection();
  if (!::LoginUser(*client_, nullptr, user, password)) return false;
  // The customer's own rows are pulled only for a signed-in user: they come
  // now, not with the next periodic pull.
  ForceUpdate(kLoginPullMs);
  return true;
}

void TDataModuleServiceClient::LogoutUser() {
  if (client_) ::LogoutUser(*client_);
}

bool TDataModuleServiceClient::TestConnection() {
  if (!client_) return false;
  SyncConnection();
  connected_ = !::TestConnection(*client_, nullptr, TReport::Silent).empty();
  return connected_;
}

std::string TDataModuleServiceClient::TemplateFile(const std::string& name, const std::string& language,
                                                   const std::string& account) {
  if (!client_) return {};
  SyncConnection();
  return GetTemplateFile(*client_, nullptr, name, language, TWait::Wait, {}, account);
}

bool TDataModuleServiceClient::Connected() const {
  // The update thread's last exchange is the freshest word; before it, the last test.
  if (const THTTPUpdateThread* update = client_ ? client_->UpdateThread() : nullptr)
    if (const int status = update->HTTPStatus(); status != 0) return status != kStatusUnreachable;
  return connected_;
}

void TDataModuleServiceClient::StopThreads() {
  // The service client owns the pool; freeing it stops every thread and removes its hooks.
  client_.reset();
}

void TDataModuleServiceClient::NoteUpdateOutcome() {
  if (const THTTPUpdateThread* update = client_->UpdateThread())
    connected_ = update->HTTPStatus() != 0 && update->HTTPStatus() != kStatusUnreachable;
}
