// The HTTP listener: sockets, sessions, the page rewrite, the maintenance
// page, deflate and the browser application's archive.
#include "webapi/http_server.h"

#include <arpa/inet.h>
#include <sched.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/optional.hpp>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <utility>
#include <vector>

#include "foundation/files_folders.h"
#include "foundation/log.h"
#include "foundation/tolva_error.h"
#include "foundation/tolva_exception.h"
#include "webapi/web_paths.h"

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace fs = std::filesystem;
using tcp = asio::ip::tcp;

const char kMaintenancePage[] =
    "<html><body><p>Prob\xED" "h\xE1 \xFA" "dr\x9E" "ba slu\x9E" "by, zkuste to za chvilku</p></body></html>";

namespace {

constexpr const char* kWebAppName = "webapi.zip";
// Bound of the unpacked archive: a bomb must not fill the disk.
constexpr zip_uint64_t kWebAppMaxBytes = 256ull * 1024 * 1024;

void LogError(const std::string& what) { TTolvaLog::Write(TLogLevel::Error, "WebServer", what); }

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void MakePrivateFolder(const fs::path& folder) {
  fs::create_directories(folder);
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
}

bool Deflate(const std::string& in, std::string& out) {
  uLongf size = compressBound(static_cast<uLong>(in.size()));
  out.resize(size);
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(in.data()),
                static_cast<uLong>(in.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
    return false;
  out.resize(size);
  return true;
}

bool AcceptsDeflate(const std::string& acceptEncoding) {
  std::string lower = acceptEncoding;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower.find("deflate") != std::string::npos;
}

// Unpacks every entry of the archive below root; throws on an entry that
// would land outside it or when the archive is too large.
void UnpackArchive(zip_t* archive, const fs::path& root) {
  MakePrivateFolder(root);
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  zip_uint64_t total = 0;
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* rawName = zip_get_name(archive, static_cast<zip_uint64_t>(i), 0);
    const std::string name = rawName ? rawName : "";
    // Entry names are relative; the confinement also catches ".." and links.
    const bool absolute = name.empty() || name.front() == '/' || name.front() == '\\';
    const auto target = absolute ? std::nullopt : ConfinedPath(root, name);
    if (!target) throw ETolvaException(TError::Err_Unable_Read_File, {std::string(kWebAppName) + ": " + name});
    if (name.back() == '/' || name.back() == '\\') {
      MakePrivateFolder(*target);
      continue;
    }
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &st) != 0 || (total += st.size) > kWebAppMaxBytes)
      throw ETolvaException(TError::Err_Unable_Read_File, {kWebAppName});
    MakePrivateFolder(target->parent_path());
    std::unique_ptr<zip_file_t, decltype(&zip_fclose)> file(zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0),
                                                             &zip_fclose);
    if (!file) throw ETolvaException(TError::Err_Unable_Read_File, {kWebAppName});
    std::ofstream out(*target, std::ios::binary | std::ios::trunc);
    char buffer[65536];
    zip_int64_t n = 0;
    zip_uint64_t written = 0;
    while ((n = zip_fread(file.get(), buffer, sizeof buffer)) > 0) {
      written += static_cast<zip_uint64_t>(n);
      if (written > st.size) throw ETolvaException(TError::Err_Unable_Read_File, {kWebAppName});
      out.write(buffer, n);
    }
    if (n < 0 || !out) throw ETolvaException(TError::Err_Unable_Read_File, {kWebAppName});
  }
}

}  // namespace

// ---------------------------------------------------------------- sockets

// Sockets live on a few I/O threads, each with an io_context of its own, so
// a connection's handlers never wake another thread. Whatever may take long
// (the store, the disk, documents) goes to the worker pool; its answer comes
// back to the connection's own thread.
struct TTolvaHttpServer::TListener {
  TListener(TTolvaHttpServer& owner, int workers);
  TTolvaHttpServer& owner;
  std::vector<std::unique_ptr<asio::io_context>> contexts;
  std::vector<asio::executor_work_guard<asio::io_context::executor_type>> keepRunning;
  tcp::acceptor acceptor;
  std::size_t nextContext = 0;  // the acceptor's thread only
  std::vector<std::thread> threads;
  // Declared after the contexts: handlers it still holds go before the sockets' services.
  asio::thread_pool pool;
  void Accept();
};

