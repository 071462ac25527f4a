// The request loop every session runs, over a plain or a TLS stream.
// Included only by the two session units, so each instantiates its own.
#pragma once

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/http/serializer.hpp>
#include <boost/beast/http/write.hpp>
#include <unistd.h>

#include <chrono>
#include <exception>
#include <tuple>
#include <variant>
#include <vector>

#include "client/service_endpoint.h"
#include "http_answer.h"
#include "http_session.h"

// GCC 12 pairs the coroutine frame's sized delete with the wrong allocation
// function (a false positive of -Wmismatched-new-delete).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
// Waits until the client sends its next request: true when bytes arrived (or
// the connection failed: the read says how), false when it stayed idle too
// long. Idle means the idle time-out, or the shorter one while the server is
// crowded, checked each second so that a connection idle from before the crowd
// is closed too.
inline boost::asio::awaitable<bool> AwaitRequest(boost::beast::tcp_stream& lower, TSessionShared& shared) {
  namespace asio = boost::asio;
  using namespace asio::experimental::awaitable_operators;
  using Clock = std::chrono::steady_clock;
  const auto since = Clock::now();
  asio::steady_timer timer(co_await asio::this_coro::executor);
  lower.expires_never();  // this wait keeps its own time
  for (;;) {
    const auto limit = shared.Crowded() ? std::min(shared.options.busyIdleTimeout, shared.options.idleTimeout)
                                        : shared.options.idleTimeout;
    const auto left = since + limit - Clock::now();
    if (left <= Clock::duration::zero()) co_return false;
    timer.expires_after(std::min<Clock::duration>(left, std::chrono::seconds(1)));
    const auto first = co_await (
        lower.socket().async_wait(asio::socket_base::wait_read, asio::as_tuple(asio::use_awaitable)) ||
        timer.async_wait(asio::as_tuple(asio::use_awaitable)));
    if (first.index() == 0) co_return true;
  }
}

// Ends a wait for the client (its TLS handshake, a request's head) once it
// has taken the idle time-out, or the shorter one while the server is
// crowded; checked each second, so a wait from before the crowd ends too.
// Cancelling the stream ends the wait at once.
inline boost::asio::awaitable<void> WatchClientWait(boost::beast::tcp_stream& lower, TSessionShared& shared) {
  namespace asio = boost::asio;
  using Clock = std::chrono::steady_clock;
  const auto since = Clock::now();
  asio::steady_timer timer(co_await asio::this_coro::executor);
  for (;;) {
    const auto limit = shared.Crowded() ? std::min(shared.options.busyIdleTimeout, shared.options.idleTimeout)
                                        : shared.options.idleTimeout;
    const auto left = since + limit - Clock::now();
    if (left <= Clock::duration::zero()) {
      lower.cancel();
      co_return;
    }
    timer.expires_after(std::min<Clock::duration>(left, std::chrono::seconds(1)));
    co_await timer.async_wait(asio::as_tuple(asio::use_awaitable));
  }
}

// The answer made on the worker threads, so that a request waiting for the
// database holds no I/O thread; the connection test, which never waits, is
// answered at once.
inline boost::asio::awaitable<THttpAnswer> Answer(TSessionShared& shared, const THttpRequest& req,
                                                  const std::string& peer) {
  namespace asio = boost::asio;
  std::string_view target = req.target();
  if (EndpointOfPath(target.substr(0, target.find('?'))) == static_cast<int>(TServiceEndpoint::Test))
    co_return AnswerRequest(shared, req, peer);
  co_return co_await asio::co_spawn(
      shared.workers->get_executor(),
      [&]() -> asio::awaitable<THttpAnswer> { co_return AnswerRequest(shared, req, peer); },
      asio::use_awaitable);
}

