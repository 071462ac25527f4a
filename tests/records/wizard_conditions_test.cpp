// The wizard's conditions on a mixture and the answers it gives itself.
#include <gtest/gtest.h>

#include "records/wizard_conditions.h"
#include "seed_store.h"

namespace {

// Components by their H codes and upper concentrations.
TWizardFilter WizardMixtureOf(std::vector<std::pair<std::vector<std::string>, double>> components) {
  TWizardFilter f;
  for (auto& [codes, upper] : components) {
    // Ids count from 1, because the size is read before the item is added.
    TItemInfoRecord item{.ID = static_cast<std::int64_t>(f.Items.size() + 1), .ClassKind = 1, .Upper = upper};
    item.Annex.h = codes;
    f.Items.push_back(item);
    // ItemHCodes runs parallel to Items, so both must grow together: the codes at index i belong
    // to component i. HCodes below is the union for the whole mixture, without duplicates and in
    // the order the codes first appear.
    f.ItemHCodes.push_back(codes);
    for (const auto& h : codes)
      if (std::find(f.HCodes.begin(), f.HCodes.end(), h) == f.HCodes.end()) f.HCodes.push_back(h);
  }
  // The mixture starts with both temperatures given and no pH, so a test changes just the value it
  // is about.
  f.FlashPoint = 20;
  f.BoilingPoint = 80;
  // The state is kept as text and as a number; the two must agree.
  f.StateText = "2";
  f.StateCode = 2;
  return f;
}

TEST(WizardConditions, Table) {
  const TWizardFilter aquatic = WizardMixtureOf({{{"H410"}, 30}, {{"H400"}, 10}, {{"H225", "H319"}, 40}});
  // Sits exactly on the threshold of 25 used below, to show that hm needs more than the limit.
  TWizardFilter at25 = WizardMixtureOf({{{"H410"}, 25}});
  TWizardFilter noPH = aquatic, acid = aquatic, alkaline = aquatic, edgeLow = aquatic, edgeHigh = aquatic,
                neutral = aquatic;
  acid.PH = 1.5;
  neutral.PH = 7;
  alkaline.PH = 12;
  edgeLow.PH = 2;
  edgeHigh.PH = 11.5;
  TWizardFilter noFlash = aquatic, noBoiling = aquatic, frozen = aquatic;
  noFlash.FlashPoint.reset();
  noBoiling.BoilingPoint.reset();
  frozen.FlashPoint = -1;  // a real -1 °C, not "not given"
  frozen.BoilingPoint = -1;
  struct Case {
    const char* what;
    // A reference, so the cases share the filters above without copying them; those variables have
    // to outlive the table.
    const TWizardFilter& filter;
    bool guide;
    const char* condition;
    bool holds;
  } cases[] = {
      {"no condition", aquatic, true, "", true},
      {"empty object", aquatic, true, "{}", true},
      {"condition that does not read", aquatic, true, "{state", false},
      {"state in list", aquatic, true, R"({"state":["0","2"]})", true},
      {"state single value", aquatic, true, R"({"state":2})", true},
      {"state not in list", aquatic, true, R"({"state":["0"]})", false},
      {"itemh found", aquatic, true, R"({"itemh":["H300","H319"]})", true},
      {"itemh absent", aquatic, true, R"({"itemh":["H300"]})", false},
      {"empty itemh is no test", aquatic, true, R"({"itemh":[]})", true},
      {"hm above threshold", aquatic, true, R"({"itemh":["H400","H410"],"hm":[25]})", true},
      {"hm exactly threshold", at25, true, R"({"itemh":["H400","H410"],"hm":[25]})", false},
      {"hm with comma", aquatic, true, R"({"itemh":["H410"],"hm":["29,5"]})", true},
      {"hm single itemh code counts", aquatic, true, R"({"itemh":"H410","hm":[25]})", true},
      {"hm without itemh", aquatic, true, R"({"hm":[0]})", false},
      {"atox always", aquatic, true, R"({"atox":1})", true},
      {"ph 1.5", acid, true, R"({"ph":1})", true},
      {"ph 12", alkaline, true, R"({"ph":1})", true},
      {"ph 2 is at the limit", edgeLow, true, R"({"ph":1})", true},
      {"ph 11.5 is at the limit", edgeHigh, true, R"({"ph":1})", true},
      {"no ph given", noPH, true, R"({"ph":1})", false},
      {"ph 7", neutral, true, R"({"ph":1})", false},
      {"no flash point", noFlash, true, R"({"bvzpl":1})", true},
      {"no boiling point", noBoiling, true, R"({"bvzpl":1})", true},
      {"both given", aquatic, true, R"({"bvzpl":1})", false},
      {"-1 °C is given", frozen, true, R"({"bvzpl":1})", false},
      // The itemh test still runs: "whatever the composition" is read as whatever the amounts.
      {"nwk guide off", aquatic, false, R"({"nwk":0.25,"itemh":["H400"]})", true},
      {"nwk H400 sum 10", aquatic, true, R"({"nwk":0.25,"itemh":["H400"]})", false},
      {"nwk second code passes", aquatic, true, R"({"nwk":0.25,"itemh":["H400","H410"]})", true},
      {"first failing test ends", aquatic, true, R"({"state":["0"],"atox":1})", false},
  };
  for (const auto& c : cases) {
    // Set anew for each case, because a nwk test writes to it.
    std::string output = "kept";
    // The hm limit is compared with the amount of the itemh codes: H400 and H410 exceed 25,
    // exactly 25 does not, and without itemh the amount is 0, which is not above 0. With nwk 0.25,
    // H400 at 10 fails and H410 at 30 passes, so the limit is a share of the whole and not 0.25
    // percent. The ph limits 2 and 11.5 themselves count as extreme.
    EXPECT_EQ(EvaluateWizardCondition(c.filter, c.guide, c.condition, output), c.holds) << c.what;
  }
}

TEST(WizardConditions, HelpersAndOutputCode) {
  const TWizardFilter f = WizardMixtureOf({{{"H410"}, 30}, {{"H400", "H410"}, 10}, {{"H225"}, 40}});
  EXPECT_EQ(HasAnyHCode(f, {}), 0);
  EXPECT_EQ(HasAnyHCode(f, {"H300", "H301"}), 0);
  // The result is the position of the component, counted from 1, and 0 means none: H225 belongs to
  // the third component.
  EXPECT_EQ(HasAnyHCode(f, {"H300", "H225"}), 3);
  EXPECT_EQ(HasAnyHCode(f, {"H410"}), 1) << "the first code of a component's own list counts";
  // With true, both components that carry H410 add up, 30 + 10 = 40. With false, the second, which
  // lists H400 before H410, does not count and 30 remains.
  EXPECT_EQ(MixtureConcentration(f, {"H410"}, true), 40);
  EXPECT_EQ(MixtureConcentration(f, {"H410"}, false), 30);
  EXPECT_EQ(MixtureConcentration(f, {"H999"}, true), 0);
  std::string output = "kept";
  EXPECT_TRUE(EvaluateWizardCondition(f, true, R"({"atox":1})", output));
  EXPECT_EQ(output, "kept") << "only nwk writes the code";
  // Neither code reaches the share of 0.5, so the condition fails, yet the output has been written
  // by then. A caller must look at the return value before using it.
  EXPECT_FALSE(EvaluateWizardCondition(f, true, R"({"nwk":0.5,"itemh":["H400","H410"]})", output));
  EXPECT_EQ(output, "H410") << "the last code tried";
}

TEST(WizardConditions, AutoAnswerOfPageTwo) {
  const TWizardFilter f = WizardMixtureOf({{{"H410"}, 30}, {{"H400"}, 10}});
  TWizardResults answers;
  // Puts an earlier answer [3] in place, to show that AutoAnswer replaces it instead of adding a
  // second one.
  InitWizardResult(answers.emplace_back(), "old", "[3]", 2);
  // Positions count from 0: for "aq", H400 at 10 misses the share of 0.25 and H410 at 30 reaches
  // it, which gives 1. A question whose condition holds without nwk, or that has no condition,
  // gets 0. The condition of "old" is JSON inside a string and is read all the same, and the entry
  // that is not JSON is skipped without stopping the others.
  AutoAnswer(f, true,
             {R"({"page":2,"o":0,"typ":"caption","n":"cap","t":"Aquatic"})",
              R"({"page":2,"o":1,"typ":"q","n":"aq","condition":{"itemh":["H400","H410"],"nwk":0.25}})",
              R"({"page":2,"o":2,"typ":"q","n":"aqn","condition":{"itemh":["H400","H410"],"nwk":0.25,"nwn":1}})",
              R"({"page":2,"o":3,"typ":"q","n":"plain"})",
              R"({"page":2,"o":4,"typ":"q","n":"hidden","condition":{"itemh":["H300"]}})",
              R"({"page":2,"o":5,"typ":"q","n":"old","condition":"{\"itemh\":[\"H410\"]}"})",
              "not json"},
             answers);
  auto result = [&](const char* name) { return WizardResultValue(GetWizardResult(answers, name)); };
  EXPECT_EQ(result("aq"), boost::json::parse("[1]")) << "the position of H410";
  EXPECT_EQ(result("aqn"), boost::json::parse("[1]"));
  EXPECT_EQ(result("plain"), boost::json::parse("[0]"));
  EXPECT_EQ(IndexOfWizardResult(answers, "hidden"), -1) << "a failing condition gives no answer";
  // A caption is no question, so it gets no answer even though it has no condition that could
  // fail.
  EXPECT_EQ(IndexOfWizardResult(answers, "cap"), -1);
  EXPECT_EQ(result("old"), boost::json::parse("[0]")) << "the earlier answer is replaced";
  EXPECT_EQ(GetWizardResult(answers, "aq").Page, 2);
}

