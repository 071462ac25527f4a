// The working copy of a shown document in a watched private folder: scripted
// folder changes as a spreadsheet program makes them (lock file, a new file
// renamed onto the working file, a write in place, the lock removed) and what
// the window hears; the monitor's misuse errors.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QCoreApplication>
#include <QThread>
#include <filesystem>
#include <fstream>
#include <regex>

#include "foundation/thread_progress.h"
#include "platform/folder_monitor.h"
#include "reporting/preview_edit_watcher.h"
#include "support/gui_application.h"
#include "support/core_application.h"
#include "support/temp_dir.h"
#include "workbook/workbook.h"

namespace fs = std::filesystem;
using reporting::TTolvaPreviewFolderThread;

namespace {

// Lets queued changes arrive.
void Settle() { testing_support::PumpEventsUntil([] { return false; }, 300); }

// The stream is a temporary, so the file is flushed and closed before the function returns. An
// existing file is truncated and rewritten under its own name, which is the write in place. A path
// that cannot be opened raises nothing here.
void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

workbook::Workbook SmallBook() {
  workbook::Workbook book;
  book.addSheet("Látky").setText(1, 1, "Ethanol");
  return book;
}

class PreviewEditWatcherTest : public ::testing::Test {
 protected:
  void SetUp() override { testing_support::GuiApplication(); }

  // The open callback only records the path in opened_, so no spreadsheet program is started. It
  // captures the fixture, which therefore has to outlive the watcher.
  std::unique_ptr<TTolvaPreviewFolderThread> Make() {
    return std::make_unique<TTolvaPreviewFolderThread>(
        window_.Handle(), SmallBook(), [this](const std::string& path, reporting::TOpenFailed) { opened_.push_back(path); }, folder_);
  }

