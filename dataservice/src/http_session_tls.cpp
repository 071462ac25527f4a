// TLS sessions: the handshake, the shared request loop, the TLS shutdown.
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>

#include "http_session_loop.h"

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;

namespace {
asio::awaitable<void> TlsSession(tcp::socket socket, ssl::context& context, TSessionShared& shared,
                                 TConnectionSlot slot) {
  beast::ssl_stream<beast::tcp_stream> stream(beast::tcp_stream(std::move(socket)), context);
  auto& lower = beast::get_lowest_layer(stream);
  // A client that opens TLS and says nothing keeps its place no longer than an idle one.
  using namespace asio::experimental::awaitable_operators;
  lower.expires_never();
  const auto shake = co_await (stream.async_handshake(ssl::stream_base::server, asio::as_tuple(asio::use_awaitable)) ||
                               WatchClientWait(lower, shared));
  if (shake.index() == 1 || std::get<0>(std::get<0>(shake))) co_return;
  co_await SessionLoop(stream, lower, shared, slot.Peer());
  lower.expires_after(std::chrono::seconds(2));
  co_await stream.async_shutdown(asio::as_tuple(asio::use_awaitable));
}
}  // namespace

void StartTlsSession(tcp::socket socket, ssl::context& tls, TSessionShared& shared,
                     TConnectionSlot slot) {
  auto executor = socket.get_executor();
  asio::co_spawn(executor, TlsSession(std::move(socket), tls, shared, std::move(slot)),
                 [](std::exception_ptr e) { LogSessionEnd("TLS", e); });
}
