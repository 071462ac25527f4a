// Editing a shown document in the user's spreadsheet program: the document is
// saved as "<epoch ms>.xlsx" in the private working folder "edtpreview" of the
// data folder and opened there; the folder is watched, and the window hears
// WM_WORKBOOK_EVENT with Event 3 when the program saved the file (a rename or
// a finished write onto it while its lock file exists) and 4 when the program
// closed it (its lock file went), 5 when no program could open it. Lock files: LibreOffice's ".~lock.<name>#"
// and names with "~$". Main thread only.
#pragma once

#include <functional>
#include <string>

#include "platform/folder_monitor.h"
#include "platform/window_messages.h"

namespace workbook {
class Workbook;
}

namespace reporting {

// Called, on any thread, when no program could open the file.
using TOpenFailed = std::function<void()>;
// Starts the user's program on a file without waiting for it.
using TFileOpener = std::function<void(const std::string& path, TOpenFailed failed)>;
// Opens through xdg-open on a thread of its own; failed when that cannot.
void OpenInUserProgram(const std::string& path, TOpenFailed failed);

// A watched working file of the program: the folder (created when missing) is
// watched for file names and writes; the file is opened when asked.
class TTolvaFolderThread : public TFolderMon {
 public:
  TTolvaFolderThread(const TWindowHandle& window, const std::string& folder, TFileOpener opener);
  const std::string& FileName() const { return fileName_; }
  std::string FilePath() const { return workFolder_ + fileName_; }
  const std::string& LockFile() const { return lockFile_; }

 protected:
  // Remembers the file, activates the monitor and, with open, opens the file.
  void Watch(bool open, const std::string& fileName);

  TWindowHandle window_;
  std::string workFolder_;  // with a trailing "/"
  std::string fileName_;
  std::string lockFile_;
  TFileOpener opener_;
};

class TTolvaPreviewFolderThread : public TTolvaFolderThread {
 public:
  // Saves book into the working folder (by default WorkingFolder()) and opens it.
  // Throws when the folder cannot be made private or the file cannot be written.
  TTolvaPreviewFolderThread(const TWindowHandle& window, const workbook::Workbook& book,
                            TFileOpener opener = OpenInUserProgram, const std::string& folder = {});
  // Nothing while the file is still open (active and there); else a new file.
  void Restart(const workbook::Workbook& book);
  // The data folder's "edtpreview/".
  static std::string WorkingFolder();

 private:
  void FolderChanged(const TFolderItemInfo& change);
  void Report(std::uint8_t event);
  void SaveNewFile(const workbook::Workbook& book);
  bool IsLockOfWorkingFile(const std::string& name) const;
};

}  // namespace reporting
