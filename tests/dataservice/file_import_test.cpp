// "tableimport" with a data file's exchange form: rows updated by their IDs
// only when every ID is a row of that file, or the file's rows replaced.
#include <map>

#include "service_fixture.h"

namespace json = boost::json;

namespace {

using ImportedRows = std::vector<std::pair<std::int64_t, json::value>>;

// Builds export texts in JSON, sends them through "tableimport" and then reads the database
// directly to see what changed. With "empty" set to "0" rows are matched by ID, with "1" the
// file's content is replaced first. The builders can write wrong counts on purpose: a negative
// count means the real number of rows, another value goes into the text as it is. The refusal
// tests compare the data before and after, because a status alone would not show a half-finished
// import.
std::string FileExportText(const std::string& remote, const ImportedRows& rows, std::int64_t rowCount = -1) {
  json::array records;
  for (const auto& [id, data] : rows)
    records.push_back(json::object{{"ID", id}, {"Data", data}, {"Lang", "A"}, {"IndexInt", 0},
                                   {"IndexChar", ""}});
  return json::serialize(json::object{{"FileName", "x"}, {"RemoteFileName", remote},
                                      {"RowCount", rowCount < 0 ? static_cast<std::int64_t>(rows.size()) : rowCount},
                                      {"AouCount", 0}, {"TimeStamp", "2026-12-16T05:00:00"},
                                      {"Rows", records}, {"Aou", json::array{}}});
}

// The export goes in as a string, so the service parses JSON within JSON. The table parameter is
// the target of the import and may differ from the RemoteFileName inside the export.
std::string ImportPayload(const std::string& data, const char* empty, const char* table = "t2000001") {
  return json::serialize(json::object{{"table", table}, {"lic", "demo"}, {"empty", empty}, {"data", data}});
}

}  // namespace

class FileImport : public ServiceFixture {
 protected:
  // A row that does not exist gives an empty string, so a deleted row shows up as a difference in
  // the comparisons.
  std::string DataOf(std::int64_t id) {
    const auto row = service_->Database().Row("demo", "t2000001", id);
    return row ? row->data : std::string();
  }
};

TEST_F(FileImport, RowsOfTheFileAreUpdatedByTheirIDs) {
  const ImportedRows rows{{2000001, json::object{{"prod_id", "1"}, {"nazev_prod", "Aceton"},
                                                 {"aou", json::parse(R"([["2000001","1","2","3"]])")}}}};
  const auto r = Call(kDb, "tableimport", ImportPayload(FileExportText("t2000001", rows), "0"));
  ASSERT_EQ(r.status, 200) << r.body;
  // Compared as parsed values, so spacing in the stored text does not matter.
  EXPECT_EQ(json::parse(DataOf(2000001)).at("aou"), json::parse(R"([["2000001","1","2","3"]])"));
  EXPECT_NE(DataOf(2000002), "");  // the others stay
}

TEST_F(FileImport, ForeignIDsOrFilesAndWrongCountsChangeNothing) {
  const std::string before = DataOf(2000001);
  const json::value changed = json::object{{"prod_id", "1"}, {"nazev_prod", "changed"}};
  // The first case pairs the valid ID 2000001 with an unknown one and expects the valid row
  // untouched: one foreign ID refuses the whole import. The wrong count (2 for one row) is sent
  // with "1", so the check has to come before the old rows are emptied.
  struct Case {
    const char* what;
    std::string payload;
    int status;
  } cases[] = {
      {"an ID that is no row of the file",
       ImportPayload(FileExportText("t2000001", ImportedRows{{2000001, changed}, {2999999, changed}}), "0"),
       404},
      {"a global ID", ImportPayload(FileExportText("t2000001", ImportedRows{{5, changed}}), "0"), 404},
      {"rows exported from another file",
       ImportPayload(FileExportText("t2000002", ImportedRows{{2000001, changed}}), "0"), 400},
      {"a count that does not match",
       ImportPayload(FileExportText("t2000001", ImportedRows{{2000001, changed}}, 2), "1"), 400},
      {"a row without its record", ImportPayload(FileExportText("t2000001", ImportedRows{{2000001, "x"}}), "1"), 400},
      {"a file of another customer", ImportPayload(FileExportText("t9", ImportedRows{{2000001, changed}}), "1", "t9"),
       404},
  };
  // The cases share one service, so a change let through by one case would also be noticed in
  // those after it.
  for (const auto& c : cases) {
    const auto r = Call(kDb, "tableimport", c.payload);
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body;
    EXPECT_EQ(DataOf(2000001), before) << c.what;
  }
}