// The header, then the body from its file in chunks; false when the
// connection failed on the way.
template <class Stream>
boost::asio::awaitable<bool> WriteStreamed(Stream& stream, boost::beast::tcp_stream& lower,
                                           THttpResponse& res, const TStreamedFile& file,
                                           std::chrono::milliseconds timeout) {
  namespace asio = boost::asio;
  namespace http = boost::beast::http;
  http::response_serializer<http::string_body> head(res);
  auto [hec, hn] = co_await http::async_write_header(stream, head, asio::as_tuple(asio::use_awaitable));
  if (hec) co_return false;
  auto send = [&](const char* data, std::size_t size) -> asio::awaitable<bool> {
    lower.expires_after(timeout);
    auto [ec, n] = co_await asio::async_write(stream, asio::buffer(data, size), asio::as_tuple(asio::use_awaitable));
    co_return !ec;
  };
  if (!co_await send(file.prefix.data(), file.prefix.size())) co_return false;
  std::vector<char> chunk(1 << 16);
  for (std::uint64_t at = 0; at < file.size;) {
    const auto n = ::pread(file.fd, chunk.data(), std::min<std::uint64_t>(chunk.size(), file.size - at),
                           static_cast<off_t>(at));
    if (n <= 0) co_return false;  // the length is promised: only closing tells the client
    if (!co_await send(chunk.data(), static_cast<std::size_t>(n))) co_return false;
    at += static_cast<std::uint64_t>(n);
  }
  co_return co_await send(file.suffix.data(), file.suffix.size());
}

template <class Stream>
boost::asio::awaitable<void> SessionLoop(Stream& stream, boost::beast::tcp_stream& lower,
                                         TSessionShared& shared, const std::string& peer) {
  namespace asio = boost::asio;
  namespace http = boost::beast::http;
  const auto timeout = shared.options.idleTimeout;
  const std::size_t maxBody = shared.options.maxBody;
  boost::beast::flat_buffer buffer;
  for (;;) {
    // Between requests, with nothing read yet. The TLS layer may hold the next
    // request already read from the socket, out of sight: there the wait for
    // the head stands for the idle wait.
    constexpr bool tls = requires { stream.native_handle(); };
    if (!tls && buffer.size() == 0 && !co_await AwaitRequest(lower, shared)) co_return;
    http::request_parser<http::string_body> parser;
    parser.body_limit(maxBody);
    parser.header_limit(64 * 1024);
    // The head within the idle time-out (shorter while crowded: a client that
    // sends a byte and stops keeps no place), then the body within the usual one.
    using namespace asio::experimental::awaitable_operators;
    lower.expires_never();
    const auto head = co_await (http::async_read_header(stream, buffer, parser, asio::as_tuple(asio::use_awaitable)) ||
                                WatchClientWait(lower, shared));
    if (head.index() == 1) co_return;
    boost::system::error_code ec;
    std::size_t n = 0;
    std::tie(ec, n) = std::get<0>(head);
    if (!ec && !parser.is_done()) {
      lower.expires_after(timeout);
      std::tie(ec, n) = co_await http::async_read(stream, buffer, parser, asio::as_tuple(asio::use_awaitable));
    }
    if (ec) {
      if (ec == http::error::body_limit) {
        auto res = RefusalResponse(413, "request body too large (limit " +
                                            std::to_string(maxBody) + " bytes)");
        lower.expires_after(timeout);
        co_await http::async_write(stream, res, asio::as_tuple(asio::use_awaitable));
        // Read what the client still sends, so it sees the answer rather than a reset.
        lower.expires_after(std::chrono::seconds(5));
        std::size_t drained = 0;
        char sink[16384];
        while (drained < (64u << 20)) {
          auto [rec, got] = co_await stream.async_read_some(asio::buffer(sink),
                                                            asio::as_tuple(asio::use_awaitable));
          if (rec) break;
          drained += got;
        }
      }
      co_return;
    }
    auto answer = co_await Answer(shared, parser.get(), peer);
    auto& res = answer.message;
    lower.expires_after(timeout);
    if (answer.file) {
      if (!co_await WriteStreamed(stream, lower, res, *answer.file, timeout)) co_return;
      if (!res.keep_alive()) co_return;
      continue;
    }
    auto [wec, wn] = co_await http::async_write(stream, res, asio::as_tuple(asio::use_awaitable));
    if (wec || !res.keep_alive()) co_return;
  }
}
#pragma GCC diagnostic pop

// The completion handler of every session: a session that throws leaves a log line.
void LogSessionEnd(const char* kind, std::exception_ptr failure);
