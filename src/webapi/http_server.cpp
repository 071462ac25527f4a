// The HTTP listener: sockets, sessions, the page rewrite, the maintenance
// page, deflate and the browser application's archive.
#include "webapi/http_server.h"

#include <arpa/inet.h>
#include <pthread.h>
#include <signal.h>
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
#include "foundation/usable_cores.h"
#include "foundation/tolva_exception.h"
#include "platform/descriptor_limit.h"
#include "webapi/connection_gate.h"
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

// Makes the missing folders of a path, each private; folders already there stay as they are.
void MakeMissingFolders(const fs::path& folder) {
  if (folder.empty() || fs::exists(folder)) return;
  if (folder.has_parent_path() && folder.parent_path() != folder) MakeMissingFolders(folder.parent_path());
  fs::create_directory(folder);
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
}

// The folder, private; every folder made on the way to it too.
void MakePrivateFolder(const fs::path& folder) {
  MakeMissingFolders(folder);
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

bool EqualsNoCaseText(std::string_view a, std::string_view b) {
  while (!a.empty() && (a.back() == ' ' || a.back() == '\t')) a.remove_suffix(1);
  while (!a.empty() && (a.front() == ' ' || a.front() == '\t')) a.remove_prefix(1);
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Whether the client takes deflate: named (or "*") with a weight above 0.
bool AcceptsDeflate(std::string_view acceptEncoding) {
  std::optional<bool> named, any;
  while (!acceptEncoding.empty()) {
    const std::size_t comma = acceptEncoding.find(',');
    const std::string_view item = acceptEncoding.substr(0, comma);
    acceptEncoding = comma == std::string_view::npos ? std::string_view() : acceptEncoding.substr(comma + 1);
    const std::size_t semicolon = item.find(';');
    const std::string_view coding = Trimmed(item.substr(0, semicolon));
    bool wanted = true;
    for (std::string_view params = semicolon == std::string_view::npos ? std::string_view() : item.substr(semicolon + 1);
         !params.empty();) {
      const std::size_t next = params.find(';');
      const std::string_view param = Trimmed(params.substr(0, next));
      params = next == std::string_view::npos ? std::string_view() : params.substr(next + 1);
      if (param.size() < 2 || (param[0] != 'q' && param[0] != 'Q') || param[1] != '=') continue;
      const std::string_view number = Trimmed(param.substr(2));
      double weight = 1;
      const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), weight);
      wanted = error == std::errc() && weight > 0;
    }
    if (EqualsNoCaseText(coding, "deflate")) named = wanted;
    if (coding == "*") any = wanted;
  }
  return named ? *named : any.value_or(false);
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
  // Declared before the contexts: sessions that their handlers hold leave it as they go.
  TConnectionGate gate;
  std::vector<std::unique_ptr<asio::io_context>> contexts;
  std::vector<asio::executor_work_guard<asio::io_context::executor_type>> keepRunning;
  tcp::acceptor acceptor;
  // The acceptor's thread only: the next I/O thread, the pause after a
  // failed accept and the descriptor that lets a full table refuse.
  std::size_t nextContext = 0;
  asio::steady_timer backOff;
  int backOffMs = 0;
  TSpareDescriptor spare;
  std::uint64_t failedAccepts = 0;
  std::optional<std::chrono::steady_clock::time_point> lastAcceptLog;
  std::atomic<std::uint64_t> refused{0};
  std::atomic<std::int64_t> lastRefusedLog{-3600};
  std::vector<std::thread> threads;
  // Declared after the contexts: handlers it still holds go before the sockets' services.
  asio::thread_pool pool;
  void Accept();
  void AcceptFailed(const beast::error_code& ec);
  // Counts and now and then logs a connection turned away by the caps.
  void NoteRefused(const std::string& address, TConnectionGate::TVerdict verdict);
};

