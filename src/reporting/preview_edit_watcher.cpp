// The working copy of a shown document and the watch over its folder.
#include "reporting/preview_edit_watcher.h"

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "foundation/log.h"
#include "foundation/thread_progress.h"
#include "foundation/tolva_exception.h"
#include "platform/known_folders.h"
#include "platform/shell_open.h"
#include "workbook/xlsx_writer.h"

namespace reporting {

namespace fs = std::filesystem;

// Returns at once. The thread owns its copies of the path and the callback, so the caller may go
// away before the program starts; failed runs on that thread.
void OpenInUserProgram(const std::string& path, TOpenFailed failed) {
  std::thread([path, failed = std::move(failed)] {
    if (ShellOpen(path, {})) return;
    TTolvaLog::Write(TLogLevel::Error, "OpenInUserProgram", "xdg-open failed: " + path);
    if (failed) failed();
  }).detach();
}

TTolvaFolderThread::TTolvaFolderThread(const TWindowHandle& window, const std::string& folder, TFileOpener opener)
    : window_(window), workFolder_(folder), opener_(std::move(opener)) {
  // FilePath joins folder and file name directly and relies on this slash.
  if (!workFolder_.empty() && workFolder_.back() != '/') workFolder_ += '/';
  std::error_code failed;
  // A failure does not throw here. In the preview class the chmod in SaveNewFile then fails on the
  // missing folder and throws.
  fs::create_directories(workFolder_, failed);
  SetFolder(workFolder_);
  SetEvents(kWatchFileNames | kWatchLastWrite);
}

void TTolvaFolderThread::Watch(bool open, const std::string& fileName) {
  // The watch starts before the file is opened, so that the lock file the program creates is not
  // missed.
  Activate();
  if (fileName.empty()) return;
  fileName_ = fileName;
  if (!open || !opener_) return;
  // The window hears of a file no program took, by the file's own name.
  opener_(FilePath(), [window = window_, path = FilePath()] {
    // Works only on the captured copies: this may run on another thread, after Restart has changed
    // fileName_ or the watcher itself is gone.
    TThreadProgressInfo info;
    info.Caption = path;
    info.Event = 5;
    info.State = 5;
    PostProgressInfo(window, WM_WORKBOOK_EVENT, info);
  });
}

std::string TTolvaPreviewFolderThread::WorkingFolder() { return DataFolder() + "edtpreview/"; }

TTolvaPreviewFolderThread::TTolvaPreviewFolderThread(const TWindowHandle& window, const workbook::Workbook& book,
                                                     TFileOpener opener, const std::string& folder)
    : TTolvaFolderThread(window, folder.empty() ? WorkingFolder() : folder, std::move(opener)) {
  // The handler must be in place before Watch activates the monitor, and SaveNewFile must run
  // first because it sets the name that is opened.
  OnChange = [this](TFolderMon&, const TFolderItemInfo& change) { FolderChanged(change); };
  SaveNewFile(book);
  Watch(true, fileName_);
}

void TTolvaPreviewFolderThread::SaveNewFile(const workbook::Workbook& book) {
  // The working copies are the user's documents: nobody else reads the folder.
  if (::chmod(workFolder_.c_str(), 0700) != 0) throw ETolvaException(TError::Err_OLE_Excel, {workFolder_});
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  fileName_ = std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(now).count()) + ".xlsx";
  workbook::writeXlsxFile(book, FilePath());
}

// After a close the monitor is inactive, so the next call saves the book under a new name and
// watches again. The old lock name is dropped, as it belongs to the previous file.
void TTolvaPreviewFolderThread::Restart(const workbook::Workbook& book) {
  std::error_code failed;
  if (IsActive() && fs::exists(FilePath(), failed)) return;
  lockFile_.clear();
  SaveNewFile(book);
  Watch(true, fileName_);
}

bool TTolvaPreviewFolderThread::IsLockOfWorkingFile(const std::string& name) const {
  // For "1700000000000.xlsx" the first form is ".~lock.1700000000000.xlsx#". The second accepts
  // "~$" anywhere in a name, whatever file it belongs to.
  return name == ".~lock." + fileName_ + "#" || name.find("~$") != std::string::npos;
}

void TTolvaPreviewFolderThread::FolderChanged(const TFolderItemInfo& change) {
  std::error_code failed;
  switch (change.Action) {
    case 0:  // the program opened the file: its lock file appears
      // The first matching lock is kept until it is deleted; it marks the file as open for the
      // other cases.
      if (lockFile_.empty() && IsLockOfWorkingFile(change.FileName)) lockFile_ = change.FileName;
      break;
    case 1:  // the lock file went: the program closed the file
      if (!lockFile_.empty() && change.FileName == lockFile_) {
        lockFile_.clear();
        // The watch ends before the window is told, so a Restart in answer to the event finds it
        // inactive.
        Deactivate();
        Report(4);
      }
      break;
    case 2:  // written in place and closed
    case 4:  // a new file renamed onto it
      // Without a lock a write is not reported, which keeps the program's own saving of the new
      // copy from counting as the user's.
      if (!lockFile_.empty() && change.FileName == fileName_ && fs::exists(FilePath(), failed)) Report(3);
      break;
    default:
      break;
  }
}

void TTolvaPreviewFolderThread::Report(std::uint8_t event) {
  TThreadProgressInfo info;
  info.Caption = FilePath();
  info.Event = event;
  info.State = event;
  PostProgressInfo(window_, WM_WORKBOOK_EVENT, info);
}

}  // namespace reporting
