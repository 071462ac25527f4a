/*
 * Fetches a list of files in parallel and keeps the outcome of each. Add fills the list, and Start
 * hands one thread per entry to the client's pool with this object as owner. Each thread gets its
 * entry's key and the handle of the message window; its reports come back through that window to
 * ProgressMessage, which finds the entry by key, marks it done and calls OnProgress. Messages must
 * be handled while waiting, or AllDone does not become true.
 */
#include "store/file_download.h"

#include <QString>
#include <algorithm>
#include <chrono>
#include <cmath>

#include "client/transfer_threads.h"
#include "foundation/log.h"
#include "foundation/safe_path.h"
#include "foundation/thread_progress.h"
#include "foundation/unique_id.h"
#include "store/app_state.h"
#include "store/service_client.h"

TFileDownload::TFileDownload(TServiceClient& client, QObject* owner)
    : QObject(owner),
      client_(client),
      window_(std::make_unique<TMessageWindow>([this](TWindowMessage& m) {
        if (m.message == WM_DOWNLOAD_PROGRESS) ProgressMessage(m);
      })) {
  const auto ticks = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::steady_clock::now().time_since_epoch())
                         .count();
  setObjectName(QStringLiteral("Download%1").arg(ticks));
}

TFileDownload::~TFileDownload() {
  // Unfinished downloads stop; the finished threads go too, since their owner does.
  client_.Pool().DeleteByOwner(this);
  // Records posted meanwhile find the window gone and are dropped.
  window_.reset();
}

TWindowHandle TFileDownload::Handle() const { return window_->Handle(); }

void TFileDownload::Add(TServiceFileKind kind, const std::string& fileName, const std::string& key,
                        std::int64_t fileId, const std::string& owner) {
  for (const auto& f : files_) {
    // With a key, only the key is compared, so the same file can be listed twice under two keys.
    if (!key.empty() ? f.Key == key : (f.FileName == fileName && f.Owner == owner)) return;
  }
  TDownloadFileRecord entry;
  // The GUID keeps entries apart that share a file name but belong to different owners; progress
  // is matched by key alone.
  entry.Key = key.empty() ? fileName + NewGUIDText() : key;
  entry.FileName = fileName;
  // A name from the list never leaves the kind's folder.
  entry.Target = KindFolder(client_.AppState(), kind) + SafePathComponent(fileName);
  entry.Kind = kind;
  entry.FileID = fileId;
  entry.Owner = owner;
  files_.push_back(std::move(entry));
}

void TFileDownload::Start() {
  doneCount_ = 0;
  for (const TDownloadFileRecord& f : files_) {
    auto thread = std::make_unique<TDownloadThread>(client_, false, window_->Handle(), f.Target,
                                                    DownloadRequestData(f.Kind, {f.FileName, f.Owner, f.FileID}),
                                                    f.Key);
    thread->SetPumpMessages(client_.PumpMessages());
    client_.Pool().Add(std::move(thread), this);
  }
  // Tells the owner at once that work has begun: no entry, and 1 percent before any file is
  // finished.
  if (!files_.empty() && OnProgress) OnProgress(*this, nullptr, 1);
}

bool TFileDownload::AllDone() const {
  for (const auto& f : files_)
    if (!f.Done) return false;
  return true;
}

TDownloadFileRecord TFileDownload::GetFile(std::int64_t fileId) const {
  for (const auto& f : files_)
    if (f.FileID == fileId) return f;
  return {};
}

void TFileDownload::ProgressMessage(TWindowMessage& message) {
  TThreadProgressInfo info;
  ReadProgressMessage(message, info);
  // A request still under way is no outcome; other states end the entry, as success for Ok and as
  // failure otherwise.
  if (info.State == static_cast<std::uint8_t>(TServiceResult::Request)) return;
  auto entry = std::find_if(files_.begin(), files_.end(), [&](const auto& f) { return f.Key == info.Detail; });
  if (entry == files_.end()) {
    // A record that names no file of the list: nothing can be told apart any more.
    TTolvaLog::Write(TLogLevel::Warning, "TFileDownload", "progress of an unknown file: " + info.Detail);
    // Ending every entry as failed lets a caller that waits for AllDone go on. doneCount_ is not
    // raised here, and later reports for listed files are ignored because their entries are
    // already done.
    for (auto& f : files_) {
      f.Done = true;
      f.Target.clear();
    }
    if (OnProgress) OnProgress(*this, nullptr, 100);
    return;
  }
  if (entry->Done) return;
  // Until now Target was only the planned path; from here it is the path the thread reported, or
  // empty after a failure.
  entry->Target = info.State == static_cast<std::uint8_t>(TServiceResult::Ok) ? info.Caption : std::string();
  entry->Done = true;
  // Failed files count as well, so the percentage reaches 100 either way. With 8 files, the first
  // gives 12.5, rounded to 12, and the third 37.5, rounded to 38.
  ++doneCount_;
  // Halves round to even, as the percentage always did.
  const int percent = static_cast<int>(std::nearbyint(100.0 * doneCount_ / static_cast<double>(files_.size())));
  if (OnProgress) OnProgress(*this, &*entry, percent);
}
