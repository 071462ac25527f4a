/*
 * Fills an exchange with the connection and account held by the service tables, and hands out one
 * signer for all callers, rebuilt when the configured secret changes.
 */
#include "client/exchange_setup.h"

#include <mutex>

#include "client/protocol_settings.h"

std::shared_ptr<const TJWTS3512> SharedServiceSigner() {
  static std::mutex lock;
  static std::string secret;
  static std::shared_ptr<const TJWTS3512> signer;
  const std::string now = ProtocolSecrets().serviceTokenSecret;
  std::lock_guard guard(lock);
  // A caller still signing with the former signer keeps it alive through its own shared_ptr.
  if (!signer || now != secret) {
    signer = std::make_shared<const TJWTS3512>(now);
    secret = now;
  }
  return signer;
}

void AddressExchange(TServiceExchange& x, const IServiceTables& tables, const std::string& tokenClaims) {
  const TServiceConnection connection = tables.Connection();
  const std::string user = tables.UserName();
  x.serviceUrl = connection.url;
  x.proxy = connection.proxy;
  x.caFile = connection.caFile;
  x.verbose = connection.verbose;
  ConfigureEncodingForUrl(x);
  // A request that names no user has nothing to bind a token to.
  x.tokenClaims = user.empty() ? std::string() : tokenClaims;
  x.tokenPairs = {{"lic", tables.CustomerCode()}, {"user", user}};
  // Without claims no signer is fetched, which spares the costly stretching.
  if (!x.tokenClaims.empty()) x.signer = SharedServiceSigner();
}