  testing_support::TempDir dir_;
  // Initialised from dir_, so it must stay declared after it. The fixture only names the folder
  // and does not create it.
  std::string folder_ = dir_ / "edtpreview";
  std::vector<std::string> opened_;
  std::vector<TThreadProgressInfo> heard_;
  // Declared last and so destroyed first: its handler writes into heard_, which must still exist
  // whenever a message is handled.
  TMessageWindow window_{[this](TWindowMessage& message) {
    TThreadProgressInfo info;
    ReadProgressMessage(message, info);
    if (message.message == WM_WORKBOOK_EVENT) heard_.push_back(info);
  }};
};

TEST_F(PreviewEditWatcherTest, WorkingFileIsSavedPrivatelyAndOpened) {
  auto watcher = Make();
  // regex_match covers the whole name: exactly thirteen digits and the extension, with no folder
  // part.
  EXPECT_TRUE(std::regex_match(watcher->FileName(), std::regex(R"(\d{13}\.xlsx)"))) << watcher->FileName();
  EXPECT_TRUE(fs::exists(watcher->FilePath()));
  struct stat info {};
  ASSERT_EQ(::stat(folder_.c_str(), &info), 0);
  // The mask drops the file type bits and leaves the permissions: 0700 gives the owner full access
  // and the group and others none.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_EQ(opened_, std::vector<std::string>{watcher->FilePath()});
  EXPECT_TRUE(watcher->IsActive());
}

TEST_F(PreviewEditWatcherTest, ScriptedProgramSequences) {
  struct TStep {
    const char* what;
    // The name is passed in because it is known only once a watcher has been made; each lock form
    // gets a watcher of its own.
    std::function<void(const std::string& folder, const std::string& name)> act;
    std::vector<std::uint8_t> heard;  // the events the window has heard after the step
  };
  // The new content is finished under another name and then replaces the working file in one
  // rename, so the folder sees a rename onto the name and no write to it.
  const auto rename = [](const std::string& folder, const std::string& name) {
    WriteText(folder + "/new.tmp", "changed");
    fs::rename(folder + "/new.tmp", folder + "/" + name);
  };
  struct TSequence {
    const char* lockForm;  // the lock file's name, "%" standing for the working file's
    std::vector<TStep> steps;
  };
  for (const std::string lockForm : {".~lock.%#", "~$%"}) {
    // With "1234567890123.xlsx" the two forms give ".~lock.1234567890123.xlsx#" and
    // "~$1234567890123.xlsx". The "$" of the second form is in the searched text, so it is copied
    // as it stands; in the replacement text it would have a special meaning.
    const auto lockName = [&lockForm](const std::string& name) {
      return std::regex_replace(lockForm, std::regex("%"), name);
    };
    // The lists are cumulative. A change to the working file counts as event 3 only while the lock
    // exists, so the first rename adds nothing; removing the lock adds one event 4.
    const std::vector<TStep> steps = {
        {"a rename before the lock", rename, {}},
        {"the lock appears", [&](auto& folder, auto& name) { WriteText(folder + "/" + lockName(name), "x"); }, {}},
        {"a rename onto the file", rename, {3}},
        {"a write in place", [](auto& folder, auto& name) { WriteText(folder + "/" + name, "again"); }, {3, 3}},
        {"another file renamed", [](auto& folder, auto&) { WriteText(folder + "/other.xlsx", "o"); }, {3, 3}},
        {"the lock removed", [&](auto& folder, auto& name) { fs::remove(folder + "/" + lockName(name)); },
         {3, 3, 4}},
    };
    // Both lock forms share heard_, and the expected lists start from nothing.
    heard_.clear();
    auto watcher = Make();
    Settle();  // our own save is not the program's
    for (const TStep& step : steps) {
      step.act(folder_, watcher->FileName());
      // A step that expects no further event meets this condition at once; for such a step it is
      // the Settle below that lets an unexpected event show up.
      testing_support::PumpEventsUntil([&] { return heard_.size() >= step.heard.size(); }, 3000);
      Settle();  // and nothing more comes
      std::vector<std::uint8_t> events;
      for (const TThreadProgressInfo& info : heard_) {
        events.push_back(info.Event);
        EXPECT_EQ(info.Caption, watcher->FilePath()) << step.what;
      }
      EXPECT_EQ(events, step.heard) << lockForm << ": " << step.what;
    }
    // Nothing here calls Deactivate: the removal of the lock ended the watching by itself.
    EXPECT_FALSE(watcher->IsActive()) << lockForm;
    // Clears the first form's files, so that the second form starts without them.
    fs::remove_all(folder_);
  }
}

TEST_F(PreviewEditWatcherTest, RestartOpensANewFileOnlyAfterClosing) {
  auto watcher = Make();
  const std::string first = watcher->FileName();
  watcher->Restart(SmallBook());  // still open: nothing new
  EXPECT_EQ(watcher->FileName(), first);
  EXPECT_EQ(opened_.size(), 1u);
  // Restart is ignored while the watcher is active, so it has to be ended first for the next call
  // to take effect.
  watcher->Deactivate();
  fs::remove(watcher->FilePath());
  QThread::msleep(2);  // a new millisecond, a new name
  watcher->Restart(SmallBook());
  EXPECT_NE(watcher->FileName(), first);
  EXPECT_TRUE(watcher->IsActive());
  EXPECT_EQ(opened_.size(), 2u);
  EXPECT_TRUE(fs::exists(watcher->FilePath()));
}

TEST(FolderMonitor, MisuseIsRefusedWithItsText) {
  testing_support::GuiApplication();
  testing_support::TempDir dir;
  TFolderMon monitor;
  // Returns the text of the error, or an empty string when the call was accepted. Only
  // std::runtime_error is caught; an exception of another type would fail the test.
  const auto message = [](const std::function<void()>& act) {
    try {
      act();
    } catch (const std::runtime_error& e) {
      return std::string(e.what());
    }
    return std::string();
  };
  monitor.SetFolder(dir.folder());
  // The folder is valid at this point, so the missing events alone cause the refusal.
  EXPECT_EQ(message([&] { monitor.Activate(); }), "Please specify event(s) to be monitored");
  monitor.SetEvents(kWatchFileNames);
  // SetFolder takes a folder that does not exist; the check comes only with Activate.
  monitor.SetFolder(dir / "missing");
  EXPECT_EQ(message([&] { monitor.Activate(); }), "Please supply valid/existing folder");
  monitor.SetFolder(dir.folder());
  int activated = 0, deactivated = 0;
  monitor.OnActivated = [&](TFolderMon&) { ++activated; };
  monitor.OnDeactivated = [&](TFolderMon&) { ++deactivated; };
  monitor.Activate();
  monitor.Activate();  // already active: nothing
  EXPECT_EQ(activated, 1);
  EXPECT_EQ(message([&] { monitor.SetFolder(dir / "other"); }),
            "Currently still actively monitoring a folder. Please deactivate before changing monitored folder.");
  EXPECT_EQ(message([&] { monitor.SetEvents(kWatchLastWrite); }),
            "The monitor must be deactivated before changing the monitored event(s)");
  // A change queued before deactivating is not reported after it.
  std::vector<TFolderItemInfo> changes;
  monitor.OnChange = [&](TFolderMon&, const TFolderItemInfo& change) { changes.push_back(change); };
  WriteText(dir / "a.txt", "a");
  // Waits for the first report only, since one file creation need not arrive as exactly one
  // change.
  testing_support::PumpEventsUntil([&] { return !changes.empty(); }, 3000);
  ASSERT_FALSE(changes.empty());
  EXPECT_EQ(changes.front().FileName, "a.txt");
  EXPECT_EQ(changes.front().Action, 0);
  WriteText(dir / "b.txt", "b");
  // Sleeping does not run the event loop, so a change noticed in this time stays queued instead of
  // reaching OnChange. Settle then gives it the chance to arrive after the deactivation.
  QThread::msleep(50);
  changes.clear();
  monitor.Deactivate();
  Settle();
  EXPECT_TRUE(changes.empty());
  EXPECT_EQ(deactivated, 1);
  // An empty text means accepted: once deactivated, the monitor takes a new folder again.
  EXPECT_EQ(message([&] { monitor.SetFolder(dir / "other"); }), "");
}

}  // namespace
