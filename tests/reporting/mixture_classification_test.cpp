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
  json::object Classify(TClassificationRecord& record, const TWizardResults& answers = {}) {
    record.Lang = "EN";
    const std::string request = BuildClassificationRequest(reg, record, answers);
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
      // - A corrosive mixture damages the eyes too: Eye Dam. 1, H318 (the label shows H314 alone).
      // - Not flammable: flash point not given.
      {"caustic 3 %", {Substance(15, 3)}, -1000, -1000, {63, 66}, {"H314", "H318"}},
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

// A component of the user's own data: one class with its statement, or only
// the mark that its acute toxicity is unknown.
TItemInfoRecord OwnComponent(std::int64_t id, double percent, const std::string& cls, const std::string& h) {
  TItemInfoRecord c{.ID = id, .ClassKind = 0, .Lower = percent, .Upper = percent};
  if (cls.empty()) {
    c.LocalDossier.AtoxUnknown = true;
    return c;
  }
  c.LocalDossier.Classes = {cls};
  c.LocalDossier.H = {h};
  c.LocalDossier.MFactors = {0};
  c.LocalDossier.SclLow = c.LocalDossier.SclHigh = {0};
  c.LocalDossier.Scl = {false};
  return c;
}

std::vector<std::string> AnswerCodes(const json::object& label, const char* key) {
  std::vector<std::string> out;
  for (const auto& v : label.at(key).as_array()) out.emplace_back(v.as_string());
  return out;
}

// Mixtures of the register's substances worked out by hand from the calculation
// rules, each with what the wizard sends for its state, flash and boiling point,
// pH and answers, and what its label shows after precedence.
TEST_F(MixtureClassification, LabelledMixturesWorkedByHand) {
  constexpr int kDanger = 2, kWarning = 1, kNone = 0;
  constexpr int kSolid = 0, kLiquid = 2;
  constexpr double kNot = -1000;
  using Texts = std::vector<std::string>;
  struct Mixture {
    const char* what;
    std::vector<TItemInfoRecord> components;
    int state;
    double flash, boiling, ph;
    std::vector<std::pair<const char*, const char*>> answers;
    std::vector<std::int32_t> classes;
    Texts h, euh, pictograms;
    int signal;
    Texts label;  // hazard and supplemental statements on the label
  };
  const TItemInfoRecord unknownToxicity = OwnComponent(991, 30, "", "");
  const TItemInfoRecord reprD = OwnComponent(992, 0.5, "77", "H360D");
  TItemInfoRecord ownSolvent = OwnComponent(993, 50, "21", "H225");
  ownSolvent.LocalDossier.H = {"H225", "EUH066"};
  const Mixture cases[] = {
      // FP -20 < 23, BP 56 > 35: Flam. Liq. 2. Eye Irrit. 2 100 >= 10; STOT SE 3 100 >= 20; EUH066 carried.
      {"acetone", {Substance(2, 100)}, kLiquid, -20, 56, kNot, {},
       {21, 67, 83}, {"H225", "H319", "H336"}, {"EUH066"}, {"GHS02", "GHS07"}, kDanger,
       {"H225", "H319", "H336", "EUH066"}},
      // Oral: cat. 3 -> 100 mg/kg, 100/(12/100) = 833: Acute Tox. 4. Dermal 100/(12/300) = 2500,
      // vapour 100/(12/3) = 25 mg/l: none (no H332). STOT SE 1 by the specific limit 10 %.
      {"methanol 12 % in water", {Substance(3, 12), Substance(33, 88)}, kLiquid, kNot, kNot, kNot, {},
       {53, 80}, {"H302", "H370"}, {}, {"GHS07", "GHS08"}, kDanger, {"H302", "H370"}},
      // Methanol 6 %: below 10 % for STOT SE 1, above 3 % for STOT SE 2; oral 100/(6/100) = 1667.
      {"methanol 6 %", {Substance(3, 6), Substance(33, 94)}, kLiquid, kNot, kNot, kNot, {},
       {53, 81}, {"H302", "H371"}, {}, {"GHS07", "GHS08"}, kWarning, {"H302", "H371"}},
      // Repr. 2 at 5 % >= 3 % with exactly the component's variant; nothing else reaches its limit.
      {"toluene 5 %", {Substance(5, 5), Substance(33, 95)}, kLiquid, kNot, kNot, kNot, {},
       {78}, {"H361d"}, {}, {"GHS08"}, kWarning, {"H361d"}},
      // d from toluene, f from n-hexane: H361fd. Skin 90/10, STOT SE 3 90/20, STOT RE 2 toluene 60 >= 10,
      // aspiration 90 >= 10 % without a viscosity, Chronic 2 by n-hexane 30 >= 25.
      {"toluene 60 % + n-hexane 30 %", {Substance(5, 60), Substance(7, 30)}, kLiquid, -20, 80, kNot, {},
       {21, 65, 78, 83, 85, 86, 92}, {"H225", "H315", "H361fd", "H336", "H373", "H304", "H411"}, {},
       {"GHS02", "GHS07", "GHS08", "GHS09"}, kDanger, {"H225", "H315", "H361fd", "H336", "H373", "H304", "H411"}},
      // The harmonised entry of n-hexane, the viscosity 0.4 mm2/s <= 20.5 given.
      {"n-hexane", {Substance(7, 100)}, kLiquid, -22, 69, kNot, {{"viscosity", "0,4"}},
       {21, 65, 78, 83, 85, 86, 92}, {"H225", "H315", "H361f", "H336", "H373", "H304", "H411"}, {},
       {"GHS02", "GHS07", "GHS08", "GHS09"}, kDanger, {"H225", "H315", "H361f", "H336", "H373", "H304", "H411"}},
      // 20 % >= 10 % of aspiration components, but 30 mm2/s > 20.5: no H304.
      {"toluene 20 %, viscous", {Substance(5, 20), Substance(34, 80)}, kLiquid, kNot, kNot, kNot,
       {{"viscosity", "30"}},
       {65, 78, 83, 85}, {"H315", "H361d", "H336", "H373"}, {}, {"GHS07", "GHS08"}, kWarning,
       {"H315", "H361d", "H336", "H373"}},
      // Specific limits 5 % <= C < 15 %: Skin Irrit. 2 and Eye Irrit. 2.
      {"sulphuric acid 10 %", {Substance(13, 10), Substance(33, 90)}, kLiquid, kNot, kNot, kNot, {},
       {65, 67}, {"H315", "H319"}, {}, {"GHS07"}, kWarning, {"H315", "H319"}},
      // 20/15 >= 1: Skin Corr. 1A, with it Eye Dam. 1; the label keeps H314 alone.
      {"sulphuric acid 20 %", {Substance(13, 20), Substance(33, 80)}, kLiquid, kNot, kNot, kNot, {},
       {62, 66}, {"H314", "H318"}, {}, {"GHS05"}, kDanger, {"H314"}},
      // pH 1.5 <= 2 and no acid reserve stated: Skin Corr. 1 (taken as 1A) and Eye Dam. 1.
      {"descaler pH 1.5", {Substance(35, 30), Substance(33, 70)}, kLiquid, kNot, kNot, 1.5, {},
       {62, 66}, {"H314", "H318"}, {}, {"GHS05"}, kDanger, {"H314"}},
      // The same, the user stating that the reserve shows it is not corrosive.
      {"descaler pH 1.5, low reserve", {Substance(35, 30), Substance(33, 70)}, kLiquid, kNot, kNot, 1.5,
       {{"phreserve", "1"}}, {}, {}, {}, {}, kNone, {}},
      // pH 12 >= 11.5 of an unclassified solution.
      {"cleaner pH 12", {Substance(30, 5), Substance(33, 95)}, kLiquid, kNot, kNot, 12, {},
       {62, 66}, {"H314", "H318"}, {}, {"GHS05"}, kDanger, {"H314"}},
      // Oral 30/100 + 20/500 = 0.34 -> 294 <= 300; dermal 30/300 + 20/1100 -> 847 <= 1000; vapour
      // 30/3 + 20/11 -> 8.5 <= 10: Acute Tox. 3 three times. STOT SE 1 30 >= 10; skin and eyes 20/10.
      // FP 30, BP 90: Flam. Liq. 3. GHS06 takes GHS07 of the irritations.
      {"methanol 30 % + 2-butoxyethanol 20 %", {Substance(3, 30), Substance(26, 20), Substance(33, 50)}, kLiquid,
       30, 90, kNot, {},
       {22, 52, 56, 60, 65, 67, 80}, {"H226", "H301", "H311", "H331", "H315", "H319", "H370"}, {},
       {"GHS02", "GHS06", "GHS08"}, kDanger, {"H226", "H301", "H311", "H331", "H315", "H319", "H370"}},
      // Oral 20/500 = 0.04; 30 % of unknown toxicity > 10 %: (100 - 30)/0.04 = 1750 <= 2000, Acute Tox. 4
      // (100/0.04 = 2500 would be none). Skin Corr. 1A by 20 >= 5; GHS07 stays for the acute toxicity.
      {"potassium hydroxide 20 % with unknown toxicity", {Substance(16, 20), unknownToxicity, Substance(33, 50)},
       kLiquid, kNot, kNot, kNot, {},
       {53, 62, 66}, {"H302", "H314", "H318"}, {}, {"GHS05", "GHS07"}, kDanger, {"H302", "H314"}},
      // Vapour ATE 2.65 mg/l: 100/(65/2.65) = 4.1 <= 10, Acute Tox. 3; 65/20: Skin Corr. 1A; EUH071 carried.
      {"nitric acid 65 %", {Substance(14, 65), Substance(33, 35)}, kLiquid, kNot, kNot, kNot, {},
       {60, 62, 66}, {"H331", "H314", "H318"}, {"EUH071"}, {"GHS05", "GHS06"}, kDanger,
       {"H331", "H314", "EUH071"}},
      // Skin Sens. 1 by its specific limit 0.2 %, Carc. 1B 0.5 >= 0.1; Muta. 2 0.5 < 1.
      {"formaldehyde 0.5 %", {Substance(11, 0.5), Substance(33, 99.5)}, kLiquid, kNot, kNot, kNot, {},
       {69, 74}, {"H317", "H350"}, {}, {"GHS07", "GHS08"}, kDanger, {"H317", "H350"}},
      // Formalin: oral 37/100 + 10/100 -> 213, dermal -> 638, vapour -> 6.4: Acute Tox. 3 three times;
      // Skin Corr. 1B 37 >= 25; Skin Sens. 1; Muta. 2; Carc. 1B; STOT SE 1 by methanol 10/10; STOT SE 3
      // (H335) 37 >= 5. GHS06 takes GHS07.
      {"formalin", {Substance(11, 37), Substance(3, 10), Substance(33, 53)}, kLiquid, kNot, kNot, kNot, {},
       {52, 56, 60, 63, 66, 69, 72, 74, 80, 82},
       {"H301", "H311", "H331", "H314", "H318", "H317", "H341", "H350", "H370", "H335"}, {},
       {"GHS05", "GHS06", "GHS08"}, kDanger,
       {"H301", "H311", "H331", "H314", "H317", "H341", "H350", "H370", "H335"}},
      // The harmonised entry of chloroform: oral 100/(100/500) = 500, vapour 3 <= 10. GHS06 takes GHS07.
      {"chloroform", {Substance(10, 100)}, kLiquid, kNot, kNot, kNot, {},
       {53, 60, 65, 67, 75, 78, 84}, {"H302", "H331", "H315", "H319", "H351", "H361d", "H372"}, {},
       {"GHS06", "GHS08"}, kDanger, {"H302", "H331", "H315", "H319", "H351", "H361d", "H372"}},
      // Repr. 1B for development 0.5 >= 0.3, n-hexane 5 >= 3 adds fertility of category 2: H360Df.
      // Chronic: 10 x 5 = 50 >= 25: Aquatic Chronic 3, no pictogram.
      {"Repr. 1B with n-hexane", {reprD, Substance(7, 5), Substance(33, 94.5)}, kLiquid, kNot, kNot, kNot, {},
       {77, 93}, {"H360Df", "H412"}, {}, {"GHS08"}, kDanger, {"H360Df", "H412"}},
      // Both variants of category 2 from two components. Together they reach what neither does alone:
      // skin 5/10 + 5/10 = 1, aspiration 5 + 5 = 10 % (viscosity not known).
      {"toluene 5 % + n-hexane 5 %", {Substance(5, 5), Substance(7, 5), Substance(33, 90)}, kLiquid, kNot, kNot, kNot,
       {}, {65, 78, 86, 93}, {"H315", "H361fd", "H304", "H412"}, {}, {"GHS07", "GHS08"}, kDanger,
       {"H315", "H361fd", "H304", "H412"}},
      // Below Skin Sens. 1's limit 0.2 % but above a tenth of it: EUH208, and EUH210 as the mixture is not classified.
      {"formaldehyde 0.05 %", {Substance(11, 0.05), Substance(33, 99.95)}, kLiquid, kNot, kNot, kNot, {},
       {}, {}, {"EUH208", "EUH210"}, {}, kNone, {"EUH208", "EUH210"}},
      // Oral 100/(5/500) = 10000, STOT RE 2 5 < 10: not classified, but 5 % >= 1 % of a hazardous component.
      {"ethylene glycol 5 %", {Substance(29, 5), Substance(33, 95)}, kLiquid, kNot, kNot, kNot, {},
       {}, {}, {"EUH210"}, {}, kNone, {"EUH210"}},
      // Eye Irrit. 2 0.5 < 10, STOT SE 3 0.5 < 20: not classified, but acetone is under a Union exposure limit.
      {"acetone 0.5 % in water", {Substance(2, 0.5), Substance(33, 99.5)}, kLiquid, kNot, kNot, kNot, {},
       {}, {}, {"EUH210"}, {}, kNone, {"EUH210"}},
      // The user's own solvent: its dossier's EUH066 belongs to no class and is carried from 1 %.
      {"own solvent with EUH066", {ownSolvent, Substance(33, 50)}, kLiquid, 10, 80, kNot, {},
       {21}, {"H225"}, {"EUH066"}, {"GHS02"}, kDanger, {"H225", "EUH066"}},
      // Not classified: FP 62 > 60, and only a physical hazard among the components.
      {"ethanol 5 % in water", {Substance(1, 5), Substance(33, 95)}, kLiquid, 62, 95, kNot, {},
       {}, {}, {}, {}, kNone, {}},
      // FP 40 in [23, 60]: Flam. Liq. 3. Dermal 100/(50/1100) = 2200, vapour 100/(50/11) = 22: none.
      {"xylene 50 %", {Substance(6, 50), Substance(34, 50)}, kLiquid, 40, 120, kNot, {},
       {22, 65}, {"H226", "H315"}, {}, {"GHS02", "GHS07"}, kWarning, {"H226", "H315"}},
      // FP 10 < 23 and BP 30 <= 35: Flam. Liq. 1.
      {"low boiling blend", {Substance(1, 10), Substance(34, 90)}, kLiquid, 10, 30, kNot, {},
       {20}, {"H224"}, {}, {"GHS02"}, kDanger, {"H224"}},
      // No flash point given: the user's answer "category 2".
      {"flammable by the answer", {Substance(1, 50), Substance(33, 50)}, kLiquid, kNot, kNot, kNot,
       {{"flammable", "2"}}, {21}, {"H225"}, {}, {"GHS02"}, kDanger, {"H225"}},
      // A solid is no flammable liquid.
      {"solid with a flash point", {Substance(1, 50), Substance(34, 50)}, kSolid, 10, 30, kNot, {},
       {}, {}, {}, {}, kNone, {}},
      // Acute: M 10 x 3 = 30 >= 25: Aquatic Acute 1; chronic 10 x (1 x 3) = 30 >= 25: Chronic 2.
      // Skin 3/1 (corrosive 1B counted for irritation): Skin Irrit. 2; eyes 3/3: Eye Dam. 1.
      // GHS05 takes GHS07 of the skin irritation; EUH031 only from 5 %.
      {"sodium hypochlorite 3 %", {Substance(22, 3), Substance(33, 97)}, kLiquid, kNot, kNot, kNot, {},
       {65, 66, 90, 92}, {"H315", "H318", "H400", "H411"}, {}, {"GHS05", "GHS09"}, kDanger,
       {"H315", "H318", "H400", "H411"}},
      // 13 %: Skin Corr. 1B, Eye Dam. 1, Aquatic Acute 1 (130), Chronic 2 (10 x 13), EUH031 from 5 %.
      {"sodium hypochlorite 13 %", {Substance(22, 13), Substance(33, 87)}, kLiquid, kNot, kNot, kNot, {},
       {63, 66, 90, 92}, {"H314", "H318", "H400", "H411"}, {"EUH031"}, {"GHS05", "GHS09"}, kDanger,
       {"H314", "H400", "H411", "EUH031"}},
      // M = 1: acute 30 >= 25 and chronic 30 >= 25: H400 goes beside H410 on the label.
      {"zinc oxide 30 %", {Substance(31, 30), Substance(34, 70)}, kSolid, kNot, kNot, kNot, {},
       {90, 91}, {"H400", "H410"}, {}, {"GHS09"}, kWarning, {"H410"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TClassificationRecord record;
    record.Components = c.components;
    record.State = c.state;
    record.bvzplanuti = c.flash;
    record.bvaru = c.boiling;
    record.ph = c.ph;
    TWizardResults answers;
    for (const auto& [name, value] : c.answers) {
      TWizardResult a;
      InitWizardResult(a, name, value, 3);
      SetWizardResult(answers, a);
    }
    const json::object answer = Classify(record, answers);
    const json::object& label = answer.at("label").as_object();
    EXPECT_EQ(Codes(record), c.classes) << json::serialize(answer.at("class"));
    EXPECT_EQ(HCodes(record), c.h);
    EXPECT_EQ(record.Label.euh, c.euh);
    EXPECT_EQ(AnswerCodes(label, "ghs"), c.pictograms);
    EXPECT_EQ(label.at("dng").to_number<int>(), c.signal);
    EXPECT_EQ(AnswerCodes(label, "h"), c.label);
  }
  // Ethylene glycol 20 % >= 10 %: STOT RE 2 with the organ its harmonised row names; oral 100/(20/500) = 2500.
  TClassificationRecord glycol;
  glycol.Components = {Substance(29, 20), Substance(33, 80)};
  glycol.State = kLiquid;
  Classify(glycol);
  ASSERT_EQ(Codes(glycol), (std::vector<std::int32_t>{85}));
  ASSERT_EQ(glycol.Classifications[0].h.size(), 1u);
  EXPECT_EQ(glycol.Classifications[0].h[0].t, "May cause damage to organs (kidneys) through prolonged or repeated exposure.");
}

// Supplemental statements whose text or choice depends on the mixture: the
// sensitiser statement names its substance in the document's language, the
// respirable-droplet and dust statements follow the mixture's form.
TEST_F(MixtureClassification, SupplementalStatementsFollowTheMixture) {
  const struct {
    const char* lang;
    const char* text;
  } sensitiserTexts[] = {
      {"EN", "Contains formaldehyde. May produce an allergic reaction."},
      {"CZ", "Obsahuje formaldehyd. Může vyvolat alergickou reakci."},
      {"SK", "Obsahuje formaldehyd. Môže vyvolať alergickú reakciu."},
  };
  for (const auto& c : sensitiserTexts) {
    SCOPED_TRACE(c.lang);
    TClassificationRecord record;
    record.Components = {Substance(11, 0.05), Substance(33, 99.95)};
    record.State = 2;
    record.Lang = c.lang;
    const json::object answer = ClassifyMixture(json::parse(BuildClassificationRequest(reg, record, {})).as_object(),
                                                ClassificationSeedTables());
    std::string text;
    for (const auto& e : answer.at("euh").as_array())
      if (e.at("veta") == "EUH208") text = std::string(e.at("t").as_string());
    EXPECT_EQ(text, c.text);
  }

  // A component with note 10 (respirable titanium dioxide) at 2 %.
  TItemInfoRecord respirable{.ID = 994, .ClassKind = 0, .Lower = 2, .Upper = 2};
  respirable.LocalDossier.Notes = {"10"};
  const struct {
    const char* what;
    int state;
    bool aerosol;
    std::vector<std::string> euh;
  } forms[] = {
      {"liquid", 2, false, {"EUH211"}},
      {"liquid sprayed from an aerosol", 2, true, {"EUH211"}},
      {"solid", 0, false, {"EUH212"}},
      {"gas", 1, false, {}},
  };
  for (const auto& f : forms) {
    SCOPED_TRACE(f.what);
    TClassificationRecord record;
    record.Components = {respirable, Substance(34, 98)};
    record.State = f.state;
    record.Aerosol = f.aerosol;
    Classify(record);
    EXPECT_EQ(record.Label.euh, f.euh);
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
