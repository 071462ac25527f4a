// The classification request body (golden) and the reading of the answer.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "records/classification_request.h"
#include "seed_store.h"

namespace {

// Fixture whose registry holds the seeded hazard tables, so a component given by number alone can
// get its classification from them. The "CZ" passed to SeedStore comes back as "lang" in the
// request and, in the golden test, as record.Lang, which that test leaves unset: building a
// request writes to the record.
class Classification : public SeedStore {
 protected:
  Classification() : SeedStore("CZ") { SeedHazardTables(); }
};

TEST_F(Classification, RequestBodyGolden) {
  TClassificationRecord record;
  record.Components.resize(3);
  // ClassKind keeps its default of -1, yet the item goes out with cltyp 1 and the annex row. Equal
  // bounds are displayed as "10"; the bounds 1 and 5 further down give "1 - 5", with the upper one
  // sent as hmotnost.
  record.Components[0] = {.ID = 1, .Lower = 10, .Upper = 10};  // harmonised data read from the annex
  record.Components[1] = {.ID = 0, .Upper = 3};                // no substance: not sent
  TItemInfoRecord dossier{.ID = 99, .ClassKind = 0, .Lower = 1, .Upper = 5};
  // Classes and H pair up by position: 21 with H225, 67 with H319. RClass names 67, so that class
  // stays in "classification" but is left out of "classforcalculation".
  dossier.LocalDossier.Classes = {"21", "67"};
  dossier.LocalDossier.H = {"H225", "H319"};
  dossier.LocalDossier.RClass = {"67"};
  dossier.LocalDossier.MFactors = {0, 0};
  dossier.LocalDossier.SclLow = dossier.LocalDossier.SclHigh = {0, 0};
  dossier.LocalDossier.Scl = {false, false};
  dossier.LocalDossier.State = 3;
  // A decimal comma is accepted and the text becomes the number 7.5. A pH that is not set goes out
  // as -1000.
  dossier.LocalDossier.ph = "7,5";
  dossier.LocalDossier.Orl = 5000;
  dossier.LocalDossier.Notes = {"note \"A\""};
  record.Components[2] = dossier;
  record.PelNPK.pel = {{1, "ethanol", "mg/m3", "64-17-5", "1000"}};
  record.Adr = 1;
  record.bvzplanuti = 13;
  record.bvaru = 78;
  record.State = 2;
  // Of these four answers q2 and q3 reach "wizard", q2 as the string "5" and q3 as a bare JSON
  // array; q1 and q5 are left out.
  TWizardResults answers(4);
  InitWizardResult(answers[0], "q1", "1", 1);
  InitWizardResult(answers[1], "q2", "5", 2);
  InitWizardResult(answers[2], "q3", "[1,2]", 3);
  InitWizardResult(answers[3], "q5", "x", 5);

  const std::string body = BuildClassificationRequest(reg, record, answers);
  const std::string ld = R"("ld":[-1000,-1000,-1000,-1000,-1000])";
  // The whole text is compared, so the order of members and the number format count too. A member
  // added to the request has to be added here.
  EXPECT_EQ(body,
            R"({"lic":"demo","lang":"CZ","items":[)"
            R"({"id":1,"textindex":0,"text":"","einec":"","cas":"","index":"","regno":"",)" + ld +
                R"(,"unknown":0,"state":0,"ph":-1000,"hmotnost":10,"cltyp":1,)"
                R"("classification":[[21,"H225",0,0,100,0,"",""]],"note":[],"h":[],)"
                R"("classforcalculation":[[21,"H225",0,0,100,0,"",""]],"hmotnostdisplay":"10","classdisplay":"","hdisplay":""},)"
            R"({"id":99,"textindex":0,"text":"","einec":"","cas":"","index":"","regno":"",)"
                R"("ld":[5000,-1000,-1000,-1000,-1000],"unknown":0,"state":2,"ph":7.5E0,"hmotnost":5,"cltyp":0,)"
                R"("classification":[[21,"H225",0,0,0,0,"",""],[67,"H319",0,0,0,0,"",""]],"note":["note","\"A\""],"h":[],)"
                R"("classforcalculation":[[21,"H225",0,0,0,0,"",""]],"hmotnostdisplay":"1 - 5","classdisplay":"","hdisplay":""}],)"
            R"("wizard":{"q2":"5","q3":[1,2]},)"
            R"("npk":{"pel":[{"id":1,"n":"","m":"mg/m3","cas":"64-17-5","v":"1000"}],"npk":[],"oel":[],"stel":[]},)"
            R"("bvaru":78,"adr":1,"bvzplanuti":13,"ph":-1000,"state":2,"aerosol":0,"haswizard":1})");
  EXPECT_EQ(record.Lang, "CZ");
  EXPECT_EQ(record.Components[0].ClassKind, -1) << "the record's component is not changed";

  TClassificationRecord empty;
  EXPECT_NE(BuildClassificationRequest(reg, empty, {}).find(R"("items":[])"), std::string::npos);
}

