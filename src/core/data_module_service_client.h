// The data module's service client over the store's TServiceClient: the
// update thread (created off, switched on by the start), re-keying to the
// customer account, login and logout, the connection test and the template
// files. The address, proxy and verbose switch are taken from the state
// before every call, since the settings and the proxy are known only after
// the client was made. Main thread (the service host's thread in service mode).
#pragma once

#include <memory>
#include <string>

#include "client/http_transport.h"
#include "core/data_module_client.h"

class TServiceClient;

class TDataModuleServiceClient : public IDataModuleClient {
 public:
  // No transports: libcurl. Without pumpMessages (service mode) waits block
  // instead of handling events.
  TDataModuleServiceClient(TAllData& registry, TTransportFactory transports = {}, bool pumpMessages = true);
  ~TDataModuleServiceClient() override;

  bool CreateUpdateThread(int intervalSeconds) override;
  void SetUpdateActive(bool active) override;
  void PauseUpdate() override;
  void ForceUpdate(int waitMs) override;
  void SwitchAccount() override;
  bool LoginUser(const std::string& user, const std::string& password) override;
  void LogoutUser() override;
  bool TestConnection() override;
  std::string TemplateFile(const std::string& name, const std::string& language,
                           const std::string& account) override;
  bool Connected() const override;
  void StopThreads() override;
  TServiceClient* ServiceClient() override { return client_.get(); }

 private:
  void SyncConnection();
  void NoteUpdateOutcome();

  TAllData& registry_;
  std::unique_ptr<TServiceClient> client_;  // gone after StopThreads
  bool connected_ = false;
};