TEST_F(FileImport, EmptyFirstReplacesTheFilesRows) {
  const ImportedRows rows{{2000001, json::object{{"prod_id", "A"}, {"nazev_prod", "Nový"}}},
                          {0, json::object{{"prod_id", "B"}, {"nazev_prod", "Druhý"}}}};
  // The export names t2000002 but goes into t2000001. That is refused when updating by ID, as
  // tested above, yet allowed here because the old rows are replaced anyway.
  const auto r = Call(kDb, "tableimport", ImportPayload(FileExportText("t2000002", rows), "1"));
  ASSERT_EQ(r.status, 200) << r.body;
  // Only rows with state 1 are counted, and they are sorted because the order of the answer is not
  // what is tested. An incoming ID of 0 is accepted and gives a row like the other.
  std::vector<std::string> names;
  for (const auto& row : service_->Database().RowsSince("demo", "t2000001", 0, ""))
    if (row.at("state") == 1) names.emplace_back(row.at("data").at("nazev_prod").as_string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Druhý", "Nový"}));
}

namespace {

// One language version of a workplace; versions of the same workplace share the id.
struct ImportedWorkplaceRow {
  std::int64_t id;
  const char* lang;
  json::value data;
};

// Takes the product export and overwrites its empty workplace part. A negative aouCount again
// stands for the real number.
std::string FileExportWithWorkplaces(const ImportedRows& rows, const std::vector<ImportedWorkplaceRow>& places,
                                     std::int64_t aouCount = -1) {
  json::value file = json::parse(FileExportText("t2000001", rows));
  json::array aou;
  for (const auto& p : places)
    aou.push_back(json::object{{"ID", p.id}, {"Data", p.data}, {"Lang", p.lang}, {"IndexInt", 0}, {"IndexChar", ""}});
  // The size has to be read before the array is moved away in the next statement.
  file.as_object()["AouCount"] = aouCount < 0 ? static_cast<std::int64_t>(aou.size()) : aouCount;
  file.as_object()["Aou"] = std::move(aou);
  return json::serialize(file);
}

}  // namespace

TEST_F(FileImport, EmptyFirstReplacesTheWorkplaceListAndTheEntriesFollowIt) {
  // Exported from another customer's file: its workplace IDs mean nothing here.
  const ImportedRows rows{
      {7000001, json::object{{"prod_id", "A"}, {"nazev_prod", "Nový"},
                             {"aou", json::parse(R"([["7000002","1","2","3"],["7000009","4","5","6"]])")}}}};
  const json::value hall = json::object{{"aou", "Hala"}};
  // 7000002 has the same text in both languages, 7000003 has two different ones: four rows come in
  // and three are expected.
  const std::vector<ImportedWorkplaceRow> places{{7000002, "CZ", hall}, {7000002, "EN", hall},
                                                 {7000003, "CZ", json::object{{"aou", "Dílna"}}},
                                                 {7000003, "EN", json::object{{"aou", "Workshop"}}}};
  const auto r = Call(kDb, "tableimport", ImportPayload(FileExportWithWorkplaces(rows, places), "1"));
  ASSERT_EQ(r.status, 200) << r.body;

  // Expected keys are "A Hala", "CZ Dílna" and "EN Workshop": the two equal versions merge under
  // language "A", while the differing ones stay separate rows with a common ID.
  std::map<std::string, std::int64_t> workplaces;  // "lang name" -> ID
  for (const auto& row : service_->Database().RowsSince("demo", "t2000001_aoulist", 0, ""))
    if (row.at("state") == 1)
      workplaces[std::string(row.at("lang").as_string()) + " " +
                 std::string(row.at("data").at("aou").as_string())] = row.at("id").to_number<std::int64_t>();
  ASSERT_EQ(workplaces.size(), 3u) << "the old workplaces are gone, a workplace alike in all languages is one row";
  ASSERT_TRUE(workplaces.contains("A Hala"));
  EXPECT_EQ(workplaces["CZ Dílna"], workplaces["EN Workshop"]);
  // The workplace gets an ID of this service; the imported number is used only to link entries to
  // it.
  EXPECT_NE(workplaces["A Hala"], 7000002);

  std::vector<std::string> entries;
  for (const auto& row : service_->Database().RowsSince("demo", "t2000001", 0, ""))
    if (row.at("state") == 1) entries.push_back(json::serialize(row.at("data").at("aou")));
  // The first element of an entry is the workplace ID. 7000002 is rewritten to the new ID of Hala
  // with "1","2","3" kept; 7000009 is not among the imported workplaces, so its entry is dropped.
  const std::string hallID = std::to_string(workplaces["A Hala"]);
  EXPECT_EQ(entries, (std::vector<std::string>{R"([[")" + hallID + R"(","1","2","3"]])"}))
      << "the entry follows its workplace; one of an unlisted workplace goes";
}

TEST_F(FileImport, ABrokenWorkplaceListChangesNothing) {
  // Serializes the whole list, so an added, removed or altered workplace makes the text differ.
  const auto listed = [&] { return json::serialize(service_->Database().RowsSince("demo", "t2000001_aoulist", 0, "")); };
  const std::string before = listed(), product = DataOf(2000001);
  const ImportedRows rows{{0, json::object{{"prod_id", "A"}, {"nazev_prod", "Nový"}}}};
  const json::value hall = json::object{{"aou", "Hala"}};
  // Each case breaks one thing and leaves the rest valid. The last one has a good workplace list
  // but a bad product, so the list must not be replaced before the products are checked.
  struct Case {
    const char* what;
    std::string data;
  } cases[] = {
      {"a count that does not match", FileExportWithWorkplaces(rows, {{7000002, "CZ", hall}}, 2)},
      {"a workplace without its record", FileExportWithWorkplaces(rows, {{7000002, "CZ", "Hala"}})},
      {"a workplace without a language", FileExportWithWorkplaces(rows, {{7000002, "", hall}})},
      {"a workplace without an ID", FileExportWithWorkplaces(rows, {{0, "CZ", hall}})},
      {"a product without its record", FileExportWithWorkplaces(ImportedRows{{0, "x"}}, {{7000002, "CZ", hall}})},
  };
  for (const auto& c : cases) {
    // Sent with "1", the mode that would remove the old rows; both the workplaces and the product
    // are compared because a refusal has to leave both parts alone.
    const auto r = Call(kDb, "tableimport", ImportPayload(c.data, "1"));
    EXPECT_EQ(r.status, 400) << c.what << ": " << r.body;
    EXPECT_EQ(listed(), before) << c.what;
    EXPECT_EQ(DataOf(2000001), product) << c.what;
  }
}
