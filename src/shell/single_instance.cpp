// The single-instance lock and the hand-over socket. The socket is a plain
// Unix stream socket watched by the event loop: the network module and the
// libraries it pulls in stay out of every start.
#include "shell/single_instance.h"

#include <QtCore/QDir>
#include <QtCore/QLockFile>
#include <QtCore/QSocketNotifier>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// The one request and its answer on the socket.
constexpr char kRequest[] = "WM_USER+8\n";
constexpr char kAnswer[] = "ok\n";
// A peer that sends more than this without ending its line is dropped.
constexpr std::size_t kMaxRequest = 64;

// An owned socket descriptor.
class TSocket {
 public:
  explicit TSocket(int fd = -1) : fd_(fd) {}
  ~TSocket() {
    if (fd_ >= 0) ::close(fd_);
  }
  TSocket(const TSocket&) = delete;
  TSocket& operator=(const TSocket&) = delete;
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// The socket's address; false when the path does not fit.
bool AddressOf(const QString& path, sockaddr_un& address) {
  const QByteArray name = QFile::encodeName(path);
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  if (name.isEmpty() || static_cast<std::size_t>(name.size()) >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
  return true;
}

// Waits until fd is ready for events or the deadline passed.
bool WaitReady(int fd, short events, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() < 0) return false;
    pollfd one{fd, events, 0};
    const int n = ::poll(&one, 1, static_cast<int>(left.count()));
    if (n > 0) return (one.revents & (events | POLLHUP | POLLERR)) != 0;
    if (n == 0) return false;
    if (errno != EINTR) return false;
  }
}

QString DefaultFolder() {
  const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
  if (!runtime.isEmpty() && QDir(QString::fromLocal8Bit(runtime)).exists()) return QString::fromLocal8Bit(runtime);
  // Without a runtime folder: one of our own, private to the user.
  const QString folder = QDir::tempPath() + QStringLiteral("/tolva-") + QString::number(::getuid());
  QDir().mkpath(folder);
  ::chmod(QFile::encodeName(folder).constData(), 0700);
  return folder;
}

}  // namespace

// The listening socket and the starts connected to it, all on the main thread.
class TSingleInstance::TListener {
 public:
  TListener(int fd, QString path, std::function<void()> onSecondStart)
      : fd_(fd), path_(std::move(path)), onSecondStart_(std::move(onSecondStart)),
        notifier_(fd, QSocketNotifier::Read) {
    QObject::connect(&notifier_, &QSocketNotifier::activated, &notifier_, [this] { Accept(); });
  }
  ~TListener() {
    peers_.clear();
    notifier_.setEnabled(false);
    ::unlink(QFile::encodeName(path_).constData());
  }

 private:
  struct TPeer {
    explicit TPeer(int fd) : socket(fd), notifier(fd, QSocketNotifier::Read) {}
    TSocket socket;
    QSocketNotifier notifier;
    std::string received;
  };

  void Accept() {
    for (;;) {
      const int fd = ::accept4(fd_.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd < 0) return;
      auto peer = std::make_unique<TPeer>(fd);
      TPeer* raw = peer.get();
      QObject::connect(&raw->notifier, &QSocketNotifier::activated, &raw->notifier, [this, raw] { Read(raw); });
      peers_.push_back(std::move(peer));
    }
  }

  void Read(TPeer* peer) {
    char buffer[kMaxRequest + 1];
    const ssize_t n = ::recv(peer->socket.get(), buffer, sizeof buffer, 0);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
    if (n <= 0) return Drop(peer);
    peer->received.append(buffer, static_cast<std::size_t>(n));
    const std::size_t end = peer->received.find('\n');
    if (end == std::string::npos) {
      if (peer->received.size() > kMaxRequest) Drop(peer);
      return;
    }
    if (peer->received.substr(0, end + 1) != kRequest) return Drop(peer);
    // The handler may run an event loop: the peer stays out of it meanwhile.
    peer->notifier.setEnabled(false);
    if (onSecondStart_) onSecondStart_();
    [[maybe_unused]] const ssize_t sent = ::send(peer->socket.get(), kAnswer, sizeof kAnswer - 1, MSG_NOSIGNAL);
    Drop(peer);
  }

