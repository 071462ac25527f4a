// File-system helpers and the path sanitiser.
#include "foundation/files_folders.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "foundation/safe_path.h"
#include "foundation/tolva_exception.h"
#include "support/core_application.h"
#include "support/temp_dir.h"

namespace {

using testing_support::ScopedEnv;
using testing_support::TempDir;
using testing_support::WriteFile;

TEST(SafePath, NoSeparatorsNoDotsNoAbsolutePaths) {
  // Separators become underscores, while dots inside a longer name stay: "../../etc/passwd" turns
  // into ".._.._etc_passwd", which is a single component. The names "." and ".." are replaced dot
  // by dot, since a file system would read them as folders.
  const std::pair<const char*, const char*> cases[] = {
      {"Acme s.r.o.", "Acme s.r.o."},
      {"../../etc/passwd", ".._.._etc_passwd"},
      {"/etc", "_etc"},
      {"..", "__"},
      {".", "_"},
      {"a\\b", "a_b"},
      {"A/B: C?", "A_B_ C_"},
      {"tab\there", "tab_here"},
      {"\xC4\x8Cist\xC3\xBD", "\xC4\x8Cist\xC3\xBD"},
      {"", ""},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(SafePathComponent(name), expected) << name;
}

TEST(FilesFolders, ReplaceInvalidFileChars) {
  EXPECT_EQ(ReplaceInvalidFileChars("A/B: C?", '_'), "A_B_ C_");
  // Each refused character gives one replacement and runs are not merged, so the length stays the
  // same: the three characters after b become three dashes.
  EXPECT_EQ(ReplaceInvalidFileChars("<a|b>*\"c\"", '-'), "-a-b---c-");
  EXPECT_EQ(ReplaceInvalidFileChars("2020-03-05 10:11:12.123Z", '_'), "2020-03-05 10_11_12.123Z");
}

TEST(FilesFolders, NumberedFileNameFindsTheFirstFreeName) {
  TempDir dir;
  WriteFile(dir / "a.txt", "");
  WriteFile(dir / "a(1).txt", "");
  WriteFile(dir / "notes", "");
  // The last argument is the first number to try, and 0 stands for the bare name. Here a.txt and
  // a(1).txt are taken, so the search ends at 2.
  EXPECT_EQ(NumberedFileName(dir.folder(), "a.txt", 0), "a(2).txt");
  EXPECT_EQ(NumberedFileName(dir.folder(), "notes", 0), "notes(1)");
  EXPECT_EQ(NumberedFileName(dir.folder(), "free.xlsx", 0), "free.xlsx");
  // Starting at 1 numbers the name even though free.xlsx itself is not taken.
  EXPECT_EQ(NumberedFileName(dir.folder(), "free.xlsx", 1), "free(1).xlsx");
  // A dot further back than 16 characters is not an extension.
  EXPECT_EQ(NumberedFileName(dir.folder(), "x.averyveryverylongpart", 1), "x.averyveryverylongpart(1)");
  // UniqueFileName takes and returns a whole path, whereas NumberedFileName gets the folder
  // separately and returns only the name.
  EXPECT_EQ(UniqueFileName(dir / "a.txt"), dir / "a(2).txt");
  EXPECT_EQ(UniqueFileName(dir / "b.txt"), dir / "b.txt");
}

TEST(FilesFolders, AddFileSuffix) {
  // An empty suffix adds no underscore either. In the last row the only dot belongs to the folder,
  // so the name counts as having no extension and the suffix goes to the very end.
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"report.xlsx", "CZ", "report_CZ.xlsx"},
      {"readme", "CZ", "readme_CZ"},
      {"report.xlsx", "", "report.xlsx"},
      {"webapi.zip", "EN", "webapi_EN.zip"},
      // The suffix goes before the last extension even when its text occurs earlier.
      {"data.xlsx.xls", "SK", "data.xlsx_SK.xls"},
      {"dir.v2/readme", "CZ", "dir.v2/readme_CZ"},
  };
  for (const auto& [name, suffix, expected] : cases) {
    EXPECT_EQ(AddFileSuffix(name, suffix), expected) << name;
  }
}

