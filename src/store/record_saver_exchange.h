// The direct saver of editable records: one "updatedata" exchange per save
// (client/service_exchange.h) on api/db/, waited for or run on a thread of
// the saver's own that ends by posting the end record (WM_USER+9) to the
// progress window. The asynchronous-operation channel of the service threads
// plugs into IRecordSaver the same way.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "client/http_transport.h"
#include "store/record_saver.h"

struct TServiceExchange;
class TServiceClient;

class TExchangeRecordSaver : public IRecordSaver {
 public:
  // The exchange of a function with its payload and file list, ready to run
  // (address, envelope with the logged-in user, token claims and signer).
  using TExchangeMaker = std::function<TServiceExchange(const std::string& function, const std::string& payload,
                                                        const std::string& uploads)>;
  // The connection check; nothing: the service counts as reachable.
  using TProbe = std::function<bool(bool silent)>;

  TExchangeRecordSaver(TExchangeMaker maker, TTransportFactory transports, TProbe probe = {});
  ~TExchangeRecordSaver() override;

  bool Reachable(bool silent) override;
  bool Send(const std::string& function, const std::string& body, const std::string& uploads, bool wait) override;
  bool IsPending() const override { return false; }
  void SetTableName(const std::string&) override {}
  std::string LastAnswer() const override;
  std::string LastError() const override;
  int HttpStatus() const override;
  void SetHttpStatus(int status) override;
  TServiceResult State() const override;
  void Stop() override;
  void SetProgressWindow(const TWindowHandle& window) override;
  TWindowHandle ProgressWindow() const override;

 private:
  struct Shared;
  TExchangeMaker maker_;
  TTransportFactory transports_;
  TProbe probe_;
  std::shared_ptr<Shared> shared_;
};

// The factory of direct savers over the client (its account, address and
// transports, its connection check), which the data module installs.
TRecordSaverFactory DirectRecordSaverFactory(TServiceClient& client);
