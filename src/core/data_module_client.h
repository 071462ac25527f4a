// What the data module needs of the service client: the update thread, the
// login, the connection test and the template-file lookup. The data module
// calls nothing else of the client, so the real service threads and a test
// double plug in alike. Main thread.
#pragma once

#include <string>

class TAllData;
class TServiceClient;
class tState;

class IDataModuleClient {
 public:
  virtual ~IDataModuleClient() = default;

  // Makes the periodic update pull (not yet pulling); false when its service
  // client cannot be made.
  virtual bool CreateUpdateThread(int intervalSeconds) = 0;
  // Switches the periodic pull on or off; Pause waits for a running request.
  virtual void SetUpdateActive(bool active) = 0;
  virtual void PauseUpdate() = 0;
  // Forces a pull and waits up to waitMs for it.
  virtual void ForceUpdate(int waitMs) = 0;
  // Re-keys the tables to the customer account with a full pull.
  virtual void SwitchAccount() = 0;
  virtual bool LoginUser(const std::string& user, const std::string& password) = 0;
  virtual void LogoutUser() = 0;
  // True when the data service answered the connection test.
  virtual bool TestConnection() = 0;
  // The local path of a template file of the account in the language (empty:
  // none), fetched when missing; empty when it cannot be had.
  virtual std::string TemplateFile(const std::string& name, const std::string& language,
                                   const std::string& account) = 0;
  // True when the last exchange reached the data service.
  virtual bool Connected() const = 0;
  // Stops every thread the client runs for the data module.
  virtual void StopThreads() = 0;
  // The store's service client for the other service routines (login dialog,
  // downloads, operations); nullptr for a client without one or after StopThreads.
  virtual TServiceClient* ServiceClient() { return nullptr; }
};
