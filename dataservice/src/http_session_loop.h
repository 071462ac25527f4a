// The request loop every session runs, over a plain or a TLS stream.
// Included only by the two session units, so each instantiates its own.
#pragma once

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>

#include <chrono>
#include <exception>

#include "http_answer.h"
#include "http_session.h"

// GCC 12 pairs the coroutine frame's sized delete with the wrong allocation
// function (a false positive of -Wmismatched-new-delete).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
template <class Stream>
boost::asio::awaitable<void> SessionLoop(Stream& stream, boost::beast::tcp_stream& lower,
                                         TSessionShared& shared) {
  namespace asio = boost::asio;
  namespace http = boost::beast::http;
  const auto timeout = shared.options.idleTimeout;
  const std::size_t maxBody = shared.options.maxBody;
  boost::beast::flat_buffer buffer;
  for (;;) {
    http::request_parser<http::string_body> parser;
    parser.body_limit(maxBody);
    parser.header_limit(64 * 1024);
    lower.expires_after(timeout);
    auto [ec, n] = co_await http::async_read(stream, buffer, parser,
                                             asio::as_tuple(asio::use_awaitable));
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
    auto res = AnswerRequest(shared, parser.get());
    lower.expires_after(timeout);
    auto [wec, wn] = co_await http::async_write(stream, res, asio::as_tuple(asio::use_awaitable));
    if (wec || !res.keep_alive()) co_return;
  }
}
#pragma GCC diagnostic pop

// The completion handler of every session: a session that throws leaves a log line.
void LogSessionEnd(const char* kind, std::exception_ptr failure);
