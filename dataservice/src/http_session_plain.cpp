// Plain HTTP sessions.
#include <boost/asio/co_spawn.hpp>

#include "http_session_loop.h"
#include "service_log.h"

namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;

namespace {
// The slot is a parameter so that it lives in the coroutine frame: the place stays taken, and the
// peer reference valid, until the session ends.
asio::awaitable<void> PlainSession(tcp::socket socket, TSessionShared& shared, TConnectionSlot slot) {
  beast::tcp_stream stream(std::move(socket));
  co_await SessionLoop(stream, stream, shared, slot.Peer());
  beast::error_code ec;
  // Closes only the sending side, telling the client that no more answers follow; a failure no
  // longer matters.
  stream.socket().shutdown(tcp::socket::shutdown_send, ec);
}
}  // namespace

void LogSessionEnd(const char* kind, std::exception_ptr failure) {
  if (!failure) return;
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    LogService("session", std::string(kind) + " session failed: " + e.what());
  } catch (...) {
    LogService("session", std::string(kind) + " session failed");
  }
}

void StartPlainSession(tcp::socket socket, TSessionShared& shared, TConnectionSlot slot) {
  // Fetched before the socket is moved into the coroutine.
  auto executor = socket.get_executor();
  asio::co_spawn(executor, PlainSession(std::move(socket), shared, std::move(slot)),
                 [](std::exception_ptr e) { LogSessionEnd("HTTP", e); });
}
