// The single-instance lock and the hand-over socket.
#include "shell/single_instance.h"

#include <QtCore/QDir>
#include <QtCore/QLockFile>
#include <QtNetwork/QLocalServer>
#include <QtNetwork/QLocalSocket>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The one request and its answer on the socket.
constexpr char kRequest[] = "WM_USER+8\n";
constexpr char kAnswer[] = "ok\n";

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

TSingleInstance::TSingleInstance(const QString& folder) : folder_(folder.isEmpty() ? DefaultFolder() : folder) {}

TSingleInstance::~TSingleInstance() {
  if (server_) server_->close();
}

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
  QLocalSocket socket;
  socket.connectToServer(SocketPath());
  if (!socket.waitForConnected(timeoutMs)) return false;
  socket.write(kRequest);
  if (!socket.waitForBytesWritten(timeoutMs)) return false;
  // The running window finishes its handler before it answers.
  while (!socket.canReadLine()) {
    if (!socket.waitForReadyRead(timeoutMs)) return false;
  }
  return socket.readLine() == kAnswer;
}

bool TSingleInstance::Listen(std::function<void()> onSecondStart) {
  server_ = std::make_unique<QLocalServer>();
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  // A socket file of a start that crashed would block the name.
  QLocalServer::removeServer(SocketPath());
  if (!server_->listen(SocketPath())) {
    server_.reset();
    return false;
  }
  QObject::connect(server_.get(), &QLocalServer::newConnection, server_.get(), [this, onSecondStart] {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
      QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket, onSecondStart] {
        if (!socket->canReadLine()) {
          // A peer that sends more than a request line without ending it is dropped.
          if (socket->bytesAvailable() > 64) socket->abort();
          return;
        }
        const QByteArray request = socket->readLine();
        if (request != kRequest) {
          socket->abort();
          return;
        }
        if (onSecondStart) onSecondStart();
        socket->write(kAnswer);
        socket->flush();
        socket->disconnectFromServer();
      });
    }
  });
  return true;
}
