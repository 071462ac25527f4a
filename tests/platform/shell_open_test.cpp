// What the shell is allowed to open.
#include "platform/shell_open.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_dir.h"

namespace {

using testing_support::TempDir;
using testing_support::WriteFile;

// Checks which target ShellOpenTarget hands on for opening, where an empty string means refusal.
// Make writes real files with chosen content and permissions into a temporary folder, since the
// answer depends on what is on disk as well as on the name. The first argument is a file or web
// address, the second a folder that takes precedence.
class ShellOpenTargetTest : public ::testing::Test {
 protected:
  std::string Make(const std::string& name, const std::string& content, mode_t mode = 0644) {
    const std::string path = dir_ / name;
    WriteFile(path, content);
    ::chmod(path.c_str(), mode);
    // Accepted paths come back in canonical form, so the expected value must be canonical as well,
    // or a symbolic link in the temporary folder's own path would break the comparison.
    return std::filesystem::canonical(path).string();
  }
  TempDir dir_;
};

TEST_F(ShellOpenTargetTest, DocumentsAndWebAddressesAreOpened) {
  const std::string pdf = Make("report.pdf", "%PDF-1.4\n");
  const std::string text = Make("notes.txt", "plain text\n");
  EXPECT_EQ(ShellOpenTarget(pdf, ""), pdf);
  EXPECT_EQ(ShellOpenTarget(text, ""), text);
  EXPECT_EQ(ShellOpenTarget("https://example.com/a?b=1", ""), "https://example.com/a?b=1");
  EXPECT_EQ(ShellOpenTarget("HTTP://example.com", ""), "HTTP://example.com");
  // A relative name becomes its canonical path, so it never reads as an option.
  std::filesystem::create_directories(dir_ / "-n");
  const std::string dashed = Make("-n/x.txt", "x");
  EXPECT_EQ(ShellOpenTarget(dashed, ""), dashed);
}

TEST_F(ShellOpenTargetTest, FoldersWinOverFiles) {
  const std::string pdf = Make("report.pdf", "%PDF-1.4\n");
  const std::string folder = std::filesystem::canonical(dir_.path()).string();
  EXPECT_EQ(ShellOpenTarget(pdf, dir_.folder()), folder);
  EXPECT_EQ(ShellOpenTarget("", dir_.folder()), folder);
  EXPECT_EQ(ShellOpenTarget("", dir_ / "missing"), "");
  EXPECT_EQ(ShellOpenTarget("", pdf), "");  // a file is not a folder
}

TEST_F(ShellOpenTargetTest, RunnableThingsAreRefused) {
  // Several entries differ from an accepted file in one respect: script.txt is not executable but
  // starts with "#!", and doc.pdf has PDF content but mode 0744. The ELF literal is split because
  // "\x7FE" would be read as one hex escape.
  const std::string cases[] = {
      Make("tool", "\x7F" "ELF\x02\x01\x01", 0755),
      Make("run.sh", "#!/bin/sh\necho hi\n", 0755),
      Make("script.txt", "#!/bin/sh\necho hi\n", 0644),
      Make("app.desktop", "[Desktop Entry]\nType=Application\nExec=xterm\n"),
      Make("doc.pdf", "%PDF-1.4\n", 0744),
      "",
      "file:///etc/passwd",
      "mailto:a@example.com",
      "javascript:alert(1)",
      "https://",
      "https://example.com/a b",
      dir_ / "missing.pdf",
  };
  for (const std::string& target : cases) EXPECT_EQ(ShellOpenTarget(target, ""), "") << target;
  // The link's harmless name must not decide: it leads to the desktop entry refused above.
  std::filesystem::create_symlink(dir_ / "app.desktop", dir_ / "harmless.pdf");
  EXPECT_EQ(ShellOpenTarget(dir_ / "harmless.pdf", ""), "");
  EXPECT_FALSE(ShellOpen("", ""));
}

}  // namespace