  // Later: a notifier's own signal may be what called.
  void Drop(TPeer* peer) {
    peer->notifier.setEnabled(false);
    for (auto it = peers_.begin(); it != peers_.end(); ++it) {
      if (it->get() != peer) continue;
      dropped_.push_back(std::move(*it));
      peers_.erase(it);
      break;
    }
    QMetaObject::invokeMethod(&notifier_, [this] { dropped_.clear(); }, Qt::QueuedConnection);
  }

  TSocket fd_;
  QString path_;
  std::function<void()> onSecondStart_;
  QSocketNotifier notifier_;
  std::vector<std::unique_ptr<TPeer>> peers_;
  std::vector<std::unique_ptr<TPeer>> dropped_;
};

TSingleInstance::TSingleInstance(const QString& folder) : folder_(folder.isEmpty() ? DefaultFolder() : folder) {}

TSingleInstance::~TSingleInstance() = default;

QString TSingleInstance::LockPath() const { return folder_ + QLatin1Char('/') + QLatin1String(kInstanceGuid) + ".lock"; }

QString TSingleInstance::SocketPath() const {
  return folder_ + QLatin1Char('/') + QLatin1String(kInstanceGuid) + ".socket";
}

bool TSingleInstance::TryLock() {
  if (lock_ && lock_->isLocked()) return true;
  lock_ = std::make_unique<QLockFile>(LockPath());
  // A lock left by a crashed start is taken over at once (QLockFile checks the pid).
  lock_->setStaleLockTime(0);
  return lock_->tryLock(0);
}

bool TSingleInstance::HandOver(int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  sockaddr_un address;
  if (!AddressOf(SocketPath(), address)) return false;
  TSocket socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!socket.valid()) return false;
  if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    // A full backlog makes the connect wait; anything else means nobody listens.
    if (errno != EAGAIN && errno != EINPROGRESS) return false;
    if (!WaitReady(socket.get(), POLLOUT, deadline)) return false;
    int error = 0;
    socklen_t size = sizeof error;
    if (::getsockopt(socket.get(), SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) return false;
  }
  const std::size_t length = sizeof kRequest - 1;
  for (std::size_t sent = 0; sent < length;) {
    if (!WaitReady(socket.get(), POLLOUT, deadline)) return false;
    const ssize_t n = ::send(socket.get(), kRequest + sent, length - sent, MSG_NOSIGNAL);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  // The running window finishes its handler before it answers.
  std::string answer;
  while (answer.find('\n') == std::string::npos && answer.size() <= kMaxRequest) {
    if (!WaitReady(socket.get(), POLLIN, deadline)) return false;
    char buffer[kMaxRequest];
    const ssize_t n = ::recv(socket.get(), buffer, sizeof buffer, 0);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (n <= 0) return false;
    answer.append(buffer, static_cast<std::size_t>(n));
  }
  return answer.substr(0, answer.find('\n') + 1) == kAnswer;
}

bool TSingleInstance::Listen(std::function<void()> onSecondStart) {
  listener_.reset();
  const QString path = SocketPath();
  sockaddr_un address;
  if (!AddressOf(path, address)) return false;
  TSocket fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!fd.valid()) return false;
  // A socket file of a start that crashed would block the name.
  ::unlink(address.sun_path);
  if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return false;
  // Only the user may connect (the folder is private too).
  if (::chmod(address.sun_path, 0600) != 0 || ::listen(fd.get(), 8) != 0) {
    ::unlink(address.sun_path);
    return false;
  }
  listener_ = std::make_unique<TListener>(fd.release(), path, std::move(onSecondStart));
  return true;
}
