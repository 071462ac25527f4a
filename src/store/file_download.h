// TFileDownload: several files of the data service fetched at once, one
// download thread each in the client's thread pool with the component as
// owner. The threads report to the component's own message window
// (WM_USER+4); it records where each file was saved and tells its owner the
// progress. The owner adds the files, starts, waits (handling events) until
// AllDone and reads the targets; an empty target after Done means failure.
//
// Threads: main thread only; the threads reach it through posted messages.
#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "store/service_files.h"


struct TDownloadFileRecord {
  std::string Key;       // names the file in the progress records
  std::string FileName;  // the file's name at the data service
  std::string Target;    // local path; empty when the download failed
  TServiceFileKind Kind = TServiceFileKind::None;
  std::int64_t FileID = 0;  // the record the file belongs to
  std::string Owner;        // account ("lic") that holds the file
  bool Done = false;
};
using TDownloadFile = std::vector<TDownloadFileRecord>;

class TFileDownload : public QObject {
 public:
  // The entry that changed (nullptr: the whole list) and the percentage done.
  using TProgress = std::function<void(const TFileDownload& sender, const TDownloadFileRecord* entry, int percent)>;

  TFileDownload(TServiceClient& client, QObject* owner = nullptr);
  // Stops the threads of unfinished files and frees those of finished ones.
  ~TFileDownload() override;

  // Adds a file unless it is listed: by key, or without one by name and owner.
  // The target is the kind's folder in the data folder; the key, when empty,
  // the file name followed by a new GUID.
  void Add(TServiceFileKind kind, const std::string& fileName, const std::string& key, std::int64_t fileId,
           const std::string& owner);
  // Starts one download per entry.
  void Start();
  bool AllDone() const;
  int Count() const { return static_cast<int>(files_.size()); }
  int DoneCount() const { return doneCount_; }
  // A copy of the first entry of the record; an entry not Done when none.
  TDownloadFileRecord GetFile(std::int64_t fileId) const;
  const TDownloadFile& Files() const { return files_; }

  TProgress OnProgress;
  // The window the threads report to.
  TWindowHandle Handle() const;

 private:
  void ProgressMessage(TWindowMessage& message);

  TServiceClient& client_;
  TDownloadFile files_;
  int doneCount_ = 0;
  std::unique_ptr<TMessageWindow> window_;
};
