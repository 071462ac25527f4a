// One desktop instance per user: a lock file plus a local socket, both named
// after the program's instance GUID and kept in a folder private to the user.
// The first start holds the lock and, once its main window exists, listens;
// a later start finds the lock taken, connects and asks the running one to
// come to the front (the WM_SECOND_START hand-over), then ends. When nobody
// answers (the first start has no main window yet, or it is gone), the later
// start goes on as a second instance, as the program always did.
// Main thread.
#pragma once

#include <QtCore/QString>

#include <functional>
#include <memory>

class QLockFile;

// The name of the instance lock and socket.
inline constexpr const char* kInstanceGuid = "{1848D066-3BB5-4424-B5BC-B002F98AD27D}";

class TSingleInstance {
 public:
  // folder: where lock and socket live; empty: $XDG_RUNTIME_DIR, else a
  // private folder below the temporary folder named after the user id.
  explicit TSingleInstance(const QString& folder = {});
  ~TSingleInstance();
  TSingleInstance(const TSingleInstance&) = delete;
  TSingleInstance& operator=(const TSingleInstance&) = delete;

  // Takes the lock; false when another living process holds it.
  bool TryLock();
  // Asks the holder of the lock to show its window; true when it answered
  // within timeoutMs. Blocks (a second start has nothing else to do).
  bool HandOver(int timeoutMs = 3000);
  // Listens for hand-overs: onSecondStart runs on this thread for each, and
  // the asking start is answered after it returned. False when the socket
  // cannot be made.
  bool Listen(std::function<void()> onSecondStart);

  QString LockPath() const;
  QString SocketPath() const;

 private:
  class TListener;
  QString folder_;
  std::unique_ptr<QLockFile> lock_;
  std::unique_ptr<TListener> listener_;
};