namespace {

// I/O threads: one per core the process may run on, at most half the workers.
int IOThreadCount(int workers) {
  cpu_set_t set;
  CPU_ZERO(&set);
  int cores = ::sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
  if (cores <= 0) cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  return std::clamp(cores, 1, std::max(1, workers / 2));
}

}  // namespace

TTolvaHttpServer::TListener::TListener(TTolvaHttpServer& owner, int workers)
    : owner(owner),
      contexts([n = IOThreadCount(workers)] {
        std::vector<std::unique_ptr<asio::io_context>> c;
        for (int i = 0; i < n; ++i) c.push_back(std::make_unique<asio::io_context>(1));
        return c;
      }()),
      acceptor(*contexts.front()),
      pool(static_cast<std::size_t>(std::max(1, workers - static_cast<int>(contexts.size())))) {
  for (auto& c : contexts) keepRunning.push_back(asio::make_work_guard(*c));
}

namespace {

// A body sent from a shared buffer: the bytes are never copied into the answer.
struct SharedBodyType {
  using value_type = std::shared_ptr<const TSharedBody>;
  static std::uint64_t size(const value_type& body) { return body ? body->Text().size() : 0; }
  class writer {
   public:
    using const_buffers_type = asio::const_buffer;
    template <bool isRequest, class Fields>
    writer(const http::header<isRequest, Fields>&, const value_type& body) : body_(body) {}
    void init(beast::error_code& ec) { ec = {}; }
    boost::optional<std::pair<const_buffers_type, bool>> get(beast::error_code& ec) {
      ec = {};
      if (!body_ || body_->Text().empty()) return boost::none;
      return {{asio::const_buffer(body_->Text().data(), body_->Text().size()), false}};
    }

   private:
    const value_type& body_;
  };
};

// One connection: reads bounded requests, answers each in turn while the client keeps it alive.
class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(tcp::socket socket, TTolvaHttpServer& owner, asio::thread_pool& pool)
      : stream_(std::move(socket)), timer_(stream_.get_executor()), owner_(owner), pool_(pool) {
    beast::error_code ec;
    const auto remote = stream_.socket().remote_endpoint(ec);
    if (!ec) remote_ = remote.address().to_string();
  }

