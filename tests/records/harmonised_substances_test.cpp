// The texts of three real substances of the seed, built the way labels and
// safety data sheets build them, against their public harmonised
// classification: classes, H and P statements, pictograms, signal word.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "records/annex_info.h"
#include "records/hghs_info.h"
#include "seed_store.h"

namespace {

class HarmonisedSubstances : public SeedStore {
 protected:
  HarmonisedSubstances() { SeedHazardTables(); }

  // The hazard list of the substance itself (100 %): the annex rows whose
  // concentration range reaches 100 %, each as its own class and H statement.
  THGHSInfo PureSubstance(std::int64_t substance) {
    TAnnexInfo annex;
    LoadEccsClasses(reg, annex, substance);
    std::set<std::pair<std::int32_t, std::string>> pairs;
    std::vector<std::string> codes;
    for (std::size_t i = 0; i < annex.classno.size(); ++i)
      if (annex.h_limit[i] == 100 || annex.h_limit[i] == 0) {
        pairs.emplace(std::stoi(annex.classno[i]), annex.h[i]);
        codes.push_back(annex.h[i]);
      }
    THGHSInfo list;
    LoadHGHSInfoFromArray(reg, list, codes, "");
    std::erase_if(list, [&](const THGHSInfoRecord& r) { return !pairs.count({r.ClassID, r.h}); });
    return list;
  }

  std::set<std::string> ClassShorts(THGHSInfo& list) {
    std::set<std::string> out;
    for (auto id : HGHSClassIDs(reg, list, hfPresent)) out.insert(HGHSClassText(reg, list, id, TClassName::Short));
    return out;
  }
};

struct Substance {
  const char* name;
  std::int64_t id;
  std::set<std::string> classes, h;
  std::vector<std::string> pictograms;
  std::vector<std::pair<std::string, std::string>> texts;  // H code, English text
  std::vector<std::string> someP;
};

TEST_F(HarmonisedSubstances, ClassesStatementsPictogramsAndSignalWord) {
  const Substance cases[] = {
      {"ethanol", 1, {"Flam. Liq. 2"}, {"H225"}, {"GHS02"},
       {{"H225", "Highly flammable liquid and vapour."}},
       {"P210", "P233", "P240", "P241", "P242", "P243", "P280", "P303+P361+P353", "P370+P378", "P403+P235", "P501"}},
      {"toluene", 5,
       {"Flam. Liq. 2", "Asp. Tox. 1", "Skin Irrit. 2", "STOT SE 3", "Repr. 2", "STOT RE 2"},
       {"H225", "H304", "H315", "H336", "H361d", "H373"},
       {"GHS02", "GHS07", "GHS08"},
       {{"H304", "May be fatal if swallowed and enters airways."},
        {"H361d", "Suspected of damaging the unborn child."},
        {"H336", "May cause drowsiness or dizziness."}},
       {"P210", "P201", "P301+P310", "P331", "P260"}},
      {"sodium hydroxide", 15, {"Skin Corr. 1A"}, {"H314"}, {"GHS05"},
       {{"H314", "Causes severe skin burns and eye damage."}},
       {"P260", "P280", "P301+P330+P331", "P303+P361+P353", "P305+P351+P338", "P310"}},
  };
  for (const Substance& s : cases) {
    THGHSInfo list = PureSubstance(s.id);
    ASSERT_FALSE(list.empty()) << s.name;
    EXPECT_EQ(ClassShorts(list), s.classes) << s.name;
    const auto h = HGHSHCodes(reg, list, hfPresent);
    EXPECT_EQ(std::set<std::string>(h.begin(), h.end()), s.h) << s.name;
    EXPECT_EQ(HGHSPictograms(reg, list), s.pictograms) << s.name;
    EXPECT_EQ(HGHSSignalWord(list), "DANGER") << s.name;
    for (const auto& [code, text] : s.texts) {
      const int at = IndexOfHCode(list, code);
      ASSERT_GE(at, 0) << s.name << " " << code;
      EXPECT_EQ(HGHSText(list[static_cast<std::size_t>(at)]), text) << s.name;
    }
    const auto p = HGHSPCodes(list);
    for (const auto& code : s.someP) EXPECT_NE(std::find(p.begin(), p.end(), code), p.end()) << s.name << " " << code;
    // H314 and the reproductive toxicity of toluene call for a safety card, ethanol's flammability does not.
    EXPECT_EQ(NeedsSafetyCard(reg, list), s.id != 1) << s.name;
  }
}

TEST_F(HarmonisedSubstances, SodiumHydroxideKeepsItsConcentrationLimits) {
  state.AppSetting.EnClass = true;  // class names in their short English form
  TAnnexInfo annex;
  LoadEccsClasses(reg, annex, 15);
  // Ordered by lower limit: Skin Irrit. 2 and Eye Irrit. 2 from 0.5 %, Skin Corr. 1B from 2 %, 1A from 5 %.
  EXPECT_EQ(annex.classno, (std::vector<std::string>{"65", "67", "63", "62"}));
  EXPECT_EQ(annex.l_limit, (std::vector<double>{0.5, 0.5, 2, 5}));
  EXPECT_EQ(AnnexClassText(reg, annex, THCodes::Append),
            "Skin Irrit. 2 [SCL 0.5 - 2], H315, Eye Irrit. 2 [SCL 0.5 - 2], H319, Skin Corr. 1B [SCL 2 - 5], H314, "
            "Skin Corr. 1A [SCL 5 - 100], H314");
  // Corrosion makes the irritation classes redundant: the exclamation mark is not shown.
  EXPECT_EQ(AnnexPictograms(reg, annex), (std::vector<std::string>{"GHS05"}));
}

}  // namespace
