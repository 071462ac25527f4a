// TServiceClient: the store's side of the service client. It gives the
// service threads what they need of the program (IServiceTables over the
// table registry and the application state), owns the thread pool and the
// update thread, and fills the registry's hooks with them: the one-call
// service fetcher and the forced pull. The data module owns one.
//
// Threads: created and destroyed on the main thread; the IServiceTables
// members are called from the service threads.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "client/service_endpoint.h"
#include "client/service_tables.h"
#include "client/static_thread.h"
#include "client/thread_pool.h"
#include "client/update_thread.h"

struct TEnvelopeFields;
class TAllData;
class tState;

class TServiceClient final : public IServiceTables {
 public:
  // Without transports the program's libcurl client is used.
  TServiceClient(TAllData& tables, TServiceConnection connection, TTransportFactory transports = {});
  ~TServiceClient() override;  // removes the hooks, stops every thread
  TServiceClient(const TServiceClient&) = delete;
  TServiceClient& operator=(const TServiceClient&) = delete;

  TAllData& Registry() const { return tables_; }
  tState& AppState() const;
  TThreadPool& Pool() { return pool_; }

  // Creates the update thread with the pull interval in seconds (10 for 0)
  // and registers it in the pool; false (and none kept) when its HTTP client
  // cannot be made.
  bool StartUpdateThread(int spinSeconds, const TWindowHandle& progressWindow = {});
  // nullptr before StartUpdateThread or when it failed.
  THTTPUpdateThread* UpdateThread() const { return updateThread_; }

  void SetConnection(const TServiceConnection& connection);
  // Takes the account the requests name (user, rights, customer code, data
  // language) from the application state. Main thread, after every change of
  // them; the service threads read only this copy.
  void SyncAccount();
  // Off in service mode: waits block instead of handling events.
  void SetPumpMessages(bool on) { pumpMessages_ = on; }
  bool PumpMessages() const { return pumpMessages_; }

  // One-off call threads for the account, with the client's pump mode, not started in the pool.
  std::unique_ptr<THTTPStaticThread> NewStaticThread(TServiceEndpoint endpoint, int timeoutMs = 30000);
  std::unique_ptr<THTTPPendingThread> NewPendingThread(int pollCount, int pollMs,
                                                       const TWindowHandle& resultWindow = {},
                                                       TServiceEndpoint endpoint = TServiceEndpoint::Script);

  // An exchange of function with its payload (and file list) on the endpoint,
  // ready to run for the account as the call threads send it.
  TServiceExchange NewExchange(TServiceEndpoint endpoint, const std::string& function, const std::string& payload,
                               const std::string& uploads = {}) const;

  // Runs a function on "api/db/" and waits: the rows of the answer's tables,
  // or nothing when the call failed. The registry's service fetcher.
  std::optional<std::string> FetchRows(const std::string& function, const std::string& payload,
                                       const std::string& language);

  // ---- IServiceTables ----
  std::string BuildRequest(const std::string& function, const std::string& language, int log) const override;
  std::string BuildUpdateRequest(const std::string& language, int log) const override;
  std::string Language() const override;
  std::string CustomerCode() const override;
  std::string UserName() const override;
  TServiceConnection Connection() const override;
  TTransportFactory Transports() const override { return transports_; }
  void SetServerTime(std::int64_t time) override;
  TAppliedTable ApplyTable(std::string_view rows, const std::string& schema, const std::string& tableName,
                           const std::string& targetTable) override;
  void SynchronizeGrids(int loadData, TUpdateRecordArray& updates) override;
  void EmptyTable(int loadData) override;
  std::string TableNameOf(int loadData) const override;

 private:
  // The caller's fields of a request envelope (user, rights, customer, language).
  TEnvelopeFields CallerFields(const std::string& language, int log) const;

  TAllData& tables_;
  TTransportFactory transports_;
  mutable std::mutex connectionLock_;
  TServiceConnection connection_;
  std::string userName_, customerCode_, language_;
  std::int64_t rights_ = 0;
  bool pumpMessages_ = true;
  TThreadPool pool_;
  THTTPUpdateThread* updateThread_ = nullptr;  // owned by the pool
};
