// The dossier grids and the substance dossier document: studies by kind, the
// choice of the representative study, the DNEL grid, phrase texts, the merge
// of the customer's values, substance marks, and the document of ethanol.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "records/dossier_document.h"
#include "records/dossier_studies.h"
#include "foundation/state_settings.h"
#include "seed_store.h"
#include "store/json_data.h"
#include "store/result_table.h"

namespace json = boost::json;

namespace {

// Fixture for the study grids and the dossier document: hazard and substance tables from the seed,
// tables for studies, DNEL and PNEC, and a small phrase table. It also replaces the unit list,
// which lives outside the fixture, and puts the former one back at the end.
class DossierDocument : public SeedStore {
 protected:
  DossierDocument() {
    SeedHazardTables();
    Seed(ldECCSInfo, "eccsinfo", "demo");
    for (LoadData ld : {ldDossierStudy, ldDossierStudyD, ldDnel, ldPNEC}) EXPECT_EQ(reg.AddTable(ld), ld);
    // The unit names the grids strip from the values (the info row "dpunit").
    SetInfoUnitList({"mg/kg bw/day", "mg/m³", "mg/l", "mg/kg"});
    // Keys are lower case and without a full stop, and a lookup of " Key study. " must still find
    // them. Type S serves the purpose of a study, type R its route.
    Put(ldDossierTranslate, R"x([
      {"id":1,"lang":"EN","data":{"dttyp":"S","key":"key study","t":"Key study (reliable)"}},
      {"id":2,"lang":"EN","data":{"dttyp":"R","key":"oral","t":"Oral route"}}])x");
  }
  // Without this the units set above would stay in force for tests that run later in the same
  // process.
  ~DossierDocument() override { SetInfoUnitList(*previousUnits_); }
  // Makes an oral study with a fixed result, so the tests vary just what the choice depends on. An
  // empty route falls back to that of the kind, and the result is shown value first: "10470 mg/kg
  // bw, LD50".
  static TDossierStudy Study(const char* name, int level, int year, const char* purpose, const char* route = "") {
    TDossierStudy s;
    s.typ = "oral";
    s.name = name;
    s.reliability = level;
    s.reference_year = year;
    s.purposeflag = purpose;
    s.route = route;
    s.Results = {{"LD50", "10470 mg/kg bw"}};
    return s;
  }
  // The kind is named even when the list is empty, which gives a dossier that has the kind but no
  // studies for it.
  static TDossierInfo Oral(std::vector<TDossierStudy> studies) {
    TDossierInfo d;
    d.Studies = std::move(studies);
    d.StudyKinds = {"oral"};
    return d;
  }
  // Member initialisers run before the constructor body, so this holds the list as it was before
  // SetInfoUnitList replaced it.
  std::shared_ptr<const std::vector<std::string>> previousUnits_ = InfoUnitList();
  // Loads the grid and returns the chosen row numbers, counted from 1. The year is fixed at 2026
  // so that the 30-year rule does not depend on the clock. {-1} means that the grid did not load,
  // unlike an empty list, which means that no study fits.
  std::vector<int> Chosen(const TDossierInfo& d, const char* route = "") {
    auto rows = LoadDossierStudies(reg, d, 0, dgAcuteStudies, "EN");
    return rows ? SelectStudies(1, *rows, route, 2026) : std::vector<int>{-1};
  }
};

TEST_F(DossierDocument, AcuteStudyRowsAndTheChoiceOfTheBest) {
  // By 2026 A is 36 years old, B 21 and C 16, so age cannot decide between B and C. B is chosen
  // although C is newer.
  const auto d = Oral({Study("A", 1, 1990, "supporting study"), Study("B", 2, 2005, "key study", "oral: gavage"),
                       Study("C", 1, 2010, "weight of evidence")});
  auto rows = LoadDossierStudies(reg, d, 0, dgAcuteStudies, "EN");
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->RowCount(), 3);
  EXPECT_EQ(rows->GetU(1, rows->FieldIndex("route")), "Oral route") << "no route: the kind's";
  EXPECT_EQ(rows->GetU(2, rows->FieldIndex("purpose")), "Key study (reliable)");
  EXPECT_EQ(rows->GetU(1, rows->FieldIndex("r")), "1");
  EXPECT_EQ(rows->GetU(1, rows->FieldIndex("result")), "10470 mg/kg bw, LD50");
  EXPECT_EQ(Chosen(d), std::vector<int>{2}) << "the one of level 2";
  EXPECT_EQ(Chosen(d, "dermal"), std::vector<int>{});
  // Older than 30 years: dropped while a newer one exists, kept when all are old.
  EXPECT_EQ(Chosen(Oral({Study("old", 1, 1980, ""), Study("new", 1, 2010, "")})), std::vector<int>{2});
  // Both are past the limit, at 76 and 86 years, and still just one is returned, the newer.
  EXPECT_EQ(Chosen(Oral({Study("old", 1, 1950, ""), Study("older", 1, 1940, "")})), std::vector<int>{1});
  // A kind without studies empties the grid.
  TDossierInfo none = Oral({});
  rows = LoadDossierStudies(reg, none, 0, dgStudies, "EN");
  ASSERT_TRUE(rows);
  EXPECT_EQ(rows->RowCount(), 0);
  // An unknown grid number gives null, whereas a kind without studies gives a table with no rows;
  // callers have to tell the two apart.
  EXPECT_EQ(LoadDossierStudies(reg, none, 0, 99, "EN"), nullptr);

  const std::string best = BestStudyRow(reg, d, 0, "", "EN");
  const json::array row = json::parse(best).as_array();
  EXPECT_EQ(row.front(), "B");
  EXPECT_EQ(row.back(), "0") << "the endpoint number in the last place";
  // With nothing to choose from, the result is an empty string and not "[]", so it must be checked
  // before it is parsed as JSON.
  EXPECT_EQ(BestStudyRow(reg, d, 1, "", "EN"), "") << "no dermal studies";
}