class WizardFilterOfProduct : public SeedStore {
 protected:
  // The base constructor sets the language before the body runs, and Seed needs it to choose the
  // rows. The tables give the class ids used in the test their H codes.
  WizardFilterOfProduct() : SeedStore("EN") { SeedHazardTables(); }
};

TEST_F(WizardFilterOfProduct, CodesOfKindsAndPhysicalData) {
  // The two kinds keep their codes in different places: this component in Annex.h, the dossier
  // below in ServiceDossier, as class ids and as plain H codes.
  TItemInfoRecord mixture{.ID = 1, .ClassKind = 1, .Upper = 20};
  mixture.Annex.h = {"H225", "H319"};
  TItemInfoRecord dossier{.ID = 2, .ClassKind = 2, .Upper = 5};
  dossier.ServiceDossier.Classes = {"91"};   // H410
  dossier.ServiceDossier.RClass = {"67"};    // H319 removed from the mixture's list
  dossier.ServiceDossier.H = {"H400"};
  const TWizardFilter f = BuildWizardFilter(
      reg, R"({"skupenstvi":3,"bvzplanuti":"-1","bvaru":"","ph":"1-2"})", {mixture, dossier});
  // The mixture brings H225 and H319, the dossier's RClass 67 takes H319 out again, and then its
  // class 91 adds H410 and its H list H400, in that order.
  EXPECT_EQ(f.HCodes, (std::vector<std::string>{"H225", "H410", "H400"}));
  EXPECT_EQ(f.ItemHCodes[1], (std::vector<std::string>{"H410", "H400"}));
  EXPECT_EQ(f.StateText, "2") << "state 3 is taken as a liquid";
  EXPECT_TRUE(f.StateGiven);
  // State 3 also sets this flag, which keeps it apart from a plain liquid; state 2 further down
  // leaves it off.
  EXPECT_TRUE(f.Aerosol);
  // The stored text "-1" is a real temperature, while an empty text means not given. The check is
  // fatal because the next line dereferences the value.
  ASSERT_TRUE(f.FlashPoint.has_value());
  EXPECT_EQ(*f.FlashPoint, -1);
  EXPECT_FALSE(f.BoilingPoint.has_value());
  EXPECT_EQ(f.PH, 2) << "a range's end";
  // Unreadable product data, an empty state and the state -1 all count as not given, and none of
  // them makes the call fail.
  for (const char* product : {"not json", R"({"skupenstvi":""})", R"({"skupenstvi":-1})"}) {
    const TWizardFilter none = BuildWizardFilter(reg, product, {});
    EXPECT_FALSE(none.PH.has_value()) << product;
    EXPECT_FALSE(none.StateGiven) << product << ": the wizard asks for it";
    EXPECT_FALSE(none.FlashPoint.has_value()) << product;
  }
  // The state may also be stored as a one-element list in text, "[2]", which reads as 2.
  const TWizardFilter liquid = BuildWizardFilter(reg, R"({"skupenstvi":"[2]"})", {});
  EXPECT_TRUE(liquid.StateGiven);
  EXPECT_FALSE(liquid.Aerosol);
  EXPECT_EQ(liquid.StateText, "2");
}

}  // namespace