  void Read() {
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(kWebHeaderLimit));
    parser_->body_limit(kWebBodyLimit);
    stream_.expires_after(std::chrono::seconds(owner_.Options().readTimeoutSeconds));
    http::async_read(stream_, buffer_, *parser_,
                     [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnRead(ec); });
  }

 private:
  void OnRead(beast::error_code ec) {
    if (ec == http::error::end_of_stream || ec == beast::error::timeout || ec == asio::error::connection_reset ||
        ec == asio::error::operation_aborted)
      return Close();
    if (ec == http::error::header_limit) return Refuse(431);
    if (ec == http::error::body_limit) return Refuse(413);
    if (ec) return Refuse(400);
    http::request<http::string_body> req = parser_->release();
    TWebRequest request;
    request.method = std::string(req.method_string());
    request.url = std::string(req.target());
    request.headers.reserve(static_cast<std::size_t>(std::distance(req.begin(), req.end())));
    for (const auto& field : req) {
      std::string name(field.name_string());
      for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      request.headers.emplace_back(std::move(name), std::string(field.value()));
    }
    request.body = std::move(req.body());
    request.remote = remote_;
    const bool keepAlive = req.keep_alive();
    const bool head = req.method() == http::verb::head;
    const unsigned version = req.version();
    // A kept answer is handed out here; anything else goes to the worker pool.
    TWebResponse answer;
    if (owner_.ServeKept(request, answer)) return Send(std::move(answer), keepAlive, head, version);
    asio::post(pool_, [self = shared_from_this(), request = std::move(request), keepAlive, head, version]() mutable {
      TWebResponse answer;
      try {
        answer = self->owner_.Serve(std::move(request));
      } catch (const std::exception& e) {
        LogError(std::string("request: ") + e.what());
        answer = TWebResponse{};
        answer.status = 500;
      }
      asio::post(self->stream_.get_executor(), [self, answer = std::move(answer), keepAlive, head, version]() mutable {
        self->Send(std::move(answer), keepAlive, head, version);
      });
    });
  }

  void Refuse(int status) {
    TWebResponse answer;
    answer.status = status;
    answer.SetHeader("Content-Type", "text/html; charset=UTF-8");
    answer.SetHeader("Server", owner_.ServerName());
    Send(std::move(answer), false, false, 11);
  }

  void Send(TWebResponse answer, bool keepAlive, bool head, unsigned version) {
    if (!head && answer.shared && !answer.shared->Text().empty() && SendFile(answer, keepAlive, version)) return;
    auto res = std::make_shared<http::response<SharedBodyType>>(static_cast<http::status>(answer.status), version);
    for (const auto& [name, value] : answer.headers) res->insert(name, value);
    const std::size_t length = answer.Body().size();
    if (!head) res->body() = answer.shared ? std::move(answer.shared)
                                           : std::make_shared<const TSharedBody>(std::move(answer.body));
    res->keep_alive(keepAlive);
    if (answer.status != 304 && answer.status / 100 != 1) res->content_length(length);
    stream_.expires_after(std::chrono::seconds(owner_.Options().readTimeoutSeconds));
    http::async_write(stream_, *res, [self = shared_from_this(), res, keepAlive](beast::error_code ec, std::size_t) {
      if (ec || !keepAlive) return self->Close();
      self->Read();
    });
  }

  // A kept answer: the header through the serializer, the body by sendfile
  // from its memory file, so the kernel does not copy it from user space
  // for every poller. False (nothing sent) when there is no memory file.
  bool SendFile(TWebResponse& answer, bool keepAlive, unsigned version) {
    const int fd = answer.shared->FileDescriptor();
    if (fd < 0) return false;
    std::shared_ptr<const TWireHeader> header = answer.shared->WireHeader();
    if (!header || header->status != answer.status || header->version != version || header->keepAlive != keepAlive ||
        header->fields != answer.headers) {
      header = WireHeaderOf(answer, keepAlive, version);
      if (!header) return false;
      answer.shared->SetWireHeader(header);
    }
    if (!nonBlocking_) {
      beast::error_code nb;
      stream_.socket().non_blocking(true, nb);
      if (nb) return false;
      nonBlocking_ = true;
    }
    ++sendNumber_;
    sending_.emplace(TFileSend{std::move(answer.shared), fd, std::move(header), 0, 0, keepAlive,
                               std::chrono::steady_clock::now() +
                                   std::chrono::seconds(owner_.Options().readTimeoutSeconds)});
    Pump();
    return true;
  }

  // The header of a kept answer through the serializer; nullptr when it fails.
  static std::shared_ptr<const TWireHeader> WireHeaderOf(const TWebResponse& answer, bool keepAlive,
                                                         unsigned version) {
    auto header = std::make_shared<TWireHeader>();
    header->status = answer.status;
    header->version = version;
    header->keepAlive = keepAlive;
    header->fields = answer.headers;
    http::response<http::empty_body> res(static_cast<http::status>(answer.status), version);
    for (const auto& [name, value] : answer.headers) res.insert(name, value);
    res.keep_alive(keepAlive);
    res.content_length(answer.shared->Text().size());
    http::response_serializer<http::empty_body> sr(res);
    sr.split(true);
    std::string& bytes = header->bytes;
    beast::error_code ec;
    while (!ec && !sr.is_header_done()) {
      sr.next(ec, [&](beast::error_code&, const auto& buffers) {
        const std::size_t n = beast::buffer_bytes(buffers);
        const std::size_t at = bytes.size();
        bytes.resize(at + n);
        asio::buffer_copy(asio::buffer(bytes.data() + at, n), buffers);
        sr.consume(n);
      });
    }
    if (ec) return nullptr;
    return header;
  }

  // Sends what the socket takes now; waits for room when it is full.
  void Pump() {
    TFileSend& s = *sending_;
    const int socket = stream_.socket().native_handle();
    const std::string& header = s.header->bytes;
    while (s.headerSent < header.size()) {
      const ssize_t n = ::send(socket, header.data() + s.headerSent, header.size() - s.headerSent,
                               MSG_NOSIGNAL | MSG_MORE);
      if (n >= 0) {
        s.headerSent += static_cast<std::size_t>(n);
      } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
        return WaitWritable();
      } else if (errno != EINTR) {
        return EndSend(false);
      }
    }
    const auto size = static_cast<off_t>(s.body->Text().size());
    while (s.offset < size) {
      const ssize_t n = ::sendfile(socket, s.fd, &s.offset, static_cast<std::size_t>(size - s.offset));
      if (n > 0) continue;
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return WaitWritable();
      if (n < 0 && (errno == EPIPE || errno == ECONNRESET)) return EndSend(false);
      return WriteRest();
    }
    EndSend(true);
  }

  // The read time-out bounds the whole answer, as on the ordinary path.
  void WaitWritable() {
    if (std::chrono::steady_clock::now() >= sending_->deadline) return EndSend(false);
    timer_.expires_at(sending_->deadline);
    timer_.async_wait([self = shared_from_this(), number = sendNumber_](beast::error_code ec) {
      if (ec || !self->sending_ || number != self->sendNumber_) return;
      beast::error_code ignored;
      self->stream_.socket().cancel(ignored);
    });
    stream_.socket().async_wait(tcp::socket::wait_write, [self = shared_from_this()](beast::error_code ec) {
      self->timer_.cancel();
      if (ec) return self->EndSend(false);
      self->Pump();
    });
  }

  // sendfile refused the memory file: the rest of the body goes from memory.
  void WriteRest() {
    const std::string& text = sending_->body->Text();
    const auto offset = static_cast<std::size_t>(sending_->offset);
    stream_.expires_at(sending_->deadline);
    asio::async_write(stream_, asio::const_buffer(text.data() + offset, text.size() - offset),
                      [self = shared_from_this()](beast::error_code ec, std::size_t) { self->EndSend(!ec); });
  }

  void EndSend(bool sent) {
    const bool keepAlive = sending_->keepAlive;
    sending_.reset();
    if (!sent || !keepAlive) return Close();
    Read();
  }

  void Close() {
    beast::error_code ec;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
  }

  struct TFileSend {
    std::shared_ptr<const TSharedBody> body;  // keeps the memory file open
    int fd = -1;
    std::shared_ptr<const TWireHeader> header;  // shared by the body's pollers
    std::size_t headerSent = 0;
    off_t offset = 0;
    bool keepAlive = false;
    std::chrono::steady_clock::time_point deadline;
  };

  beast::tcp_stream stream_;
  asio::steady_timer timer_;
  std::optional<TFileSend> sending_;
  std::uint64_t sendNumber_ = 0;
  bool nonBlocking_ = false;  // set once: each setting is a system call
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  TTolvaHttpServer& owner_;
  asio::thread_pool& pool_;
  std::string remote_;
};

}  // namespace

