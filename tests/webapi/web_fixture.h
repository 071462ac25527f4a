// A web server over a small store: two register files of two companies, a
// web column, phrases and a browser application in a temporary folder; the
// clocks are the fixture's. Helpers send raw bytes over loopback sockets.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>

#include "records/seed_store.h"
#include "support/temp_dir.h"
#include "webapi/http_server.h"

// Host() hands the server callbacks that capture this fixture, so a server has to be destroyed
// before the fixture is; a server held in a derived class or in a test body is.
class WebFixture : public SeedStore {
 protected:
  WebFixture() : SeedStore("CZ") {
    Put(ldFiles, R"([{"id":2000001,"data":{"filename":"t2000001","name":"Sklad","no":2000001}},
                     {"id":2000002,"data":{"filename":"t2000002","name":"Laboratoř","no":2000002}}])");
    Put(ldCompany, R"([{"id":2000001,"data":{"n":"Demo Chemie"}},{"id":2000002,"data":{"n":"Pobočka"}}])");
    Put(ldWebColumns, R"([{"id":3,"data":{"n":"package","t":"Balení","w":80,"s":1,"m":0,"typ":"c"}},
                          {"id":4,"data":{"n":"adr","t":"ADR","w":40,"s":0,"m":0,"typ":"b"}}])");
    Put(ldGHSHP, R"([{"id":1,"data":{"veta":"H225","t":"Vysoce hořlavá kapalina.","typ":"H"}},
                     {"id":2,"data":{"veta":"P210","t":"Chraňte před teplem.","typ":"P"}}])");
    file1 = reg.AddTable(ldtable0, 2000001);
    // The answers are built from this row: bl comes out as msds, baleni 10 with jn "l" as the
    // package "10 l", and addonpublic "12" names the row of ldAddon.
    Put(file1, R"([{"id":2000001,"data":{"prod_id":"1","nazev_prod":"Aceton","bl":"2000005","baleni":10,"jn":"l",
                    "adr":"3","aou":[["2000001","20","40","7"]],"addonpublic":"12"}}])");
    Put(ldAddon, R"([{"id":12,"data":{"description":"Návod","atyp":"[5]","fname":"navod.pdf","filetyp":0}}])");
    Put(ldAddonCategory, R"([{"id":5,"data":{"atyp":"Návody"}}])");
    // The first item of the product's aou entry, "2000001", is the id of a row in this list, which
    // is how "Sklad A" gets into the answer.
    places1 = reg.AddTable(AouListOf(file1), 2000001);
    Put(places1, R"([{"id":2000001,"data":{"aou":"Sklad A","fa":""}}])");
    // Registered but left without rows, so tests have a published file with nothing in it.
    file2 = reg.AddTable(LdTable(1), 2000002);
    // These are the ids of the ldWebColumns rows above: 3 is package, 4 is adr.
    state.AppSetting.WebColumns = "[3,4]";
    state.AppSetting.WebCompany = "[]";
    state.AppSetting.WebFile = "";

    web = std::filesystem::path(tmp.path()) / "data" / "webapi";
    std::filesystem::create_directories(web / "api" / "images");
    Write(web / "index.html", "<html>start</html>");
    Write(web / "list.html", "<html>list</html>");
    Write(web / "api" / "images" / "a.png", "PNG");
    // The one value that webAppCurrent in Host() accepts, so the application written here counts
    // as up to date.
    Write(web / ".hash", "CURRENT");
  }

  static void Write(const std::filesystem::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
  }

  TWebHost Host() {
    TWebHost h;
    h.registry = &reg;
    h.unixNow = [this] { return now.load(); };
    h.tickMs = [this] { return tick.load(); };
    h.webAppCurrent = [](const std::string& hash) { return hash == "CURRENT"; };
    h.pullActive = [this] { return pull.load(); };
    h.setPullActive = [this](bool on) { pull = on; };
    return h;
  }

  TWebServerOptions Options() {
    TWebServerOptions o;
    o.bindAddress = "127.0.0.1";
    // Port 0 lets the system pick a free port, so test runs side by side do not collide.
    o.port = "0";
    o.tempFolder = (std::filesystem::path(tmp.path()) / "data").string() + "/";
    o.cacheFolder = (std::filesystem::path(tmp.path()) / "cache").string() + "/";
    o.version = "1.2.3";
    o.workers = 4;
    return o;
  }

  testing_support::TempDir tmp;
  LoadData file1 = ldNone, places1 = ldNone, file2 = ldNone;
  std::filesystem::path web;
  // Atomic, because the server's threads read these through Host() while a test changes them.
  std::atomic<std::int64_t> now{1700000000};
  std::atomic<std::uint32_t> tick{1000};
  std::atomic<bool> pull{true};
};

// A GET through Serve (the sockets' path without sockets).
inline TWebResponse Get(TTolvaHttpServer& server, const std::string& url,
                        std::vector<std::pair<std::string, std::string>> headers = {}) {
  TWebRequest r;
  r.url = url;
  r.headers = std::move(headers);
  return server.Serve(r);
}

// Connects to the loopback port; -1 on failure. Reads give up after 20 s.
inline int Connect(unsigned short port) {
  // If socket fails with -1, connect fails on it too, so both failures leave by the same return.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  // The limit holds for a single recv, not for a whole answer.
  timeval tv{20, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  return fd;
}

// One send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a connection closed
// by the server into an error return; without it SIGPIPE would end the test process.
inline void SendAll(int fd, const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += static_cast<std::size_t>(n);
  }
}

// Everything the server sends until it closes.
inline std::string ReadAll(int fd) {
  // A close (0) and an error or timeout (-1) end the loop alike, so a cut answer looks like a
  // short one.
  std::string out;
  char buffer[4096];
  ssize_t n = 0;
  while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0) out.append(buffer, static_cast<std::size_t>(n));
  return out;
}

// One request on its own connection; the raw answer.
inline std::string Exchange(unsigned short port, const std::string& bytes) {
  const int fd = Connect(port);
  if (fd < 0) return {};
  SendAll(fd, bytes);
  std::string answer = ReadAll(fd);
  ::close(fd);
  return answer;
}

// Without a line end, find gives npos and the whole text is returned.
inline std::string StatusLine(const std::string& answer) { return answer.substr(0, answer.find("\r\n")); }