TEST_F(DossierDocument, DnelGridHasAHeaderAndEighteenRows) {
  TDossierInfo toluene;
  LoadDossierInfo(reg, toluene, 5, -1);
  auto rows = LoadDossierStudies(reg, toluene, 0, dgDnel, "EN");
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->RowCount(), 19);
  // Row 1 is the header, so 1 + n stands for data row n. The number is left bare in column 5,
  // while column 4 of the same row keeps the unit.
  EXPECT_EQ(rows->GetU(1 + 1, 5), "384") << "units removed";
  EXPECT_EQ(rows->GetU(1 + 3, 5), "192");
  EXPECT_EQ(rows->GetU(2, 0), " ") << "empty cells hold a blank";
  EXPECT_EQ(rows->GetU(1 + 2, 1), "Inhalation");
  // A group's title is not on the first row of the grid: data row 1 has a blank in this column and
  // "Workers" comes on data row 5. Moving rows would tear titles from their groups.
  EXPECT_EQ(rows->GetU(1 + 5, 0), "Workers");
  EXPECT_EQ(rows->GetU(1 + 17, 2), "Short-term exposure");
  EXPECT_EQ(rows->GetU(1 + 1, 4), " mg/m³");
  rows = LoadDossierStudies(reg, toluene, 0, dgPnec, "EN");
  ASSERT_TRUE(rows);
  EXPECT_EQ(rows->RowCount(), 10);
  EXPECT_EQ(rows->GetU(2, 4), " 0.68");
  // The title is split over two neighbouring rows, "Aquatic" on data row 3 and "compartment" on
  // data row 4.
  EXPECT_EQ(rows->GetU(1 + 3, 0), "Aquatic");
  EXPECT_EQ(rows->GetU(1 + 4, 0), "compartment");
  EXPECT_EQ(rows->GetU(1 + 1, 2), "Freshwater");
}

TEST_F(DossierDocument, PhrasesMergesAndMarks) {
  EXPECT_EQ(TranslateDossier(reg, "S", " Key study. ", "EN"), "Key study (reliable)");
  EXPECT_EQ(TranslateDossier(reg, "R", "unknown", "EN"), "unknown");

  json::object doc{{"ph", ""}, {"color", "white"}, {"dnel", json::array{}}, {"atox", "[0,0,0,0,0]"}};
  // The third argument is the value that counts as empty: a member is replaced only while it
  // equals it. "ph" is "" and takes 13, "color" is already "white" and refuses red, and the empty
  // array gives way to the new one.
  MergeDossierValue("13", "ph", "", doc);
  MergeDossierValue("red", "color", "", doc);
  MergeDossierValue(json::array{"", "5 mg/m³"}, "dnel", json::array{}, doc);
  EXPECT_EQ(doc.at("ph"), "13");
  EXPECT_EQ(doc.at("color"), "white") << "set already";
  EXPECT_EQ(doc.at("dnel"), (json::array{"", "5 mg/m³"}));

  TSubstanceMarks marks;
  CollectSubstanceMarks(reg, "", "64-17-5", "", "", marks);
  EXPECT_EQ(marks.Marks, R"(["C"])");
  // The address is set beforehand to show that a substance without marks does not clear it. Marks
  // then becomes "{}", an object, where a substance with marks gives an array.
  TSubstanceMarks none{"", "https://example.org/kept"};
  CollectSubstanceMarks(reg, "999-999-9", "", "", "", none);
  EXPECT_EQ(none.Marks, "{}");
  EXPECT_EQ(none.Url, "https://example.org/kept");
}

