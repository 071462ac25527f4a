// Dossier records: the seed's dossier rows with their DNEL and PNEC values,
// the service's dossier document, H codes per class, the dossier JSON and
// the CMR and P-code groupings.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "records/dossier_info.h"
#include "seed_store.h"

namespace json = boost::json;

namespace {

// Checks how a dossier record is filled and turned back into text. The fixture seeds the hazard
// tables and the demo dossier rows, so loading by ID and the class and H code lookups both go
// through the shared reg. One test loads rows from the store, one parses a service document with a
// separate studies document, and one fills the record's parallel lists by hand. The DossierJSON
// tests start from a bare record and need no store.
class Dossiers : public SeedStore {
 protected:
  Dossiers() {
    SeedHazardTables();
    Seed(ldECCSInfo, "eccsinfo", "demo");
  }
};

TEST_F(Dossiers, SeedRowsCarryTheRegistrationValues) {
  TDossierInfo toluene;
  LoadDossierInfo(reg, toluene, 5, -1);
  EXPECT_EQ(toluene.RegNo, "01-2119471310-51");
  // Classes and H run in parallel: class 21 at index 0 goes with H225 at index 0, so their order
  // matters here.
  EXPECT_EQ(toluene.Classes, (std::vector<std::string>{"21", "86", "65", "83", "78", "85"}));
  EXPECT_EQ(toluene.H, (std::vector<std::string>{"H225", "H304", "H315", "H336", "H361d", "H373"}));
  EXPECT_EQ(toluene.Orl, 5580);
  // The indices below count in display order, which DnelInDisplayOrder produces; they are not
  // positions in the stored list.
  const auto dnel = DnelInDisplayOrder(toluene);
  EXPECT_EQ(dnel[0], "384 mg/m³") << "workers, inhalation, short-term, systemic";
  EXPECT_EQ(dnel[2], "192 mg/m³") << "workers, inhalation, long-term, systemic";
  EXPECT_EQ(toluene.Pnec[0], "0.68 mg/l");
  // Both ends of the index range count: the list has nine PNEC values, so 0 to 8 covers it, as 0
  // to 17 covers the 18 DNEL values.
  EXPECT_TRUE(HasPnecValues(toluene, 0, 8));

  TDossierInfo naoh;
  LoadDossierInfo(reg, naoh, 15, -1);
  // One flag per class, telling whether the class has a concentration limit of its own; here the
  // first has none.
  EXPECT_EQ(naoh.Scl, (std::vector<bool>{false, true, true, true, true}));
  EXPECT_FALSE(HasPnecValues(naoh, 0, 8));
  EXPECT_TRUE(HasDnelValues(naoh, 0, 17));
  // A range whose first index is above its last is empty, so the answer is false although this
  // record does have DNEL values.
  EXPECT_FALSE(HasDnelValues(naoh, 5, 3));
  TDossierInfo none;
  LoadDossierInfo(reg, none, -1, -1);
  EXPECT_FALSE(DossierHasClasses(none));
}

TEST_F(Dossiers, ServiceDocumentWithLimitsAndStudies) {
  // Class 65 stands only in "spl", and neither the class codes nor the "h" text mention it or its
  // H315.
  const std::string doc = R"([{"registration":"01-2119457610-43","classification_code":"21;67","h":"H225, H319",
      "p":["P210","P305+P351+P338","P501"],"classification_mfactor":[[21,1]],"spl":[[67,10,100],[65,5,100]],
      "pref_oral":"10470","State":2,"Date":"2024-05-01","dnwilc":"950 mg/m³"}])";
  const std::string studies = R"([{"name":"Study A","typ":"oral","reliability":1,"reference_year":1999,
      "result":[["LD50","10470 mg/kg"]]},{"name":"Study B","typ":"fish","reliability":2}])";
  TDossierInfo d;
  DossierInfoFromJSON(reg, d, doc, studies, 7);
  EXPECT_EQ(d.ID, 7);
  EXPECT_EQ(d.Classes, (std::vector<std::string>{"21", "67", "65"})) << "a limit of an unlisted class adds it";
  // H315 is not in the document; it comes from the hazard tables for the added class 65.
  EXPECT_EQ(d.H, (std::vector<std::string>{"H225", "H319", "H315"}));
  // The added class extends this list as well, with 0 for a class without an M-factor, so that
  // indices stay aligned with Classes.
  EXPECT_EQ(d.MFactors, (std::vector<std::int32_t>{1, 0, 0}));
  EXPECT_EQ(d.Scl, (std::vector<bool>{false, true, true}));
  EXPECT_EQ(d.Pref[0], "10470");
  // Study B has neither a year nor results and is still kept.
  ASSERT_EQ(d.Studies.size(), 2u);
  EXPECT_EQ(d.Studies[0].Results.size(), 1u);
  EXPECT_EQ(d.StudyKinds, (std::vector<std::string>{"oral", "fish"}));
  EXPECT_TRUE(DossierHasStudyGroup(d, TStudyGroup::Human));
  EXPECT_TRUE(DossierHasStudyGroup(d, TStudyGroup::Environment));
  EXPECT_FALSE(IsStudyKindOfGroup(d, "fish", TStudyGroup::Human));
  EXPECT_EQ(DossierPGroups(d), (std::vector<std::string>{"P210", "P305+P351+P338", "P501"}));
  // Each row is class, M-factor, lower and upper limit; a class without limits gets 0,0.
  EXPECT_EQ(DossierRowsToJSON(d), "[[21,1,0,0], [67,0,10,100], [65,0,5,100]]");
}

