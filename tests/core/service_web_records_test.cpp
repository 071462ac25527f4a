// The service host's server list "service.ini".
#include "core/service_web_records.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace {

using testing_support::TempDir;
using testing_support::WriteFile;

// Takes the service host's server list from single entries to the file on disk. The list is a
// plain vector owned by the caller; the functions add, find and delete entries by identifier or
// port, and turn the whole list into JSON text and back. That text is what the file holds and what
// the service state carries as its configuration. Reading replaces the list, and a refused text
// leaves it empty.
TEST(ServiceWebRecords, IdentifiersAndListOperations) {
  TServiceWebRecords list;
  EXPECT_EQ(NextServerID(list, 1), "0001");
  EXPECT_EQ(AddServiceWebRecord(list, "8080", "[]", "[]", "1"), "0001");
  EXPECT_EQ(AddServiceWebRecord(list, "8081", "[]", "[]", "1", "0003"), "0003");
  // Without a given identifier the lowest free one is taken: 0001 and 0003 are in use, so this
  // becomes 0002. The entry still goes to the end of the list, which is ordered by adding and not
  // by identifier.
  EXPECT_EQ(AddServiceWebRecord(list, "8082", "[\"a\"]", "[1]", "0"), "0002");
  // The number is where the search starts; 12 is free and comes back padded to four digits.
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
  // A deleted identifier is given out again, so it names a server only as long as its entry
  // exists.
  EXPECT_EQ(NextServerID(list, 1), "0001");
}

TEST(ServiceWebRecords, JsonForm) {
  TServiceWebRecords list;
  EXPECT_EQ(ServiceWebRecordsToJSON(list), "[]");
  AddServiceWebRecord(list, "8080", "[\"x\"]", "[]", "1");
  list[0].Active = true;
  // WebColumns and WebCompany are JSON kept as strings, hence the escaped quotes in place of a
  // nested array.
  EXPECT_EQ(ServiceWebRecordsToJSON(list),
            R"([{"ServerID":"0001","Port":"8080","WebColumns":"[\"x\"]","WebCompany":"[]","WebFile":"","EnClass":"1","Active":true,)"
            R"("AccessKey":"","CorsOrigins":"","ServerNames":""}])");
  TServiceWebRecords read;
  EXPECT_TRUE(ServiceWebRecordsFromJSON(read, ServiceWebRecordsToJSON(list)));
  EXPECT_EQ(read, list);
  // The list still holds an entry before the first text, so this also shows that a refusal clears
  // it. "[]" is well-formed but gives false too: the result means that there are entries to use.
  for (const char* bad : {"", "{\"ServerID\":\"0001\"}", "[1,2", "not json", "[]"}) {
    EXPECT_FALSE(ServiceWebRecordsFromJSON(read, bad)) << bad;
    EXPECT_TRUE(read.empty()) << bad;
  }
}

TEST(ServiceWebRecords, PortsKeysAndStateForTheChannel) {
  TServiceWebRecords list;
  AddServiceWebRecord(list, "8080", "[]", "[]", "1");
  AddServiceWebRecord(list, "8082", "[]", "[]", "1");
  // A port must be all digits, from 1024 to 65535, and not belong to another entry. 0001 may keep
  // its own 8080 but not take 8082 from 0002, while 0003, not yet in the list, may have the free
  // 8081.
  const struct {
    const char* id;
    const char* port;
    bool valid;
  } ports[] = {{"0001", "8080", true},  {"0001", "8082", false}, {"0003", "8081", true}, {"0001", "1023", false},
               {"0001", "1024", true},  {"0001", "65535", true}, {"0001", "65536", false}, {"0001", "80a", false},
               {"0001", "", false},     {"0001", "-8080", false}, {"0001", " 8081", false}};
  for (const auto& c : ports) EXPECT_EQ(ValidServicePort(list, c.id, c.port), c.valid) << c.id << " " << c.port;
  EXPECT_EQ(FreeServicePort(list), "8081");
  AddServiceWebRecord(list, "8081", "[]", "[]", "1");
  // The gap at 8081 was filled first; with 8080 to 8082 taken the search moves on to 8083.
  EXPECT_EQ(FreeServicePort(list), "8083");

  EXPECT_EQ(SplitListText(" a.example, b.example\tc "), (std::vector<std::string>{"a.example", "b.example", "c"}));
  EXPECT_TRUE(SplitListText(" , ").empty());
  list[0].AccessKey = "secret-key";
  // Only the first entry has a key, so the text shows both the masked and the empty form.
  const std::string logged = ServiceWebRecordsForLog(list);
  EXPECT_EQ(logged.find("secret-key"), std::string::npos);
  EXPECT_NE(logged.find(R"("AccessKey":"***")"), std::string::npos);
  EXPECT_NE(logged.find(R"("AccessKey":"")"), std::string::npos);  // no key: nothing to hide

  const TServiceState state{"/c/", "/t/", "/s/", ServiceWebRecordsToJSON(list), "2026-12-15T10:00:00"};
  TServiceState read;
  ASSERT_TRUE(ServiceStateFromJSON(read, ServiceStateToJSON(state)));
  EXPECT_EQ(ServiceStateToJSON(read), ServiceStateToJSON(state));
  EXPECT_EQ(ServiceStateToJSON(state).rfind(R"({"Cache":"/c/","Temp":"/t/","Service":"/s/","Config":)", 0), 0u);
  EXPECT_FALSE(ServiceStateFromJSON(read, "[]"));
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
  // The mask drops the file type bits. Only the owner may read the file, since entries can hold
  // access keys.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  TServiceWebRecords read;
  EXPECT_TRUE(LoadServiceWebRecords(read, folder));
  EXPECT_EQ(read, list);
  // Valid JSON, but a single object and not a list, so loading refuses it.
  WriteFile(folder + kServiceIniName, "{\"ServerID\":\"0001\"}");
  EXPECT_FALSE(LoadServiceWebRecords(read, folder));

  // Without a data module the folder is the private "service" folder of the data folder.
  testing_support::ScopedEnv cache("XDG_CACHE_HOME", dir.path());
  // The call also creates the folder, which the stat below relies on.
  EXPECT_EQ(ServiceFolder(), dir / "TolvaJson/service/");
  ASSERT_EQ(::stat((dir / "TolvaJson/service").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  // A given folder gets its closing slash, because file names are appended directly.
  EXPECT_EQ(ServiceFolder("/state/service"), "/state/service/");
}

}  // namespace
