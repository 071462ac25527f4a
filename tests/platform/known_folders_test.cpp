// Known folders mapped to XDG, with their fallbacks.
#include "platform/known_folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_dir.h"

namespace {

using testing_support::ScopedEnv;
using testing_support::TempDir;
using testing_support::WriteFile;

mode_t ModeOf(const std::string& path) {
  struct stat info{};
  ::lstat(path.c_str(), &info);
  return info.st_mode & 07777;
}

// A fresh HOME with every XDG variable unset unless a test sets it.
class KnownFoldersTest : public ::testing::Test {
 protected:
  TempDir home_;
  ScopedEnv homeEnv_{"HOME", home_.path()};
  ScopedEnv config_{"XDG_CONFIG_HOME", std::nullopt};
  ScopedEnv cache_{"XDG_CACHE_HOME", std::nullopt};
  ScopedEnv data_{"XDG_DATA_HOME", std::nullopt};
  ScopedEnv desktop_{"XDG_DESKTOP_DIR", std::nullopt};
  ScopedEnv documents_{"XDG_DOCUMENTS_DIR", std::nullopt};
};

TEST_F(KnownFoldersTest, FallbacksUnderHome) {
  const std::string h = home_.path();
  const std::pair<KnownFolder, std::string> cases[] = {
      {KnownFolder::Cache, h + "/.cache/"},
      {KnownFolder::ProgramData, h + "/.config/"},
      {KnownFolder::RoamingAppData, h + "/.config/"},
      {KnownFolder::LocalAppData, h + "/.local/share/"},
      {KnownFolder::Desktop, h + "/Desktop/"},
      {KnownFolder::Documents, h + "/Documents/"},
  };
  for (const auto& [folder, expected] : cases) {
    EXPECT_EQ(KnownFolderPath(folder), expected) << static_cast<int>(folder);
  }
  EXPECT_EQ(SettingsFolder(FolderOwner::User), h + "/.config/tolva/");
  EXPECT_EQ(SettingsFolder(FolderOwner::Service), "/var/lib/tolva/");
}

TEST_F(KnownFoldersTest, XdgVariablesWinAndRelativeOnesAreIgnored) {
  TempDir elsewhere;
  const ScopedEnv config("XDG_CONFIG_HOME", elsewhere / "conf");
  const ScopedEnv cache("XDG_CACHE_HOME", "relative/cache");
  const ScopedEnv desktop("XDG_DESKTOP_DIR", elsewhere / "Plocha");
  EXPECT_EQ(KnownFolderPath(KnownFolder::RoamingAppData), elsewhere / "conf/");
  EXPECT_EQ(SettingsFolder(FolderOwner::User), elsewhere / "conf/tolva/");
  EXPECT_EQ(KnownFolderPath(KnownFolder::Cache), home_ / ".cache/");
  EXPECT_EQ(KnownFolderPath(KnownFolder::Desktop), elsewhere / "Plocha/");
}

TEST_F(KnownFoldersTest, DesktopFromUserDirsFile) {
  std::filesystem::create_directories(home_ / ".config");
  WriteFile(home_ / ".config/user-dirs.dirs",
            "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Plocha\"\n"
            "XDG_DOCUMENTS_DIR=\"/srv/docs\"\n");
  EXPECT_EQ(KnownFolderPath(KnownFolder::Desktop), home_ / "Plocha/");
  EXPECT_EQ(KnownFolderPath(KnownFolder::Documents), "/srv/docs/");
}

TEST_F(KnownFoldersTest, IdentifiersMapThroughTheTable) {
  EXPECT_EQ(KnownFolderFromId("{B4BFCC3A-DB2C-424C-B029-7FE99A87C641}"), KnownFolder::Desktop);
  EXPECT_EQ(KnownFolderFromId("{b4bfcc3a-db2c-424c-b029-7fe99a87c641}"), KnownFolder::Desktop);
  EXPECT_EQ(KnownFolderFromId(kTemporaryFolderId), KnownFolder::Temporary);
  EXPECT_EQ(KnownFolderFromId("{00000000-0000-0000-0000-000000000000}"), std::nullopt);
  EXPECT_EQ(KnownFolderFromId(""), std::nullopt);
  EXPECT_EQ(GetKnownFolder("{62AB5D82-FDC1-4DC3-A9DD-070D1D495D97}"), home_ / ".config/");
  EXPECT_EQ(GetKnownFolder("{nonsense}"), "");
}

TEST_F(KnownFoldersTest, TemporaryFolderFallsBackThroughTempAndTmp) {
  TempDir temp;
  {
    const ScopedEnv tmpdir("TMPDIR", temp.path());
    EXPECT_EQ(GetKnownFolder(kTemporaryFolderId), temp.folder());
  }
  {
    const ScopedEnv tmpdir("TMPDIR", std::nullopt);
    EXPECT_EQ(KnownFolderPath(KnownFolder::Temporary), "/tmp/");
  }
  const ScopedEnv tmpdir("TMPDIR", temp / "missing");
  const ScopedEnv tempEnv("TEMP", temp / "missing-too");
  const ScopedEnv tmp("TMP", temp.path());
  EXPECT_EQ(KnownFolderPath(KnownFolder::Temporary), temp.folder());
}

TEST_F(KnownFoldersTest, DataFolderIsPrivate) {
  const std::string data = DataFolder();
  EXPECT_EQ(data, home_ / ".cache/TolvaJson/");
  EXPECT_EQ(ModeOf(data), 0700u);

  // An existing folder that others may read is tightened.
  ::chmod(data.c_str(), 0755);
  EXPECT_EQ(DataFolder(), data);
  EXPECT_EQ(ModeOf(data), 0700u);
}

TEST_F(KnownFoldersTest, DataFolderRefusesALinkInItsPlace) {
  TempDir target;
  std::filesystem::create_directories(home_ / ".cache");
  std::filesystem::create_directory_symlink(target.path(), home_ / ".cache/TolvaJson");
  EXPECT_EQ(DataFolder(), "");
  EXPECT_FALSE(EnsurePrivateFolder(""));
  WriteFile(home_ / "plainfile", "x");
  EXPECT_FALSE(EnsurePrivateFolder(home_ / "plainfile"));
}

}  // namespace
