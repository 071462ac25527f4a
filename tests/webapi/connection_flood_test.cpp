// Connection floods: the caps that keep descriptors for the rest of the
// program, the closing of idle connections when the listener is full, and a
// full descriptor table that must neither stop the server nor keep a core
// busy. The flood comes from a child process, so that its own sockets do
// not count against the server's table.
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

#include "platform/descriptor_limit.h"
#include "web_fixture.h"
#include "webapi/connection_gate.h"
#include "webapi/rest_server.h"

namespace {

TEST(ConnectionCaps, KeepAQuarterOfTheDescriptorsAndNeverAllForOneAddress) {
  struct Case {
    std::size_t limit, total, perAddress, wantTotal, wantPerAddress;
  } cases[] = {
      {1024, 0, 0, 768, 192},       // a desktop session's usual limit
      {256, 0, 0, 128, 32},         // the reserve is at least 128
      {100, 0, 0, 50, 12},          // a tiny table: half of it
      {1048576, 0, 0, 8192, 2048},  // a raised limit: the listener's own bound
      {1024, 100, 0, 100, 25},      // a lower cap given wins
      {1024, 5000, 5000, 768, 768},
  };
  for (const Case& c : cases) {
    const TConnectionCaps caps = ConnectionCapsFor(c.limit, c.total, c.perAddress);
    EXPECT_EQ(caps.total, c.wantTotal) << c.limit;
    EXPECT_EQ(caps.perAddress, c.wantPerAddress) << c.limit;
  }
}

TEST(ConnectionGate, FullListenerClosesTheLongestIdleAndRefusesWhenNoneIsIdle) {
  TConnectionGate gate({3, 2});
  std::vector<int> evicted;
  auto admit = [&](const std::string& address, int number) {
    TConnectionGate::TId id = 0;
    const auto verdict = gate.Admit(address, [&evicted, number] { evicted.push_back(number); }, id);
    return std::make_pair(verdict, id);
  };
  const auto a1 = admit("10.0.0.1", 1), a2 = admit("10.0.0.1", 2), b1 = admit("10.0.0.2", 3);
  ASSERT_EQ(a1.first, TConnectionGate::TVerdict::Admitted);
  ASSERT_EQ(a2.first, TConnectionGate::TVerdict::Admitted);
  ASSERT_EQ(b1.first, TConnectionGate::TVerdict::Admitted);
  // Nobody waits: a full listener and a full address refuse.
  EXPECT_EQ(admit("10.0.0.3", 4).first, TConnectionGate::TVerdict::Full);
  EXPECT_EQ(admit("10.0.0.1", 5).first, TConnectionGate::TVerdict::AddressFull);
  EXPECT_TRUE(evicted.empty());
  // Two wait for their next request: the longer waiting one goes first.
  gate.SetIdle(b1.second, true);
  gate.SetIdle(a2.second, true);
  EXPECT_EQ(admit("10.0.0.3", 6).first, TConnectionGate::TVerdict::Admitted);
  EXPECT_EQ(evicted, std::vector<int>{3});
  // An address at its share makes room among its own idle connections only.
  EXPECT_EQ(admit("10.0.0.1", 7).first, TConnectionGate::TVerdict::Admitted);
  EXPECT_EQ(evicted, (std::vector<int>{3, 2}));
  EXPECT_EQ(admit("10.0.0.1", 8).first, TConnectionGate::TVerdict::AddressFull);
  gate.Leave(b1.second);
  gate.Leave(a2.second);
  EXPECT_EQ(gate.Count(), 3u);
  EXPECT_EQ(gate.CountOf("10.0.0.1"), 2u);
  EXPECT_EQ(gate.CountOf("10.0.0.2"), 0u);
}

TEST(ConnectionGate, ListenersOfOneProcessShareItsCap) {
  TConnectionGate process({3, 3});
  TConnectionGate first({3, 3}, &process), second({3, 3}, &process);
  std::vector<int> evicted;
  auto admit = [&](TConnectionGate& gate, int number) {
    TConnectionGate::TId id = 0;
    const auto verdict = gate.Admit("10.0.0.1", [&evicted, number] { evicted.push_back(number); }, id);
    return std::make_pair(verdict, id);
  };
  const auto a1 = admit(first, 1), a2 = admit(first, 2), b1 = admit(second, 3);
  ASSERT_EQ(b1.first, TConnectionGate::TVerdict::Admitted);
  EXPECT_NE(admit(second, 4).first, TConnectionGate::TVerdict::Admitted) << "the process is full, each listener is not";
  EXPECT_EQ(second.Count(), 1u);
  // The other listener's idle connection makes room.
  first.SetIdle(a1.second, true);
  EXPECT_EQ(admit(second, 5).first, TConnectionGate::TVerdict::Admitted);
  EXPECT_EQ(evicted, std::vector<int>{1});
  first.Leave(a1.second);
  first.Leave(a2.second);
  EXPECT_EQ(process.Count(), 2u);
  EXPECT_EQ(admit(first, 6).first, TConnectionGate::TVerdict::Admitted);
}

// Sets the soft descriptor limit for a test and puts it back.
class SoftLimit {
 public:
  explicit SoftLimit(rlim_t soft) {
    ::getrlimit(RLIMIT_NOFILE, &saved_);
    rlimit lowered = saved_;
    lowered.rlim_cur = soft;
    ok_ = ::setrlimit(RLIMIT_NOFILE, &lowered) == 0;
  }
  ~SoftLimit() { ::setrlimit(RLIMIT_NOFILE, &saved_); }
  bool Ok() const { return ok_; }

