// Proxy detection from the environment, the desktop settings and the system's
// resolver (libproxy), with TCP tests.
#include "platform/proxy_detection.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include <proxy.h>

namespace {

struct AddrInfoFree {
  void operator()(addrinfo* a) const { ::freeaddrinfo(a); }
};

struct Socket {
  int fd = -1;
  ~Socket() {
    if (fd >= 0) ::close(fd);
  }
};

bool ConnectWithin(const addrinfo& address, int timeoutMs) {
  Socket s{::socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, address.ai_protocol)};
  if (s.fd < 0) return false;
  if (::connect(s.fd, address.ai_addr, address.ai_addrlen) == 0) return true;
  if (errno != EINPROGRESS) return false;
  pollfd p{s.fd, POLLOUT, 0};
  int ready;
  do {
    ready = ::poll(&p, 1, timeoutMs);
  } while (ready < 0 && errno == EINTR);
  if (ready <= 0) return false;
  int error = 0;
  socklen_t length = sizeof error;
  return ::getsockopt(s.fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
}

std::string Trim(std::string_view text) {
  std::size_t b = 0, e = text.size();
  while (b < e && static_cast<unsigned char>(text[b]) < 33) ++b;
  while (e > b && static_cast<unsigned char>(text[e - 1]) < 33) --e;
  return std::string(text.substr(b, e - b));
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string WithoutBlanks(const std::string& text) {
  std::string out;
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 33) out += c;
  return out;
}

std::optional<std::string> EnvEither(const TProxySources& sources, const std::string& lower) {
  if (!sources.env) return std::nullopt;
  std::string upper = lower;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const std::string& name : {lower, upper})
    if (auto v = sources.env(name); v && !Trim(*v).empty()) return Trim(*v);
  return std::nullopt;
}

// KDE writes "http://host port" (or a plain URL); the blank stands for ":".
std::string KdeProxyValue(std::string value) {
  value = Trim(value);
  const auto blank = value.find(' ');
  if (blank != std::string::npos) value = value.substr(0, blank) + ":" + Trim(value.substr(blank + 1));
  return value;
}

// "pac+URL" (a script) and "wpad://" are libproxy's way of naming automatic
// configuration in a proxy variable; only its resolver understands them.
bool NamesAutoConfiguration(const std::string& value) {
  const std::string v = Lower(value);
  return v.rfind("pac+", 0) == 0 || v.rfind("wpad:", 0) == 0;
}

// The desktops (XDG_CURRENT_DESKTOP, a list such as "ubuntu:GNOME") that
// keep their proxy settings in gsettings, which only the resolver reads.
bool DesktopSettingsByResolver(const std::string& currentDesktop) {
  std::string name;
  for (char c : currentDesktop + ":") {
    if (c != ':') {
      name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      continue;
    }
    for (const char* known : {"gnome", "unity", "cinnamon", "budgie", "pantheon"})
      if (name == known) return true;
    name.clear();
  }
  return false;
}

struct DesktopProxy {
  std::string list, bypass;
  bool autoDetect = false;
};

// [Proxy Settings] of kioslaverc: ProxyType 1 manual, 2 script, 3 detection, 4 environment.
DesktopProxy ReadKdeSettings(const std::string& file, const std::string& scheme) {
  DesktopProxy result;
  std::ifstream in(file);
  if (!in) return result;
  std::string line, section;
  int type = 0;
  std::string http, https;
  while (std::getline(in, line)) {
    line = Trim(line);
    if (line.empty() || line[0] == '#') continue;
    if (line.front() == '[') {
      section = line;
      continue;
    }
    if (section != "[Proxy Settings]") continue;
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = Trim(line.substr(0, eq));
    const std::string value = Trim(line.substr(eq + 1));
    if (key == "ProxyType") type = std::atoi(value.c_str());
    else if (key == "httpProxy") http = KdeProxyValue(value);
    else if (key == "httpsProxy") https = KdeProxyValue(value);
    else if (key == "NoProxyFor") result.bypass = value;
  }
  if (type == 2 || type == 3) result.autoDetect = true;
  if (type == 1) result.list = ProxyHostPort(scheme == "https" && !https.empty() ? https : http);
  if (type != 1) result.bypass.clear();
  return result;
}

}  // namespace

