// The channel over a Unix stream socket.
#include "platform/local_channel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace {

using Clock = std::chrono::steady_clock;

// Closes a descriptor at the end of its scope.
struct TFd {
  int fd = -1;
  explicit TFd(int f = -1) : fd(f) {}
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
  ~TFd() { Reset(); }
  void Reset(int f = -1) {
    if (fd >= 0) ::close(fd);
    fd = f;
  }
};

// Writes four bytes, lowest first: 300 is 0x12C and becomes 2C 01 00 00. GetLength reads the same
// order.
void PutLength(std::string& out, std::size_t n) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((n >> (8 * i)) & 0xFF));
}

std::size_t GetLength(std::string_view bytes, std::size_t at) {
  std::size_t n = 0;
  // The unsigned step matters: a char of 0x80 or more may be negative and would set all higher
  // bits of n when widened.
  for (int i = 0; i < 4; ++i) n |= static_cast<std::size_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
  return n;
}

bool FillAddress(const std::string& path, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  // sun_path must keep one byte for the closing zero, which the memset above has already written.
  // With 108 bytes the longest path has 107.
  if (path.empty() || path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.data(), path.size());
  return true;
}

int MsLeft(Clock::time_point deadline) {
  // Rounds down, so less than a millisecond left counts as expired.
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Waits until the descriptor is ready for events or the deadline passes.
bool WaitFor(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    pollfd p{fd, events, 0};
    // Computed anew on each pass, so signals that interrupt poll do not extend the deadline.
    const int left = MsLeft(deadline);
    if (left == 0) return false;
    const int n = ::poll(&p, 1, left);
    if (n > 0) return true;
    if (n < 0 && errno != EINTR) return false;
  }
}

// Reads exactly size bytes before the deadline (non-blocking socket).
bool ReadExactly(int fd, char* data, std::size_t size, Clock::time_point deadline) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::recv(fd, data + done, size - done, 0);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    // The peer closed before all bytes came, so the message is incomplete.
    if (n == 0) return false;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return false;
    if (!WaitFor(fd, POLLIN, deadline)) return false;
  }
  return true;
}

bool WriteAll(int fd, std::string_view bytes, Clock::time_point deadline) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // Without MSG_NOSIGNAL a peer that has closed would raise SIGPIPE, whose default action ends
    // the process.
    const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
    if (!WaitFor(fd, POLLOUT, deadline)) return false;
  }
  return true;
}

enum class TReadResult { Ok, Broken, TooLarge };

// One whole message: its length, then that many bytes.
TReadResult ReadMessage(int fd, TChannelMessage& message, Clock::time_point deadline) {
  char head[4];
  if (!ReadExactly(fd, head, 4, deadline)) return TReadResult::Broken;
  const std::size_t size = GetLength(std::string_view(head, 4), 0);
  // Checked before the resize, so a length announced by the peer cannot ask for more memory than
  // the limit.
  if (size > kChannelMessageLimit) return TReadResult::TooLarge;
  std::string bytes(head, 4);
  bytes.resize(4 + size);
  if (!ReadExactly(fd, bytes.data() + 4, size, deadline)) return TReadResult::Broken;
  return DecodeChannelMessage(bytes, message) ? TReadResult::Ok : TReadResult::Broken;
}

std::string ErrnoText(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

}  // namespace

std::string ChannelFolder() {
  for (const char* name : {"TOLVA_RUNTIME_DIR", "RUNTIME_DIRECTORY"}) {
    const char* value = std::getenv(name);
    // systemd may list several folders separated by ':'; ours is the first.
    if (value == nullptr || value[0] != '/') continue;
    std::string folder(value);
    // /run/a:/run/b becomes /run/a and then /run/a/; without a colon find gives npos and the whole
    // value stays.
    folder = folder.substr(0, folder.find(':'));
    if (folder.back() != '/') folder.push_back('/');
    return folder;
  }
  return "/run/tolva/";
}

