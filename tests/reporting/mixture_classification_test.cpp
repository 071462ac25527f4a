// The client's classification request, the stand-in's answer to it and the
// client's reading of that answer, end to end in one process: the shapes both
// sides rely on, and three mixtures whose classification is worked out by hand.
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <set>

#include "fn_classification_engine.h"
#include "records/classification_request.h"
#include "records/seed_store.h"
#include "service_call.h"

namespace json = boost::json;

namespace {

class MixtureClassification : public SeedStore {
 protected:
  MixtureClassification() : SeedStore("EN") { SeedHazardTables(); }

  // A substance of the seed with its harmonised classes, at a concentration.
  static TItemInfoRecord Substance(std::int64_t eccsID, double percent) {
    return TItemInfoRecord{.ID = eccsID, .ClassKind = -1, .Lower = percent, .Upper = percent};
  }

  // Request built by the client, answered by the stand-in, read back by the client.
  json::object Classify(TClassificationRecord& record) {
    record.Lang = "EN";
    const std::string request = BuildClassificationRequest(reg, record, {});
    const json::object answer = ClassifyMixture(json::parse(request).as_object(), ClassificationSeedTables());
    ParseClassificationResponse(record, json::serialize(answer));
    return answer;
  }

  static std::vector<std::int32_t> Codes(const TClassificationRecord& record) {
    std::vector<std::int32_t> out;
    for (const auto& c : record.Classifications) out.push_back(c.code);
    return out;
  }
  static std::vector<std::string> HCodes(const TClassificationRecord& record) {
    std::vector<std::string> out;
    for (const auto& c : record.Classifications)
      for (const auto& h : c.h) out.push_back(h.n);
    return out;
  }
};

// Every member one side reads, the other side writes.
TEST_F(MixtureClassification, RequestAndAnswerShapesMatch) {
  TClassificationRecord record;
  record.Components = {Substance(2, 30)};
  record.State = 2;
  record.bvzplanuti = -1;  // a real flash point of -1 °C
  const json::object request = json::parse(BuildClassificationRequest(reg, record, {})).as_object();
  for (const char* key : {"lang", "items", "npk", "adr", "bvzplanuti", "bvaru", "state"})
    EXPECT_TRUE(request.contains(key)) << "the stand-in reads " << key;
  const json::object& item = request.at("items").as_array().at(0).as_object();
  for (const char* key : {"hmotnost", "ld", "unknown", "classforcalculation"})
    EXPECT_TRUE(item.contains(key)) << "the stand-in reads the component's " << key;

  const json::object answer = Classify(record);
  for (const char* key : {"status", "class", "label", "euh", "items", "npk", "adr"})
    EXPECT_TRUE(answer.contains(key)) << "the client reads " << key;
  ASSERT_FALSE(answer.at("class").as_array().empty());
  const json::object& cls = answer.at("class").as_array()[0].as_object();
  for (const char* key : {"code", "ctext", "typ", "cltyp", "ec", "et", "ed", "h", "htext", "pdur", "pdurtext", "pdop",
                          "pdoptext", "post", "posttext"})
    EXPECT_TRUE(cls.contains(key)) << "a class lacks " << key;
  EXPECT_TRUE(cls.at("code").is_int64()) << "the class code is a number";
  for (const char* key : {"euh", "other", "removed"}) EXPECT_TRUE(answer.at("label").as_object().contains(key));
  EXPECT_EQ(answer.at("items").as_array().size(), 1u) << "components come back in request count";
  ASSERT_EQ(record.Items.size(), 1u);
  EXPECT_EQ(record.Items[0].id, 2);
  EXPECT_EQ(record.Items[0].h, (std::vector<std::string>{"H225", "H319", "H336"}));
  // Flammable liquid: -1 °C is below 23 °C; no boiling point given, so category 1 cannot be ruled out.
  EXPECT_EQ(Codes(record).front(), 20);
  EXPECT_FALSE(record.EUH.empty()) << "the EUH statements to choose from";
}

TEST_F(MixtureClassification, HandWorkedMixtures) {
  struct Case {
    const char* what;
    std::vector<TItemInfoRecord> components;
    double flash, boiling;
    std::vector<std::int32_t> classes;
    std::vector<std::string> h;
  };
  TItemInfoRecord aquatic{.ID = 990, .ClassKind = 0, .Lower = 3, .Upper = 3};
  aquatic.LocalDossier.Classes = {"90", "91"};
  aquatic.LocalDossier.H = {"H400", "H410"};
  aquatic.LocalDossier.MFactors = {10, 10};
  aquatic.LocalDossier.SclLow = aquatic.LocalDossier.SclHigh = {0, 0};
  aquatic.LocalDossier.Scl = {false, false};
  TItemInfoRecord aquaticM1 = aquatic;
  aquaticM1.LocalDossier.MFactors = {1, 1};
  const Case cases[] = {
      // Solvent blend: ethanol 40 % (Flam. Liq. 2), acetone 30 % (Flam. Liq. 2, Eye Irrit. 2,
      // STOT SE 3), methanol 6 % (Flam. Liq. 2, Acute Tox. 3 oral/dermal/inhalation, STOT SE 1
      // from 10 %, STOT SE 2 from 3 %), the rest water.
      // - Flash point 5 °C < 23 °C, boiling point 60 °C > 35 °C: Flam. Liq. 2, H225.
      // - Oral: methanol has no estimate; its category 3 converts to 100 mg/kg.
      //   ATEmix = 100 / (6/100) = 1667 mg/kg, in (300, 2000]: Acute Tox. 4, H302.
      //   Dermal: 300 mg/kg -> 100 / (6/300) = 5000 > 2000: none. Vapour: 3 mg/l -> 50 > 20: none.
      // - Eye: acetone 30 % >= 10 % generic limit of Eye Irrit. 2: H319.
      // - STOT SE: methanol's specific limits replace the generic ones: 6 % < 10 % (not SE 1),
      //   6 % >= 3 %: STOT SE 2, H371. Acetone 30 % >= 20 %: STOT SE 3, H336.
      {"solvent blend", {Substance(1, 40), Substance(2, 30), Substance(3, 6)}, 5, 60,
       {21, 53, 67, 81, 83}, {"H225", "H302", "H319", "H371", "H336"}},
      // Sodium hydroxide 3 % in water; its specific limits: Skin Corr. 1A from 5 %,
      // 1B from 2 %, Skin Irrit. 2 and Eye Irrit. 2 from 0.5 %.
      // - 1A: 3/5 = 0.6 < 1. 1B: 3/2 = 1.5 >= 1: Skin Corr. 1B, H314.
      // - A corrosive mixture is not classified for the eyes again (H314 covers them).
      // - Not flammable: flash point not given.
      {"caustic 3 %", {Substance(15, 3)}, -1000, -1000, {63}, {"H314"}},
      // The same at 1 %: below 2 % for corrosion, 1/0.5 = 2 >= 1 for both irritations.
      {"caustic 1 %", {Substance(15, 1)}, -1000, -1000, {65, 67}, {"H315", "H319"}},
      // A component 3 % with Aquatic Acute 1 and Chronic 1, M = 10.
      // - Acute: M x C = 30 >= 25: Aquatic Acute 1, H400.
      // - Chronic: M x C = 30 >= 25: Aquatic Chronic 1, H410.
      {"aquatic M 10", {aquatic}, -1000, -1000, {90, 91}, {"H400", "H410"}},
      // With M = 1: acute 3 < 25, none; chronic 3 < 25 but 10 x 3 = 30 >= 25: Chronic 2, H411.
      {"aquatic M 1", {aquaticM1}, -1000, -1000, {92}, {"H411"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TClassificationRecord record;
    record.Components = c.components;
    record.State = 2;
    record.bvzplanuti = c.flash;
    record.bvaru = c.boiling;
    const json::object answer = Classify(record);
    EXPECT_EQ(Codes(record), c.classes) << json::serialize(answer.at("class"));
    EXPECT_EQ(HCodes(record), c.h);
    EXPECT_EQ(record.Items.size(), c.components.size());
    for (const auto& cls : record.Classifications)
      for (const auto& h : cls.h) EXPECT_EQ(h.t.find('<'), std::string::npos) << "fill-in markers stay out: " << h.t;
  }
}

TEST_F(MixtureClassification, LabelAndGroups) {
  TItemInfoRecord aquatic{.ID = 990, .ClassKind = 0, .Lower = 3, .Upper = 3};
  aquatic.LocalDossier.Classes = {"90", "91"};
  aquatic.LocalDossier.H = {"H400", "H410"};
  aquatic.LocalDossier.MFactors = {10, 10};
  aquatic.LocalDossier.SclLow = aquatic.LocalDossier.SclHigh = {0, 0};
  aquatic.LocalDossier.Scl = {false, false};
  TClassificationRecord record;
  record.Components = {Substance(1, 50), aquatic};
  record.State = 2;
  record.bvzplanuti = 30;
  record.bvaru = 90;
  Classify(record);
  ASSERT_EQ(Codes(record), (std::vector<std::int32_t>{22, 90, 91}));
  EXPECT_EQ(record.Classifications[0].typ, 1) << "physical hazards are the second group";
  EXPECT_EQ(record.Classifications[1].typ, 0);
  EXPECT_EQ(record.Classifications[0].ctext, "Flam. Liq. 3");
  EXPECT_FALSE(record.Classifications[0].pdur.empty());
  EXPECT_FALSE(record.Classifications[0].h[0].t.empty()) << "statement texts in the request's language";
  EXPECT_EQ(record.Label.removed, (std::vector<std::vector<std::string>>{{"H400", "H410"}}));

  // A solid is no flammable liquid, whatever its flash point.
  record.State = 0;
  Classify(record);
  EXPECT_EQ(Codes(record), (std::vector<std::int32_t>{90, 91}));
}

TEST_F(MixtureClassification, RefusesWhatIsNoMixture) {
  const TClassificationTables tables = ClassificationSeedTables();
  for (const char* body : {R"({})", R"({"items":{}})", R"({"items":[1]})", R"({"items":[{"hmotnost":"x"}]})",
                           R"({"items":[{"hmotnost":-1}]})", R"({"items":[],"bvzplanuti":"warm"})"}) {
    EXPECT_THROW(ClassifyMixture(json::parse(body).as_object(), tables), TRefusal) << body;
  }
  // Class numbers past any class name none: the row is passed over.
  EXPECT_TRUE(ClassifyMixture(json::parse(R"({"items":[{"hmotnost":50,"classforcalculation":[[1e300,"H225",0,0,100,0,"",""]]}]})")
                                  .as_object(), tables).at("class").as_array().empty());
  const json::object empty = ClassifyMixture(json::parse(R"({"items":[]})").as_object(), tables);
  EXPECT_TRUE(empty.at("class").as_array().empty());
  // Oral ATE 100 mg/kg at 20 %: 500 mg/kg, Acute Tox. 4. With 15 % more of unknown toxicity the
  // estimate covers the known 85 %: 425 mg/kg, still 4; with everything unknown there is nothing to estimate.
  for (const auto& [body, classes] : {
           std::pair{R"({"items":[{"hmotnost":20,"ld":[100,-1000,-1000,-1000,-1000]}]})", "[53]"},
           std::pair{R"({"items":[{"hmotnost":20,"ld":[100,-1000,-1000,-1000,-1000]},{"hmotnost":15,"unknown":1}]})",
                     "[53]"},
           std::pair{R"({"items":[{"hmotnost":100,"unknown":1,"ld":[100,-1000,-1000,-1000,-1000]}]})", "[]"}}) {
    json::array codes;
    const json::object answer = ClassifyMixture(json::parse(body).as_object(), tables);
    for (const auto& c : answer.at("class").as_array()) codes.push_back(c.at("code"));
    EXPECT_EQ(json::serialize(codes), classes) << body;
  }
}

}  // namespace