void TTolvaHttpServer::TListener::Accept() {
  // Connections go round the I/O threads in turn.
  asio::io_context& context = *contexts[nextContext++ % contexts.size()];
  acceptor.async_accept(context, [this](beast::error_code ec, tcp::socket socket) {
    if (ec == asio::error::operation_aborted) return;
    if (!ec) {
      try {
        // Answers go out whole; waiting for more to send only delays their last segment.
        beast::error_code nd;
        socket.set_option(tcp::no_delay(true), nd);
        std::make_shared<Session>(std::move(socket), owner, pool)->Read();
      } catch (const std::exception& e) {
        LogError(std::string("session: ") + e.what());
      }
    }
    Accept();
  });
}

// ---------------------------------------------------------------- life

TTolvaHttpServer::TTolvaHttpServer(TWebHost host, TWebServerOptions options)
    : host_(std::move(host)), options_(std::move(options)), serverName_("Tolva local server " + options_.version) {}

TTolvaHttpServer::~TTolvaHttpServer() { Stop(); }

bool TTolvaHttpServer::Start() {
  if (http_) return running_;
  try {
    UpdateWebApp();
  } catch (const std::exception& e) {
    // A browser application in place keeps serving; the timer tries again.
    if (!fs::exists(options_.tempFolder + "webapi/index.html")) {
      LogError(std::string("no browser application: ") + e.what());
      return false;
    }
    TTolvaLog::Write(TLogLevel::Warning, "WebServer", std::string("browser application kept: ") + e.what());
  }
  rest_ = std::make_unique<TTolvaRestServer>(host_, options_);
  rest_->SetListener(this);
  rest_->RaiseForceRefresh();
  try {
    unsigned short port = 0;
    const std::string& p = options_.port;
    const auto [end, err] = std::from_chars(p.data(), p.data() + p.size(), port);
    if (err != std::errc() || end != p.data() + p.size()) throw std::runtime_error("invalid port " + p);
    http_ = std::make_unique<TListener>(*this, options_.workers);
    const tcp::endpoint endpoint(asio::ip::make_address(options_.bindAddress), port);
    http_->acceptor.open(endpoint.protocol());
    http_->acceptor.set_option(asio::socket_base::reuse_address(true));
    http_->acceptor.bind(endpoint);
    http_->acceptor.listen(asio::socket_base::max_listen_connections);
    boundPort_ = http_->acceptor.local_endpoint().port();
    http_->Accept();
    for (auto& context : http_->contexts)
      http_->threads.emplace_back([io = context.get()] {
        for (;;) {
          try {
            io->run();
            return;
          } catch (const std::exception& e) {
            LogError(std::string("worker: ") + e.what());
          }
        }
      });
    timerStop_ = false;
    timer_ = std::thread([this] { RunHousekeeping(); });
    rest_->MarkActivity(0);
    running_ = true;
    ready_ = true;
  } catch (const std::exception& e) {
    LogError("cannot listen on " + options_.bindAddress + ":" + options_.port + ": " + e.what());
    running_ = true;  // Stop frees what was made
    if (!http_) http_ = std::make_unique<TListener>(*this, 1);
    Stop();
  }
  return running_;
}