TEST_F(DossierDocument, DocumentOfEthanol) {
  TAnnexInfo annex;
  LoadEccsClasses(reg, annex, 1);
  TDossierInfo dossier;
  LoadDossierInfo(reg, dossier, 1, -1);
  auto record = BuildDossierJSON(nullptr, reg, "EN", &annex, &dossier, nullptr, 1);
  ASSERT_TRUE(record);
  ASSERT_TRUE(record->Valid);
  const json::object& doc = record->Records[0].Document.as_object();
  EXPECT_EQ(doc.at("t"), "ethanol");
  EXPECT_EQ(doc.at("c"), "64-17-5");
  EXPECT_EQ(doc.at("e"), "200-578-6");
  EXPECT_EQ(doc.at("Annex"), 1);
  // Harmonised: Flam. Liq. 2 only (the eye irritation is the registrants' own).
  EXPECT_EQ(doc.at("annexclass"), "Flam. Liq. 2");
  // The list of pictograms is JSON kept as text, so it is compared as a string; the number of its
  // entries is a member of its own.
  EXPECT_EQ(doc.at("ghsimage"), R"(["GHS02"])");
  EXPECT_EQ(doc.at("ghsimgcount"), 1);
  EXPECT_EQ(doc.at("dossier"), 1);
  EXPECT_EQ(doc.at("DClass"), "Flam. Liq. 2, Eye Irrit. 2");
  EXPECT_EQ(doc.at("User"), 0);
  EXPECT_FALSE(doc.contains("dnel")) << "replaced by the dossier's member";
  // "Dnel" is JSON text and has to be parsed again. Unlike the grid it has 18 entries with no
  // header, and its values keep their units, as in "950 mg/m³".
  const json::value dnel = json::parse(doc.at("Dnel").as_string());
  EXPECT_EQ(dnel.as_array().size(), 18u);
  EXPECT_NE(json::serialize(dnel).find("950 mg/m³"), std::string::npos);
  EXPECT_EQ(doc.at("skupenstvi"), 2);
  EXPECT_EQ(doc.at("Study"), "[]");
}

// The stand-in's phrase table in Czech.
class DossierPhrasesCZ : public SeedStore {
 protected:
  // The store's language decides where a phrase is looked up: Czech is answered from this seeded
  // table, while other languages go through the service.
  DossierPhrasesCZ() : SeedStore("CZ") { Seed(ldDossierTranslate, "dossier_translate"); }
};

TEST_F(DossierPhrasesCZ, SeedPhrasesByType) {
  EXPECT_EQ(TranslateDossier(reg, "R", "Oral.", "CZ"), "orální");
  EXPECT_EQ(TranslateDossier(reg, "S", "Key study", "CZ"), "klíčová studie");
  EXPECT_EQ(TranslateDossier(reg, "A", "rat", "CZ"), "potkan");
  EXPECT_EQ(TranslateDossier(reg, "A", "oral", "CZ"), "oral") << "a phrase of another type";
}

// Another language: the phrases come from the service into the external table
// once; when that fails the main table asks the service for the language.
TEST_F(DossierPhrasesCZ, OtherLanguageIsFetchedOnceOrAskedThroughTheMainTable) {
  ASSERT_EQ(reg.AddTable(ldLngTemp), ldLngTemp);
  // The service gives this same answer whatever the language, which is why a later lookup in
  // English expects the Slovak word.
  const std::string slovak = R"([{"id":4,"data":{"dttyp":"R","key":"oral","t":"orálna"}}])";
  std::vector<std::string> calls;
  bool updateFails = false;
  // The flag and the call list are captured by reference, so changing them later affects the
  // fetcher already installed. With the flag set just "requestupdate" fails; other calls still get
  // the answer.
  reg.SetServiceFetcher([&](const std::string& fn, const std::string& payload, const std::string& lang)
                            -> std::optional<std::string> {
    calls.push_back(fn + " " + payload + " " + lang);
    if (fn == "requestupdate" && updateFails) return std::nullopt;
    return slovak;
  });
  EXPECT_EQ(TranslateDossier(reg, "R", "Oral.", "SK"), "orálna");
  EXPECT_EQ(TranslateDossier(reg, "R", "oral", "SK"), "orálna");
  // Two lookups made one call: the first filled the external table and the second was answered
  // from it.
  ASSERT_EQ(calls, std::vector<std::string>{R"(requestupdate ["tolva","dossier_translate",0] SK)"});
  EXPECT_EQ(reg.GetObject(ldExtDossierTranslate)->OtherLanguage(), "SK");
  EXPECT_EQ(TranslateDossier(reg, "R", "oral", "CZ"), "orální") << "the current language stays local";

  updateFails = true;
  calls.clear();
  EXPECT_EQ(TranslateDossier(reg, "R", "oral", "EN"), "orálna") << "the service's answer for the language";
  // The failed update comes first, then "requestdata" asks for the language directly.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].substr(0, 12), "requestdata ");
  // The external table holds one language at a time, and a failed update must leave both its rows
  // and its language alone. The Slovak lookup that follows therefore needs no further call, and
  // the count stays at 2.
  EXPECT_EQ(reg.GetObject(ldExtDossierTranslate)->OtherLanguage(), "SK");
  EXPECT_EQ(TranslateDossier(reg, "R", "oral", "SK"), "orálna") << "the failed fetch kept the table";
  EXPECT_EQ(calls.size(), 2u);
}

}  // namespace
