// The service host's server list "service.ini".
#include "core/service_web_records.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace {

using testing_support::TempDir;
using testing_support::WriteFile;

TEST(ServiceWebRecords, IdentifiersAndListOperations) {
  TServiceWebRecords list;
  EXPECT_EQ(NextServerID(list, 1), "0001");
  EXPECT_EQ(AddServiceWebRecord(list, "8080", "[]", "[]", "1"), "0001");
  EXPECT_EQ(AddServiceWebRecord(list, "8081", "[]", "[]", "1", "0003"), "0003");
  EXPECT_EQ(AddServiceWebRecord(list, "8082", "[\"a\"]", "[1]", "0"), "0002");
  EXPECT_EQ(NextServerID(list, 12), "0012");
  ASSERT_EQ(list.size(), 3u);
  EXPECT_FALSE(list[2].Active);  // a new entry waits for the configuration tool
  EXPECT_EQ(list[2].WebFile, "");
  EXPECT_EQ(IndexOfServerID(list, "0003"), 1);
  EXPECT_EQ(IndexOfServicePort(list, "8082"), 2);
  EXPECT_EQ(IndexOfServicePort(list, "9999"), -1);
  DeleteServiceWebRecord(list, "0009");
  EXPECT_EQ(list.size(), 3u);
  DeleteServiceWebRecord(list, "0001");
  EXPECT_EQ(IndexOfServerID(list, "0001"), -1);
  EXPECT_EQ(NextServerID(list, 1), "0001");
}

TEST(ServiceWebRecords, JsonForm) {
  TServiceWebRecords list;
  EXPECT_EQ(ServiceWebRecordsToJSON(list), "[]");
  AddServiceWebRecord(list, "8080", "[\"x\"]", "[]", "1");
  list[0].Active = true;
  EXPECT_EQ(ServiceWebRecordsToJSON(list),
            R"([{"ServerID":"0001","Port":"8080","WebColumns":"[\"x\"]","WebCompany":"[]","WebFile":"","EnClass":"1","Active":true}])");
  TServiceWebRecords read;
  EXPECT_TRUE(ServiceWebRecordsFromJSON(read, ServiceWebRecordsToJSON(list)));
  EXPECT_EQ(read, list);
  for (const char* bad : {"", "{\"ServerID\":\"0001\"}", "[1,2", "not json", "[]"}) {
    EXPECT_FALSE(ServiceWebRecordsFromJSON(read, bad)) << bad;
    EXPECT_TRUE(read.empty()) << bad;
  }
}

TEST(ServiceWebRecords, FileInThePrivateServiceFolder) {
  TempDir dir;
  const std::string folder = dir.folder();
  TServiceWebRecords list;
  EXPECT_FALSE(LoadServiceWebRecords(list, folder));  // missing file: empty
  AddServiceWebRecord(list, "8080", "[]", "[]", "1");
  ASSERT_TRUE(SaveServiceWebRecords(list, folder));
  struct stat info{};
  ASSERT_EQ(::stat((folder + kServiceIniName).c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  TServiceWebRecords read;
  EXPECT_TRUE(LoadServiceWebRecords(read, folder));
  EXPECT_EQ(read, list);
  WriteFile(folder + kServiceIniName, "{\"ServerID\":\"0001\"}");
  EXPECT_FALSE(LoadServiceWebRecords(read, folder));

  // Without a data module the folder is the private "service" folder of the data folder.
  testing_support::ScopedEnv cache("XDG_CACHE_HOME", dir.path());
  EXPECT_EQ(ServiceFolder(), dir / "TolvaJson/service/");
  ASSERT_EQ(::stat((dir / "TolvaJson/service").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_EQ(ServiceFolder("/state/service"), "/state/service/");
}

}  // namespace
