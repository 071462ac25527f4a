/*
 * Fetches one web page with a single blocking GET and returns either the HTML or an error text.
 * The checks run in order and the first that fails ends the call: address scheme, transport,
 * transfer, HTTP status.
 */
#include "shell/legislation_web_fetch.h"

#include <algorithm>
#include <cctype>

#include "store/app_state.h"

namespace {

// Bounds of one page: the site's larger laws are a few MB.
constexpr std::size_t kOutsidePageMaxBytes = std::size_t{32} << 20;
constexpr int kOutsidePageConnectMs = 10000;
constexpr int kOutsidePageTransferMs = 20000;

bool OutsidePageScheme(const std::string& url) {
  std::string head = url.substr(0, 8);
  std::transform(head.begin(), head.end(), head.begin(), [](unsigned char c) { return std::tolower(c); });
  return head.rfind("http://", 0) == 0 || head.rfind("https://", 0) == 0;
}

}  // namespace

// A URL of "proxy" with port "8080" gives "proxy:8080"; settings not marked valid give an empty
// text even when a URL is filled in.
std::string OutsidePageProxy(const tState& state) {
  return state.Proxy.Valid && !state.Proxy.ProxyURL.empty() ? state.Proxy.ProxyURL + ":" + state.Proxy.Port
                                                            : std::string();
}

TOutsidePage FetchOutsidePage(const std::string& url, const std::string& proxy, const TTransportFactory& transports) {
  TOutsidePage page;
  if (!OutsidePageScheme(url)) {
    page.error = "not a web address: " + url;
    return page;
  }
  std::unique_ptr<IHttpTransport> transport = transports ? transports() : nullptr;
  if (!transport) {
    page.error = "no HTTP client";
    return page;
  }
  THttpRequest request;
  request.url = url;
  request.get = true;
  request.headers = {"Accept: text/html,application/xhtml+xml"};
  request.proxy = proxy;
  request.connectTimeoutMs = kOutsidePageConnectMs;
  request.transferTimeoutMs = kOutsidePageTransferMs;
  request.keepAlive = false;
  request.maxAnswerBytes = kOutsidePageMaxBytes;
  TTransportResult result = transport->Send(request, {});
  if (result.failure != TTransportFailure::None) {
    page.error = result.errorText;
    return page;
  }
  // A 404 is a completed transfer with a body of its own, so the status decides: outside 200 to
  // 299 the body is dropped and only the error returned.
  if (result.reply.status < 200 || result.reply.status > 299) {
    page.error = "HTTP " + std::to_string(result.reply.status) + ": " + url;
    return page;
  }
  page.ok = true;
  page.html = std::move(result.reply.body);
  return page;
}
