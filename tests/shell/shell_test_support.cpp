#include "shell_test_support.h"

#include "store/all_data.h"
#include "store/app_state.h"

bool TScriptedClient::LoginUser(const std::string& user, const std::string& password) {
  ++logins;
  if (password != "secret" || user.empty()) return false;
  state_.User.Active = true;
  state_.User.UserName = user;
  state_.User.Id = 2000001;
  return true;
}

void TScriptedClient::LogoutUser() {
  state_.User.Active = false;
  state_.User.UserName.clear();
}

TDataModuleOptions TestModuleOptions(const testing_support::TempDir& data, const testing_support::TempDir& settings) {
  TDataModuleOptions o;
  o.params = {};
  o.env = [](const std::string&) -> std::optional<std::string> { return std::nullopt; };
  o.dataFolder = data.folder();
  o.settingsFolder = settings.folder();
  o.proxySources = TProxySources{};
  o.proxyTimeoutMs = 300;
  o.startLog = false;
  return o;
}

TShellFixture::TShellFixture(const std::string& language) {
  TDataModuleOptions o = TestModuleOptions(data_, settings_);
  o.makeClient = [](TAllData& registry) { return std::make_unique<TScriptedClient>(registry.State()); };
  module_ = std::make_unique<TDataModul>(std::move(o));
  module_->State().SetLanguage(language);
  seed_ = std::make_unique<TSeedTables>(language);
}

TShellFixture::~TShellFixture() {
  seed_.reset();
  module_.reset();
}
