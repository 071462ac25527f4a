// Class limit rows of a substance: each H statement goes to the first class
// whose hazard rows show it, and to one class only.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "../records/seed_store.h"
#include "records/dossier_info.h"
#include "reporting/register_rows.h"

using namespace reporting;

namespace {

// Opens the store for "CZ" and seeds the hazard tables in the constructor, so reg already holds
// the hazard rows when a test body calls BuildClassLimitRows.
class ClassLimitRows : public SeedStore {
 protected:
  ClassLimitRows() : SeedStore("CZ") { SeedHazardTables(); }
};

}  // namespace

TEST_F(ClassLimitRows, EachStatementGoesToOneClass) {
  struct Case {
    std::vector<std::string> classes, h;
    std::vector<std::string> given;
  };
  // In the first case H225 goes to class 21 and H319 to 67, which leaves 83 with an empty text. A
  // repeated class gets nothing the second time, and without classes there are no rows, whatever
  // statements the substance has.
  const Case cases[] = {
      {{"21", "67", "83"}, {"H319", "H225"}, {R"(["H225"])", R"(["H319"])", ""}},
      {{"21", "21"}, {"H225"}, {R"(["H225"])", ""}},
      {{"67"}, {"H225"}, {""}},
      {{}, {"H225"}, {}},
  };
  for (const Case& c : cases) {
    TDossierInfo dossier;
    dossier.Classes = c.classes;
    dossier.H = c.h;
    dossier.MFactors.assign(c.classes.size(), 10);
    dossier.SclLow.assign(c.classes.size(), 0.25);
    dossier.SclHigh.assign(c.classes.size(), 100);
    const auto rows = BuildClassLimitRows(reg, dossier, "CZ");
    // Asserted, because the loop indexes given and classes by row number.
    ASSERT_EQ(rows.size(), c.given.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const auto row = boost::json::parse(rows[i]).as_object();
      EXPECT_EQ(row.at("cl").as_string(), c.classes[i]);
      EXPECT_EQ(row.at("m").as_int64(), 10);
      EXPECT_DOUBLE_EQ(row.at("sllow").as_double(), 0.25);
      // The statements are a JSON array kept as text inside the row's JSON, so they are compared
      // as a string; a class without any has "" and not "[]".
      EXPECT_EQ(row.at("h").as_string(), c.given[i]) << rows[i];
    }
  }
}
