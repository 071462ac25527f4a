// The listener under many connections: idle time-outs that fire together,
// the connection cap, encoded bodies that would unfold too far or arrive
// together, and an answer that cannot be encoded.
#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>

#include <poll.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include "client/body_codec.h"
#include "foundation/tolva_exception.h"
#include "http_server.h"
#include "service_fixture.h"

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {
// The socket keeps using io after the return, so io has to outlive it. This connect overload
// throws boost::system::system_error when the connection fails, and a test that does not catch it
// fails there.
tcp::socket Connect(asio::io_context& io, std::uint16_t port) {
  tcp::socket socket(io);
  socket.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
  return socket;
}

// Everything the server sends until it closes the connection.
std::string ReadToEnd(tcp::socket& socket) {
  std::string text;
  char chunk[4096];
  boost::system::error_code ec;
  // The end of the stream arrives as an error code, as does a reset, so either one ends the loop.
  // The bytes are appended before the code is looked at, so a last chunk that came with an error
  // is still kept.
  for (;;) {
    const auto n = socket.read_some(asio::buffer(chunk), ec);
    text.append(chunk, n);
    if (ec) return text;
  }
}

// A connection from another loopback address (all of 127.0.0.0/8 is this machine).
tcp::socket ConnectFrom(asio::io_context& io, std::uint16_t port, const char* from) {
  tcp::socket socket(io);
  socket.open(tcp::v4());
  // Binding before the connect is what sets the source address the server sees. Port 0 leaves the
  // choice of the local port to the system.
  socket.bind(tcp::endpoint(asio::ip::make_address(from), 0));
  socket.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
  return socket;
}

// Sends one request on a connection of its own and returns the raw answer, status line and headers
// included, so callers compare its beginning. "Connection: close" matters: ReadToEnd returns when
// the server closes, and on a kept connection it would sit until an idle time-out. Each line in
// extraHeaders must bring its own CRLF. The body may be binary, since its length is sent from
// size().
std::string Post(std::uint16_t port, const std::string& path, const std::string& body,
                 const std::string& extraHeaders = "") {
  asio::io_context io;
  auto socket = Connect(io, port);
  const std::string request = "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" +
                              "Content-Type: application/json; charset=UTF-8\r\n" + extraHeaders +
                              "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  asio::write(socket, asio::buffer(request));
  return ReadToEnd(socket);
}

std::string ConnectionTest() {
  TEnvelopeFields f;
  f.function = "test";
  return InsertPayload(BuildRequestEnvelope(f), "test");
}
}  // namespace

// Each test fills in its own options and calls Serve before it asks for server_->Port(); until
// then server_ is null.
class HttpServer : public ServiceFixture {
 protected:
  void Serve(THttpServerOptions options) {
    server_ = std::make_unique<THttpServer>(*service_, options);
    server_->Start();
  }
  void TearDown() override {
    // The server works on *service_, so it is destroyed before the base class takes its fixture
    // down.
    server_.reset();
    ServiceFixture::TearDown();
  }
  std::unique_ptr<THttpServer> server_;
};

TEST_F(HttpServer, IdleConnectionsTimingOutTogetherAreClosedCleanly) {
  THttpServerOptions options;
  options.threads = 4;
  options.idleTimeout = std::chrono::milliseconds(150);
  options.maxPerPeer = options.maxConnections;  // one address stands for many clients here
  Serve(options);
  asio::io_context io;
  // All 150 connections of a round are opened before the first is read, so their 150 ms time-outs
  // run out close together and are handled by four threads at once. Three rounds repeat this on
  // the same server.
  for (int round = 0; round < 3; ++round) {
    std::vector<tcp::socket> idle;
    for (int i = 0; i < 150; ++i) idle.push_back(Connect(io, server_->Port()));
    for (auto& socket : idle) {
      char byte;
      boost::system::error_code ec;
      // A close gives an error code and passes. A byte sent by the server would leave ec clear and
      // fail the check, so the close has to come without an answer before it.
      socket.read_some(asio::buffer(&byte, 1), ec);  // returns when the server closes it
      EXPECT_TRUE(ec) << "round " << round;
    }
  }
  // After 450 timed-out connections the server must still take a new one and answer it.
  const auto answer = Post(server_->Port(), "/api/test/", ConnectionTest());
  EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer;
}