TEST(FilesFolders, FileOrTextMD5) {
  // An empty argument gives an empty result and not the digest of zero bytes; an empty file,
  // further down, does give that digest.
  EXPECT_EQ(FileOrTextMD5(""), "");
  EXPECT_EQ(FileOrTextMD5("abc"), "900150983CD24FB0D6963F7D28E17F72");
  TempDir dir;
  WriteFile(dir / "f.bin", "abc");
  // The path names an existing file, so its content is hashed; the three bytes give the same
  // digest as the text "abc" above.
  EXPECT_EQ(FileOrTextMD5(dir / "f.bin"), "900150983CD24FB0D6963F7D28E17F72");
  WriteFile(dir / "empty", "");
  EXPECT_EQ(FileOrTextMD5(dir / "empty"), "D41D8CD98F00B204E9800998ECF8427E");
  // A folder is not a file: its name is hashed as text.
  EXPECT_EQ(FileOrTextMD5(dir.path()).size(), 32u);
}

TEST(FilesFolders, FileOrTextMD5OfUnreadableFileRaises) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  TempDir dir;
  WriteFile(dir / "secret", "x");
  ::chmod((dir / "secret").c_str(), 0);
  // A file that exists but cannot be read has to raise. Hashing its name as text instead would
  // return a plausible digest of the wrong thing.
  EXPECT_THROW(FileOrTextMD5(dir / "secret"), ETolvaException);
}

TEST(FilesFolders, IsFolderWritable) {
  TempDir dir;
  EXPECT_TRUE(IsFolderWritable(dir.path()));
  EXPECT_TRUE(IsFolderWritable(dir.folder()));
  // The check must leave no chk.tmp behind after it succeeds. When a file of that name is already
  // there, the folder is reported as not writable.
  EXPECT_FALSE(std::filesystem::exists(dir / "chk.tmp"));
  WriteFile(dir / "chk.tmp", "");
  EXPECT_FALSE(IsFolderWritable(dir.folder()));
  EXPECT_FALSE(IsFolderWritable(dir / "missing"));
}

