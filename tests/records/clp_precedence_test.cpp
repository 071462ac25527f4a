// Label precedence: pictograms that exclude others, evident duplicate
// statements, and the choice of at most six precautionary statements.
#include <gtest/gtest.h>

#include "records/clp_precedence.h"

namespace {

using Codes = std::vector<std::string>;
using Rows = std::vector<TLabelHazard>;

// The precautionary statements of a few classes, as the hazard table lists them.
const Codes kCorrosive = {"P260", "P264", "P280", "P301+P330+P331", "P303+P361+P353", "P304+P340",
                          "P305+P351+P338", "P310", "P363", "P405", "P501"};
// P302+P352 and P332+P313 are not in kCorrosive, so their absence from the "dropped duplicate"
// case shows that the list of H315 went away together with H315.
const Codes kSkinIrritant = {"P264", "P280", "P302+P352", "P321", "P332+P313", "P362+P364"};
// This list and the next three meet in the case with more than six statements. Oral gives
// P301+P310, dermal P262 and P302+P352, inhalation P260 and P304+P340, the carcinogen P201 and
// P308+P313, which makes seven. P405 and P501 stand in all four lists and are still left out.
const Codes kOralTox = {"P264", "P270", "P301+P310", "P321", "P330", "P405", "P501"};
const Codes kDermalTox = {"P262", "P264", "P270", "P280", "P302+P352", "P310", "P361+P364", "P405", "P501"};
const Codes kInhalationTox = {"P260", "P271", "P284", "P304+P340", "P310", "P320", "P403+P233", "P405", "P501"};
const Codes kCarcinogen = {"P201", "P202", "P280", "P308+P313", "P405", "P501"};

// The precaution lists are empty here, so the cases look at pictograms and hazard statements
// alone. Pictograms come out in ascending order (H350 with GHS08 before H317 with GHS07 gives
// GHS07, GHS08), hazards in the order given. Losing a pictogram does not remove its statement:
// H317 stays on the label after the skull has taken its exclamation mark.
TEST(LabelPrecedence, PictogramsAndHazardStatements) {
  struct Case {
    const char* what;
    // Each row is a hazard, one pictogram and its precautions. A hazard with two pictograms takes
    // two rows, as H241 does, and is still stated once. An empty pictogram, as for H412, adds
    // none.
    Rows given;
    Codes pictograms, hazards;
  } cases[] = {
      {"skull excludes the exclamation mark",
       {{"H301", "GHS06", {}}, {"H311", "GHS06", {}}, {"H331", "GHS06", {}}, {"H314", "GHS05", {}},
        {"H317", "GHS07", {}}, {"H341", "GHS08", {}}, {"H350", "GHS08", {}}},
       {"GHS05", "GHS06", "GHS08"},
       {"H301", "H311", "H331", "H314", "H317", "H341", "H350"}},
      {"skull excludes it for every reason",
       {{"H302", "GHS07", {}}, {"H315", "GHS07", {}}, {"H319", "GHS07", {}}, {"H331", "GHS06", {}},
        {"H336", "GHS07", {}}, {"H351", "GHS08", {}}},
       {"GHS06", "GHS08"},
       {"H302", "H315", "H319", "H331", "H336", "H351"}},
      {"corrosion excludes it for irritation",
       {{"H318", "GHS05", {}}, {"H315", "GHS07", {}}},
       {"GHS05"},
       {"H318", "H315"}},
      {"corrosion keeps it for acute toxicity",
       {{"H314", "GHS05", {}}, {"H302", "GHS07", {}}},
       {"GHS05", "GHS07"},
       {"H314", "H302"}},
      {"respiratory sensitisation excludes it for skin sensitisation",
       {{"H334", "GHS08", {}}, {"H317", "GHS07", {}}, {"H319", "GHS07", {}}},
       {"GHS08"},
       {"H334", "H317", "H319"}},
      {"respiratory sensitisation keeps it for respiratory irritation",
       {{"H334", "GHS08", {}}, {"H317", "GHS07", {}}, {"H335", "GHS07", {}}},
       {"GHS07", "GHS08"},
       {"H334", "H317", "H335"}},
      {"another health hazard keeps it",
       {{"H350", "GHS08", {}}, {"H317", "GHS07", {}}},
       {"GHS07", "GHS08"},
       {"H350", "H317"}},
      {"exploding bomb drops the flame and the flame over circle",
       {{"H201", "GHS01", {}}, {"H225", "GHS02", {}}, {"H272", "GHS03", {}}},
       {"GHS01"},
       {"H201", "H225", "H272"}},
      {"a type B self-reactive needs bomb and flame",
       {{"H241", "GHS01", {}}, {"H241", "GHS02", {}}},
       {"GHS01", "GHS02"},
       {"H241"}},
      {"corrosive skin takes irritation and eye damage",
       {{"H314", "GHS05", {}}, {"H318", "GHS05", {}}, {"H315", "GHS07", {}}, {"H319", "GHS07", {}}},
       {"GHS05"},
       {"H314"}},
      {"eye damage takes eye irritation",
       {{"H319", "GHS07", {}}, {"H318", "GHS05", {}}},
       {"GHS05"},
       {"H318"}},
      {"chronic 1 takes acute 1 and the milder chronic ones",
       {{"H400", "GHS09", {}}, {"H410", "GHS09", {}}, {"H412", "", {}}},
       {"GHS09"},
       {"H410"}},
      {"acute 1 stays beside chronic 2",
       {{"H400", "GHS09", {}}, {"H411", "GHS09", {}}, {"H413", "", {}}},
       {"GHS09"},
       {"H400", "H411"}},
      {"a statement given twice and supplemental ones",
       {{"H222", "GHS02", {}}, {"H229", "GHS02", {}}, {"H229", "GHS02", {}}, {"EUH066", "", {}}},
       {"GHS02"},
       {"H222", "H229", "EUH066"}},
      {"nothing", {}, {}, {}},
  };
  for (const auto& c : cases) {
    const TLabelElements r = ApplyLabelPrecedence(c.given);
    // Exclusion depends on the hazard and not just on the pictogram: GHS05 removes GHS07 when it
    // stands for H315 but keeps it for H302, and GHS01 removes GHS02 beside H201 but not for H241.
    EXPECT_EQ(r.pictograms, c.pictograms) << c.what;
    EXPECT_EQ(r.hazards, c.hazards) << c.what;
  }
}

// Statements are chosen by importance but listed by code, so the order of the result does not show
// their rank. For the corrosive, eleven statements become six: P264, P304+P340, P363, P405 and
// P501 give way to prevention, the other first aid and P310.
TEST(LabelPrecedence, AtMostSixPrecautionsUnlessTheHazardsNeedMore) {
  struct Case {
    const char* what;
    Rows given;
    // In the last case eight statements compete and P501 and P101 lose, while P405 still gets the
    // sixth place. Where combinations already cover the single statements, two remain and the list
    // is not filled up to six.
    Codes precautions;
  } cases[] = {
      {"a corrosive keeps prevention, first aid and the doctor",
       {{"H314", "GHS05", kCorrosive}},
       {"P260", "P280", "P301+P330+P331", "P303+P361+P353", "P305+P351+P338", "P310"}},
      {"a dropped duplicate takes its precautions along",
       {{"H314", "GHS05", kCorrosive}, {"H315", "GHS07", kSkinIrritant}},
       {"P260", "P280", "P301+P330+P331", "P303+P361+P353", "P305+P351+P338", "P310"}},
      {"irritants keep their own first aid before hygiene",
       {{"H315", "GHS07", kSkinIrritant}, {"H319", "GHS07", {"P264", "P280", "P305+P351+P338", "P337+P313"}}},
       {"P264", "P280", "P302+P352", "P305+P351+P338", "P332+P313", "P337+P313"}},
      {"a combination says its single statements",
       {{"H999", "", {"P302+P352", "P352", "P403+P233", "P233", "P403"}}},
       {"P302+P352", "P403+P233"}},
      {"more than six where four hazards each need their own",
       {{"H300", "GHS06", kOralTox}, {"H310", "GHS06", kDermalTox}, {"H330", "GHS06", kInhalationTox},
        {"H350", "GHS08", kCarcinogen}},
       {"P201", "P260", "P262", "P301+P310", "P302+P352", "P304+P340", "P308+P313"}},
      {"hygiene, then storage, then disposal, then general",
       {{"H999", "", {"P101", "P501", "P405", "P264", "P280", "P310", "P270", "P273"}}},
       {"P264", "P270", "P273", "P280", "P310", "P405"}},
  };
  for (const auto& c : cases) EXPECT_EQ(ApplyLabelPrecedence(c.given).precautions, c.precautions) << c.what;
}

}  // namespace
