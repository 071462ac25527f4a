// Kept files answers over real loopback sockets: the bytes that arrive are
// the kept body, also on a kept-alive connection after a change, when the
// client reads too slowly for the socket to take the answer at once and
// while every worker is busy with a slow request.
#include <netinet/tcp.h>

#include <charconv>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

#include "web_fixture.h"

namespace {

class KeptAnswerSockets : public WebFixture {
 protected:
  void SetUp() override {
    PutProducts("Produkt");
    server = std::make_unique<TTolvaHttpServer>(Host(), Options());
    ASSERT_TRUE(server->Start());
    port = server->BoundPort();
    ASSERT_NE(port, 0);
  }
  // More than a socket takes at once.
  void PutProducts(const std::string& name, int count = 3000) {
    std::string rows = "[";
    for (int i = 0; i < count; ++i)
      rows += std::string(i ? "," : "") + R"({"id":)" + std::to_string(2000001 + i) + R"(,"data":{"prod_id":")" +
              std::to_string(i) + R"(","nazev_prod":")" + name + " " + std::to_string(i) +
              R"(","baleni":1,"jn":"kg"}})";
    Put(file1, rows + "]");
  }
  std::unique_ptr<TTolvaHttpServer> server;
  unsigned short port = 0;
  const std::string url = "/api/files/2000001";
};

struct TAnswer {
  std::string header;
  std::string body;
};