 private:
  rlimit saved_{};
  bool ok_ = false;
};

// A child process that opens connections and holds them without a word
// until told to go; system calls only after the fork.
class Flood {
 public:
  Flood(unsigned short port, int connections) {
    if (::pipe(ready_) != 0 || ::pipe(done_) != 0) return;
    pid_ = ::fork();
    if (pid_ != 0) return;
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
    int opened = 0;
    for (int i = 0; i < connections && i < kMax; ++i) {
      const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_port = htons(port);
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) ++opened;
    }
    const char byte = opened == connections ? 'y' : 'n';
    [[maybe_unused]] ssize_t n = ::write(ready_[1], &byte, 1);
    char go = 0;
    n = ::read(done_[0], &go, 1);
    ::_exit(0);
  }
  ~Flood() { Stop(); }
  // Whether every connection was made.
  bool WaitReady() {
    char byte = 0;
    return pid_ > 0 && ::read(ready_[0], &byte, 1) == 1 && byte == 'y';
  }
  void Stop() {
    if (pid_ <= 0) return;
    const char byte = 'x';
    [[maybe_unused]] const ssize_t n = ::write(done_[1], &byte, 1);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    for (int fd : {ready_[0], ready_[1], done_[0], done_[1]}) ::close(fd);
  }

 private:
  static constexpr int kMax = 4096;
  int ready_[2] = {-1, -1};
  int done_[2] = {-1, -1};
  pid_t pid_ = -1;
};

double ProcessCpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

class ConnectionFlood : public WebFixture {
 protected:
  void Start(TWebServerOptions o) {
    server = std::make_unique<TTolvaHttpServer>(Host(), std::move(o));
    ASSERT_TRUE(server->Start());
    port = server->BoundPort();
    ASSERT_NE(port, 0);
  }
  // An answer within a few seconds (the accept pause is at most one).
  bool Serves() {
    for (int attempt = 0; attempt < 50; ++attempt) {
      const std::string answer =
          Exchange(port, "GET /api/init HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
      if (StatusLine(answer) == "HTTP/1.1 200 OK") return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }
  std::unique_ptr<TTolvaHttpServer> server;
  unsigned short port = 0;
};

TEST_F(ConnectionFlood, IdleFloodAtALowLimitLeavesDescriptorsAndService) {
  SoftLimit limit(256);
  ASSERT_TRUE(limit.Ok());
  TWebServerOptions o = Options();
  o.maxConnectionsPerAddress = 100000;  // every client here is 127.0.0.1
  Start(o);
  Flood flood(port, 400);
  ASSERT_TRUE(flood.WaitReady());
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  // The program's own threads, files and documents still find descriptors.
  EXPECT_TRUE(DescriptorsFree(kDocumentDescriptors)) << OpenDescriptorCount() << " open";
  EXPECT_LE(server->Connections(), 128u + 8u);
  // A browser gets in: the longest idle connections make room.
  EXPECT_TRUE(Serves());
  flood.Stop();
  EXPECT_TRUE(Serves());
}

TEST_F(ConnectionFlood, TwoListenersTogetherLeaveDescriptorsAndService) {
  SoftLimit limit(256);
  ASSERT_TRUE(limit.Ok());
  TWebServerOptions o = Options();
  o.maxConnectionsPerAddress = 100000;
  Start(o);
  TTolvaHttpServer second(Host(), o);
  ASSERT_TRUE(second.Start());
  Flood one(port, 200), two(second.BoundPort(), 200);
  ASSERT_TRUE(one.WaitReady());
  ASSERT_TRUE(two.WaitReady());
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_TRUE(DescriptorsFree(kDocumentDescriptors)) << OpenDescriptorCount() << " open";
  EXPECT_LE(server->Connections() + second.Connections(), 128u + 8u);
  EXPECT_TRUE(Serves());
}

TEST_F(ConnectionFlood, OneAddressGetsItsShareOnly) {
  TWebServerOptions o = Options();
  o.maxConnections = 40;
  o.maxConnectionsPerAddress = 10;
  Start(o);
  std::vector<int> busy;
  // Connections in the middle of a request are not idle: none can be closed for a newcomer.
  for (int i = 0; i < 10; ++i) {
    const int fd = Connect(port);
    ASSERT_GE(fd, 0);
    SendAll(fd, "GET /api/init HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ");
    busy.push_back(fd);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const std::string refused = Exchange(port, "GET /api/init HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(StatusLine(refused), "HTTP/1.1 503 Service Unavailable");
  for (int fd : busy) ::close(fd);
  EXPECT_TRUE(Serves());
}

TEST_F(ConnectionFlood, FullDescriptorTableRefusesWithoutSpinning) {
  Start(Options());
  ASSERT_TRUE(Serves());
  {
    // The table is nearly full: accepting fails for most of the flood.
    SoftLimit limit(OpenDescriptorCount() + 12);
    ASSERT_TRUE(limit.Ok());
    Flood flood(port, 64);
    ASSERT_TRUE(flood.WaitReady());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const double before = ProcessCpuSeconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    // A failing accept tried in a loop takes a whole core.
    EXPECT_LT(ProcessCpuSeconds() - before, 0.75);
  }
  EXPECT_TRUE(Serves());
}

}  // namespace
