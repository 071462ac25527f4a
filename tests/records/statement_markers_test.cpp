// Statement texts as printed: the regulation's fill-in markers resolved.
#include <gtest/gtest.h>

#include "foundation/tolva_exception.h"
#include "records/statement_markers.h"

namespace {

// Resolves the placeholders in hazard and precautionary statements before they are printed.
// ResolveHazardMarkers removes angle-bracket markers or puts the affected organs in their place,
// ResolveChoiceBrackets writes out bracketed and slashed choices, and PrintedPrecautionText gives
// a finished sentence or throws when a blank is left. The constants are long statements whose
// markers stand in different places; in this one two markers follow each other right before the
// full stop.
constexpr const char* kH370Cz =
    "Způsobuje poškození orgánů <nebo uveďte všechny postižené orgány, jsou-li známy> <uveďte cestu expozice, "
    "pokud je přesvědčivě prokázáno, že tuto nebezpečnost nepředstavuje žádná jiná cesta expozice>.";
// The organ marker stands in mid-sentence and the route marker at the end, so taking both out must
// leave single spaces inside and no space before the full stop.
constexpr const char* kH373En =
    "Causes damage to organs <or state all organs affected, if known> through prolonged or repeated exposure "
    "<state route of exposure if it is conclusively proven that no other routes of exposure cause the hazard>.";
// The first marker asks for an effect, not for organs, which makes this the text for the case
// where organs are given but no organ marker exists.
constexpr const char* kH361En =
    "Suspected of damaging fertility or the unborn child <state specific effect if known> <state route of "
    "exposure if it is conclusively proven that no other routes of exposure cause the hazard>.";
// Has the same marker layout as kH373En. The table uses it without organs, so both markers must go
// from the Slovak wording as well.
constexpr const char* kH373Sk =
    "Spôsobuje poškodenie orgánov <alebo uveďte všetky postihnuté orgány, ak sú známe> pri dlhšej alebo "
    "opakovanej expozícii <uveďte cestu expozície, ak je presvedčivo dokázané, že túto nebezpečnosť "
    "nepredstavuje žiadna iná cesta expozície>.";

TEST(StatementMarkers, HazardMarkersGoOrTakeTheOrgans) {
  struct Case {
    const char* text;
    const char* organs;
    const char* printed;
  } cases[] = {
      {kH370Cz, "", "Způsobuje poškození orgánů."},
      {kH370Cz, "centrální nervový systém, zrak", "Způsobuje poškození orgánů (centrální nervový systém, zrak)."},
      {kH373En, "", "Causes damage to organs through prolonged or repeated exposure."},
      {kH373En, "liver", "Causes damage to organs (liver) through prolonged or repeated exposure."},
      {kH373Sk, "", "Spôsobuje poškodenie orgánov pri dlhšej alebo opakovanej expozícii."},
      {kH361En, "", "Suspected of damaging fertility or the unborn child."},
      // No organ marker: the organs take the first marker, as before.
      {kH361En, "testes", "Suspected of damaging fertility or the unborn child (testes)."},
      // No marker at all: the organs stand before the full stop.
      {"Causes damage to organs.", "eyes", "Causes damage to organs (eyes)."},
      {"Highly flammable liquid and vapour.", "", "Highly flammable liquid and vapour."},
      {"", "", ""},
      // A "<" without its ">" is text, not a marker.
      {"Boils at < 35 °C.", "", "Boils at < 35 °C."},
  };
  // For kH370Cz with organs, the organ marker turns into the list in round brackets and the route
  // marker goes together with the space before it, so the full stop follows the closing bracket
  // directly. Without organs both markers go the same way and the sentence ends at "orgánů.".
  for (const Case& c : cases) EXPECT_EQ(ResolveHazardMarkers(c.text, c.organs), c.printed) << c.text;
}

TEST(StatementMarkers, ChoiceBracketsPrintTheFullChoice) {
  struct Case {
    const char* text;
    const char* printed;
  } cases[] = {
      {"Use explosion-proof [electrical/ventilating/lighting/…] equipment.",
       "Use explosion-proof electrical/ventilating/lighting equipment."},
      {"Používejte elektrické/ventilační/osvětlovací/…/zařízení do výbušného prostředí.",
       "Používejte elektrické/ventilační/osvětlovací zařízení do výbušného prostředí."},
      {"[In case of inadequate ventilation] wear respiratory protection.",
       "In case of inadequate ventilation wear respiratory protection."},
      {"Rinse skin with water [or shower].", "Rinse skin with water or shower."},
      {"Immediately call a POISON CENTER/doctor/…", "Immediately call a POISON CENTER/doctor."},
      {"Wear protective gloves/protective clothing/eye protection/face protection/hearing protection/…",
       "Wear protective gloves/protective clothing/eye protection/face protection/hearing protection."},
      {"Okamžitě volejte TOXIKOLOGICKÉ INFORMAČNÍ STŘEDISKO/lékaře/… ",
       "Okamžitě volejte TOXIKOLOGICKÉ INFORMAČNÍ STŘEDISKO/lékaře."},
      {"Keep away from heat, hot surfaces, sparks, open flames and other ignition sources. No smoking.",
       "Keep away from heat, hot surfaces, sparks, open flames and other ignition sources. No smoking."},
      {"Open [bracket only.", "Open [bracket only."},
  };
  // The square brackets go and their words stay. An ellipsis that closes a choice goes with its
  // slash, and if a word follows after another slash, a space takes their place:
  // "osvětlovací/…/zařízení" gives "osvětlovací zařízení". A sentence that ended in "/…" gets a
  // full stop, also when a space came after the ellipsis. A bracket without its partner is left as
  // text.
  for (const Case& c : cases) EXPECT_EQ(ResolveChoiceBrackets(c.text), c.printed) << c.text;
}

// The one rule for every document: a precautionary statement prints whole or
// stops the document, naming the statement; no blank to fill in is printed.
TEST(StatementMarkers, APrecautionPrintsWholeOrNotAtAll) {
  struct Case {
    const char* text;
    const char* printed;  // null: refused
  } cases[] = {
      {"Wash hands thoroughly after handling.", "Wash hands thoroughly after handling."},
      {"Use explosion-proof [electrical/ventilating/lighting/…] equipment.",
       "Use explosion-proof electrical/ventilating/lighting equipment."},
      {"Immediately call a POISON CENTER/doctor/…", "Immediately call a POISON CENTER/doctor."},
      {"Store at temperatures < 50 °C and > 5 °C.", "Store at temperatures < 50 °C and > 5 °C."},
      {"Wash … thoroughly after handling.", nullptr},
      {"Odstraňte obsah/obal …", nullptr},
      {"Specific treatment (see ... on this label).", nullptr},
      {"Store at temperatures not exceeding … °C/… °F.", nullptr},
      {"Contains <name of sensitising substance>.", nullptr},
  };
  for (const Case& c : cases) {
    // Adds the statement to the failures reported in this round, so the checks below need no
    // message of their own.
    SCOPED_TRACE(c.text);
    if (c.printed) {
      // An ellipsis after a slash closes a choice and is resolved, as in "doctor/…", while one
      // after a space, as in "obal …", is a blank and refuses the text. The temperatures show that
      // "<" and ">" may both occur in a printable sentence: there a space follows "<", whereas in
      // the refused marker the words follow at once.
      EXPECT_EQ(PrintedPrecautionText("P000", c.text), c.printed);
      continue;
    }
    try {
      PrintedPrecautionText("P501", c.text);
      // Reached when the call returns instead of throwing. The failure is not fatal, so the
      // remaining statements are still tried; an exception of another type would pass the handler
      // below and fail the test.
      ADD_FAILURE() << "printed";
    } catch (const ETolvaException& e) {
      EXPECT_EQ(e.Code(), static_cast<int>(TError::Err_report));
      // Must come before the first text is read, because indexing an empty list is undefined. A
      // fatal check leaves the test, so later cases do not run.
      ASSERT_FALSE(e.Texts().empty());
      // The message has to carry the statement code, so that the user knows which statement
      // stopped the document.
      EXPECT_NE(e.Texts()[0].find("P501: "), std::string::npos) << e.Texts()[0];
    }
  }
}

}  // namespace
