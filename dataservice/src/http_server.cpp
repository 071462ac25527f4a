// The listener: accepts connections, gives each a strand of its own (its
// time-outs and its teardown never run at once), refuses connections over the
// cap, and runs the sessions on a few threads.
#include "http_server.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

#include <thread>
#include <vector>

#include "http_answer.h"
#include "http_session.h"
#include "service_log.h"
#include "tls_certificate.h"

namespace asio = boost::asio;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;

namespace {
// Written straight onto a refused connection; a fresh socket's buffer takes it at once.
void RefuseConnection(tcp::socket& socket, const std::string& why) {
  const auto res = RefusalResponse(503, why);
  std::string text;
  // The fields include the Content-Length and the "Connection: close" that Reply set, so only the
  // status line and the blank line before the body are added by hand.
  for (const auto& field : res.base())
    text += std::string(field.name_string()) + ": " + std::string(field.value()) + "\r\n";
  text = "HTTP/1.1 503 Service Unavailable\r\n" + text + "\r\n" + res.body();
  boost::system::error_code ec;
  // A blocking write inside the accept coroutine: no other connection is accepted until it
  // returns. Errors land in ec and are ignored, as the connection is closed either way.
  asio::write(socket, asio::buffer(text), ec);
  socket.shutdown(tcp::socket::shutdown_both, ec);
  socket.close(ec);
}
}  // namespace

struct THttpServer::Impl {
  // Declared before the io_context: sessions still queued there refer to them.
  TSessionShared shared;
  ssl::context tls{ssl::context::tls_server};
  asio::io_context io;
  tcp::acceptor acceptor{io};
  std::vector<std::thread> threads;
  std::string certificate;

  Impl(TDataService& service, const THttpServerOptions& options) : shared(service, options) {}

  // Only one coroutine accepts, so nothing can take a place between the checks below and the slot;
  // sessions ending meanwhile only lower the counts.
  asio::awaitable<void> Accept() {
    for (;;) {
      // The new socket is bound to its own strand here, and the session starters spawn on that
      // executor. as_tuple delivers errors as values, so one failed accept does not end the loop
      // by exception.
      auto [ec, accepted] = co_await acceptor.async_accept(asio::make_strand(io),
                                                           asio::as_tuple(asio::use_awaitable));
      tcp::socket socket(std::move(accepted));
      if (ec) {
        if (ec == asio::error::operation_aborted || !acceptor.is_open()) co_return;
        continue;
      }
      // With a cap of 256, the connection that finds 256 open is refused.
      if (shared.open.load() >= shared.options.maxConnections) {
        LogService("listener", "connection refused: " + std::to_string(shared.open.load()) +
                                   " connections open");
        RefuseConnection(socket, "too many open connections");
        continue;
      }
      boost::system::error_code peerError;
      const std::string peer = socket.remote_endpoint(peerError).address().to_string();
      // On an error the endpoint is a default one, so its text must not be used as a key in the
      // peers map.
      if (peerError) continue;  // gone already
      int fromPeer = 0, share = 0;
      {
        // The lock covers just the two lookups. It must be released before TConnectionSlot is
        // built, which takes the same mutex, and no client is written to while it is held.
        std::lock_guard lock(shared.peersLock);
        if (auto it = shared.peers.find(peer); it != shared.peers.end()) fromPeer = it->second;
        // With a cap of 256 and the default share of 128, a newcomer beside one other address gets
        // min(128, 256 / 3) = 85; beside two others, 256 / 4 = 64.
        share = shared.PeerShareLocked(peer);
      }
      if (fromPeer >= share) {
        LogService("listener", "connection refused: " + std::to_string(fromPeer) +
                                   " connections open from " + peer);
        RefuseConnection(socket, "too many open connections from this address");
        continue;
      }
      // Counted before the session starts, so the next pass of the loop already sees it. The slot
      // then moves into the session, whose end gives the place back.
      TConnectionSlot slot(shared, peer);
      if (shared.options.https)
        StartTlsSession(std::move(socket), tls, shared, std::move(slot));
      else
        StartPlainSession(std::move(socket), shared, std::move(slot));
    }
  }
};

THttpServer::THttpServer(TDataService& service, THttpServerOptions options)
    : impl_(std::make_unique<Impl>(service, options)) {}

THttpServer::~THttpServer() { Stop(); }

void THttpServer::Start() {
  auto& d = *impl_;
  if (d.shared.options.https) {
    const auto files = EnsureTlsCertificate(d.shared.service.Config().dataDir / "tls");
    d.certificate = files.certificate.string();
    // Leaves TLS 1.2 and newer.
    d.tls.set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 |
                      ssl::context::no_sslv3 | ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1);
    d.tls.use_certificate_chain_file(files.certificate.string());
    d.tls.use_private_key_file(files.privateKey.string(), ssl::context::pem);
  }
  const tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), d.shared.options.port);
  d.acceptor.open(endpoint.protocol());
  // Lets a restarted server bind its port while old connections still linger in TIME_WAIT.
  d.acceptor.set_option(asio::socket_base::reuse_address(true));
  d.acceptor.bind(endpoint);
  d.acceptor.listen();
  // This only queues the coroutine; it first runs when a thread below enters io.run().
  asio::co_spawn(d.io, d.Accept(), [](std::exception_ptr e) {
    if (!e) return;
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& x) {
      LogService("listener", std::string("accepting stopped: ") + x.what());
    }
  });
  // Created before the I/O threads, since a session may hand its first request to this pool as
  // soon as they run.
  d.shared.workers = std::make_unique<asio::thread_pool>(std::max(1, d.shared.options.workers));
  for (int i = 0; i < std::max(1, d.shared.options.threads); ++i)
    d.threads.emplace_back([&d] { d.io.run(); });
}

void THttpServer::Stop() {
  auto& d = *impl_;
  // Makes a second Stop, or one without a completed Start, do nothing; the destructor relies on
  // that.
  if (d.threads.empty()) return;
  // Sessions are not finished but left suspended; their frames go when the io_context is
  // destroyed.
  d.io.stop();
  for (auto& t : d.threads) t.join();
  d.threads.clear();
  // Answers still being made refer to their sessions: they end before those go.
  d.shared.workers->join();
  d.shared.workers.reset();
  // No thread runs the context any more: close the listener here, so that new
  // connections are refused at once instead of waiting in the backlog.
  boost::system::error_code ec;
  d.acceptor.close(ec);
}

// Asks the socket, so port 0 in the options yields the port the system chose. It throws while the
// acceptor is not open: before Start and after Stop.
std::uint16_t THttpServer::Port() const { return impl_->acceptor.local_endpoint().port(); }

std::string THttpServer::Url() const {
  return std::string(impl_->shared.options.https ? "https" : "http") + "://127.0.0.1:" +
         std::to_string(Port()) + "/";
}

// Empty for plain HTTP, and until Start has prepared the certificate.
std::string THttpServer::CertificateFile() const { return impl_->certificate; }
