// New data files through "updatedata": empty, copied with or without the
// workplace amounts, merged (the sources deleted on request), and refused
// when a source is not a file of the customer.
#include "service_fixture.h"

#include "register_files.h"

namespace json = boost::json;

namespace {

// Builds the order for one new row in the files table. It goes in with ID -1, and the ID it was
// stored under is read from the answer. What the new file is made from is decided by the keys in
// data.
std::string NewFile(const json::object& data) {
  return json::serialize(json::object{{"t", "files"}, {"s", "demo"}, {"id", -1}, {"state", 1},
                                      {"data", json::array{data}}, {"lang", "A"}});
}

}  // namespace

class DataFileOrders : public ServiceFixture {
 protected:
  // The table name is chosen by the service, so it is read from the first row of the first table
  // in the answer. It throws if the answer has another shape, so the status is checked first.
  std::string WrittenFileName(const TServiceResponse& r) {
    return std::string(json::parse(r.body).at("result").at(0).at("Rows").at(0).at("data").at("filename").as_string());
  }
  // RowsSince from 0 also returns deleted rows, which have state 0; those are left out here.
  std::vector<json::value> Products(const std::string& table) {
    std::vector<json::value> rows;
    for (const auto& row : service_->Database().RowsSince("demo", table, 0, ""))
      if (row.at("state") == 1) rows.push_back(row.at("data"));
    return rows;
  }
  std::size_t Files() { return RegisterFilesOf(service_->Database(), "demo").size(); }
};

TEST_F(DataFileOrders, EmptyCopiedAndCopiedWithoutAmounts) {
  const auto empty = Call(kDb, "updatedata", NewFile({{"name", "Nový"}, {"no", 1}}));
  ASSERT_EQ(empty.status, 200) << empty.body;
  EXPECT_TRUE(Products(WrittenFileName(empty)).empty());
  // A new file is a pair of tables. The workplace list must exist even when the file starts empty.
  EXPECT_TRUE(service_->Database().TableExists("demo", WrittenFileName(empty) + "_aoulist"));

  const std::size_t source = Products("t2000001").size();
  // The value goes in as cr: with "0" the copied products keep their workplace entries, with "1"
  // the same number of products arrives with empty lists.
  for (const char* without : {"0", "1"}) {
    const auto copy = Call(kDb, "updatedata",
                           NewFile({{"name", "Kopie"}, {"no", 1}, {"cf", "t2000001"}, {"cs", "demo"}, {"cr", without}}));
    ASSERT_EQ(copy.status, 200) << copy.body;
    const auto rows = Products(WrittenFileName(copy));
    ASSERT_EQ(rows.size(), source) << without;
    // The std::string makes this a comparison of text; two plain char pointers would be compared
    // by address.
    EXPECT_EQ(rows[0].at("aou").as_array().empty(), without == std::string("1")) << without;
    // cf is an instruction for this one order. The row is read back from the database to make sure
    // it was not stored along with the file's data.
    EXPECT_FALSE(json::parse(service_->Database().Row("demo", "files", json::parse(copy.body).at("result").at(0)
                                                      .at("Rows").at(0).at("id").as_int64())->data)
                     .as_object().contains("cf"));
  }
}

TEST_F(DataFileOrders, MergedFilesAndTheirWorkplacesFollow) {
  // Counted before the order, because the merge deletes both sources.
  const std::size_t a = Products("t2000001").size(), b = Products("t2000002").size();
  const std::size_t before = Files();
  // The list of sources in m is itself a JSON text inside a string, not an array. mr set to 1 asks
  // for the sources to be deleted.
  const auto merged = Call(kDb, "updatedata", NewFile({{"name", "Spojený"}, {"no", 1},
                                                       {"m", R"(["t2000001","t2000002"])"}, {"mr", 1}}));
  ASSERT_EQ(merged.status, 200) << merged.body;
  const std::string table = WrittenFileName(merged);
  const auto rows = Products(table);
  EXPECT_EQ(rows.size(), a + b);
  // Every workplace entry names a workplace of the merged file.
  std::set<std::string> places;
  // The IDs are turned into text because the products' entries hold the workplace ID as text in
  // their first place.
  for (const auto& row : service_->Database().RowsSince("demo", table + "_aoulist", 0, ""))
    places.insert(std::to_string(row.at("id").as_int64()));
  // The entries were written for the workplace lists of two different files, so after the merge
  // they must point into the one new list.
  for (const auto& row : rows)
    for (const auto& entry : row.at("aou").as_array())
      EXPECT_TRUE(places.contains(std::string(entry.as_array()[0].as_string()))) << json::serialize(entry);
  EXPECT_EQ(Files(), before - 1);  // two sources gone, one new
}

TEST_F(DataFileOrders, ForeignOrSingleSourcesStoreNothing) {
  const std::size_t before = Files();
  // In turn: a source in another customer's schema, a file that does not exist, a merge of a
  // single file, and a merge in which the second name is no register file.
  for (const json::object& data : {json::object{{"name", "X"}, {"cf", "t2000001"}, {"cs", "acme"}},
                                   json::object{{"name", "X"}, {"cf", "t9"}, {"cs", "demo"}},
                                   json::object{{"name", "X"}, {"m", R"(["t2000001"])"}},
                                   json::object{{"name", "X"}, {"m", R"(["t2000001","other"])"}}}) {
    const auto r = Call(kDb, "updatedata", NewFile(data));
    // Just the refusal matters here, not which status it has.
    EXPECT_NE(r.status, 200) << json::serialize(data);
    // Checked after each order, so the message names the one that stored something.
    EXPECT_EQ(Files(), before) << json::serialize(data);
  }
}