int TestProxy(const std::string& host, const std::string& port, int timeoutMs) {
  if (host.empty() && port.empty()) return 0;
  if (host.empty() || port.empty()) return kProxyUnreachable;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0 || found == nullptr) return kProxyUnreachable;
  std::unique_ptr<addrinfo, AddrInfoFree> addresses(found);
  for (const addrinfo* a = found; a != nullptr; a = a->ai_next)
    if (ConnectWithin(*a, timeoutMs)) return 0;
  return kProxyUnreachable;
}

int TestCandidates(TProxyInfo& info, int timeoutMs) {
  std::vector<std::string> candidates;
  std::size_t at = 0;
  while (at <= info.ProxyList.size() && !info.ProxyList.empty()) {
    const auto end = info.ProxyList.find(';', at);
    const std::string item = info.ProxyList.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (!Trim(item).empty()) candidates.push_back(item);
    if (end == std::string::npos) break;
    at = end + 1;
  }
  info.ProxyCount = static_cast<int>(candidates.size()) - 1;
  int result = 0;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const auto colon = candidates[i].find(':');
    info.ProxyURL = Trim(candidates[i].substr(0, colon));
    info.Port = colon == std::string::npos ? std::string() : Trim(candidates[i].substr(colon + 1));
    info.ActiveProxy = static_cast<int>(i);
    // A candidate without a port cannot be reached.
    result = info.Port.empty() ? kProxyUnreachable : TestProxy(info.ProxyURL, info.Port, timeoutMs);
    if (result == 0) return 0;
  }
  return result;
}

namespace {
// The resolver's library, opened at the first question rather than with every
// start: only a user with no proxy of his own configured ever asks it.
constexpr const char* kProxyLibrary = "libproxy.so.1";

struct TProxyApi {
  pxProxyFactory* (*factory_new)() = nullptr;
  char** (*get_proxies)(pxProxyFactory*, const char*) = nullptr;
  void (*free_proxies)(char**) = nullptr;
};

template <typename F>
bool Resolve(void* library, const char* name, F& target) {
  target = reinterpret_cast<F>(::dlsym(library, name));
  return target != nullptr;
}

// Nullptr when the library or one of its functions is missing.
const TProxyApi* ProxyApi() {
  static const std::optional<TProxyApi> api = []() -> std::optional<TProxyApi> {
    // Never closed, as the factory it makes.
    void* library = ::dlopen(kProxyLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!library) return std::nullopt;
    TProxyApi a;
    if (!Resolve(library, "px_proxy_factory_new", a.factory_new) ||
        !Resolve(library, "px_proxy_factory_get_proxies", a.get_proxies) ||
        !Resolve(library, "px_proxy_factory_free_proxies", a.free_proxies))
      return std::nullopt;
    return a;
  }();
  return api ? &*api : nullptr;
}
}  // namespace

std::vector<std::string> SystemProxiesFor(const std::string& url) {
  static std::mutex guard;
  // Kept for the process's life: freeing it unloads the resolver's plugins,
  // and what they still hold would be lost with them.
  static pxProxyFactory* factory = nullptr;
  std::vector<std::string> proxies;
  std::lock_guard lock(guard);
  const TProxyApi* api = ProxyApi();
  if (!api) return proxies;
  if (!factory) factory = api->factory_new();
  if (!factory) return proxies;
  char** answer = api->get_proxies(factory, url.c_str());
  if (!answer) return proxies;
  for (char** p = answer; *p; ++p) proxies.emplace_back(*p);
  api->free_proxies(answer);
  return proxies;
}

std::string ResolverProxyList(const std::vector<std::string>& proxies) {
  std::string list;
  for (const std::string& proxy : proxies) {
    const std::string p = Lower(Trim(proxy));
    if (p.rfind("direct://", 0) == 0) break;
    // The client speaks to HTTP proxies only.
    if (p.rfind("http://", 0) != 0 && p.rfind("https://", 0) != 0) continue;
    const std::string hostPort = ProxyHostPort(proxy);
    if (hostPort.empty()) continue;
    if (!list.empty()) list += ';';
    list += hostPort;
  }
  return list;
}

