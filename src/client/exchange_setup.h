// How every service call addresses its exchange: the configured connection,
// the body encoding of the address, and the account's token with the one
// shared signer. Service threads and the direct record saver use the same.
#pragma once

#include <memory>
#include <string>

#include "client/service_exchange.h"
#include "client/service_tables.h"

// The signer of service tokens for the current secret, shared by every
// caller: stretching the secret costs 20000 rounds. Signing is const.
std::shared_ptr<const TJWTS3512> SharedServiceSigner();

// Sets address, proxy, certificates, log switch and encoding from the
// tables' connection, and the token of the tables' account: claims (when not
// empty and the account names a user) with "lic" and "user" and the signer.
void AddressExchange(TServiceExchange& exchange, const IServiceTables& tables, const std::string& tokenClaims);