void TTolvaHttpServer::Stop() {
  if (!http_) return;
  if (rest_) {
    rest_->MarkActivity(0);
    rest_->ClearWebCache();
    rest_->ClearForceRefresh();
  }
  {
    std::lock_guard guard(timerLock_);
    timerStop_ = true;
  }
  timerWake_.notify_all();
  if (timer_.joinable()) timer_.join();
  beast::error_code ec;
  http_->acceptor.close(ec);
  http_->keepRunning.clear();
  for (auto& context : http_->contexts) context->stop();
  for (std::thread& t : http_->threads)
    if (t.joinable()) t.join();
  // Requests in the pool finish; their answers are dropped with the stopped contexts.
  http_->pool.stop();
  http_->pool.join();
  http_.reset();
  running_ = false;
  ready_ = false;
  boundPort_ = 0;
  rest_.reset();
}

void TTolvaHttpServer::RunHousekeeping() {
  std::unique_lock lock(timerLock_);
  while (!timerWake_.wait_for(lock, std::chrono::milliseconds(kHousekeepingMs), [this] { return timerStop_; })) {
    lock.unlock();
    if (rest_) rest_->HousekeepingTimer();
    lock.lock();
  }
}

// ---------------------------------------------------------------- requests

int TTolvaHttpServer::OnRequest(TWebRequest& request, TWebResponse& response) {
  if (!ready_) {
    response.status = 200;
    response.body = kMaintenancePage;
    return 200;
  }
  const std::string& url = request.url;
  if (url.rfind("/api/", 0) == 0 || url.rfind("api/", 0) == 0) return 0;
  std::string page = url.substr(0, url.find_first_of("?#"));
  if (page == "/" || page.empty()) page = "/index.html";
  std::string path = page, ext;
  const std::size_t dot = page.rfind('.');
  const std::size_t slash = page.find_last_of("/\\");
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash) && page.size() - dot <= 17 &&
      page.size() - dot <= 20) {
    ext = page.substr(dot);
    path = page.substr(0, dot);
  }
  if (ext != ".html") path = "/index";
  if (path.empty() || path.front() != '/') path.insert(0, "/");
  if (rest_) rest_->MarkActivity(0);
  request.url = "api/html" + path + ".html";
  return 0;
}

TWebResponse TTolvaHttpServer::Serve(TWebRequest request) {
  TWebResponse response;
  if (OnRequest(request, response) == 0) {
    if (rest_) {
      rest_->Handle(request, response);
    } else {
      response.status = 503;
    }
  }
  Finish(request, response);
  return response;
}