namespace {

// I/O threads: one per core the process may run on, at most half the workers.
int IOThreadCount(int workers) {
  return std::clamp(UsableCores(), 1, std::max(1, workers / 2));
}

// Turns a connection away without reading from it: a fixed answer if the
// socket takes it at once, then the close.
void RefuseSocket(int fd) {
  static constexpr char kBusy[] =
      "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nRetry-After: 5\r\nConnection: close\r\n\r\n";
  [[maybe_unused]] const ssize_t n = ::send(fd, kBusy, sizeof kBusy - 1, MSG_DONTWAIT | MSG_NOSIGNAL);
  // A request already here is read away: closing over unread bytes would
  // reset the connection and could lose the answer.
  char scratch[4096];
  for (int i = 0; i < 4 && ::recv(fd, scratch, sizeof scratch, MSG_DONTWAIT) > 0; ++i) {
  }
}

// The total over every listener of the process (a peer address's share is
// each listener's own); it follows the descriptor limit as a listener starts.
TConnectionCaps ProcessWebCaps() {
  const std::size_t total = ConnectionCapsFor(DescriptorLimit()).total;
  return {total, total};
}

// The one gate of that total. Never destroyed: a listener may outlive the statics.
TConnectionGate& ProcessWebGate() {
  static auto* gate = new TConnectionGate(ProcessWebCaps());
  return *gate;
}

}  // namespace

TTolvaHttpServer::TListener::TListener(TTolvaHttpServer& owner, int workers)
    : owner(owner),
      gate(ConnectionCapsFor(DescriptorLimit(), static_cast<std::size_t>(std::max(0, owner.Options().maxConnections)),
                             static_cast<std::size_t>(std::max(0, owner.Options().maxConnectionsPerAddress))),
           &ProcessWebGate()),
      contexts([n = IOThreadCount(workers)] {
        std::vector<std::unique_ptr<asio::io_context>> c;
        for (int i = 0; i < n; ++i) c.push_back(std::make_unique<asio::io_context>(1));
        return c;
      }()),
      acceptor(*contexts.front()),
      backOff(*contexts.front()),
      pool(static_cast<std::size_t>(std::max(1, workers - static_cast<int>(contexts.size())))) {
  for (auto& c : contexts) keepRunning.push_back(asio::make_work_guard(*c));
  ProcessWebGate().SetCaps(ProcessWebCaps());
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
  Session(tcp::socket socket, TTolvaHttpServer& owner, asio::thread_pool& pool, TConnectionGate& gate)
      : stream_(std::move(socket)), timer_(stream_.get_executor()), owner_(owner), pool_(pool), gate_(gate) {
    beast::error_code ec;
    const auto remote = stream_.socket().remote_endpoint(ec);
    if (!ec) remote_ = remote.address().to_string();
  }
  ~Session() {
    if (id_) gate_.Leave(id_);
  }
  const std::string& Remote() const { return remote_; }

  // Takes the connection when the gate lets it in; the verdict.
  TConnectionGate::TVerdict Start() {
    // The process's gate may call it from another listener's thread: the
    // session, while alive, keeps its own executor's context alive.
    auto evict = [weak = weak_from_this()] {
      if (auto self = weak.lock()) asio::post(self->stream_.get_executor(), [self] { self->Evict(); });
    };
    const TConnectionGate::TVerdict verdict = gate_.Admit(remote_, std::move(evict), id_);
    if (verdict != TConnectionGate::TVerdict::Admitted) {
      RefuseSocket(stream_.socket().native_handle());
      return verdict;
    }
    readDeadline_ = std::chrono::steady_clock::now() + std::chrono::seconds(owner_.Options().readTimeoutSeconds);
    WaitRequest(std::chrono::seconds(owner_.Options().readTimeoutSeconds));
    return verdict;
  }

 private:
  // Waits for the first bytes of a request: a connection that has none
  // yet is idle, and the first to go when the listener is full.
  void WaitRequest(std::chrono::seconds idle) {
    if (evicted_) return Close();
    if (buffer_.size() > 0) return Read();
    waiting_ = true;
    gate_.SetIdle(id_, true);
    timer_.expires_after(idle);
    timer_.async_wait([self = shared_from_this(), number = ++waitNumber_](beast::error_code ec) {
      if (ec || !self->waiting_ || number != self->waitNumber_) return;
      beast::error_code ignored;
      self->stream_.socket().cancel(ignored);
    });
    stream_.socket().async_wait(tcp::socket::wait_read, [self = shared_from_this()](beast::error_code ec) {
      self->waiting_ = false;
      self->timer_.cancel();
      if (ec || self->evicted_) return self->Close();
      self->gate_.SetIdle(self->id_, false);
      // A kept-alive connection's request has the read time-out from its first byte.
      if (self->served_)
        self->readDeadline_ =
            std::chrono::steady_clock::now() + std::chrono::seconds(self->owner_.Options().readTimeoutSeconds);
      self->Read();
    });
  }

  // After an answer: the next request on a kept-alive connection.
  void NextRequest() {
    served_ = true;
    // The answer's write time-out is over: nothing may cut the wait short.
    stream_.expires_never();
    readDeadline_ = std::chrono::steady_clock::now() + std::chrono::seconds(owner_.Options().readTimeoutSeconds);
    WaitRequest(std::chrono::seconds(std::max(1, owner_.Options().idleTimeoutSeconds)));
  }

  // The listener is full and this connection waited longest: it closes now
  // when it waits, else after the answer it works on.
  void Evict() {
    evicted_ = true;
    if (!waiting_) return;
    beast::error_code ignored;
    stream_.socket().cancel(ignored);
  }

  void Read() {
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(kWebHeaderLimit));
    parser_->body_limit(kWebBodyLimit);
    stream_.expires_at(readDeadline_);
    http::async_read(stream_, buffer_, *parser_,
                     [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnRead(ec); });
  }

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
    if (const int refused = owner_.Screen(request, version)) return Refuse(refused);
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
    if (status == 405) answer.SetHeader("Allow", "GET, HEAD, OPTIONS");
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
      self->NextRequest();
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
    NextRequest();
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
  TConnectionGate& gate_;
  TConnectionGate::TId id_ = 0;
  std::string remote_;
  std::chrono::steady_clock::time_point readDeadline_;
  bool waiting_ = false;   // for the first bytes of a request
  bool served_ = false;    // an answer went out: the wait is the idle time
  bool evicted_ = false;
  std::uint64_t waitNumber_ = 0;
};

}  // namespace

