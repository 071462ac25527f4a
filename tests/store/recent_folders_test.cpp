// The remembered folders of the file dialogs.
#include <gtest/gtest.h>

#include <filesystem>

#include <boost/json.hpp>

#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/recent_folders.h"

namespace json = boost::json;

TEST(RecentFolders, RememberedPerKeyElseTheCurrentFolder) {
  tState state;
  TAllData tables(state);
  // The test marks the store as open by hand and adds the settings table. The second test does
  // neither, and there storing returns false.
  tables.StoreOpened = true;
  ASSERT_EQ(tables.AddTable(ldLocalIni), ldLocalIni);
  const std::string here = std::filesystem::current_path().string();

  EXPECT_EQ(LoadLastFolder(tables, "pathimport"), here);  // no row yet
  EXPECT_TRUE(StoreLastFolder(tables, "pathimport", "/data/import"));
  EXPECT_TRUE(StoreLastFolder(tables, "pathimg", ""));
  EXPECT_TRUE(StoreLastFolder(tables, "pathimport", "/data/new"));  // replaces, keeps "pathimg"

  EXPECT_EQ(LoadLastFolder(tables, "pathimport"), "/data/new");
  EXPECT_EQ(LoadLastFolder(tables, "pathimg"), "");  // an empty folder stays empty
  EXPECT_EQ(LoadLastFolder(tables, "pathexport"), here);
  // The folders share one row, each key being a member of its document. Storing a key rewrites
  // that member and leaves the others, so three calls still give one row.
  EXPECT_EQ(tables.GetObject(ldLocalIni)->Count(), 1);
  EXPECT_EQ(json::parse(tables.LocalRowData(kRecentFoldersRow).value()),
            (json::object{{"n", "recentopenfiles"}, {"pathimport", "/data/new"}, {"pathimg", ""}}));
}

// A missing table is an ordinary case: storing reports false without raising, and loading falls
// back to the current folder, so a dialog still has a place to open.
TEST(RecentFolders, WithoutTheSettingsTableNothingFails) {
  tState state;
  TAllData tables(state);
  EXPECT_FALSE(StoreLastFolder(tables, "pathimport", "/data"));
  EXPECT_EQ(LoadLastFolder(tables, "pathimport"), std::filesystem::current_path().string());
}
