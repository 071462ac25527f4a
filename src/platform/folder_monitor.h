// TFolderMon: watches one folder (inotify) on a worker thread and reports each
// change of a file in it to the thread that activated it (which must run an
// event loop). Deactivating stops the reports at once, also those already
// queued. Misuse (no events, a missing folder, changing the folder or the
// events while active) throws std::runtime_error with a plain text.
// Create, use and destroy on one thread.
#pragma once

#include <QtCore/QObject>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

// The change kinds: 0 added, 1 removed, 2 modified, 3 renamed from (old name), 4 renamed to (new name).
struct TFolderItemInfo {
  std::string FileName;  // relative to the folder
  std::uint8_t Action = 0;
};

// Event bits: 0 file names, 1 folder names, 2 attributes, 3 size, 4 last write,
// 5 last access, 6 creation, 7 security.
enum TFolderEvent : std::uint8_t {
  kWatchFileNames = 1u << 0,
  kWatchFolderNames = 1u << 1,
  kWatchAttributes = 1u << 2,
  kWatchSize = 1u << 3,
  kWatchLastWrite = 1u << 4,
  kWatchLastAccess = 1u << 5,
  kWatchCreation = 1u << 6,
  kWatchSecurity = 1u << 7,
};

class TFolderMon {
 public:
  using TChange = std::function<void(TFolderMon& monitor, const TFolderItemInfo& change)>;
  using TNotify = std::function<void(TFolderMon& monitor)>;

  TFolderMon();
  virtual ~TFolderMon();
  TFolderMon(const TFolderMon&) = delete;
  TFolderMon& operator=(const TFolderMon&) = delete;

  // Runs on the monitor's thread; it reports its own failures (it must not throw).
  TChange OnChange;
  TNotify OnActivated, OnDeactivated;

  void Activate();
  void Deactivate();
  void SetActive(bool active) { active ? Activate() : Deactivate(); }
  bool IsActive() const { return worker_ != nullptr; }
  const std::string& Folder() const { return folder_; }
  void SetFolder(const std::string& folder);
  std::uint8_t Events() const { return events_; }
  void SetEvents(std::uint8_t events);

 private:
  struct TWorker;
  void Deliver(const TFolderItemInfo& change);

  std::string folder_;
  std::uint8_t events_ = 0;
  std::unique_ptr<TWorker> worker_;
  QObject receiver_;  // changes are queued to its thread
};
