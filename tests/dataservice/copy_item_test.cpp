// "copyitem": an item copied or moved between the demo customer's register
// files, with its number, workplaces and the refusals that store nothing.
#include <gtest/gtest.h>

#include "service_fixture.h"

namespace json = boost::json;

namespace {

// Sends the requests through the whole service and then looks into its database, so that answer
// and stored rows are checked against each other.
class CopyItem : public ServiceFixture {
 protected:
  // The same schema goes in as source and target, so the case with another customer's schema
  // changes both at once.
  static std::string Request(const char* operation, std::int64_t id, const char* source, const char* target,
                             int addAou = 1, int useAou = 1, const char* schema = "demo") {
    return json::serialize(json::object{{"operation", operation}, {"id", id}, {"ss", schema}, {"source", source},
                                        {"ts", schema}, {"target", target}, {"addaou", addAou}, {"useaou", useAou}});
  }
  // The one row of the answer's table.
  static json::object NewRow(const TServiceResponse& r) {
    // Kept in a local variable because table refers into it; the row is returned by value and
    // outlives both.
    const json::value payload = Payload(r);
    const json::object& table = payload.as_array().at(0).as_object();
    EXPECT_EQ(table.at("schema"), "demo");
    return table.at("Rows").as_array().at(0).as_object();
  }
  std::optional<TServiceRow> Stored(const char* table, std::int64_t id) {
    return service_->Database().Row("demo", table, id);
  }
};

// A copy is a new row under an ID of its own, which is known from the answer alone and is looked
// up in the target table from there.
TEST_F(CopyItem, CopyGetsTheNextNumberOfTheTargetAndKeepsTheSource) {
  const auto r = Call(kDb, "copyitem", Request("copy", 2000001, "t2000001", "t2000002"));
  ASSERT_EQ(r.status, 200) << r.body;
  const json::object row = NewRow(r);
  const json::object& data = row.at("data").as_object();
  EXPECT_EQ(data.at("nazev_prod"), "Aceton technický");
  EXPECT_EQ(data.at("prod_id"), "22");  // the target holds numbers 1 to 21
  EXPECT_EQ(data.at("aou").as_array().size(), 2u);
  EXPECT_TRUE(Stored("t2000001", 2000001).has_value());
  // to_number accepts the ID whichever integer kind the parser chose for it.
  EXPECT_TRUE(Stored("t2000002", row.at("id").to_number<std::int64_t>()).has_value());
}

TEST_F(CopyItem, WorkplaceFlagsDecideTheAssignments) {
  struct Case {
    int addAou, useAou;
    std::size_t assignments;
    const char* firstAmount;
  };
  // Without addaou there are no assignments, whatever useaou says. With addaou both assignments
  // come along, and useaou decides whether the first amount stays 1200 or becomes 0.
  for (const Case& c : {Case{0, 0, 0, ""}, Case{0, 1, 0, ""}, Case{1, 0, 2, "0"}, Case{1, 1, 2, "1200"}}) {
    SCOPED_TRACE(std::to_string(c.addAou) + "/" + std::to_string(c.useAou));
    // Source and target are the same file here: a copy may do that, while a move into its own file
    // is refused with 400 in the last test.
    const auto r = Call(kDb, "copyitem", Request("copy", 2000001, "t2000001", "t2000001", c.addAou, c.useAou));
    ASSERT_EQ(r.status, 200) << r.body;
    const json::object row = NewRow(r);
    const json::object& data = row.at("data").as_object();
    const json::array& aou = data.at("aou").as_array();
    ASSERT_EQ(aou.size(), c.assignments);
    // The array is empty in the first two cases, so there is no first entry to look at.
    if (c.assignments) {
      EXPECT_EQ(aou[0].as_array()[1], c.firstAmount);
    }
  }
}

// The item gets a new ID in the target, so the old ID is checked in the source and the answer's ID
// in the target.
TEST_F(CopyItem, MoveTakesTheItemOutOfTheSource) {
  const auto r = Call(kDb, "copyitem", Request("move", 2000003, "t2000001", "t2000002"));
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_FALSE(Stored("t2000001", 2000003).has_value());
  EXPECT_TRUE(Stored("t2000002", NewRow(r).at("id").to_number<std::int64_t>()).has_value());
}

TEST_F(CopyItem, RefusalsStoreNothing) {
  // Taken before the first request and compared once after the last, so a row stored by any of the
  // refused requests would show.
  const std::size_t before = service_->Database().RowsSince("demo", "t2000002", 0, {}).size();
  struct Case {
    const char* what;
    std::string payload;
    const char* user;
    int status;
  };
  // The expected statuses separate the reasons: 403 for what the user may not do, 400 for an order
  // that makes no sense, 404 for a file or an item that does not exist.
  const Case cases[] = {
      {"a user without the edit right", Request("copy", 2000001, "t2000001", "t2000002"), "WebService", 403},
      {"moving into its own file", Request("move", 2000001, "t2000002", "t2000002"), "admin", 400},
      {"an unknown operation", Request("clone", 2000001, "t2000001", "t2000002"), "admin", 400},
      {"a table that is no register file", Request("copy", 2000001, "users", "t2000002"), "admin", 404},
      {"a target that is no register file", Request("copy", 2000001, "t2000001", "users"), "admin", 404},
      {"an item that is not there", Request("copy", 2999999, "t2000001", "t2000002"), "admin", 404},
      {"another customer's schema", Request("copy", 2000001, "t2000001", "t2000002", 1, 1, "acme"), "admin", 403},
  };
  for (const Case& c : cases) {
    const auto r = Call(kDb, "copyitem", c.payload, "valid", "demo", c.user);
    // EXPECT and not ASSERT, so one wrong status does not hide the cases after it.
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body;
  }
  EXPECT_EQ(service_->Database().RowsSince("demo", "t2000002", 0, {}).size(), before);
  // Several of the refused requests name this item, one of them as a move; it must still be in its
  // file.
  EXPECT_TRUE(Stored("t2000001", 2000001).has_value());
}

}  // namespace
