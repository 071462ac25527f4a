// Proxy detection from the environment and the desktop settings, with real
// TCP connect tests on loopback.
#include "platform/proxy_detection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <vector>

#include "support/temp_dir.h"

namespace {

using testing_support::TempDir;
using testing_support::WriteFile;

// A loopback port that accepts connections while the object lives.
class Listener {
 public:
  Listener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd_, 8);
    socklen_t n = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n);
    port_ = std::to_string(ntohs(a.sin_port));
  }
  ~Listener() { ::close(fd_); }
  const std::string& Port() const { return port_; }

 private:
  int fd_;
  std::string port_;
};

// A loopback port where nothing listens.
std::string ClosedPort() {
  Listener l;
  return l.Port();
}

TProxySources Sources(std::map<std::string, std::string> env, std::string desktop = {}) {
  TProxySources s;
  s.env = [env](const std::string& name) -> std::optional<std::string> {
    auto it = env.find(name);
    return it == env.end() ? std::nullopt : std::optional<std::string>(it->second);
  };
  s.desktopSettingsFile = std::move(desktop);
  return s;
}

TEST(ProxyDetection, TestProxy) {
  Listener open;
  EXPECT_EQ(TestProxy("", ""), 0);
  EXPECT_EQ(TestProxy("127.0.0.1", open.Port(), 1000), 0);
  EXPECT_EQ(TestProxy("127.0.0.1", ClosedPort(), 1000), kProxyUnreachable);
  EXPECT_EQ(TestProxy("127.0.0.1", "", 1000), kProxyUnreachable);
  EXPECT_EQ(TestProxy("no-such-host.invalid", "80", 1000), kProxyUnreachable);
}

TEST(ProxyDetection, UnroutableAddressEndsAtTheTimeOut) {
  const auto start = std::chrono::steady_clock::now();
  // 192.0.2.0/24 is reserved for documentation: nothing answers there.
  EXPECT_EQ(TestProxy("192.0.2.1", "3128", 200), kProxyUnreachable);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
}

TEST(ProxyDetection, CandidatesInOrder) {
  Listener p2;
  TProxyInfo info;
  info.ProxyList = "127.0.0.1:" + ClosedPort() + "; 127.0.0.1:" + p2.Port();
  EXPECT_EQ(TestCandidates(info, 1000), 0);
  EXPECT_EQ(info.ProxyURL, "127.0.0.1");
  EXPECT_EQ(info.Port, p2.Port());
  EXPECT_EQ(info.ActiveProxy, 1);
  EXPECT_EQ(info.ProxyCount, 1);

  TProxyInfo noPort;
  noPort.ProxyList = "127.0.0.1";
  EXPECT_EQ(TestCandidates(noPort, 1000), kProxyUnreachable);
  TProxyInfo empty;
  EXPECT_EQ(TestCandidates(empty), 0);
  EXPECT_EQ(empty.ProxyCount, -1);
}

TEST(ProxyDetection, AddressesAndBypass) {
  const std::pair<std::string, std::string> addresses[] = {
      {"http://user:secret@proxy.example:8080/", "proxy.example:8080"},
      {"proxy.example:3128", "proxy.example:3128"},
      {"http://proxy.example", "proxy.example:1080"},
      {"http://[::1]:8080", "[::1]:8080"},
      {"  ", ""},
  };
  for (const auto& [in, out] : addresses) EXPECT_EQ(ProxyHostPort(in), out) << in;
  EXPECT_TRUE(BypassesProxy("svc.example.com", "localhost, .example.com"));
  EXPECT_TRUE(BypassesProxy("example.com", "example.com"));
  EXPECT_TRUE(BypassesProxy("anything", "*"));
  EXPECT_FALSE(BypassesProxy("badexample.com", "example.com"));
  EXPECT_FALSE(BypassesProxy("svc.example.com", ""));
}

TEST(ProxyDetection, EnvironmentThenDesktop) {
  Listener proxy;
  const std::string good = "127.0.0.1:" + proxy.Port();
  TProxyInfo info;

  // Nothing configured: no list, result 0, not valid.
  EXPECT_EQ(DetectProxy("svc.example", "https", "443", info, Sources({}), 1000), 0);
  EXPECT_FALSE(info.Valid);
  EXPECT_EQ(info.ProxyList, "");

  // Upper or lower case, by scheme.
  EXPECT_EQ(DetectProxy("svc.example", "https", "443", info, Sources({{"HTTPS_PROXY", "http://" + good}}), 1000), 0);
  EXPECT_TRUE(info.Valid);
  EXPECT_EQ(info.ProxyList, good);
  DetectProxy("svc.example", "http", "80", info, Sources({{"https_proxy", "http://" + good}}), 1000);
  EXPECT_FALSE(info.Valid);  // the https proxy is not the http one

  // no_proxy sends the service direct.
  DetectProxy("svc.example", "https", "443", info,
              Sources({{"https_proxy", good}, {"no_proxy", "localhost,.example"}}), 1000);
  EXPECT_FALSE(info.Valid);
  EXPECT_EQ(info.ProxyList, "");

  // An unreachable proxy is reported, not used.
  EXPECT_EQ(DetectProxy("svc.example", "https", "443", info,
                        Sources({{"https_proxy", "127.0.0.1:" + ClosedPort()}}), 1000),
            kProxyUnreachable);
  EXPECT_FALSE(info.Valid);

  // The desktop's manual settings, when the environment names none.
  TempDir dir;
  WriteFile(dir / "kioslaverc", "[Proxy Settings]\nProxyType=1\nhttpsProxy=http://127.0.0.1 " + proxy.Port() +
                                    "\nNoProxyFor=localhost\n");
  DetectProxy("svc.example", "https", "443", info, Sources({}, dir / "kioslaverc"), 1000);
  EXPECT_TRUE(info.Valid);
  EXPECT_EQ(info.Port, proxy.Port());
  EXPECT_EQ(info.ProxyBypass, "localhost");

  // The desktop asks for automatic configuration: flagged, left to the resolver.
  WriteFile(dir / "kioslaverc", "[Proxy Settings]\nProxyType=2\nProxy Config Script=http://wpad/wpad.dat\n");
  EXPECT_EQ(DetectProxy("svc.example", "https", "443", info, Sources({}, dir / "kioslaverc"), 1000), 0);
  EXPECT_TRUE(info.ProxyAutoDetected);
  EXPECT_FALSE(info.Valid);
}