TEST_F(HttpServer, OneConnectionOverTheCapIsRefusedCleanly) {
  THttpServerOptions options;
  options.maxConnections = 3;
  // Equal to the whole cap, so the fourth connection meets the limit on all connections and not
  // the one per address; the two are told apart by the text of the 503.
  options.maxPerPeer = 3;
  Serve(options);
  asio::io_context io;
  std::vector<tcp::socket> held;
  // No "Connection: close" here: an HTTP/1.1 connection stays open after its answer by default, so
  // each of the three goes on holding its place.
  const std::string keepAlive = "POST /api/test/ HTTP/1.1\r\nHost: x\r\nContent-Length: " +
                                std::to_string(ConnectionTest().size()) + "\r\n\r\n" + ConnectionTest();
  for (int i = 0; i < 3; ++i) {
    held.push_back(Connect(io, server_->Port()));
    // An answer shows the connection has been taken in.
    asio::write(held.back(), asio::buffer(keepAlive));
    // Twelve bytes are just "HTTP/1.1 200". asio::read waits until the array is full, and the rest
    // of the answer is left unread in the socket.
    char head[12];
    asio::read(held.back(), asio::buffer(head));
    EXPECT_EQ(std::string(head, 12), "HTTP/1.1 200");
  }
  // Nothing is sent on this connection, so the 503 must come from the connection itself and not
  // from a request.
  auto extra = Connect(io, server_->Port());
  const std::string refused = ReadToEnd(extra);
  EXPECT_EQ(refused.rfind("HTTP/1.1 503", 0), 0u) << refused;
  EXPECT_NE(refused.find("too many open connections"), std::string::npos) << refused;

  held.pop_back();  // one place free again
  std::string answer;
  // At 20 ms a pause, the server gets about two seconds to notice the closed socket before the
  // last answer is judged.
  for (int attempt = 0; attempt < 100; ++attempt) {
    answer = Post(server_->Port(), "/api/test/", ConnectionTest());
    if (answer.rfind("HTTP/1.1 200", 0) == 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the server sees the close a little later
  }
  EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer;
}

TEST_F(HttpServer, EncodedBodiesUnfoldOnlySoFar) {
  THttpServerOptions options;
  // The limit is 1 MiB after decoding, while the array below grows to 3 MiB, so it is well past
  // the limit however small it travels.
  options.maxDecodedJson = 1u << 20;
  Serve(options);
  std::string array = "{\"function\":\"requestupdate\",\"data\":[";
  while (array.size() < (3u << 20)) array += "0,";
  array += "0]}";
  const std::string packed = EncodeBody(TBodyEncoding::Gzip, array);
  // The same two characters repeated pack very well. Staying below 64 KiB shows that the 413 below
  // is about the unfolded size and not about the bytes sent.
  ASSERT_LT(packed.size(), 64u * 1024);
  const auto answer = Post(server_->Port(), "/api/db/", packed, "Content-Encoding: gzip\r\n");
  EXPECT_EQ(answer.rfind("HTTP/1.1 413", 0), 0u) << answer.substr(0, 300);

  // The counterpart: the same encoding is accepted when the decoded body stays under the limit, so
  // gzip itself is not what was refused.
  const std::string fits = EncodeBody(TBodyEncoding::Gzip, ConnectionTest());
  const auto ok = Post(server_->Port(), "/api/test/", fits, "Content-Encoding: gzip\r\n");
  EXPECT_EQ(ok.rfind("HTTP/1.1 200", 0), 0u) << ok.substr(0, 300);
}

TEST_F(HttpServer, AnAnswerThatCannotBeEncodedIsAnErrorAnswerAndLogged) {
  THttpServerOptions options;
  // Replaces the encoder by one that throws whatever the encoding or text, so the failure does not
  // depend on finding an answer that really cannot be encoded.
  options.encodeAnswer = [](TBodyEncoding, std::string_view) -> std::string {
    throw ETolvaException(TError::Err_data_parse, {"EncodeBody", "injected failure"});
  };
  Serve(options);
  // The capture starts before the request and is read after Post has seen the connection close, so
  // what the server logs while answering falls inside it.
  testing::internal::CaptureStderr();
  // Accept-Encoding is what brings the encoder into play; the plain request at the end of the test
  // sends none.
  const auto answer = Post(server_->Port(), "/api/test/", ConnectionTest(), "Accept-Encoding: synlz\r\n");
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(answer.rfind("HTTP/1.1 500", 0), 0u) << answer;
  // The error answer travels unencoded, and a leftover header would make a client try to decode
  // plain text.
  EXPECT_EQ(answer.find("Content-Encoding"), std::string::npos) << answer;
  const auto body = answer.substr(answer.find("\r\n\r\n") + 4);
  const auto parsed = ParseServiceAnswer(body, {"test", 500, {}, false});
  EXPECT_EQ(parsed.state, TServiceResult::Error) << body;
  EXPECT_NE(body.find("could not be encoded"), std::string::npos) << body;
  EXPECT_NE(log.find("injected failure"), std::string::npos) << log;

  // The server goes on serving.
  const auto plain = Post(server_->Port(), "/api/test/", ConnectionTest());
  // The throwing encoder is still installed, so a 200 also shows that a request without
  // Accept-Encoding gets by without it.
  EXPECT_EQ(plain.rfind("HTTP/1.1 200", 0), 0u) << plain;
}

TEST_F(HttpServer, AtMostTwoBodiesAreDecodedAtOnce) {
  std::mutex lock;
  std::condition_variable changed;
  // Both counters and the release flag are shared between the server's decodes and the test, and
  // are touched under lock while decodes may be running.
  int running = 0, most = 0;
  bool release = false;
  THttpServerOptions options;
  // Even if the two held decodes each block a thread, two of the four are left for the third body
  // and the plain one.
  options.threads = 4;
  options.decodeWait = std::chrono::milliseconds(200);
  // Decodes wait until released, so the slots stay taken.
  options.decodeBody = [&](TBodyEncoding e, std::string_view body, std::size_t limit) {
    {
      std::unique_lock guard(lock);
      // Keeps the peak: with two decodes inside, running is 2 and most becomes 2. A third one let
      // in would raise it to 3, and the lower counts on the way out would not hide that.
      most = std::max(most, ++running);
      changed.notify_all();
      // The wait gives up the mutex, which lets a second decode come in and count itself while the
      // first is held here.
      changed.wait(guard, [&] { return release; });
      --running;
    }
    // The real decode runs after the guard is gone, so decodes do not queue on the test's mutex.
    return DecodeBody(e, body, limit);
  };
  Serve(options);
  // Opens the gate from a destructor, so the held decodes are let go even when a failed ASSERT
  // leaves the test early or Post throws. Without that, the futures from std::async would block in
  // their own destructors, waiting for answers that cannot come.
  struct Release {
    std::mutex& lock;
    std::condition_variable& changed;
    bool& release;
    ~Release() {
      std::lock_guard guard(lock);
      release = true;
      changed.notify_all();
    }
  };
  const std::string packed = EncodeBody(TBodyEncoding::Gzip, ConnectionTest());
  const auto postPacked = [&] { return Post(server_->Port(), "/api/test/", packed, "Content-Encoding: gzip\r\n"); };
  std::vector<std::future<std::string>> held;
  {
    // Lives in an inner block while the futures are declared outside it. Leaving the block
    // therefore releases the decodes first, and the answers are collected afterwards.
    Release releaseAtEnd{lock, changed, release};
    for (int i = 0; i < 2; ++i) held.push_back(std::async(std::launch::async, postPacked));
    {
      std::unique_lock guard(lock);
      // Going on before both decodes are inside the hook could let the third body take a free
      // slot. The 20 seconds only bound a failing run.
      ASSERT_TRUE(changed.wait_for(guard, std::chrono::seconds(20), [&] { return running == 2; }));
    }
    // A third encoded body finds no free slot: refused after the wait.
    const auto busy = postPacked();
    EXPECT_EQ(busy.rfind("HTTP/1.1 503", 0), 0u) << busy;
    // The text tells this 503 from those of the connection limits.
    EXPECT_NE(busy.find("busy decoding"), std::string::npos) << busy;
    // A plain body needs no slot.
    const auto plain = Post(server_->Port(), "/api/test/", ConnectionTest());
    EXPECT_EQ(plain.rfind("HTTP/1.1 200", 0), 0u) << plain;
  }
  for (auto& answer : held) {
    const auto text = answer.get();
    EXPECT_EQ(text.rfind("HTTP/1.1 200", 0), 0u) << text;
  }
  // Two were inside together, and the refused third never entered the hook.
  EXPECT_EQ(most, 2);
}

TEST_F(HttpServer, OneAddressHoldsNoMoreThanItsShareOfTheSlots) {
  THttpServerOptions options;
  options.maxConnections = 8;  // four per address
  options.idleTimeout = std::chrono::minutes(5);
  Serve(options);
  asio::io_context io;
  std::vector<tcp::socket> idle;
  for (int i = 0; i < 4; ++i) idle.push_back(ConnectFrom(io, server_->Port(), "127.0.0.2"));
  auto extra = ConnectFrom(io, server_->Port(), "127.0.0.2");
  const std::string refused = ReadToEnd(extra);
  EXPECT_EQ(refused.rfind("HTTP/1.1 503", 0), 0u) << refused;
  EXPECT_NE(refused.find("from this address"), std::string::npos) << refused;
  const auto answer = Post(server_->Port(), "/api/test/", ConnectionTest());
  EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << "another address is served: " << answer;
}

TEST_F(HttpServer, TwoAddressesTogetherCannotFillTheCap) {
  THttpServerOptions options;
  options.maxConnections = 12;  // six for an address alone
  options.idleTimeout = std::chrono::minutes(5);
  // Both time-outs are long, so no connection is closed for idleness while they are being counted.
  options.busyIdleTimeout = std::chrono::minutes(5);
  Serve(options);
  asio::io_context io;
  std::vector<tcp::socket> idle;
  // How many of an address's connections the server kept (a refused one reads 503 and closes).
  auto heldFrom = [&](const char* from) {
    std::vector<tcp::socket> mine;
    for (int i = 0; i < options.maxConnections; ++i) mine.push_back(ConnectFrom(io, server_->Port(), from));
    // Gives the refusals time to arrive; one still on its way would be counted as a held
    // connection.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    int held = 0;
    for (auto& socket : mine) {
      pollfd p{socket.native_handle(), POLLIN, 0};
      // With a zero time-out poll returns 0 when there is nothing to read, which is how a kept
      // silent connection looks. A refused one is readable because of its 503 or its close.
      if (::poll(&p, 1, 0) == 0) ++held;
      // Moved to the outer vector so that it stays open after the lambda returns; otherwise the
      // first address would give its places back before the second one tries.
      idle.push_back(std::move(socket));
    }
    return held;
  };
  EXPECT_EQ(heldFrom("127.0.0.2"), 6);
  // 6 + 4 makes 10 of the 12 places, which leaves two for other addresses; a plain half for each
  // address would have filled the cap.
  EXPECT_EQ(heldFrom("127.0.0.3"), 4) << "a second address leaves room for a third";
  const auto answer = Post(server_->Port(), "/api/test/", ConnectionTest());
  EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << "a third address is served: " << answer;
}

TEST_F(HttpServer, NearTheCapIdleConnectionsAreClosedSooner) {
  THttpServerOptions options;
  options.maxConnections = 8;
  options.idleTimeout = std::chrono::minutes(5);
  options.busyIdleTimeout = std::chrono::milliseconds(200);
  Serve(options);
  asio::io_context io;
  // Every slot held by idle connections from three addresses (each within its share).
  std::vector<tcp::socket> idle;
  // 4 + 2 + 2 takes all eight places, and no address goes above its half of 4.
  for (const auto& [from, count] : {std::pair{"127.0.0.2", 4}, std::pair{"127.0.0.3", 2}, std::pair{"127.0.0.4", 2}})
    for (int i = 0; i < count; ++i) idle.push_back(ConnectFrom(io, server_->Port(), from));
  // The server closes idle ones until a quarter of the slots is free again,
  // long before the usual five minutes.
  std::vector<pollfd> open;
  for (auto& socket : idle) open.push_back({socket.native_handle(), POLLIN, 0});
  std::size_t closed = 0;
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (closed < 3 && std::chrono::steady_clock::now() < giveUp) {
    // Waits up to 100 ms a turn. A time-out or an error just leads to the next turn, and giveUp
    // ends the loop after a minute.
    if (::poll(open.data(), open.size(), 100) <= 0) continue;
    for (auto it = open.begin(); it != open.end();) {
      if (it->revents & (POLLIN | POLLHUP)) {
        ++closed;
        // A closed connection stays readable, so it is taken out of the list once counted, or the
        // next poll would count it again. The socket itself remains in idle.
        it = open.erase(it);
      } else {
        ++it;
      }
    }
  }
  // Three of the eight closed within the minute can only come from the short time-out, since the
  // usual one is five minutes.
  EXPECT_GE(closed, 3u);
  std::string answer;
  for (int attempt = 0; attempt < 100; ++attempt) {
    answer = Post(server_->Port(), "/api/test/", ConnectionTest());
    if (answer.rfind("HTTP/1.1 200", 0) == 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the server sees the close a little later
  }
  EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer;
}

TEST_F(HttpServer, RequestsWaitingForTheWriterLeaveTheConnectionTestFree) {
  THttpServerOptions options;
  // Few threads on purpose: the four writes sent below are twice as many, so if each waiting write
  // held a thread, none would be left for the connection test.
  options.threads = 2;
  Serve(options);
  TEnvelopeFields f;
  f.function = "updatedata";
  f.user = "admin";
  f.lic = "demo";
  f.lang = "CZ";
  const std::string body = InsertPayload(
      BuildRequestEnvelope(f), R"({"t":"t2000001","s":"demo","id":-1,"state":1,"data":[{"name":"waits"}]})");
  const std::string request = "POST /api/db/ HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                              "Content-Type: application/json; charset=UTF-8\r\nAuthorization: Bearer " +
                              TestToken("updatedata") + "\r\nContent-Length: " + std::to_string(body.size()) +
                              "\r\n\r\n" + body;
  asio::io_context io;
  std::vector<tcp::socket> writes;
  // Declared outside the block that holds the writer. If the connection test did wait for the
  // writer, get() is reached after the lock is gone, and the test fails instead of hanging.
  std::future<std::string> test;
  {
    // Held until the end of this block, so none of the updatedata requests can finish before the
    // connection test has been timed.
    auto writers = service_->Database().Store().Acquire();  // a long write in progress
    for (int i = 0; i < 2 * options.threads; ++i) {
      writes.push_back(Connect(io, server_->Port()));
      asio::write(writes.back(), asio::buffer(request));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // they reach the writer's lock
    test = std::async(std::launch::async, [&] { return Post(server_->Port(), "/api/test/", ConnectionTest()); });
    const bool answered = test.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    EXPECT_TRUE(answered) << "the connection test waited for the writer";
  }
  const auto answer = test.get();
  EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer;
  // With the writer free again, the waiting writes must all go through: they were delayed, not
  // dropped.
  for (auto& socket : writes) {
    const auto written = ReadToEnd(socket);
    EXPECT_EQ(written.rfind("HTTP/1.1 200", 0), 0u) << written.substr(0, 300);
  }
}

TEST_F(HttpServer, ClientsThatStopAfterAByteKeepNoPlaceWhenCrowded) {
  THttpServerOptions options;
  options.maxConnections = 8;
  // Lets one address take all eight places, so the per-address share does not step in.
  options.maxPerPeer = 8;
  options.busyIdleTimeout = std::chrono::milliseconds(300);
  Serve(options);
  asio::io_context io;
  std::vector<tcp::socket> stalled;
  for (int i = 0; i < options.maxConnections; ++i) {
    stalled.push_back(ConnectFrom(io, server_->Port(), "127.0.0.2"));
    // One byte starts a request that is never finished. Such a connection is no longer silent, yet
    // it has to fall under the 300 ms time-out like an idle one.
    asio::write(stalled.back(), asio::buffer("P", 1));
  }
  std::string answer;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < until) {
    // Post writes its request before reading, so a refusal that closes the connection can make the
    // write throw. The message is kept as the answer, and the loop tries again until five seconds
    // are over.
    try {
      answer = Post(server_->Port(), "/api/test/", ConnectionTest());
    } catch (const boost::system::system_error& e) {
      answer = e.what();  // refused while we were still sending
    }
    if (answer.rfind("HTTP/1.1 200", 0) == 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer.substr(0, 200);
}
