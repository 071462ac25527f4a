// Which proxy, if any, leads to the data service when the user has not
// configured one: the environment's proxy variables (http_proxy, https_proxy,
// no_proxy, in lower or upper case), else the desktop's manual proxy settings
// where they are readable (the KDE settings file), else the system's proxy
// resolver (libproxy: auto-configuration scripts named as "pac+URL" in the
// environment, the desktop's automatic settings, WPAD). Every candidate is
// tested by opening a TCP connection with a time-out. Nothing here raises;
// any thread.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

struct TProxyInfo {
  bool Valid = false;          // a proxy was found and a candidate answered
  std::string ProxyURL;        // host of the candidate being tested or found
  std::string Port;            // its port
  std::string ProxyList;       // "host:port;host:port", blanks removed
  std::string ProxyBypass;     // hosts that go direct, as configured
  bool ProxyAutoDetected = false;  // the list came from the system's resolver
  int ActiveProxy = -1;        // index of the last candidate tested
  int ProxyCount = -1;         // index of the last candidate (count - 1)
};

// The failure number of a candidate that accepted no connection.
inline constexpr int kProxyUnreachable = 12999;
// How long a connect test waits by default.
inline constexpr int kProxyConnectTimeoutMs = 3000;

// 0 when both are empty or a TCP connection to host:port opened within the
// time-out; kProxyUnreachable otherwise.
int TestProxy(const std::string& host, const std::string& port, int timeoutMs = kProxyConnectTimeoutMs);

// Tests the candidates of ProxyList in order and stops at the first that
// answers; 0 when one answered (or the list is empty), else kProxyUnreachable.
int TestCandidates(TProxyInfo& info, int timeoutMs = kProxyConnectTimeoutMs);

// Where the system's proxy settings are read from; tests replace both.
struct TProxySources {
  std::function<std::optional<std::string>(const std::string& name)> env;  // environment variable
  std::string desktopSettingsFile;  // the KDE "kioslaverc"; empty: none
  // The system resolver: the proxies for a URL in order ("http://host:port",
  // "direct://" for none); unset: not asked.
  std::function<std::vector<std::string>(const std::string& url)> resolver;
};
TProxySources SystemProxySources();

// The system resolver of SystemProxySources: libproxy, opened with its factory
// at the first call and kept (it loads the script runner); empty on failure,
// a missing library included.
std::vector<std::string> SystemProxiesFor(const std::string& url);

// Fills info with the system's proxy for scheme://host:port and tests the
// candidates; the result as TestCandidates, Valid set when one answered.
int DetectProxy(const std::string& serviceHost, const std::string& scheme, const std::string& servicePort,
                TProxyInfo& info, const TProxySources& sources = SystemProxySources(),
                int timeoutMs = kProxyConnectTimeoutMs);

// "host:port" of a proxy address such as "http://user:secret@host:8080/";
// the port defaults to 1080; empty for an empty address.
std::string ProxyHostPort(const std::string& address);
// True when the host goes direct under a no_proxy list ("*", "example.com",
// ".example.com", separated by "," or blanks).
bool BypassesProxy(const std::string& host, const std::string& bypassList);
// "host:port;host:port" of a resolver's answer; "direct://" and schemes
// other than http, https and socks end the list's use (nothing after DIRECT).
std::string ResolverProxyList(const std::vector<std::string>& proxies);
