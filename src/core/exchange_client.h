// The data module's service client over the exchange routine alone: the
// connection test and the template files ("downloadfile"). It has no update
// thread and no login; those belong to the service threads, which implement
// IDataModuleClient in full. Main thread.
#pragma once

#include <memory>
#include <string>

#include "client/http_transport.h"
#include "core/data_module_client.h"

class TExchangeClient : public IDataModuleClient {
 public:
  // The registry gives the envelope and the state the folders and the address.
  TExchangeClient(TAllData& registry, TTransportFactory transports);
  ~TExchangeClient() override;

  bool CreateUpdateThread(int intervalSeconds) override;
  void SetUpdateActive(bool) override {}
  void PauseUpdate() override {}
  void ForceUpdate(int) override {}
  // Without the pull, re-keying only finds out whether the service answers.
  void SwitchAccount() override { TestConnection(); }
  bool LoginUser(const std::string& user, const std::string& password) override;
  void LogoutUser() override {}
  bool TestConnection() override;
  std::string TemplateFile(const std::string& name, const std::string& language,
                           const std::string& account) override;
  bool Connected() const override { return connected_; }
  void StopThreads() override {}

 private:
  struct Exchange;
  TAllData& registry_;
  TTransportFactory transports_;
  bool connected_ = false;
};