TEST_F(Dossiers, HCodesOfTwoClassesAndOfMissingClasses) {
  TDossierInfo d;
  d.Classes = {"62", "63"};
  d.H = {"H314", "H290"};
  d.MFactors = {0, 0};
  // The lists must be as long as Classes before the codes are assigned.
  d.SclLow = d.SclHigh = {0, 0};
  d.Scl = {false, false};
  AssignDossierHCodes(reg, d);
  // Classes 62 and 63 both take H314, while H290 fits neither, so 46 is appended and the two given
  // codes become three entries.
  EXPECT_EQ(d.Classes, (std::vector<std::string>{"62", "63", "46"})) << "H290 brings its class";
  EXPECT_EQ(d.H, (std::vector<std::string>{"H314", "H314", "H290"}));
  EXPECT_EQ(d.MFactors.size(), 3u);
}

TEST(DossierJSON, EmptyDossierDocument) {
  TDossierInfo d;
  // The members hold JSON as text, so the lists compare with strings and "dnel" has to be parsed a
  // second time.
  const auto o = json::parse(DossierToJSON(d, TDnelOrder::Display)).as_object();
  EXPECT_EQ(o.at("class"), "[]");
  EXPECT_EQ(o.at("rclass"), "[]");
  EXPECT_EQ(o.at("H"), "[]");
  EXPECT_EQ(o.at("P"), "[]");
  EXPECT_EQ(o.at("atox"), "[0,0,0,0,0]");
  EXPECT_EQ(o.at("pnec"), R"(["","","","","","","","",""])");
  EXPECT_EQ(json::parse(o.at("dnel").as_string()).as_array().size(), 18u);
  std::vector<std::string> keys;
  // Boost.JSON iterates an object in insertion order, so comparing the key list also fixes the
  // order of writing.
  for (const auto& kv : o) keys.emplace_back(kv.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"atox", "pnec", "dnel", "class", "rclass", "H", "P", "T", "atoxunknown",
                                            "danger", "regno", "ph", "color", "state"}));
}

TEST(DossierJSON, CMRFlagsOncePerGroup) {
  TDossierInfo d;
  // The suffixes Fd and i do not hinder the grouping, the second H317 adds no second flag and H225
  // gives none: five codes, three flags.
  d.H = {"H360Fd", "H350i", "H317", "H317", "H225"};
  const auto flags = DossierCMRFlags(d);
  ASSERT_EQ(flags.size(), 3u);
  EXPECT_EQ(flags[0].first, "PCR");
  EXPECT_EQ(flags[1].first, "PCC");
  EXPECT_EQ(flags[2], (std::pair<std::string, std::string>{"PCSS", "Skin sensitiser"}));
}

}  // namespace
