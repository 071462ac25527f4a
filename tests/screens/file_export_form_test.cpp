// The export destination dialog: the full file name with its extension, the
// file name made safe at creation, and the close check's refusals in their
// order, each with one message and the focus on the field at fault.
#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <filesystem>
#include <fstream>
#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include "foundation/error_presenter.h"
#include "screens/export/file_export_form.h"
#include "ui/controls/edit_btn.h"
#include "ui_test_support.h"

namespace {

// Works on a real folder whose name carries the process id, so test processes running side by side
// do not share files. It is removed before each test as well as after, in case an earlier run left
// one behind.
class FileExportForm : public testing::Test {
 protected:
  void SetUp() override {
    previous_ = ErrorPresenter();
    SetErrorPresenter(&errors_);
    folder_ = std::filesystem::temp_directory_path() / ("tolva-export-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override {
    SetErrorPresenter(previous_);
    std::filesystem::remove_all(folder_);
  }
  // Without an argument the path ends in a separator, because appending an empty path adds one.
  // The dialog therefore has to join folder and name without doubling it.
  QString Folder(const char* below = "") const { return QString::fromStdString((folder_ / below).string()); }

  TRecordingPresenter errors_;
  IErrorPresenter* previous_ = nullptr;
  std::filesystem::path folder_;
};

// Only the end of the name counts, in either case: "report.PDF" stays, while "report.pdf.txt"
// still gets ".pdf". Spaces around the name are cut, so " list " gives "list.xlsx".
TEST_F(FileExportForm, FullFileNameTakesTheKindsExtension) {
  const struct {
    int kind;
    const char* name;
    const char* expected;
  } cases[] = {
      {1, "report", "report.pdf"},         {1, "report.PDF", "report.PDF"},
      {1, "report.pdf.txt", "report.pdf.txt.pdf"}, {0, " list ", "list.xlsx"},
      {5, "notes.txt", "notes.txt"},       {9, "notes", "notes.txt"},
  };
  for (const auto& c : cases) {
    TFileExportForm form(nullptr, c.kind, QStringLiteral("Export"), QString::fromLatin1(c.name), Folder());
    EXPECT_EQ(form.FullFileName(), (folder_ / c.expected).string()) << c.name;
  }
  TFileExportForm pdf(nullptr, 1, QStringLiteral("Export"), QStringLiteral("a"), Folder());
  EXPECT_EQ(pdf.Extension(), QStringLiteral(".PDF"));
  EXPECT_TRUE(pdf.OpenAfter());
}

// The replacement applies to the name passed at creation. A colon put into the field later is
// refused by the close check instead, as the "a:b" case below shows.
TEST_F(FileExportForm, AColonGivenIsShownAsADash) {
  TFileExportForm form(nullptr, 1, QStringLiteral("Export"), QStringLiteral("Report 10:30"), Folder());
  EXPECT_EQ(form.FileEdit()->text(), QStringLiteral("Report 10-30"));
}

TEST_F(FileExportForm, TheCloseCheckRefusesInItsOrder) {
  // A file another program holds.
  const std::string held = (folder_ / "held.pdf").string();
  // The temporary stream is closed at the end of this statement, so the file is written before it
  // is locked.
  std::ofstream(held) << "x";
  const int fd = ::open(held.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  // A flock lock belongs to the open descriptor, so another open of the same file conflicts with
  // it even within one process. The descriptor must stay open until the cases have run.
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  const struct {
    QString folder;
    const char* name;
    bool passes;
    bool focusOnFolder;
  } cases[] = {
      {QStringLiteral("  "), "a", false, true},
      {Folder(), "a:b", false, false},
      {Folder("missing/deeper"), "a", false, true},
      {Folder(), "held", false, false},
      {Folder("new"), "a", true, false},  // one missing level is made
      {Folder(), "free", true, false},
  };
  for (const auto& c : cases) {
    TFileExportForm form(nullptr, 1, QStringLiteral("Export"), QStringLiteral("x"), Folder());
    form.Panel()->show();
    form.FolderEdit()->setText(c.folder);
    // Set after creation, so the colon reaches the check unchanged. "held" becomes "held.pdf"
    // through the extension of kind 1 and so meets the locked file.
    form.FileEdit()->setText(QString::fromLatin1(c.name));
    errors_.shown.clear();
    EXPECT_EQ(form.QueryClose(), c.passes) << c.name;
    EXPECT_EQ(errors_.shown.size(), c.passes ? 0u : 1u) << c.name;
    if (!c.passes) {
      QWidget* focus = (c.focusOnFolder ? form.FolderEdit() : form.FileEdit())->Edit();
      // The application has no focus widget while its window is inactive, so the panel's own
      // record of its focused child is accepted too.
      EXPECT_EQ(QApplication::focusWidget() == focus || form.Panel()->focusWidget() == focus, true) << c.name;
    }
  }
  EXPECT_TRUE(std::filesystem::is_directory(folder_ / "new"));
  // Two missing levels are refused without leaving the upper one behind.
  EXPECT_FALSE(std::filesystem::exists(folder_ / "missing"));
  ::close(fd);
}

// Cancel closes the dialog without any check, whatever the fields hold.
TEST_F(FileExportForm, CancelClosesWithoutACheck) {
  // The blank folder would fail the close check, so a check run by mistake would show up as a
  // message.
  TFileExportForm form(nullptr, 1, QStringLiteral("Export"), QStringLiteral("Report"), QStringLiteral(" "));
  QString instruction;
  // Set up before Execute, which does not return until the dialog is closed.
  WhenModalShows([&instruction](QWidget* dialog) {
    // Stays empty if the dialog has no labels and reads "shown" if none of them matches, so a
    // failure tells the two apart.
    instruction = dialog->findChildren<QLabel*>().isEmpty() ? QString() : QStringLiteral("shown");
    for (QLabel* label : dialog->findChildren<QLabel*>())
      if (label->text() == QStringLiteral("Export: PDF")) instruction = label->text();
    dialog->grab().save(QString::fromStdString(ScreenshotFolder()) + QStringLiteral("/file_export_form.png"));
    PressKey(dialog, Qt::Key_Escape);
  });
  EXPECT_FALSE(form.Execute());
  EXPECT_EQ(instruction, QStringLiteral("Export: PDF"));
  EXPECT_TRUE(errors_.shown.empty());
}

}  // namespace
