// The client side of an end-to-end test: exchanges carrying the envelope of a
// logged-in user, signed with the test program's service signer.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "client/curl_transport.h"
#include "client/request_envelope.h"
#include "client/service_endpoint.h"
#include "client/service_exchange.h"
#include "service_fixture.h"

// Builds exchanges from a few settings and optionally runs them. Run is Make followed by
// RunExchange; a test that wants to change the token, the body or a limit calls Make, edits the
// result and runs it itself. The settings are plain fields, so a copy with another user acts as a
// second client.
struct Client {
  std::string url, caFile, lic = "demo", user = "admin";
  // The signer belongs to TestSigner(), so the deleter does nothing.
  std::shared_ptr<const TJWTS3512> signer = std::shared_ptr<const TJWTS3512>(&TestSigner(), [](auto*) {});

  TServiceExchange Make(TServiceEndpoint endpoint, const std::string& function,
                        const std::string& payload, bool token = true) const {
    TServiceExchange x;
    x.className = "THTTPStaticThread";
    // Appended without a separator, so url has to end with a slash.
    x.serviceUrl = url + "ignored/path";
    x.caFile = caFile;
    x.endpoint = static_cast<int>(endpoint);
    x.functionName = function;
    ConfigureEncodingForUrl(x);
    TEnvelopeFields f;
    f.function = function;
    f.user = user;
    f.rights = 0xFFFF;
    f.lic = lic;
    f.lang = "CZ";
    f.version = "0.1.0";
    f.os = "Linux" + HomeModeSuffix(std::nullopt);
    x.requestText = InsertPayload(BuildRequestEnvelope(f), payload);
    if (token) x.tokenClaims = "{\"lic\":" + lic + "}";
    x.signer = signer;
    return x;
  }

  TServiceExchange Run(TServiceEndpoint endpoint, const std::string& function,
                       const std::string& payload, bool token = true) const {
    auto x = Make(endpoint, function, payload, token);
    RunExchange(x, CurlTransportFactory());
    return x;
  }
};
