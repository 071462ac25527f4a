// Beast sessions as C++20 coroutines; each request is handled on the
// session's thread (the service serialises database work itself).
#include "http_server.h"

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <strings.h>
#include <thread>
#include <vector>

#include "client/body_codec.h"
#include "client/service_answer.h"
#include "client/service_endpoint.h"
#include "foundation/tolva_exception.h"
#include "tls_certificate.h"

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;

namespace {
constexpr auto kTimeout = std::chrono::seconds(30);
// A small encoded body may not unfold into more than this.
constexpr std::size_t kMaxDecodedRequest = 64u << 20;

http::response<http::string_body> Reply(const TServiceResponse& answer, unsigned version,
                                        bool keepAlive, std::optional<TBodyEncoding> encoding) {
  http::response<http::string_body> res{static_cast<http::status>(answer.status), version};
  res.set(http::field::server, "tolva-dataservice");
  res.set(http::field::content_type, answer.contentType);
  res.keep_alive(keepAlive);
  res.body() = answer.body;
  if (answer.json && encoding) {
    std::string encoded = EncodeBody(*encoding, answer.body);
    if (*encoding == TBodyEncoding::SynShaAes || encoded.size() < answer.body.size()) {
      res.body() = std::move(encoded);
      res.set(http::field::content_encoding, BodyEncodingName(*encoding));
    }
  }
  res.prepare_payload();
  return res;
}

TServiceResponse Refusal(int status, const std::string& text) {
  TServiceResponse r;
  r.status = status;
  r.body = MakeErrorAnswer(text);
  return r;
}

// The service's view of one HTTP request; refusals of the HTTP layer come back directly.
TServiceResponse Serve(TDataService& service, const http::request<http::string_body>& req) {
  if (req.method() != http::verb::post) return Refusal(405, "only POST requests are served");
  std::string_view target = req.target();
  target = target.substr(0, target.find('?'));
  const int endpoint = EndpointOfPath(target);
  if (endpoint < 0) return Refusal(404, "unknown endpoint \"" + std::string(target) + "\"");
  TServiceRequest request;
  request.endpoint = endpoint;
  request.contentType = std::string(req[http::field::content_type]);
  const std::string_view encodingName = req[http::field::content_encoding];
  if (encodingName.empty()) {
    request.body = req.body();
  } else {
    const auto encoding = BodyEncodingOfName(encodingName);
    if (!encoding) return Refusal(415, "unknown Content-Encoding \"" + std::string(encodingName) + "\"");
    try {
      request.body = DecodeBody(*encoding, req.body(), kMaxDecodedRequest);
    } catch (const ETolvaException& e) {
      return Refusal(400, std::string("body cannot be decoded: ") + e.what());
    }
  }
  const std::string_view authorization = req[http::field::authorization];
  if (!authorization.empty()) {
    if (authorization.size() < 7 || strncasecmp(authorization.data(), "bearer ", 7) != 0)
      return Refusal(401, "token refused: not a bearer token");
    request.bearer = std::string(authorization.substr(7));
  }
  return service.Handle(request);
}

template <class Stream>
asio::awaitable<void> Session(Stream& stream, beast::tcp_stream& lower, TDataService& service,
                              std::size_t maxBody) {
  beast::flat_buffer buffer;
  for (;;) {
    http::request_parser<http::string_body> parser;
    parser.body_limit(maxBody);
    parser.header_limit(64 * 1024);
    lower.expires_after(kTimeout);
    auto [ec, n] = co_await http::async_read(stream, buffer, parser,
                                             asio::as_tuple(asio::use_awaitable));
    if (ec == http::error::end_of_stream || ec == asio::error::eof) co_return;
    if (ec) {
      if (ec == http::error::body_limit) {
        auto res = Reply(Refusal(413, "request body too large (limit " + std::to_string(maxBody) +
                                          " bytes)"),
                         11, false, std::nullopt);
        lower.expires_after(kTimeout);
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
    const auto& req = parser.get();
    std::optional<TBodyEncoding> answerEncoding;
    if (const std::string_view accept = req[http::field::accept_encoding]; !accept.empty())
      for (auto e : {TBodyEncoding::SynShaAes, TBodyEncoding::SynLZ, TBodyEncoding::Gzip})
        if (accept.find(BodyEncodingName(e)) != std::string_view::npos) {
          answerEncoding = e;
          break;
        }
    TServiceResponse answer;
    try {
      answer = Serve(service, req);
    } catch (const std::exception& e) {
      answer = Refusal(500, std::string("service failure: ") + e.what());
    }
    auto res = Reply(answer, req.version(), req.keep_alive(), answerEncoding);
    lower.expires_after(kTimeout);
    auto [wec, wn] = co_await http::async_write(stream, res, asio::as_tuple(asio::use_awaitable));
    if (wec || !res.keep_alive()) co_return;
  }
}

asio::awaitable<void> PlainSession(tcp::socket socket, TDataService& service, std::size_t maxBody) {
  beast::tcp_stream stream(std::move(socket));
  co_await Session(stream, stream, service, maxBody);
  beast::error_code ec;
  stream.socket().shutdown(tcp::socket::shutdown_send, ec);
}

asio::awaitable<void> TlsSession(tcp::socket socket, ssl::context& context, TDataService& service,
                                 std::size_t maxBody) {
  beast::ssl_stream<beast::tcp_stream> stream(beast::tcp_stream(std::move(socket)), context);
  auto& lower = beast::get_lowest_layer(stream);
  lower.expires_after(kTimeout);
  auto [ec] = co_await stream.async_handshake(ssl::stream_base::server,
                                              asio::as_tuple(asio::use_awaitable));
  if (ec) co_return;
  co_await Session(stream, lower, service, maxBody);
  lower.expires_after(std::chrono::seconds(2));
  co_await stream.async_shutdown(asio::as_tuple(asio::use_awaitable));
}
}  // namespace

struct THttpServer::Impl {
  TDataService& service;
  THttpServerOptions options;
  asio::io_context io;
  ssl::context tls{ssl::context::tls_server};
  tcp::acceptor acceptor{io};
  std::vector<std::thread> threads;
  std::string certificate;

  asio::awaitable<void> Accept() {
    for (;;) {
      auto [ec, socket] = co_await acceptor.async_accept(asio::as_tuple(asio::use_awaitable));
      if (ec) {
        if (ec == asio::error::operation_aborted || !acceptor.is_open()) co_return;
        continue;
      }
      if (options.https)
        asio::co_spawn(io, TlsSession(std::move(socket), tls, service, options.maxBody), asio::detached);
      else
        asio::co_spawn(io, PlainSession(std::move(socket), service, options.maxBody), asio::detached);
    }
  }
};

THttpServer::THttpServer(TDataService& service, THttpServerOptions options)
    : impl_(std::make_unique<Impl>(service, options)) {}

THttpServer::~THttpServer() { Stop(); }

void THttpServer::Start() {
  auto& d = *impl_;
  if (d.options.https) {
    const auto files = EnsureTlsCertificate(d.service.Config().dataDir / "tls");
    d.certificate = files.certificate.string();
    d.tls.set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 |
                      ssl::context::no_sslv3 | ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1);
    d.tls.use_certificate_chain_file(files.certificate.string());
    d.tls.use_private_key_file(files.privateKey.string(), ssl::context::pem);
  }
  const tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), d.options.port);
  d.acceptor.open(endpoint.protocol());
  d.acceptor.set_option(asio::socket_base::reuse_address(true));
  d.acceptor.bind(endpoint);
  d.acceptor.listen();
  asio::co_spawn(d.io, d.Accept(), asio::detached);
  for (int i = 0; i < std::max(1, d.options.threads); ++i) d.threads.emplace_back([&d] { d.io.run(); });
}

void THttpServer::Stop() {
  auto& d = *impl_;
  if (d.threads.empty()) return;
  asio::post(d.io, [&d] {
    beast::error_code ec;
    d.acceptor.close(ec);
  });
  d.io.stop();
  for (auto& t : d.threads) t.join();
  d.threads.clear();
}

std::uint16_t THttpServer::Port() const { return impl_->acceptor.local_endpoint().port(); }

std::string THttpServer::Url() const {
  return std::string(impl_->options.https ? "https" : "http") + "://127.0.0.1:" +
         std::to_string(Port()) + "/";
}

std::string THttpServer::CertificateFile() const { return impl_->certificate; }