void TTolvaHttpServer::TListener::Accept() {
  // Connections go round the I/O threads in turn.
  asio::io_context& context = *contexts[nextContext++ % contexts.size()];
  acceptor.async_accept(context, [this](beast::error_code ec, tcp::socket socket) {
    if (ec == asio::error::operation_aborted) return;
    if (ec) return AcceptFailed(ec);
    backOffMs = 0;
    try {
      // Answers go out whole; waiting for more to send only delays their last segment.
      beast::error_code nd;
      socket.set_option(tcp::no_delay(true), nd);
      auto session = std::make_shared<Session>(std::move(socket), owner, pool, gate);
      if (const auto verdict = session->Start(); verdict != TConnectionGate::TVerdict::Admitted)
        NoteRefused(session->Remote(), verdict);
    } catch (const std::exception& e) {
      LogError(std::string("session: ") + e.what());
    }
    Accept();
  });
}

// A failed accept is tried again after a pause that grows to a second, so
// a full descriptor table does not keep a core busy; with the table full,
// the spare descriptor lets the waiting connection be refused, not left hanging.
void TTolvaHttpServer::TListener::AcceptFailed(const beast::error_code& ec) {
  if (!acceptor.is_open()) return;  // stopping
  const bool tableFull = ec == asio::error::no_descriptors || ec.value() == ENFILE;
  if (tableFull && spare.Held()) {
    spare.Release();
    const int fd = ::accept4(acceptor.native_handle(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd >= 0) {
      RefuseSocket(fd);
      ::close(fd);
    }
    spare.Take();
  }
  backOffMs = std::clamp(backOffMs * 2, 10, 1000);
  ++failedAccepts;
  const auto now = std::chrono::steady_clock::now();
  if (!lastAcceptLog || now - *lastAcceptLog >= std::chrono::minutes(1)) {
    LogError("accept failed (" + std::to_string(failedAccepts) + " times): " + ec.message() + "; " +
             std::to_string(gate.Count()) + " connections open");
    lastAcceptLog = now;
    failedAccepts = 0;
  }
  backOff.expires_after(std::chrono::milliseconds(backOffMs));
  backOff.async_wait([this](beast::error_code wait) {
    if (!wait && acceptor.is_open()) Accept();
  });
}

void TTolvaHttpServer::TListener::NoteRefused(const std::string& address, TConnectionGate::TVerdict verdict) {
  ++refused;
  const std::int64_t now =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
  std::int64_t last = lastRefusedLog.load();
  if (now - last < 60 || !lastRefusedLog.compare_exchange_strong(last, now)) return;
  TTolvaLog::Write(TLogLevel::Warning, "WebServer",
                   std::string(verdict == TConnectionGate::TVerdict::AddressFull ? "connections of " + address
                                                                                  : std::string("connections"))
                       + " at their cap; " + std::to_string(refused.exchange(0)) + " refused");
}

// ---------------------------------------------------------------- life

TTolvaHttpServer::TTolvaHttpServer(TWebHost host, TWebServerOptions options)
    : host_(std::move(host)),
      options_(std::move(options)),
      serverName_("Tolva local server " + options_.version),
      hostNames_(std::make_unique<THostNames>(options_.bindAddress, options_.serverNames)) {}

TTolvaHttpServer::~TTolvaHttpServer() { Stop(); }

bool TTolvaHttpServer::Start() {
  if (http_) return running_;
  // With a browser application in place the listener starts at once and the
  // housekeeping thread fetches a newer one: a slow download must not hold
  // the caller (the service's configuration channel answers within seconds).
  const bool appInPlace = fs::exists(options_.tempFolder + "webapi/index.html");
  if (!appInPlace) {
    try {
      UpdateWebApp();
    } catch (const std::exception& e) {
      LogError(std::string("no browser application: ") + e.what());
      return false;
    }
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
        // sendfile has no MSG_NOSIGNAL: a client that resets mid-answer
        // would raise SIGPIPE, which ends the whole program. Blocked on the
        // sockets' threads, the write fails with EPIPE instead.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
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
    rest_->MarkActivity(0);
    running_ = true;
    ready_ = true;
    // Ready first: an update on the housekeeping thread restores what it found.
    timer_ = std::thread([this, appInPlace] { RunHousekeeping(appInPlace); });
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
    rest_->ClearForceRefresh();
  }
  {
    std::lock_guard guard(timerLock_);
    timerStop_ = true;
  }
  timerWake_.notify_all();
  if (timer_.joinable()) timer_.join();
  http_->keepRunning.clear();
  for (auto& context : http_->contexts) context->stop();
  for (std::thread& t : http_->threads)
    if (t.joinable()) t.join();
  // Closed only once no I/O thread runs: an accept's handler re-arms the acceptor on its thread.
  beast::error_code ec;
  http_->acceptor.close(ec);
  // Requests in the pool finish; their answers are dropped with the stopped contexts.
  http_->pool.stop();
  http_->pool.join();
  http_.reset();
  // No request makes documents any more: none stays behind.
  if (rest_) rest_->ClearWebCache(true);
  running_ = false;
  ready_ = false;
  boundPort_ = 0;
  rest_.reset();
}

std::size_t TTolvaHttpServer::Connections() const { return http_ ? http_->gate.Count() : 0; }

void TTolvaHttpServer::RunHousekeeping(bool updateFirst) {
  if (updateFirst) {
    try {
      UpdateWebApp();
    } catch (const std::exception& e) {
      TTolvaLog::Write(TLogLevel::Warning, "WebServer", std::string("browser application kept: ") + e.what());
    }
  }
  // The web cache is swept on its own, often: a flood of documents must
  // not wait for the next document to go.
  std::unique_lock lock(timerLock_);
  auto housekeeping = std::chrono::steady_clock::now() + std::chrono::milliseconds(kHousekeepingMs);
  while (!timerWake_.wait_for(lock, std::chrono::milliseconds(std::min(kHousekeepingMs, kWebCacheSweepMs)),
                              [this] { return timerStop_; })) {
    lock.unlock();
    if (rest_) {
      rest_->ClearWebCache();
      if (std::chrono::steady_clock::now() >= housekeeping) {
        rest_->HousekeepingTimer();
        housekeeping = std::chrono::steady_clock::now() + std::chrono::milliseconds(kHousekeepingMs);
      }
    }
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

int TTolvaHttpServer::Screen(TWebRequest& request, unsigned version) const {
  if (request.method != "GET" && request.method != "HEAD" && request.method != "OPTIONS") return 405;
  // An absolute-form target ("http://name:port/path") names the server in its
  // authority, which then must name this server as Host does; routing gets its path.
  if (const std::size_t scheme = request.url.find("://");
      !request.url.empty() && request.url.front() != '/' && scheme != std::string::npos &&
      request.url.find('/') == scheme + 1) {
    const std::size_t start = scheme + 3;
    const std::size_t end = std::min(request.url.find_first_of("/?#", start), request.url.size());
    const std::string_view authority = std::string_view(request.url).substr(start, end - start);
    if (authority.empty() || authority.find('@') != std::string_view::npos) return 400;
    if (!hostNames_->Allowed(authority)) return 421;
    request.url = end < request.url.size() && request.url[end] == '/' ? request.url.substr(end) : "/" + request.url.substr(end);
  }
  // The body is never read; a coding the parser cannot take off would leave
  // it to be read as the next request. HTTP/1.1: a coding not understood is 501.
  for (const auto& [name, value] : request.headers)
    if (name == "transfer-encoding" && !EqualsNoCaseText(value, "chunked")) return 501;
  int hosts = 0;
  const std::string* host = nullptr;
  for (const auto& [name, value] : request.headers)
    if (name == "host") {
      ++hosts;
      host = &value;
    }
  if (hosts > 1 || (hosts == 0 && version >= 11)) return 400;
  if (host && !hostNames_->Allowed(*host)) return 421;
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

bool TTolvaHttpServer::ServeKept(TWebRequest& request, TWebResponse& response) {
  if (!ready_ || !rest_) return false;
  try {
    // Pages are rewritten here; Serve leaves an "api/" URL as it is.
    if (OnRequest(request, response) != 0) return false;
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
  // The service's listeners share one application folder and update it from
  // their own housekeeping threads: one at a time, the later ones find it current.
  static std::mutex updating;
  const std::lock_guard one(updating);
  const std::string webFolder = options_.tempFolder + "webapi/";
  const std::string hash = ReadText(webFolder + ".hash");
  if (!hash.empty() && host_.webAppCurrent && host_.webAppCurrent(hash)) return;
  const std::string archivePath = host_.templateFile ? host_.templateFile(kWebAppName, options_.language, {}) : "";
  if (archivePath.empty()) throw ETolvaException(TError::Err_Template, {kWebAppName});
  int error = 0;
  std::unique_ptr<zip_t, decltype(&zip_discard)> archive(zip_open(archivePath.c_str(), ZIP_RDONLY, &error),
                                                          &zip_discard);
  if (!archive) throw ETolvaException(TError::Err_Unable_Read_File, {archivePath});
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
    // Only the swap shows the maintenance page: the download and unpacking
    // above run while the old application keeps serving.
    const bool wasReady = ready_.exchange(false);
    struct Restore {
      std::atomic<bool>& flag;
      bool value;
      ~Restore() { flag = value; }
    } restore{ready_, wasReady};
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
