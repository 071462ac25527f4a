// The folder monitor over inotify: a worker thread waits on the watch and a
// wake-up descriptor; every change is queued to the monitor's thread, where it
// is dropped when the worker it came from has been stopped meanwhile.
#include "platform/folder_monitor.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <QtCore/QMetaObject>
#include <array>
#include <filesystem>
#include <stdexcept>

namespace {

// Turns the chosen event bits into an inotify watch and passes each named event on to OnChange.
// Activate checks the settings, opens the descriptors in a TWorker and starts its thread, which
// reads events, gives them a kind and queues them to receiver_'s thread, where Deliver calls the
// handler. The thread and the queued calls share the attached flag, which Deactivate lowers
// through Stop before it joins the thread. Folder and events can change only while no worker
// exists.
std::uint32_t InotifyMask(std::uint8_t events) {
  std::uint32_t mask = 0;
  if (events & (kWatchFileNames | kWatchFolderNames | kWatchCreation))
    mask |= IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
  if (events & (kWatchAttributes | kWatchSecurity)) mask |= IN_ATTRIB;
  // A finished write is one change; every block written would be one more.
  if (events & kWatchLastWrite) mask |= IN_CLOSE_WRITE;
  if (events & kWatchSize) mask |= IN_MODIFY;
  if (events & kWatchLastAccess) mask |= IN_ACCESS;
  return mask;
}

// The kind of one inotify event; -1 for events that name no change of ours.
int ChangeKind(std::uint32_t mask) {
  // The mask can carry flag bits such as IN_ISDIR beside the event, so single bits are tested
  // instead of the whole value.
  if (mask & IN_CREATE) return 0;
  if (mask & IN_DELETE) return 1;
  if (mask & IN_MOVED_FROM) return 3;
  if (mask & IN_MOVED_TO) return 4;
  if (mask & (IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_ACCESS)) return 2;
  return -1;
}


}  // namespace

namespace folder_monitor_detail {

class TMonitorFd {
 public:
  explicit TMonitorFd(int fd = -1) : fd_(fd) {}
  ~TMonitorFd() {
    // A failed open leaves -1 here, which must not be closed.
    if (fd_ >= 0) ::close(fd_);
  }
  TMonitorFd(const TMonitorFd&) = delete;
  TMonitorFd& operator=(const TMonitorFd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace folder_monitor_detail

using folder_monitor_detail::TMonitorFd;

struct TFolderMon::TWorker {
  // Non-blocking, so a read without pending events returns at once instead of holding up the
  // thread where Stop could not wake it.
  TMonitorFd notify{::inotify_init1(IN_CLOEXEC | IN_NONBLOCK)};
  TMonitorFd wake{::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)};
  // Shared, because calls still queued on the monitor's thread may outlive the worker and test it
  // later.
  std::shared_ptr<std::atomic<bool>> attached = std::make_shared<std::atomic<bool>>(true);
  std::thread thread;

  void Stop() {
    // Lowered before the wake-up, so the woken thread finds it down and calls already queued
    // deliver nothing.
    attached->store(false);
    const std::uint64_t one = 1;
    if (::write(wake.get(), &one, sizeof one) < 0) {
      // The thread still ends at its next wake-up: the flag is already down.
    }
    if (thread.joinable()) thread.join();
  }
};

TFolderMon::TFolderMon() = default;

TFolderMon::~TFolderMon() {
  OnDeactivated = nullptr;  // nobody to tell any more
  Deactivate();
}

void TFolderMon::SetFolder(const std::string& folder) {
  const bool same = QString::fromStdString(folder).compare(QString::fromStdString(folder_), Qt::CaseInsensitive) == 0;
  if (same) return;
  if (IsActive())
    throw std::runtime_error(
        "Currently still actively monitoring a folder. Please deactivate before changing monitored folder.");
  folder_ = folder;
}

void TFolderMon::SetEvents(std::uint8_t events) {
  if (events == events_) return;
  if (IsActive()) throw std::runtime_error("The monitor must be deactivated before changing the monitored event(s)");
  events_ = events;
}

void TFolderMon::Activate() {
  if (IsActive()) return;
  if (events_ == 0) throw std::runtime_error("Please specify event(s) to be monitored");
  std::error_code failed;
  if (folder_.empty() || !std::filesystem::is_directory(folder_, failed))
    throw std::runtime_error("Please supply valid/existing folder");
  auto worker = std::make_unique<TWorker>();
  if (worker->notify.get() < 0 || worker->wake.get() < 0 ||
      ::inotify_add_watch(worker->notify.get(), folder_.c_str(), InotifyMask(events_)) < 0)
    throw std::runtime_error("Please supply valid/existing folder");
  const int notifyFd = worker->notify.get(), wakeFd = worker->wake.get();
  auto attached = worker->attached;
  QObject* receiver = &receiver_;
  worker->thread = std::thread([this, notifyFd, wakeFd, attached, receiver] {
    alignas(inotify_event) std::array<char, 32 * 1024> buffer{};
    while (attached->load()) {
      pollfd waits[2] = {{notifyFd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
      if (::poll(waits, 2, -1) < 0) continue;  // interrupted: wait again
      if (!attached->load() || (waits[1].revents & POLLIN)) break;
      const ssize_t length = ::read(notifyFd, buffer.data(), buffer.size());
      if (length <= 0) continue;
      for (ssize_t at = 0; at < length;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
        // Advances before the checks below, so a skipped event cannot stall the loop. With a
        // 16-byte header and a name padded to 16 bytes, the next event starts at 32.
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        const int kind = ChangeKind(event->mask);
        // An event without a name points to no entry in the folder.
        if (kind < 0 || event->len == 0) continue;
        TFolderItemInfo change{std::string(event->name), static_cast<std::uint8_t>(kind)};
        QMetaObject::invokeMethod(
            receiver,
            [this, attached, change] {
              // Deactivate runs on this same thread, so the flag cannot drop between the test and
              // the call.
              if (attached->load()) Deliver(change);
            },
            Qt::QueuedConnection);
      }
    }
  });
  worker_ = std::move(worker);
  if (OnActivated) OnActivated(*this);
}

void TFolderMon::Deactivate() {
  if (!worker_) return;
  // Emptied first, so IsActive is already false in OnDeactivated and a handler may activate again.
  std::unique_ptr<TWorker> worker = std::move(worker_);
  worker->Stop();
  if (OnDeactivated) OnDeactivated(*this);
}

void TFolderMon::Deliver(const TFolderItemInfo& change) {
  if (OnChange) OnChange(*this, change);
}