TEST(FilesFolders, CanOpenExclusive) {
  TempDir dir;
  // A file that does not exist counts as free, so a caller can ask before creating it; a folder
  // does not.
  EXPECT_TRUE(CanOpenExclusive(dir / "missing.xlsx"));
  WriteFile(dir / "free.xlsx", "x");
  EXPECT_TRUE(CanOpenExclusive(dir / "free.xlsx"));
  EXPECT_FALSE(CanOpenExclusive(dir.path()));

  WriteFile(dir / "flocked.xlsx", "x");
  // A flock belongs to the open file description and not to the process, so the lock taken here
  // also conflicts with a second open in the same process. That lets one test play both sides.
  const int fd = ::open((dir / "flocked.xlsx").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  EXPECT_FALSE(CanOpenExclusive(dir / "flocked.xlsx"));
  ::close(fd);
  // Closing the only descriptor released the lock, so the same file is free again.
  EXPECT_TRUE(CanOpenExclusive(dir / "flocked.xlsx"));

  WriteFile(dir / "edited.ods", "x");
  // Nothing is locked in the system here; the neighbouring file .~lock.edited.ods# alone makes the
  // document count as in use.
  WriteFile(dir / ".~lock.edited.ods#", "user");
  EXPECT_FALSE(CanOpenExclusive(dir / "edited.ods"));
}

TEST(FilesFolders, IsValidPathRejectsNamesTheFileSystemRefuses) {
  TempDir dir;
  // The export folder does not exist, so a path can be valid before anything is there.
  EXPECT_TRUE(IsValidPath(dir / "export/report.xlsx"));
  EXPECT_TRUE(IsValidPath(dir.path()));
  EXPECT_TRUE(IsValidPath(dir / "A_B c?.xlsx"));
  EXPECT_FALSE(IsValidPath(""));
  // One name of 300 characters is beyond the 255 bytes that common Linux file systems allow for a
  // path component.
  EXPECT_FALSE(IsValidPath(dir / std::string(300, 'x')));
  // The explicit length 3 keeps the zero byte inside the string; without it the text would end
  // after "a" and be an ordinary name.
  EXPECT_FALSE(IsValidPath(dir / std::string("a\0b", 3)));
}

TEST(FilesFolders, OpenMappedFile) {
  TempDir dir;
  // A missing file is an ordinary outcome and gives null, while a path that exists but is a folder
  // raises, as the end of the test shows.
  EXPECT_EQ(OpenMappedFile(dir / "missing"), nullptr);
  WriteFile(dir / "data", "mapped bytes");
  const auto mapped = OpenMappedFile(dir / "data");
  ASSERT_NE(mapped, nullptr);
  EXPECT_EQ(mapped->Data(), "mapped bytes");
  WriteFile(dir / "empty", "");
  // mmap refuses a length of zero, so an empty file cannot be mapped in the ordinary way. It still
  // has to give an object of size 0, so that null keeps meaning "missing".
  ASSERT_NE(OpenMappedFile(dir / "empty"), nullptr);
  EXPECT_EQ(OpenMappedFile(dir / "empty")->Size(), 0u);
  EXPECT_THROW(OpenMappedFile(dir.path()), ETolvaException);
}

TEST(FilesFolders, DeleteFolderTreeRemovesLinksNotTheirTargets) {
  TempDir dir;
  std::filesystem::create_directories(dir / "tree/sub");
  WriteFile(dir / "tree/sub/f", "x");
  std::filesystem::create_directories(dir / "keep");
  WriteFile(dir / "keep/k", "x");
  // The link lies inside the tree and points outside it. A deletion that followed it would take
  // keep/k away as well.
  std::filesystem::create_directory_symlink(dir / "keep", dir / "tree/link");
  DeleteFolderTree(dir / "tree");
  EXPECT_FALSE(std::filesystem::exists(dir / "tree"));
  EXPECT_TRUE(std::filesystem::exists(dir / "keep/k"));
  DeleteFolderTree(dir / "missing");  // ignored
  DeleteFolderTree("");
}

TEST(FilesFolders, CompanyReportFolder) {
  TReportFolderParts parts{"/home/u/Desktop/tolva/", "", ""};
  // Empty company and data file names are left out together with their slashes, so no doubled
  // slash appears.
  EXPECT_EQ(CompanyReportFolder(parts, "export"), "/home/u/Desktop/tolva/export/");
  parts.companyName = "Acme/Chem: a.s.";
  parts.dataFileName = "../Sklad 1";
  // The company comes before the report kind and the data file after it. Both are cleaned first,
  // so a slash in a name cannot add a folder level.
  EXPECT_EQ(CompanyReportFolder(parts, "export"),
            "/home/u/Desktop/tolva/Acme_Chem_ a.s./export/.._Sklad 1/");
  // A report path takes the place of the desktop folder and gets the slash it lacks.
  parts.reportPath = "/r";
  parts.companyName = "..";
  parts.dataFileName = "";
  EXPECT_EQ(CompanyReportFolder(parts, "labels"), "/r/__/labels/");
}

// RunExternal hands the target to xdg-open on a worker thread, without a shell;
// a stand-in xdg-open earlier in PATH records what it got.
TEST(FilesFolders, RunExternalStartsXdgOpenWithOneArgument) {
  // As in the program, the application exists before a worker thread first
  // touches Qt (the type check); otherwise that thread would count as Qt's
  // main thread and the later application would be made in the wrong one.
  testing_support::CoreApplication();
  TempDir dir;
  const std::string record = dir / "args";
  // It also records whether it inherited a descriptor of ours beyond 0, 1 and 2.
  WriteFile(dir / "xdg-open", "#!/bin/sh\nif [ -e /proc/$$/fd/9 ]; then leak=leak; else leak=none; fi\n"
                              "printf '%s|' \"$leak\" \"$#\" \"$@\" > '" + record + ".tmp'\nmv '" +
                                  record + ".tmp' '" + record + "'\n");
  ::chmod((dir / "xdg-open").c_str(), 0755);
  const char* oldPath = ::getenv("PATH");
  // The old entries stay behind the temporary folder because the script still has to find mv.
  const ScopedEnv path("PATH", dir.path() + ":" + (oldPath ? oldPath : "/usr/bin:/bin"));

  // The blanks, the semicolon and $(id) would split the name or run something if a shell ever read
  // it.
  const std::string document = dir / "report; rm -rf x $(id).pdf";
  WriteFile(document, "%PDF-1.4\n");
  const int inherited = ::open(document.c_str(), O_RDONLY);  // not close-on-exec
  ASSERT_GE(inherited, 0);
  // The copy gets a fixed number that the script can look for. A descriptor made by dup2 stays
  // open across exec, so the child would see it unless the launcher closes it.
  ASSERT_EQ(::dup2(inherited, 9), 9);
  RunExternal(document, "");
  // The launch runs on another thread and in another process, so the test waits up to about five
  // seconds, 500 times 10 ms. The script renames its finished .tmp file, so a record that exists
  // is complete.
  for (int i = 0; i < 500 && !std::filesystem::exists(record); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::ifstream in(record);
  std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ::close(9);
  ::close(inherited);
  // The fields are the leak check, the number of arguments and the argument itself, which is
  // expected as the canonical path.
  EXPECT_EQ(got, "none|1|" + std::filesystem::canonical(document).string() + "|");
}

}  // namespace
