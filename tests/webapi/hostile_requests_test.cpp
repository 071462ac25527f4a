// Hostile requests over real loopback sockets: each gets a clear status and
// the server goes on serving others.
#include <thread>

#include "web_fixture.h"

namespace fs = std::filesystem;

namespace {

class HostileRequests : public WebFixture {
 protected:
  // Replaces the fixture's server and takes its port from BoundPort, so the requests that follow
  // go to the new one. It is called from SetUp and again by the access key test.
  void Start(TWebServerOptions o) {
    server = std::make_unique<TTolvaHttpServer>(Host(), std::move(o));
    ASSERT_TRUE(server->Start());
    port = server->BoundPort();
    ASSERT_NE(port, 0);
  }
  void SetUp() override {
    TWebServerOptions o = Options();
    // Short, because the slow client test blocks until this time-out closes its connections.
    o.readTimeoutSeconds = 2;
    // Written in mixed case on purpose: a later case sends tolva.intranet and expects 200, so the
    // match must ignore case.
    o.serverNames = {"Tolva.Intranet"};
    Start(o);
    // Something outside the web folder worth stealing, and a link to it inside.
    Write(fs::path(tmp.path()) / "data" / "secret.txt", "secret");
    // The link's own path lies inside the images folder and only its target lies outside, so a
    // check of the path text alone would let it through.
    fs::create_symlink(fs::path(tmp.path()) / "data" / "secret.txt", web / "api" / "images" / "link.png");
  }
  // Each header in extra must end with its own CRLF, because the Connection line is joined
  // directly to it.
  std::string GetRaw(const std::string& target, const std::string& extra = {}) {
    return Exchange(port, "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extra + "Connection: close\r\n\r\n");
  }
  // Sends no access key, so it suits only a server started without one; with a key set, the same
  // request answers 401.
  bool StillServes() { return StatusLine(GetRaw("/api/init")) == "HTTP/1.1 200 OK"; }

  std::unique_ptr<TTolvaHttpServer> server;
  unsigned short port = 0;
};

TEST_F(HostileRequests, TraversalAnswers404) {
  // The same climb out of the folder in several spellings: plain, percent-encoded (%2e is a dot,
  // %2f a slash, %5c a backslash), with real backslashes, as an absolute path after a double
  // slash, and through the link. The last one puts a zero byte before the extension.
  const char* targets[] = {
      "/api/images/../../secret.txt",       "/api/images/%2e%2e/%2e%2e/secret.txt",
      "/api/images/..%5c..%5csecret.txt",   "/api/images/..\\..\\secret.txt",
      "/api/images//etc/passwd",            "/api/images/%2fetc%2fpasswd",
      "/api/images/link.png",               "/api/html/../secret.txt",
      "/..%2f..%2fsecret.html",             "/api/css/%00.css",
  };
  for (const char* t : targets) {
    const std::string answer = GetRaw(t);
    EXPECT_EQ(StatusLine(answer), "HTTP/1.1 404 Not Found") << t;
    EXPECT_EQ(answer.find("secret\r"), std::string::npos) << t;
    // Entries of /etc/passwd normally include one starting with root:, so this text would show
    // that the system file was sent.
    EXPECT_EQ(answer.find("root:"), std::string::npos) << t;
  }
  EXPECT_TRUE(StillServes());
}

TEST_F(HostileRequests, OversizedHeadersAndBodies) {
  // The header line comes to 9010 bytes: 8 for the name and its separator, 9000 of filling and 2
  // for the line end.
  const std::string bigHeader = "X-Fill: " + std::string(9000, 'a') + "\r\n";
  EXPECT_EQ(StatusLine(GetRaw("/api/init", bigHeader)).substr(0, 12), "HTTP/1.1 431");
  // 70 * 1024 is 71680 bytes, and Content-Length states that true size, so the refusal is for the
  // size and not for a mismatch.
  const std::string body(70 * 1024, 'b');
  const std::string post = "POST /api/init HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " + std::to_string(body.size()) +
                           "\r\nConnection: close\r\n\r\n" + body;
  EXPECT_EQ(StatusLine(Exchange(port, post)).substr(0, 12), "HTTP/1.1 413");
  EXPECT_EQ(StatusLine(Exchange(port, "NOT HTTP AT ALL\r\n\r\n")).substr(0, 12), "HTTP/1.1 400");
  EXPECT_TRUE(StillServes());
}

TEST_F(HostileRequests, SlowClientsDoNotBlockOthersAndAreCutOff) {
  // More half-sent requests than the server has workers.
  std::vector<int> slow;
  // Each request stops inside a header value, without the blank line that ends the headers, so the
  // server has to keep waiting for the rest.
  for (int i = 0; i < 8; ++i) {
    const int fd = Connect(port);
    ASSERT_GE(fd, 0);
    SendAll(fd, "GET /api/init HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ");
    slow.push_back(fd);
  }
  // Asked while all eight connections are still open; after the loop below it would prove nothing
  // about blocking.
  EXPECT_TRUE(StillServes());
  // The read time-out closes them; the blocking read returns when it does.
  for (int fd : slow) {
    const std::string rest = ReadAll(fd);
    // Either ending will do: closed without a word, or an HTTP status line first.
    EXPECT_TRUE(rest.empty() || rest.substr(0, 9) == "HTTP/1.1 ") << rest;
    ::close(fd);
  }
  EXPECT_TRUE(StillServes());
}

TEST_F(HostileRequests, HostMethodAndCodingScreenedBeforeRouting) {
  // The port as a Host suffix, for example ":8080" for port 8080. Cases with and without it show
  // that both forms of a known name are accepted.
  const std::string at = ":" + std::to_string(port);
  // The requests stop after their last header line; the loop adds the Connection line and the
  // blank line. That is how a case can leave out Host or send it twice.
  struct Case {
    std::string request;
    const char* status;
  } cases[] = {
      // A page of another site whose name resolves here must not read the register.
      {"GET /api/files/2000001 HTTP/1.1\r\nHost: evil.example" + at + "\r\nOrigin: http://evil.example\r\n", "421"},
      {"GET / HTTP/1.1\r\nHost: 127.0.0.1.evil.example\r\n", "421"},
      {"GET /api/init HTTP/1.1\r\nHost: localhost" + at + "\r\n", "200"},
      {"GET /api/init HTTP/1.1\r\nHost: LocalHost.\r\n", "200"},
      {"GET /api/init HTTP/1.1\r\nHost: [::1]" + at + "\r\n", "200"},
      {"GET /api/init HTTP/1.1\r\nHost: tolva.intranet" + at + "\r\n", "200"},  // the configured name
      {"GET /api/init HTTP/1.1\r\n", "400"},
      {"GET /api/init HTTP/1.1\r\nHost: 127.0.0.1\r\nHost: 127.0.0.1\r\n", "400"},
      {"GET /api/init HTTP/1.0\r\n", "200"},
      {"GET /api/init HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: gzip\r\n", "501"},
      {"DELETE /api/init HTTP/1.1\r\nHost: 127.0.0.1\r\n", "405"},
      {"TRACE / HTTP/1.1\r\nHost: 127.0.0.1\r\n", "405"},
      {std::string(5000, 'M') + " / HTTP/1.1\r\nHost: 127.0.0.1\r\n", "405"},
      {"HEAD /api/init HTTP/1.1\r\nHost: 127.0.0.1\r\n", "200"},
      // An absolute-form target names the server in its authority (the Host is checked too).
      {"GET http://evil.example" + at + "/api/init HTTP/1.1\r\nHost: localhost" + at + "\r\n", "421"},
      {"GET HTTP://evil.example/ HTTP/1.1\r\nHost: localhost" + at + "\r\n", "421"},
      {"GET http://localhost" + at + "@evil.example/api/init HTTP/1.1\r\nHost: localhost" + at + "\r\n", "400"},
      {"GET http://localhost" + at + "/api/init HTTP/1.1\r\nHost: localhost" + at + "\r\n", "200"},
      {"GET http://localhost" + at + " HTTP/1.1\r\nHost: localhost" + at + "\r\n", "200"},
  };
  for (const Case& c : cases) {
    const std::string answer = Exchange(port, c.request + "Connection: close\r\n\r\n");
    // Skips the 9 characters of "HTTP/1.1 " and compares the three digits, so "HTTP/1.1 421 ..."
    // gives "421". The message is cut at 120 characters because one case has a method of 5000
    // letters.
    EXPECT_EQ(StatusLine(answer).substr(9, 3), c.status) << c.request.substr(0, 120);
    // A refused host must not get the JSON of the API along with its 421.
    if (std::string(c.status) == "421") {
      EXPECT_EQ(answer.find("\"status\""), std::string::npos);
    }
  }
  EXPECT_NE(Exchange(port, "DELETE / HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n")
                .find("Allow: GET, HEAD, OPTIONS"),
            std::string::npos);
  EXPECT_TRUE(StillServes());
}

TEST_F(HostileRequests, KeepAliveServesSeveralRequests) {
  const int fd = Connect(port);
  ASSERT_GE(fd, 0);
  // Both requests go out in one send, so the second is already waiting when the first is answered.
  // Only the second asks to close, which lets ReadAll come to an end.
  SendAll(fd, "GET /api/init HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\nGET /list.html HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
  const std::string both = ReadAll(fd);
  ::close(fd);
  // The start of the text belongs to the first answer; the list page further on can only come from
  // the second.
  EXPECT_EQ(both.substr(0, 15), "HTTP/1.1 200 OK");
  EXPECT_NE(both.find("<html>list</html>"), std::string::npos);
  EXPECT_NE(both.find("Server: Tolva local server 1.2.3"), std::string::npos);
}

TEST_F(HostileRequests, AccessKeyAndMalformedIds) {
  // The server from SetUp has no key, so it goes first. Options() starts afresh, without the short
  // time-out and the server name set there.
  server.reset();
  TWebServerOptions o = Options();
  o.accessKey = "s3cret";
  Start(o);
  // The key may come in a header or in the query, and a mere beginning of it is refused. Images
  // and the start page need none. With the right key, malformed ids still answer 404: letters, a
  // negative number, and twenty nines, which exceed 64 bits.
  struct Case {
    std::string target, extra;
    const char* status;
  } cases[] = {
      {"/api/init", "", "HTTP/1.1 401 Unauthorized"},
      {"/api/init", "X-Access-Key: wrong\r\n", "HTTP/1.1 401 Unauthorized"},
      {"/api/init?key=s3cre", "", "HTTP/1.1 401 Unauthorized"},
      {"/api/init", "X-Access-Key: s3cret\r\n", "HTTP/1.1 200 OK"},
      {"/api/files/2000001?key=s3cret", "", "HTTP/1.1 200 OK"},
      {"/api/images/a.png", "", "HTTP/1.1 200 OK"},
      {"/", "", "HTTP/1.1 200 OK"},
      {"/api/scard/abc/def?key=s3cret", "", "HTTP/1.1 404 Not Found"},
      {"/api/scard/99999999999999999999/1?key=s3cret", "", "HTTP/1.1 404 Not Found"},
      {"/api/msds/-1?key=s3cret", "", "HTTP/1.1 404 Not Found"},
      {"/api/adr/2000001?key=s3cret", "", "HTTP/1.1 404 Not Found"},
  };
  for (const auto& c : cases) EXPECT_EQ(StatusLine(GetRaw(c.target, c.extra)), c.status) << c.target << c.extra;
  // The key does not count as a parameter.
  const std::string files = GetRaw("/api/files/2000001?key=s3cret");
  EXPECT_NE(files.find(R"("id":2000001)"), std::string::npos);
}

}  // namespace