// Each name and value is preceded by its own length, and the body by the total. One pair a and bc
// gives a body of 4 + 1 + 4 + 2 = 11 bytes and a message of 15.
std::string EncodeChannelMessage(const TChannelMessage& message) {
  std::string body;
  for (const auto& [name, value] : message) {
    PutLength(body, name.size());
    body += name;
    PutLength(body, value.size());
    body += value;
  }
  std::string bytes;
  PutLength(bytes, body.size());
  return bytes + body;
}

// Returns false for a frame whose lengths do not add up exactly; message may then hold the pairs
// read so far. A body of length zero is a valid empty message.
bool DecodeChannelMessage(std::string_view bytes, TChannelMessage& message) {
  message.clear();
  if (bytes.size() < 4 || GetLength(bytes, 0) != bytes.size() - 4) return false;
  std::size_t at = 4;
  while (at < bytes.size()) {
    std::string_view parts[2];
    for (std::string_view& part : parts) {
      if (bytes.size() - at < 4) return false;
      const std::size_t n = GetLength(bytes, at);
      at += 4;
      // Compared with the bytes left rather than by adding n to at, which could overflow where
      // std::size_t has 32 bits.
      if (n > bytes.size() - at) return false;
      part = bytes.substr(at, n);
      at += n;
    }
    // A repeated name keeps the last value.
    message[std::string(parts[0])] = std::string(parts[1]);
  }
  return true;
}

TChannelPeers TChannelPeers::Own() { return {::geteuid(), ::getegid()}; }

TLocalChannelServer::TLocalChannelServer(std::string socketPath, THandler handler, TChannelPeers peers,
                                         TReport report)
    : path_(std::move(socketPath)), handler_(std::move(handler)), peers_(peers), report_(std::move(report)) {}

TLocalChannelServer::~TLocalChannelServer() { Stop(); }

