// What the record editor relies on at the service: writes to code-list
// tables are checked against the caller's own rights again, whatever the
// client decided.
#include "service_fixture.h"

namespace json = boost::json;

namespace {

std::string StorageRow(const std::string& name) {
  return json::serialize(json::object{{"t", "storage"}, {"s", "demo"}, {"id", -1}, {"state", 1},
                                      {"data", json::array{json::object{{"t", name}, {"p", "Hala 1"}}}},
                                      {"lang", "A"}});
}

}  // namespace

using RecordEditorService = ServiceFixture;

TEST_F(RecordEditorService, CodeListWritesNeedTheRightAtTheService) {
  // jana may edit data files but not code lists; the administrator may. The
  // envelope claims every right for both: the service reads its own user table.
  const auto refused = Call(TServiceEndpoint::Db, "updatedata", StorageRow("Sklad J"), "valid", "demo", "jana");
  EXPECT_EQ(refused.status, 403) << refused.body;
  EXPECT_NE(refused.body.find("may not write"), std::string::npos) << refused.body;
  const auto stored = Call(TServiceEndpoint::Db, "updatedata", StorageRow("Sklad A"), "valid", "demo", "admin");
  EXPECT_EQ(stored.status, 200) << stored.body;
}