TEST(ProxyDetection, ResolverAnswers) {
  const std::pair<std::vector<std::string>, std::string> answers[] = {
      {{"direct://"}, ""},
      {{}, ""},
      {{"http://127.0.0.1:3128", "direct://"}, "127.0.0.1:3128"},
      {{"http://a.example:8080", "https://b.example:8443/"}, "a.example:8080;b.example:8443"},
      {{"socks5://s.example:1080", "http://a.example:8080"}, "a.example:8080"},  // not an HTTP proxy
      {{"direct://", "http://a.example:8080"}, ""},  // nothing after DIRECT
  };
  for (const auto& [in, out] : answers) EXPECT_EQ(ResolverProxyList(in), out) << (in.empty() ? "" : in.front());
}

// Asked only when nothing is set by hand and automatic configuration is
// named somewhere, with the service's own address.
TEST(ProxyDetection, ResolverWhenNothingIsSet) {
  Listener proxy;
  std::vector<std::string> asked;
  TProxySources sources = Sources({});
  sources.resolver = [&](const std::string& url) {
    asked.push_back(url);
    return std::vector<std::string>{"http://127.0.0.1:" + proxy.Port(), "direct://"};
  };
  TProxyInfo info;
  // Nothing names it: the slow resolver is not started.
  DetectProxy("svc.example", "https", "8443", info, sources, 1000);
  EXPECT_FALSE(info.Valid);
  EXPECT_TRUE(asked.empty());

  // Desktops whose settings only the resolver reads, by XDG_CURRENT_DESKTOP.
  for (const char* other : {"KDE", "XFCE", "GNOME-Flashback-X"}) {
    sources.env = Sources({{"XDG_CURRENT_DESKTOP", other}}).env;
    DetectProxy("svc.example", "https", "8443", info, sources, 1000);
    EXPECT_TRUE(asked.empty()) << other;
  }
  sources.env = Sources({{"XDG_CURRENT_DESKTOP", "ubuntu:GNOME"}}).env;
  EXPECT_EQ(DetectProxy("svc.example", "https", "8443", info, sources, 1000), 0);
  EXPECT_TRUE(info.Valid);
  EXPECT_TRUE(info.ProxyAutoDetected);
  EXPECT_EQ(info.Port, proxy.Port());
  EXPECT_EQ(asked, std::vector<std::string>{"https://svc.example:8443/"});

  // A script named in a proxy variable is no proxy address: the resolver runs it.
  sources.env = Sources({{"https_proxy", "pac+http://wpad.example/proxy.pac"}}).env;
  asked.clear();
  DetectProxy("svc.example", "https", "443", info, sources, 1000);
  EXPECT_TRUE(info.Valid);
  EXPECT_EQ(info.Port, proxy.Port());
  EXPECT_EQ(asked.size(), 1u);

  // A proxy variable set by hand wins; no_proxy naming the service sends it direct.
  sources.env = Sources({{"https_proxy", "127.0.0.1:" + ClosedPort()}, {"no_proxy", ".example"}}).env;
  asked.clear();
  DetectProxy("svc.example", "https", "443", info, sources, 1000);
  EXPECT_FALSE(info.Valid);
  EXPECT_TRUE(asked.empty());
}

// The real resolver runs a local auto-configuration script named in the
// environment the way the desktop's settings tools write it.
TEST(ProxyDetection, ConfigurationScript) {
  Listener proxy;
  TempDir dir;
  WriteFile(dir / "proxy.pac",
            "function FindProxyForURL(url, host) {\n"
            "  if (host == \"direct.example\") return \"DIRECT\";\n"
            "  return \"PROXY 127.0.0.1:" + proxy.Port() + "; DIRECT\";\n"
            "}\n");
  const std::string script = "pac+file://" + (dir / "proxy.pac");
  ASSERT_EQ(::setenv("http_proxy", script.c_str(), 1), 0);
  ::unsetenv("https_proxy");
  TProxySources sources = Sources({{"http_proxy", script}});
  sources.resolver = SystemProxiesFor;

  TProxyInfo info;
  EXPECT_EQ(DetectProxy("svc.example", "http", "80", info, sources, 1000), 0);
  EXPECT_TRUE(info.Valid);
  EXPECT_EQ(info.ProxyList, "127.0.0.1:" + proxy.Port());
  EXPECT_EQ(info.Port, proxy.Port());

  DetectProxy("direct.example", "http", "80", info, sources, 1000);
  EXPECT_FALSE(info.Valid);
  EXPECT_EQ(info.ProxyList, "");
  ::unsetenv("http_proxy");
}

}  // namespace