TProxySources SystemProxySources() {
  TProxySources sources;
  sources.resolver = SystemProxiesFor;
  sources.env = [](const std::string& name) -> std::optional<std::string> {
    const char* v = std::getenv(name.c_str());
    return v ? std::optional<std::string>(v) : std::nullopt;
  };
  std::string config;
  if (const char* c = std::getenv("XDG_CONFIG_HOME"); c && *c) config = c;
  else if (const char* h = std::getenv("HOME"); h && *h) config = std::string(h) + "/.config";
  if (!config.empty()) sources.desktopSettingsFile = config + "/kioslaverc";
  return sources;
}

std::string ProxyHostPort(const std::string& address) {
  std::string rest = Trim(address);
  if (rest.empty()) return {};
  if (auto scheme = rest.find("://"); scheme != std::string::npos) rest = rest.substr(scheme + 3);
  if (auto slash = rest.find('/'); slash != std::string::npos) rest = rest.substr(0, slash);
  if (auto at = rest.rfind('@'); at != std::string::npos) rest = rest.substr(at + 1);  // credentials
  if (rest.empty()) return {};
  const bool bracketed = rest.front() == '[';
  const auto close = bracketed ? rest.find(']') : std::string::npos;
  const auto colon = rest.rfind(':');
  const bool hasPort = colon != std::string::npos && (!bracketed || (close != std::string::npos && colon > close));
  return hasPort ? rest : rest + ":1080";
}

bool BypassesProxy(const std::string& host, const std::string& bypassList) {
  const std::string h = Lower(host);
  std::string entry;
  auto matches = [&](std::string e) {
    e = Lower(Trim(e));
    if (e.empty()) return false;
    if (e == "*") return true;
    if (e.front() == '*') e.erase(0, 1);
    if (e.front() == '.') e.erase(0, 1);
    return h == e || (h.size() > e.size() && h.compare(h.size() - e.size(), e.size(), e) == 0 &&
                      h[h.size() - e.size() - 1] == '.');
  };
  for (char c : bypassList + ",") {
    if (c == ',' || c == ';' || c == ' ') {
      if (matches(entry)) return true;
      entry.clear();
    } else {
      entry += c;
    }
  }
  return false;
}

int DetectProxy(const std::string& serviceHost, const std::string& scheme, const std::string& servicePort,
                TProxyInfo& info, const TProxySources& sources, int timeoutMs) {
  info = TProxyInfo{};
  const std::string s = Lower(scheme);
  std::string list;
  const auto variable = EnvEither(sources, s == "https" ? "https_proxy" : "http_proxy");
  if (variable && !NamesAutoConfiguration(*variable)) list = ProxyHostPort(*variable);
  if (!list.empty()) {
    info.ProxyBypass = EnvEither(sources, "no_proxy").value_or("");
  } else if (!sources.desktopSettingsFile.empty()) {
    const DesktopProxy desktop = ReadKdeSettings(sources.desktopSettingsFile, s);
    list = desktop.list;
    info.ProxyBypass = desktop.bypass;
    info.ProxyAutoDetected = desktop.autoDetect;
  }
  if (!list.empty() && BypassesProxy(serviceHost, info.ProxyBypass)) list.clear();
  // Nothing set by hand: the system's resolver runs scripts and detection,
  // and applies its own exceptions.
  // Starting the resolver takes a quarter of a second (it loads a script
  // engine): it is asked only where automatic configuration is named.
  const bool automatic = (variable && NamesAutoConfiguration(*variable)) || info.ProxyAutoDetected ||
                         DesktopSettingsByResolver(EnvEither(sources, "xdg_current_desktop").value_or(""));
  if (list.empty() && info.ProxyBypass.empty() && sources.resolver && automatic) {
    std::string url = s + "://" + serviceHost;
    if (!servicePort.empty()) url += ":" + servicePort;
    list = ResolverProxyList(sources.resolver(url + "/"));
    info.ProxyAutoDetected = info.ProxyAutoDetected || !list.empty();
  }
  info.ProxyList = WithoutBlanks(list);
  info.ProxyURL.clear();
  const int result = TestCandidates(info, timeoutMs);
  info.Valid = result == 0 && !info.ProxyURL.empty();
  return result;
}
