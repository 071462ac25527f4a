// Pages of the outside legislation site, fetched the way the service calls go
// out: libcurl through the proxy of the settings, http and https only. The
// browser shows what comes back as a document of its own, scripts off.
#pragma once

#include <string>

#include "client/http_transport.h"

class tState;

struct TOutsidePage {
  bool ok = false;
  std::string html;   // the page as it came
  std::string error;  // why there is no page
};

// "host:port" of the settings' proxy, empty without one.
std::string OutsidePageProxy(const tState& state);

// Blocks until the page, a failure or the time-outs; nothing is asked for a
// non-http(s) address.
TOutsidePage FetchOutsidePage(const std::string& url, const std::string& proxy, const TTransportFactory& transports);
