// The settings file "tolva.ini" behind the settings table.
#include "store/file_data.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <filesystem>

#include "foundation/scramble_phrases.h"
#include "foundation/tolva_crypt.h"
#include "foundation/tolva_exception.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "support/temp_dir.h"

namespace json = boost::json;
namespace fs = std::filesystem;

namespace {

using testing_support::TempDir;
using testing_support::WriteFile;

class SettingsFile : public testing::Test {
 protected:
  // Each call builds a new registry, as a new start of the program would, and adding the table
  // reads or creates the file. The reference from an earlier call is invalid afterwards.
  TFileData& Open() {
    reg = std::make_unique<TAllData>(state);
    EXPECT_EQ(reg->AddTable(ldIni), ldIni);
    return *dynamic_cast<TFileData*>(reg->GetObject(ldIni));
  }
  std::string Path() const { return dir / "tolva.ini"; }
  // Reads the file without TFileData, so the tests see what is really on disk. XOR with the same
  // key table undoes the scrambling. A missing or damaged file makes json::parse throw.
  json::value ReadFile(const std::string& path) const {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    TolvaCrypt::TKeyTable table;
    TolvaCrypt::BuildKeyTable(DataFilePassPhrase(), table);
    TolvaCrypt::XorWithKeyTable(reinterpret_cast<std::uint8_t*>(bytes.data()), 0, bytes.size(), table);
    return json::parse(bytes);
  }
  // A failed ASSERT leaves only this helper; the calling test is marked as failed but runs on.
  void WriteScrambled(const std::string& path, const std::string& text) {
    ASSERT_TRUE(TolvaCrypt::WriteScrambledFile(path, text, DataFilePassPhrase()));
  }

  TempDir dir;
  // Declared before reg, so it outlives the registry built on it; it also carries the settings
  // over from one Open to the next.
  tState state;
  std::unique_ptr<TAllData> reg;
  // Must be set before Open, which looks for the file in this folder.
  void SetUp() override { state.IniPath = dir.folder(); }
};

TEST_F(SettingsFile, FirstStartWritesTheDefaults) {
  TFileData& ini = Open();
  EXPECT_EQ(ini.FileName(), "tolva.ini");
  EXPECT_EQ(ini.Folder(), dir.folder());
  const json::value file = ReadFile(Path());
  EXPECT_EQ(file.at("spin"), 10);
  EXPECT_EQ(file.at("useproxy"), false);
  EXPECT_EQ(file.at("url").as_string(), DefaultServiceUrl());
  // Compares names and order: the file must hold exactly the members of kSettingsMembers, in that
  // sequence.
  std::vector<std::string> names;
  for (const auto& m : file.as_object()) names.emplace_back(m.key());
  EXPECT_EQ(names, (std::vector<std::string>(std::begin(kSettingsMembers), std::end(kSettingsMembers))));
  EXPECT_EQ(state.Settings, file);
  struct stat info{};
  ASSERT_EQ(::stat(Path().c_str(), &info), 0);
  // Only the owner may read and write the file; the mask removes the file type bits from st_mode.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(SettingsFile, ReadsAnExistingFileAnyCase) {
  // The names differ from the known members only in case, and the values must still arrive under
  // url, spin and useproxy.
  WriteScrambled(Path(), R"({"URL":"http://127.0.0.1:1/","Spin":30,"UseProxy":true})");
  Open();
  EXPECT_EQ(SettingsText(state.Settings, "url"), "http://127.0.0.1:1/");
  EXPECT_EQ(SettingsInt(state.Settings, "spin"), 30);
  EXPECT_TRUE(SettingsBool(state.Settings, "useproxy"));
}

TEST_F(SettingsFile, DamagedFileFallsBackToOldThenDefaults) {
  // A broken file with a good ".old" beside it reads the ".old".
  WriteFile(Path(), "\x01\x02garbage");
  WriteScrambled(Path() + ".old", R"({"url":"http://old/","spin":5})");
  Open();
  EXPECT_EQ(SettingsText(state.Settings, "url"), "http://old/");

  // Both unusable (an empty object counts as missing): defaults, written at once.
  WriteScrambled(Path(), "{}");
  // The good ".old" from the first half has to go, or the settings would be read from it again.
  WriteFile(Path() + ".old", "");
  Open();
  EXPECT_EQ(SettingsInt(state.Settings, "spin"), 10);
  EXPECT_EQ(ReadFile(Path()).at("spin"), 10);
}

TEST_F(SettingsFile, SaveFromStateKeepsTheOldFile) {
  TFileData& ini = Open();
  // Three kinds of change: a known member, an unknown one that must not reach the file, and a
  // known one in capitals that is written as lic.
  state.Settings.as_object()["spin"] = 42;
  state.Settings.as_object()["unknown"] = "dropped";
  state.Settings.as_object()["LIC"] = "demo";
  ini.SaveIni(true);
  EXPECT_EQ(ReadFile(Path()).at("spin"), 42);
  EXPECT_FALSE(ReadFile(Path()).as_object().contains("unknown"));
  EXPECT_EQ(ReadFile(Path()).at("lic"), "demo");  // the installation's customer account stays
  // The defaults written by Open had spin 10, and the save moved that content to ".old" before 42
  // took its place.
  EXPECT_EQ(ReadFile(Path() + ".old").at("spin"), 10);  // the previous file, kept
  EXPECT_FALSE(fs::exists(Path() + ".tmp"));
}

TEST_F(SettingsFile, UnwritableFolderRaisesAndKeepsDefaultsInMemory) {
  // Even root cannot create files under /proc: a settings folder nobody can write.
  state.IniPath = "/proc/tolva-settings/";
  // The table is still created and the defaults are in the state, so the program can run without a
  // settings file.
  TFileData& ini = Open();  // the failed first write is logged, not thrown
  EXPECT_EQ(SettingsInt(state.Settings, "spin"), 10);
  try {
    // Unlike the first write, this save reports the failure to its caller. The code is checked
    // too, so that another ETolvaException does not pass for it.
    ini.SaveIni(true);
    ADD_FAILURE() << "no exception";
  } catch (const ETolvaException& e) {
    EXPECT_EQ(e.Code(), static_cast<int>(TError::Err_write_configfile));
  }
}

}  // namespace