bool TLocalChannelServer::Start() {
  if (thread_.joinable()) return true;
  error_.clear();
  sockaddr_un address;
  if (!FillAddress(path_, address)) {
    error_ = "socket path too long: " + path_;
    return false;
  }
  TFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (fd.fd < 0) {
    error_ = ErrnoText("socket");
    return false;
  }
  // A socket left by a server that ended is replaced; one that answers is
  // another running server, and no other kind of file is ever removed.
  struct stat st{};
  if (::lstat(path_.c_str(), &st) == 0) {
    if (!S_ISSOCK(st.st_mode)) {
      error_ = "not a socket: " + path_;
      return false;
    }
    // Blocking, unlike the listening socket: with a full queue connect waits, where a non-blocking
    // one would fail and a running server would pass for a dead one.
    TFd probe(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (probe.fd >= 0 && ::connect(probe.fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
      error_ = "another server listens on " + path_;
      return false;
    }
    ::unlink(path_.c_str());
  }
  if (::bind(fd.fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    error_ = ErrnoText("bind");
    return false;
  }
  // Made by the process's umask (the unit's is 0077), widened to the group only.
  if (::chmod(path_.c_str(), 0660) != 0 || ::listen(fd.fd, 8) != 0 || ::pipe2(wakeFds_, O_CLOEXEC) != 0) {
    // The text is made before unlink can change errno; the file is removed because bind has
    // already created it.
    error_ = ErrnoText("listen");
    ::unlink(path_.c_str());
    return false;
  }
  // Ownership moves to listenFd_ and fd is emptied, or its destructor would close the listening
  // socket. Both happen before the thread starts because Run polls listenFd_.
  listenFd_ = fd.fd;
  fd.fd = -1;
  thread_ = std::thread([this] { Run(); });
  return true;
}

void TLocalChannelServer::Stop() {
  if (thread_.joinable()) {
    const char wake = 1;
    // One byte makes the read end of the pipe ready, which ends the poll in Run; a request already
    // being served is finished first.
    [[maybe_unused]] const ssize_t n = ::write(wakeFds_[1], &wake, 1);
    thread_.join();
  }
  for (int* fd : {&listenFd_, &wakeFds_[0], &wakeFds_[1]}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
  struct stat st{};
  if (!path_.empty() && ::lstat(path_.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) ::unlink(path_.c_str());
}

void TLocalChannelServer::Run() {
  for (;;) {
    pollfd p[2] = {{listenFd_, POLLIN, 0}, {wakeFds_[0], POLLIN, 0}};
    if (::poll(p, 2, -1) < 0) {
      if (errno == EINTR) continue;
      if (report_) report_(ErrnoText("channel poll"));
      return;
    }
    // Tested before accept, so a stop request wins over waiting connections.
    if (p[1].revents != 0) return;
    // The flags are set anew because an accepted socket does not inherit them on Linux; the
    // deadlines in ReadExactly and WriteAll need a non-blocking one.
    TFd connection(::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
    if (connection.fd < 0) continue;
    try {
      Serve(connection.fd);
    } catch (const std::exception& e) {
      if (report_) report_(std::string("channel request failed: ") + e.what());
    }
  }
}

void TLocalChannelServer::Serve(int connection) {
  ucred peer{};
  socklen_t size = sizeof peer;
  // The kernel supplies these ids, fixed when the peer connected, so the check can come before any
  // byte is read.
  if (::getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || !peers_.Allows(peer.uid, peer.gid)) {
    if (report_)
      report_("channel peer refused: uid " + std::to_string(peer.uid) + " gid " + std::to_string(peer.gid));
    return;
  }
  // One deadline for the whole request, so a peer sending slowly gains no time with each byte.
  const auto deadline = Clock::now() + std::chrono::milliseconds(kChannelRequestTimeoutMs);
  TChannelMessage request;
  const TReadResult read = ReadMessage(connection, request, deadline);
  if (read != TReadResult::Ok) {
    if (report_) report_(read == TReadResult::TooLarge ? "channel request too large" : "channel request broken");
    return;
  }
  const TChannelMessage answer = handler_ ? handler_(request) : TChannelMessage{};
  // The answer's time starts after the handler has returned, so slow handling does not shorten it.
  WriteAll(connection, EncodeChannelMessage(answer), Clock::now() + std::chrono::milliseconds(kChannelAnswerTimeoutMs));
}

std::optional<TChannelMessage> SendChannelMessage(const std::string& socketPath, const TChannelMessage& request,
                                                  int connectMs, int answerMs) {
  sockaddr_un address;
  if (!FillAddress(socketPath, address)) return std::nullopt;
  const auto connectBy = Clock::now() + std::chrono::milliseconds(connectMs);
  TFd fd;
  // Not there yet, or its queue full: tried again until the time is up.
  for (;;) {
    fd.Reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (fd.fd < 0) return std::nullopt;
    if (::connect(fd.fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) break;
    // Copied before a later call can change errno. ECONNREFUSED means a socket file with nobody
    // listening, as between bind and listen in Start.
    const int error = errno;
    if (error != EAGAIN && error != ECONNREFUSED && error != ENOENT) return std::nullopt;
    // Tested after the attempt, so a connectMs of 0 still tries once.
    if (MsLeft(connectBy) == 0) return std::nullopt;
    ::usleep(static_cast<useconds_t>(std::min(50, MsLeft(connectBy)) * 1000));
  }
  // Covers sending the request, the handler's work and reading the answer together.
  const auto answerBy = Clock::now() + std::chrono::milliseconds(answerMs);
  if (!WriteAll(fd.fd, EncodeChannelMessage(request), answerBy)) return std::nullopt;
  TChannelMessage answer;
  if (ReadMessage(fd.fd, answer, answerBy) != TReadResult::Ok) return std::nullopt;
  return answer;
}
