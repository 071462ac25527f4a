// The inspection report's checks: statements against classes, the
// flammability class against the points (never read past the class names),
// limit lists compared by their entries with a CAS number.
#include <gtest/gtest.h>

#include "../records/seed_store.h"
#include "reporting/stored_data_checks.h"
#include "store/result_table.h"

using namespace reporting;

namespace {

class InspectionChecks : public SeedStore {
 protected:
  InspectionChecks() : SeedStore("CZ") {}
};

}  // namespace

TEST(InspectionData, FlammabilityClassAgainstThePoints) {
  const std::vector<std::string> names{"", "I", "II", "III", "IV", "I (bod varu pod 35 °C)"};
  const std::string pattern = "%|%|%";
  struct Case {
    const char* stored;
    const char* state;
    const char* flash;
    const char* boil;
    const char* finding;
  };
  const Case cases[] = {
      {"I", "[2]", "15", "80", ""},
      {"II", "[2]", "15", "80", "II|15|80"},
      {"III", "2", "60", "", ""},
      {"I (bod varu pod 35 °C)", "[2]", "-20", "30", ""},
      {"I", "[2]", "-20", "30", "I|-20|30"},
      // No flash point gives class 0, whose name is empty.
      {"", "[2]", "", "80", ""},
      {"II", "[2]", " ", "80", "II| |80"},
      // Only liquids are checked.
      {"IV", "[0]", "15", "80", ""},
      {"IV", "[1]", "15", "80", ""},
      {"IV", "", "15", "80", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CheckFlammabilityFinding(c.stored, c.state, c.flash, c.boil, names, pattern), c.finding)
        << c.stored << " " << c.state << " " << c.flash;
  // A class the names do not reach is unknown: no finding, nothing read past the list.
  EXPECT_EQ(CheckFlammabilityFinding("II", "[2]", "60", "", {"", "I"}, pattern), "");
  EXPECT_EQ(CheckFlammabilityFinding("II", "[2]", "60", "", {}, pattern), "");
}

TEST(InspectionData, LimitListsAreTheSameByTheirEntriesWithACAS) {
  const TPelRecords a{{1, "aceton", "mg/m3", "67-64-1", "800"}, {2, "bez CAS", "", "", "1"}};
  const TPelRecords b{{1, "aceton", "mg/m3", "67-64-1", "800"}};
  const TPelRecords c{{1, "aceton", "mg/m3", "67-64-1", "800"}, {3, "toluen", "mg/m3", "108-88-3", "200"}};
  EXPECT_TRUE(SamePelList(a, b));
  EXPECT_TRUE(SamePelList(b, a));
  EXPECT_FALSE(SamePelList(b, c));
  EXPECT_FALSE(SamePelList(c, b));
  EXPECT_TRUE(SamePelList({}, {}));
  EXPECT_FALSE(SamePelList({}, b));
}

TEST_F(InspectionChecks, StatementsAgainstTheirClasses) {
  SeedHazardTables();
  struct Case {
    const char* h;
    const char* classes;
    const char* finding;
  };
  const Case cases[] = {
      {R"(["H225","H319","H336","EUH066"])", "[21,67,83]", ""},
      // An EUH statement needs no class.
      {R"(["EUH066"])", "[]", ""},
      {R"(["H225","H300"])", "[21]", "<b>(H300)</b>: L"},
      {R"(["H225"])", "[21,67]", "<b>Eye Irrit. 2 (H319)</b>: L"},
      {"[]", "[]", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CheckClassificationFinding(reg, c.h, c.classes, "L", "CZ"), c.finding) << c.h << " " << c.classes;
}

TEST_F(InspectionChecks, SafetySheetNeedOnlyForDataFilesWithStatements) {
  SeedHazardTables();
  // Whatever the need of H225 is, a stored flag that disagrees is the finding.
  const bool needed = !CheckSafetySheetNeedFinding(reg, R"(["H225"])", false, "L", "ano", "ne", 0, "CZ").empty();
  EXPECT_EQ(CheckSafetySheetNeedFinding(reg, R"(["H225"])", needed, "L", "ano", "ne", 0, "CZ"), "");
  EXPECT_EQ(CheckSafetySheetNeedFinding(reg, R"(["H225"])", !needed, "L", "ano", "ne", 0, "CZ"),
            std::string("<b>") + (!needed ? "ano" : "ne") + "</b>: L");
  EXPECT_EQ(CheckSafetySheetNeedFinding(reg, R"(["H225"])", !needed, "L", "ano", "ne", 1, "CZ"), "");
  EXPECT_EQ(CheckSafetySheetNeedFinding(reg, "[]", true, "L", "ano", "ne", 0, "CZ"), "");
}

TEST_F(InspectionChecks, AnUnknownSourceOrFileFindsNothing) {
  EXPECT_EQ(BuildInspectionTable(reg, 0, "", "CZ", "demo")->RowCount(), 0);
  EXPECT_EQ(BuildInspectionTable(reg, 3, "t1", "CZ", "demo")->RowCount(), 0);
  // A name that is not a plain table name is not sent anywhere.
  EXPECT_EQ(BuildInspectionTable(reg, 0, "t1; drop", "CZ", "demo")->RowCount(), 0);
}

TEST_F(InspectionChecks, FindingsOfAnOpenFileInOrder) {
  SeedHazardTables();
  Seed(ldFiles, "files", "demo");
  ASSERT_EQ(reg.AddTable(ldtable0, 2000001), ldtable0);
  const std::string fileTable = reg.GetObject(ldtable0)->ServiceName();
  Put(ldtable0, R"([
    {"id":1,"lang":"A","data":{"prod_id":"1","nazev_prod":"Shodný","h":["H225"],"class":[21],"skupenstvi":2,
      "vzplanuti":"15","bVaru":"80","trida_horlavosti":"I"}},
    {"id":2,"lang":"A","data":{"prod_id":"2","nazev_prod":"Sporný","h":["H225","H300"],"class":[21],"skupenstvi":2,
      "vzplanuti":"60","bVaru":"","trida_horlavosti":"I"}}])");
  const auto found = BuildInspectionTable(reg, 0, fileTable, "CZ", "demo");
  ASSERT_NE(found, nullptr);
  std::vector<std::string> rows;
  for (int r = 1; r <= found->RowCount(); ++r) {
    const std::string finding(found->GetU(r, found->FieldIndex("c0")));
    rows.push_back(std::string(found->GetU(r, found->FieldIndex("prod_id"))) + " " + finding);
  }
  // The agreeing product finds nothing of these; the other its statement
  // first and its flammability class last (the need flag depends on the info list).
  ASSERT_GE(rows.size(), 2U);
  // The labels are the seed's.
  EXPECT_EQ(rows.front(), "2 <b>(H300)</b>: H věty neodpovídají třídám nebezpečnosti");
  EXPECT_EQ(rows.back(), "2 Uložená třída hořlavosti „I“ neodpovídá bodu vzplanutí 60 a bodu varu ");
  for (const auto& row : rows)
    if (row.rfind("1 ", 0) == 0) { EXPECT_EQ(row.find("třídám"), std::string::npos) << row; }
}