// Nitric acid's harmonised rows: H331 with its vapour estimate first, then
// the corrosion rows without estimates, which must not wipe it out.
TEST_F(Classification, AnnexRowsWithoutAnEstimateKeepAnEarlierOne) {
  TClassificationRecord record;
  record.Components = {{.ID = 14, .Lower = 65, .Upper = 65}};
  const boost::json::value body = boost::json::parse(BuildClassificationRequest(reg, record, {}));
  const boost::json::array& ld = body.at("items").at(0).at("ld").as_array();
  // The fourth place holds the vapour estimate; the first place still at -1000 shows that the
  // estimate goes into its own place alone.
  EXPECT_DOUBLE_EQ(ld.at(3).to_number<double>(), 2.65) << ld;
  EXPECT_DOUBLE_EQ(ld.at(0).to_number<double>(), -1000) << ld;
}

TEST_F(Classification, ClassRowsWithLimits) {
  state.DisplayFormat.decimalSeparator = ',';
  // The brackets around 62 are stripped and it is written as a number, while "abc" stays a quoted
  // string. With the flag set, the bounds 5 and 100 give the text "C > 5%"; without it the text is
  // empty.
  EXPECT_EQ(BuildClassRow(reg, "[62]", "H314", 0, 5, 100, true, "o\"x"), R"([62,"H314",0,5,100,1,"C > 5%","o\"x"])");
  EXPECT_EQ(BuildClassRow(reg, "abc", "H", 1, 0, 10, false, ""), R"(["abc","H",1,0,10,0,"",""])");
  // One empty word gives an empty list, so an empty note does not turn into [""].
  EXPECT_EQ(QuoteWords({""}), std::vector<std::string>{});
  EXPECT_EQ(MapStateType(5), 2);
  EXPECT_EQ(MapStateType(-1), 0);
  EXPECT_EQ(MapStateType(1), 1);
}

TEST_F(Classification, AnswerIsReadOnlyWhenOk) {
  TClassificationRecord record;
  ParseClassificationResponse(record, R"({"status":"Error","class":[{"code":21,"ctext":"x"}]})");
  EXPECT_FALSE(HasClassifications(record));
  ParseClassificationResponse(record, R"({"status":"Ok","class":[{"code":21,"ctext":"Flam. Liq. 2","h":["H225"],
      "htext":["Highly flammable"],"pdur":["P210","P233"],"pdurtext":["Keep away"]},{"code":0}],
      "label":{"euh":["EUH066"],"other":[],"removed":[["H319","GHS07"]]},"euh":[{"veta":"EUH066","t":"Dry skin"}],
      "items":[{"id":1,"cltyp":1,"classdisplay":"Flam. Liq. 2","ld":[1,2]}],
      "npk":{"pel":[{"id":1,"n":"","m":"mg/m3","cas":"64-17-5","v":"1000"}]},"adr":{"un":"1170"}})");
  ASSERT_TRUE(HasClassifications(record));
  // The answer's second class has code 0 and is dropped.
  ASSERT_EQ(record.Classifications.size(), 1u);
  EXPECT_EQ(record.Classifications[0].h[0].t, "Highly flammable");
  EXPECT_EQ(record.Classifications[0].pdur[1].t, "") << "a shorter text list leaves the text empty";
  EXPECT_EQ(record.Label.removed, (std::vector<std::vector<std::string>>{{"H319", "GHS07"}}));
  EXPECT_EQ(record.EUH[0].n, "EUH066");
  ASSERT_EQ(record.Items.size(), 1u);
  EXPECT_EQ(record.Items[0].ld[1], 2);
  // The answer gives two of the ld values; the places after them read -1000, the same mark for "no
  // value" as in the request.
  EXPECT_EQ(record.Items[0].ld[2], -1000);
  EXPECT_EQ(record.PelNPK.pel[0].v, "1000");
  EXPECT_EQ(record.AdrResult, R"({"un":"1170"})");
}

}  // namespace