bool TTolvaHttpServer::ServeKept(const TWebRequest& request, TWebResponse& response) {
  if (!ready_ || !rest_) return false;
  try {
    if (!rest_->HandleKept(request, response)) return false;
    Finish(request, response);
    return true;
  } catch (const std::exception&) {
    // The whole path answers it, with its own error handling.
    response = TWebResponse{};
    return false;
  }
}

void TTolvaHttpServer::Finish(const TWebRequest& request, TWebResponse& response) const {
  response.SetHeader("Server", serverName_);
  if (response.Body().size() >= kWebDeflateMin && response.Header("Content-Encoding").empty() &&
      AcceptsDeflate(request.Header("accept-encoding"))) {
    bool packed = false;
    if (response.shared) {
      // A kept answer is deflated once for every client that asks.
      if (auto deflated = response.shared->Deflated(&Deflate)) {
        response.shared = std::move(deflated);
        packed = true;
      }
    } else {
      std::string out;
      if ((packed = Deflate(response.body, out))) response.body = std::move(out);
    }
    if (packed) {
      response.SetHeader("Content-Encoding", "deflate");
      response.SetHeader("Vary", "Accept-Encoding");
    }
  }
}

// ---------------------------------------------------------------- browser application

void TTolvaHttpServer::UpdateWebApp() {
  const std::string webFolder = options_.tempFolder + "webapi/";
  const std::string hash = ReadText(webFolder + ".hash");
  if (!hash.empty() && host_.webAppCurrent && host_.webAppCurrent(hash)) return;
  const std::string archivePath = host_.templateFile ? host_.templateFile(kWebAppName, options_.language, {}) : "";
  if (archivePath.empty()) throw ETolvaException(TError::Err_Template, {kWebAppName});
  int error = 0;
  std::unique_ptr<zip_t, decltype(&zip_discard)> archive(zip_open(archivePath.c_str(), ZIP_RDONLY, &error),
                                                          &zip_discard);
  if (!archive) throw ETolvaException(TError::Err_Unable_Read_File, {archivePath});
  const bool wasReady = ready_.exchange(false);
  struct Restore {
    std::atomic<bool>& flag;
    bool value;
    ~Restore() { flag = value; }
  } restore{ready_, wasReady};
  const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
  if (count <= 0) return;
  // Unpacked aside first: a refused archive leaves the application in place.
  const fs::path staging = options_.tempFolder + "webapi.new/";
  std::error_code ec;
  fs::remove_all(staging, ec);
  MakePrivateFolder(staging);
  try {
    const char* first = zip_get_name(archive.get(), 0, 0);
    const bool carriesFolder = first && std::string(first).find("webapi") != std::string::npos;
    UnpackArchive(archive.get(), carriesFolder ? staging : staging / "webapi");
    if (!fs::is_directory(staging / "webapi")) throw ETolvaException(TError::Err_Unable_Read_File, {kWebAppName});
    fs::remove_all(webFolder, ec);
    fs::rename(staging / "webapi", webFolder);
    fs::permissions(webFolder, fs::perms::owner_all, fs::perm_options::replace);
    fs::remove_all(staging, ec);
  } catch (...) {
    fs::remove_all(staging, ec);
    throw;
  }
  std::ofstream(webFolder + ".hash", std::ios::binary | std::ios::trunc) << FileOrTextMD5(archivePath);
}

// ---------------------------------------------------------------- addresses

std::string TTolvaHttpServer::GetHostAddress() {
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return "localhost";
  std::string found = "localhost";
  for (const ifaddrs* a = list; a; a = a->ifa_next) {
    if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET) continue;
    char text[INET_ADDRSTRLEN] = {};
    const auto* in = reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
    if (!::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text)) continue;
    const std::string address(text);
    if (address == "127.0.0.1" || address == "0.0.0.0") continue;
    found = address;
    break;
  }
  ::freeifaddrs(list);
  return found;
}

std::string TTolvaHttpServer::GetBaseURL() const {
  const std::string& bind = options_.bindAddress;
  const bool everyInterface = bind.empty() || bind == "0.0.0.0" || bind == "::";
  std::string host = everyInterface ? GetHostAddress() : bind;
  if (host.find(':') != std::string::npos) host = "[" + host + "]";
  const std::string port = boundPort_ ? std::to_string(boundPort_.load()) : options_.port;
  return "http://" + host + ":" + port + "/";
}