// One answer of a kept-alive connection: the header, then Content-Length
// bytes; data keeps what came after it. pauseEvery > 0 reads in small
// pieces, yielding between them.
TAnswer ReadAnswer(int fd, std::string& data, int pauseEvery = 0) {
  TAnswer a;
  char buffer[4096];
  std::size_t end = std::string::npos;
  const std::size_t piece = pauseEvery > 0 ? 512 : sizeof buffer;
  int reads = 0;
  for (;;) {
    if (end == std::string::npos && (end = data.find("\r\n\r\n")) != std::string::npos) {
      a.header = data.substr(0, end + 4);
      data.erase(0, end + 4);
    }
    if (!a.header.empty()) {
      const std::string key = "Content-Length: ";
      const std::size_t at = a.header.find(key);
      if (at == std::string::npos) return a;
      std::size_t length = 0;
      std::from_chars(a.header.data() + at + key.size(), a.header.data() + a.header.size(), length);
      if (data.size() >= length) {
        a.body = data.substr(0, length);
        data.erase(0, length);
        return a;
      }
    }
    if (pauseEvery > 0 && ++reads % pauseEvery == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const ssize_t n = ::recv(fd, buffer, piece, 0);
    if (n <= 0) return a;
    data.append(buffer, static_cast<std::size_t>(n));
  }
}

std::string Request(const std::string& url, const std::string& extra = {}) {
  return "GET " + url + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extra + "\r\n";
}

TEST_F(KeptAnswerSockets, ArriveWholeOnAKeptAliveConnectionAfterAChange) {
  struct Case {
    const char* name;
    std::string extra;
    std::vector<std::pair<std::string, std::string>> headers;
  } cases[] = {
      {"plain", "", {}},
      {"deflated", "Accept-Encoding: gzip, deflate\r\n", {{"accept-encoding", "gzip, deflate"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PutProducts("Produkt");
    const int fd = Connect(port);
    ASSERT_GE(fd, 0);
    std::string data;
    SendAll(fd, Request(url, c.extra));
    const TAnswer first = ReadAnswer(fd, data);
    const TWebResponse kept = Get(*server, url, c.headers);
    ASSERT_TRUE(kept.shared);
    EXPECT_EQ(first.header.substr(0, 15), "HTTP/1.1 200 OK");
    EXPECT_EQ(first.body.size(), kept.Body().size());
    EXPECT_TRUE(first.body == kept.Body()) << "byte-identical";
    EXPECT_EQ(first.header.find("Connection: close"), std::string::npos);

    PutProducts("Změněný");
    SendAll(fd, Request(url, c.extra + "Connection: close\r\n"));
    const TAnswer second = ReadAnswer(fd, data);
    const TWebResponse changed = Get(*server, url, c.headers);
    EXPECT_EQ(second.header.substr(0, 15), "HTTP/1.1 200 OK");
    EXPECT_TRUE(second.body == changed.Body()) << "the changed answer, byte-identical";
    EXPECT_FALSE(second.body == first.body);
    EXPECT_EQ(data + ReadAll(fd), "") << "closed after the answer that asked for it";
    ::close(fd);
  }
  // A HEAD gets the header alone and the connection goes on.
  const int fd = Connect(port);
  ASSERT_GE(fd, 0);
  SendAll(fd, "HEAD " + url + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n" + Request(url, "Connection: close\r\n"));
  const std::string both = ReadAll(fd);
  ::close(fd);
  const std::string body(Get(*server, url).Body());
  ASSERT_GT(both.size(), body.size());
  EXPECT_EQ(both.substr(both.size() - body.size()), body);
  EXPECT_EQ(both.find("HTTP/1.1 200 OK", 1), both.find("\r\n\r\n") + 4) << "HEAD without a body";
}

TEST_F(KeptAnswerSockets, SlowReaderGetsEveryByte) {
  // Larger than the kernel lets a send buffer grow, so the server must wait for room.
  PutProducts("Produkt", 50000);
  const std::string body(Get(*server, url).Body());
  ASSERT_GT(body.size(), 4u * 1024 * 1024) << "more than the largest send buffer";
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  // A small receive window, set before connecting, and pauses keep the server's socket full.
  const int small = 4096;
  ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  timeval tv{20, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  SendAll(fd, Request(url) + Request(url, "Connection: close\r\n"));
  std::string data;
  const TAnswer first = ReadAnswer(fd, data, 4);
  const TAnswer second = ReadAnswer(fd, data, 4);
  ::close(fd);
  EXPECT_EQ(first.body.size(), body.size());
  EXPECT_TRUE(first.body == body) << "byte-identical";
  EXPECT_TRUE(second.body == body) << "the pipelined second request, too";
}

// A client that resets its connection while a kept answer is being sent
// ends that connection only: the send must not raise SIGPIPE, whose default
// ends the whole program (and this test with it).
TEST_F(KeptAnswerSockets, AClientResettingMidAnswerEndsOnlyItsConnection) {
  const std::string body(Get(*server, url).Body());
  ASSERT_GT(body.size(), 200000u) << "more than the sockets take at once";
  // Browsers that read the status line and reset, several at once.
  const auto resetter = [&] {
    for (int i = 0; i < 40; ++i) {
      const int fd = Connect(port);
      if (fd < 0) return;
      SendAll(fd, Request(url, "Connection: close\r\n"));
      char some[64];
      ::recv(fd, some, sizeof some, 0);
      const linger reset{1, 0};
      ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
      ::close(fd);
    }
  };
  std::vector<std::thread> resetters;
  for (int i = 0; i < 8; ++i) resetters.emplace_back(resetter);
  for (std::thread& t : resetters) t.join();
  const int fd = Connect(port);
  ASSERT_GE(fd, 0);
  SendAll(fd, Request(url, "Connection: close\r\n"));
  std::string data;
  const TAnswer answer = ReadAnswer(fd, data);
  ::close(fd);
  EXPECT_EQ(answer.header.substr(0, 15), "HTTP/1.1 200 OK");
  EXPECT_TRUE(answer.body == body);
}

TEST_F(KeptAnswerSockets, ArriveWhileEveryWorkerWaitsInASlowMethod) {
  // Safety cards that wait until the test lets them go.
  std::mutex lock;
  std::condition_variable wake;
  bool release = false;
  int building = 0;
  TWebHost host = Host();
  host.makeDocument = [&](const TWebDocumentRequest& job) {
    std::unique_lock guard(lock);
    ++building;
    wake.notify_all();
    wake.wait(guard, [&] { return release; });
    std::ofstream(job.pdfPath, std::ios::binary) << "%PDF-1.4";
    return TWebDocumentResult::Made;
  };
  const auto letGo = [&] {
    {
      std::lock_guard guard(lock);
      release = true;
    }
    wake.notify_all();
  };
  // Also when an assertion ends the test early; the server stops before the hook's state goes.
  struct TLetGo {
    decltype(letGo)& f;
    std::unique_ptr<TTolvaHttpServer>& server;
    ~TLetGo() {
      f();
      if (server) server->Stop();
    }
  } letGoAtEnd{letGo, server};
  TWebServerOptions o = Options();
  o.workers = 2;  // one socket thread, one worker
  server.reset();
  server = std::make_unique<TTolvaHttpServer>(host, o);
  ASSERT_TRUE(server->Start());
  port = server->BoundPort();
  const std::string body(Get(*server, url).Body());
  ASSERT_FALSE(body.empty());

  // As many cards as there are threads: one builds, the other waits for the worker.
  std::vector<int> cards;
  for (int i = 0; i < o.workers; ++i) {
    cards.push_back(Connect(port));
    ASSERT_GE(cards.back(), 0);
    SendAll(cards.back(), Request("/api/scard/2000001/2000001", "Connection: close\r\n"));
  }
  {
    std::unique_lock guard(lock);
    ASSERT_TRUE(wake.wait_for(guard, std::chrono::seconds(20), [&] { return building >= 1; }));
  }
  const int fd = Connect(port);
  ASSERT_GE(fd, 0);
  SendAll(fd, Request(url, "Connection: close\r\n"));
  std::string data;
  const TAnswer kept = ReadAnswer(fd, data);
  ::close(fd);
  letGo();
  EXPECT_EQ(kept.header.substr(0, 15), "HTTP/1.1 200 OK");
  EXPECT_TRUE(kept.body == body) << "the kept answer came while the cards waited";
  for (int card : cards) {
    const std::string answer = ReadAll(card);
    ::close(card);
    EXPECT_EQ(StatusLine(answer), "HTTP/1.1 200 OK");
    EXPECT_NE(answer.find("%PDF-1.4"), std::string::npos);
  }
}

}  // namespace
