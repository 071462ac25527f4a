// Safety cards: the key, category and section rules over a small card table,
// the card objects of products with their real CLP data, and the card
// document built from the embedded templates, read back as cells and as PDF
// text. TOLVA_DOC_SHOTS=dir keeps the PDFs and page pictures there.
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <QImage>
#include <QProcess>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "foundation/tolva_exception.h"
#include "reporting/layout_helpers.h"
#include "reporting/preview.h"
#include "reporting/safety_card.h"
#include "support/gui_application.h"
#include "support/temp_dir.h"
#include "workbook/sheet.h"

using namespace reporting;
namespace json = boost::json;
namespace fs = std::filesystem;

namespace {

// Rows of the card table in the two languages the tests use.
TCardRows CardRows(const std::string& language) {
  // Only "EN" selects English. Any other code, "SK" included, gets the Czech texts instead of an
  // error or an empty table.
  const bool en = language == "EN";
  auto t = [en](const char* cz, const char* english) { return std::string(en ? english : cz); };
  // Each row gives name n, order o, pictogram condition ghs, text t and a JSON value v as text.
  // The order of the rows matters: the PPOM rows stand as G, E, Z, R, and the tests expect
  // sentence parts and pictures in that order, not in the order of the equipment flags.
  return {
      {"PPOM", "G", "", t("ochranné rukavice", "protective gloves"), ""},
      {"PPOM", "E", "", t("ochranné brýle", "safety glasses"), ""},
      {"PPOM", "Z", "02", t("ochranná zástěra", "protective apron"), ""},
      {"PPOM", "R", "06;08", t("respirátor", "respirator"), ""},
      {"PPOMC", "A", "05;06;08", t("Používejte osobní ochranné prostředky.", "Wear personal protective equipment."), ""},
      {"PPOMC", "G", "05", t("RUKAVICE odolné louhům", "GLOVES resistant to alkalis"), ""},
      {"PPOMC", "E", "", t("obličejový štít", "face shield"), ""},
      {"PPOMC", "G", "06", t("rukavice pro toxické látky", "gloves for toxic substances"), ""},
      {"PPOB", "1", "", t("Dodržujte zásady hygieny.", "Observe good hygiene."), ""},
      {"PPK", "1", "", t("Omyjte kůži vodou.", "Wash skin with water."), ""},
      {"PPN", "1", "", t("Přeneste na čerstvý vzduch.", "Move to fresh air."), ""},
      {"PPO", "1", "", t("Vyplachujte oči vodou.", "Rinse eyes with water."), ""},
      {"PPP", "1", "", t("Vypláchněte ústa.", "Rinse mouth."), ""},
      {"HAV", "1", "", t("Uzavřete únik.", "Stop the leak."), ""},
      {"HAV", "2", "02", t("Hasit pěnou, CO2, práškem.", "Extinguish with foam, CO2, powder."), ""},
      {"HAV", "3", "BN", t("Žádná zvláštní opatření.", "No special measures."), ""},
      {"LL", "1", "", t("Rozlitou kapalinu zachyťte sorbentem.", "Soak up spilt liquid with absorbent."), ""},
      {"LS", "1", "", t("Smeťte a uložte do nádoby.", "Sweep up into a container."), ""},
      {"CT1", "", "", t("BEZPEČNOSTNÍ KARTA", "SAFETY CARD"), ""},
      {"CT4", "", "", t("BEZPEČNOSTNÍ KARTA – ŽÍRAVINA", "SAFETY CARD – CORROSIVE"), ""},
      {"CT3", "", "", t("BEZPEČNOSTNÍ KARTA – TOXICKÁ LÁTKA", "SAFETY CARD – TOXIC"), ""},
      {"POISON", "", "", t("JED", "POISON"), ""},
      {"PP_3_1S", "", "", t("gumové rukavice", "rubber gloves"), ""},
      {"PP_3_2S", "", "", t("ochranný štít", "face shield"), ""},
      {"PP_3_1L", "", "", t("rukavice z butylkaučuku", "butyl rubber gloves"), ""},
      {"OOPP_2_1L", "", "", t("Pracujte v digestoři.", "Work in a fume cupboard."), ""},
      {"MAN_2_1L", "", "", t("Uchovávejte uzamčené.", "Store locked up."), ""},
      {"OZP_2_1L", "", "", t("Nevylévejte do kanalizace.", "Do not empty into drains."), ""},
      {"PHAV_2_1L", "", "", t("Okamžitě volejte lékaře.", "Call a physician at once."), ""},
      {"OOPP_2_1S", "", "", t("Pracujte v digestoři.", "Work in a fume cupboard."), ""},
      {"MAN_2_1S", "", "", t("Uchovávejte uzamčené.", "Store locked up."), ""},
      {"OZP_2_1S", "", "", t("Nevylévejte do kanalizace.", "Do not empty into drains."), ""},
      {"PHAV_2_1S", "", "", t("Okamžitě volejte lékaře.", "Call a physician at once."), ""},
      {"PP90_1_2_1", "", "", t("rukavice podle EN 374", "gloves to EN 374"), ""},
      {"SECT", "man", "", t("Zacházení", "Handling"), ""},
      {"SECT", "", "", t("chybí text oddílu", "no text for the section"), ""},
      {"PP90_1_3_1", "", "", t("rukavice podle EN 374", "gloves to EN 374"), ""},
      {"PP90_1_3_3", "", "", t("brýle podle EN 166", "goggles to EN 166"), ""},
      {"OOPP_3_1S", "", "", t("Pracujte v ochranném oděvu.", "Work in protective clothing."), ""},
      {"MAN_3_1S", "", "", t("Nádoby těsně uzavřené.", "Keep containers tightly closed."), ""},
      {"OZP_3_1S", "", "", t("Nevylévejte do kanalizace.", "Do not empty into drains."), ""},
      {"OZP_3_2S", "", "", t("Zneutralizujte kyselinou.", "Neutralise with acid."), ""},
      {"PHAV_3_1S", "", "", t("Okamžitě volejte lékaře.", "Call a physician at once."), ""},
      {"PPOB1", "", "", t("Nejezte, nepijte.", "Do not eat or drink."), ""},
      {"filterkhs0", "", "", "", R"(["H340","H350","H360"])"},
      {"filterkhs1", "", "", "", R"(["H300","H310","H330","H301"])"},
      {"filterkhs2", "", "", "", R"(["H314","H318"])"},
  };
}

// The products: ethanol, acetone, sodium hydroxide (solid) and a mixture of them.
TClassInfo Product(std::int64_t id, const std::string& language) {
  const bool en = language == "EN";
  TClassInfo info;
  // Ids 1 to 4 are defined. Any other id gets a class name and nothing else: no statements,
  // pictograms or signal word. The tests use id 9 that way, as the unclassified product.
  switch (id) {
    case 1:
      // h and htext run in parallel, as do p and ptext, so a code added to one list needs its
      // sentence at the same index in the other.
      info.h = {"H225", "H319"};
      info.htext = {en ? "Highly flammable liquid and vapour." : "Vysoce hořlavá kapalina a páry.",
                    en ? "Causes serious eye irritation." : "Způsobuje vážné podráždění očí."};
      info.p = {"P210", "P280"};
      info.ptext = {en ? "Keep away from heat." : "Chraňte před teplem.",
                    en ? "Wear eye protection." : "Používejte ochranu očí."};
      info.pictograms = {"GHS02", "GHS07"};
      info.classNames = en ? "Flammable liquid, Category 2<br>Eye irritation, Category 2" : "Hořlavá kapalina, kategorie 2<br>Podráždění očí, kategorie 2";
      info.signalWord = en ? "Danger" : "Nebezpečí";
      info.state = 2;
      break;
    case 2:
      // None of these codes occurs in the filterkhs rows, so acetone derives category 1 and gets
      // the general card, like ethanol.
      info.h = {"H225", "H319", "H336", "EUH066"};
      info.htext = {en ? "Highly flammable liquid and vapour." : "Vysoce hořlavá kapalina a páry.",
                    en ? "Causes serious eye irritation." : "Způsobuje vážné podráždění očí.",
                    en ? "May cause drowsiness or dizziness." : "Může způsobit ospalost nebo závratě.",
                    en ? "Repeated exposure may cause skin dryness or cracking." : "Opakovaná expozice může způsobit vysušení nebo popraskání kůže."};
      info.p = {"P210", "P233", "P305+P351+P338"};
      info.ptext = {en ? "Keep away from heat." : "Chraňte před teplem.",
                    en ? "Keep container tightly closed." : "Uchovávejte obal těsně uzavřený.",
                    en ? "IF IN EYES: Rinse cautiously with water." : "PŘI ZASAŽENÍ OČÍ: Opatrně vyplachujte vodou."};
      info.pictograms = {"GHS02", "GHS07"};
      info.classNames = en ? "Flammable liquid, Category 2" : "Hořlavá kapalina, kategorie 2";
      info.signalWord = en ? "Danger" : "Nebezpečí";
      info.state = 2;
      break;
    case 3:
      // H314 is in filterkhs2 and neither code is in the other two lists, so this product derives
      // category 4. It is the one that exercises the special card wherever no category is preset.
      info.h = {"H290", "H314"};
      info.htext = {en ? "May be corrosive to metals." : "Může být korozivní pro kovy.",
                    en ? "Causes severe skin burns and eye damage." : "Způsobuje těžké poleptání kůže a poškození očí."};
      info.p = {"P280", "P310"};
      info.ptext = {en ? "Wear protective gloves." : "Používejte ochranné rukavice.",
                    en ? "Immediately call a POISON CENTER." : "Okamžitě volejte TOXIKOLOGICKÉ INFORMAČNÍ STŘEDISKO."};
      info.pictograms = {"GHS05"};
      info.classNames = en ? "Skin corrosion, Category 1A" : "Žíravost pro kůži, kategorie 1A";
      info.signalWord = en ? "Danger" : "Nebezpečí";
      // State 0 gives the key suffix "S", so the special card reads rows such as OZP_3_1S and
      // PP_3_1S. Changing the state here would make it look for rows with another suffix.
      info.state = 0;
      break;
    case 4:
      info.h = {"H225", "H319", "H336"};
      info.htext = {en ? "Highly flammable liquid and vapour." : "Vysoce hořlavá kapalina a páry.",
                    en ? "Causes serious eye irritation." : "Způsobuje vážné podráždění očí.",
                    en ? "May cause drowsiness or dizziness." : "Může způsobit ospalost nebo závratě."};
      info.p = {"P210"};
      info.ptext = {en ? "Keep away from heat." : "Chraňte před teplem."};
      info.pictograms = {"GHS02", "GHS07"};
      info.classNames = en ? "Flammable liquid, Category 2<br>Eye irritation, Category 2<br>Specific target organ toxicity – single exposure, Category 3"
                           : "Hořlavá kapalina, kategorie 2<br>Podráždění očí, kategorie 2<br>Toxicita pro specifické cílové orgány – jednorázová expozice, kategorie 3";
      info.signalWord = en ? "Danger" : "Nebezpečí";
      // The mixture is the one product here that sets substance, and the one for which Source()
      // returns a composition text.
      info.substance = 1;
      info.state = 2;
      break;
    default:
      info.classNames = en ? "Not classified" : "Nepodléhá klasifikaci";
  }
  return info;
}

// Supplies every callback the data tests need except checkProduct, which stays unset until a test
// assigns it. The callbacks capture nothing, so the returned object can be copied and used from
// several threads, as the worker thread test does.
TSafetyCardSource Source() {
  TSafetyCardSource s;
  // Rows come back in table order, whatever the order of the keys. A key without a row is skipped
  // silently, so a gap in the table shows up later as a blank section, not as a failed lookup.
  s.cardRows = [](const std::vector<std::string>& keys, const std::string& language) {
    TCardRows rows;
    // The table is built afresh for each call and the matching rows are copied out, so no call can
    // alter what another one sees.
    for (const TCardRow& row : CardRows(language))
      if (std::find(keys.begin(), keys.end(), row.n) != keys.end()) rows.push_back(row);
    return rows;
  };
  s.company = [] {
    TCompanyInfo c;
    c.name = "Demo Chemie s.r.o.";
    c.street = "Průmyslová 12";
    c.city = "Pardubice";
    c.psc = "530 02";
    c.doc = "MUDr. Jana Veselá";
    c.doctel = "466 123 456";
    c.telh = "150";
    c.telz = "155";
    c.telpoh = "466 999 111";
    c.op = "Ing. Petr Novák";
    c.opf = "technik BOZP";
    c.optel = "602 111 222";
    return c;
  };
  s.classInfo = [](std::int64_t id, const std::string& language) { return Product(id, language); };
  // Only id 4 has a composition. The others return an empty string, which must not count as a
  // blank section, since their cards are expected to build.
  s.composition = [](std::int64_t id, const std::string&) {
    return id == 4 ? std::string("ethanol (50.00 %), acetone (30.00 %), water (20.00 %)") : std::string();
  };
  s.tis = [](const std::string& language) {
    return std::string(language == "EN" ? "Poison centre Prague, +420 224 919 293" : "TIS Praha, 224 919 293");
  };
  return s;
}

// Fills in a request that builds without further changes. The check flag, the preset category and
// the variant flag keep their defaults, and tests that need them set them afterwards.
TSafetyCardRequest Request(std::vector<TSafetyCardProduct> products, const std::string& language) {
  TSafetyCardRequest r;
  r.products = std::move(products);
  r.workplace = language == "EN" ? "Store 1" : "Sklad 1";
  r.firstAid = language == "EN" ? "First-aid kit by the door." : "Lékárnička u dveří.";
  // The date is stored as finished text: 15.12.2026 for "CZ" and 2026-12-15 for "EN". The document
  // test looks for exactly these forms in the PDF.
  r.date = SafetyCardDate(2026, 12, 15, language);
  r.language = language;
  // The flags are positional. Slot 0 is G, slot 1 is R, slot 4 is E and slot 6 is Z, so inserting
  // a slot would silently choose other equipment.
  r.equipment = {true, false, false, false, true, false, true, false};  // gloves, glasses, apron
  return r;
}

// Reads a member as comparable text. Strings come back without quotes and other values as JSON, so
// the number 2 gives "2" and a list gives ["H225","H319"]. An absent key gives "<missing>", which
// keeps it apart from a key that is present but empty, such as "poison" on the corrosive card.
std::string Str(const json::object& o, const char* key) {
  const json::value* v = o.if_contains(key);
  if (!v) return "<missing>";
  return v->is_string() ? std::string(v->as_string()) : json::serialize(*v);
}

}  // namespace

// Categories 2 to 5 appear in the key as one less, while 6 and 7 stay as they are: OZP with state
// 0, number 1 and category 2 gives OZP_1_1S, but MAN with category 7 gives MAN_7_2L. PPOB and L
// leave the category out. States 0 to 4 add S, G, L, A or P. State 9 adds no letter, and PP90_1
// and PPOB carry none either.
TEST(SafetyCardRules, KeysByStateNumberAndCategory) {
  struct Case {
    const char* name;
    int state, number, category;
    const char* key;
  } cases[] = {
      {"OZP", 0, 1, 2, "OZP_1_1S"},     {"PPOB", -1, 3, 4, "PPOB3"},    {"PPOB", -1, 3, 1, "PPOB3"},
      {"PP90_1", 10, 2, 6, "PP90_1_6_2"}, {"PP", 3, 1, 5, "PP_4_1A"}, {"MAN", 2, 2, 7, "MAN_7_2L"},
      {"OOPP", 1, 5, 3, "OOPP_2_5G"},   {"PHAV", 4, 1, 4, "PHAV_3_1P"}, {"L", 4, 1, 1, "L1P"},
      {"PP", 9, 1, 2, "PP_1_1"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SafetyCardKey(c.name, c.state, c.number, c.category), c.key) << c.name << " " << c.state;
}

TEST(SafetyCardRules, CategoryFromTheHazardLists) {
  // A, B and C in the cases below are the lists at index 0, 1 and 2, read from filterkhs0,
  // filterkhs1 and filterkhs2. For example, H350 is in A and H301 in B, which together give
  // category 6.
  const std::array<std::vector<std::string>, 3> lists = SafetyCardFilterLists(CardRows("CZ"));
  struct Case {
    int preset;
    std::vector<std::string> h;
    int category;
  } cases[] = {
      {5, {"H225"}, 5},                 // a preset is kept, also 5 which is never derived
      {0, {}, 1},                       // no H statements
      {0, {"H225", "H319"}, 1},         // none of the lists
      {0, {"H350", "H301"}, 6},         // A and B
      {0, {"H360", "H314"}, 7},         // A and C
      {0, {"H340"}, 2},                 // A alone
      {0, {"H300", "H314"}, 3},         // B and C
      {0, {"H301"}, 3},                 // B alone
      {0, {"H290", "H314"}, 4},         // C alone
      {0, {"H3", "H31"}, 1},            // codes match whole, not by prefix
  };
  for (const Case& c : cases)
    EXPECT_EQ(GetSafetyCardCategory(c.preset, c.h, lists), c.category) << ::testing::PrintToString(c.h);
  // A broken or missing list counts as empty.
  TCardRows broken = {{"filterkhs0", "", "", "", "[\"H340\""}, {"filterkhs2", "", "", "", R"(["H314"])"}};
  // The first list lacks its closing bracket and filterkhs1 has no row at all. Neither may throw
  // or spoil the third list, which is still well formed.
  const auto partial = SafetyCardFilterLists(broken);
  EXPECT_TRUE(partial[0].empty());
  // With the full table these two codes would hit A and C and give 7. Because A is empty here,
  // only H314 counts and the result is 4.
  EXPECT_EQ(GetSafetyCardCategory(0, {"H340", "H314"}, partial), 4);
}

// The condition lists pictogram numbers without the "GHS" prefix, separated by semicolons, and one
// match is enough. An empty condition fits any product, while BN fits a product without
// pictograms. In "BN;02" the two are alternatives, so GHS02 fits although BN does not.
TEST(SafetyCardRules, PictogramFit) {
  struct Case {
    const char* ghs;
    std::vector<std::string> pictograms;
    bool fits;
  } cases[] = {
      {"", {}, true},          {"", {"GHS05"}, true},        {"BN", {}, true},
      {"BN", {"GHS02"}, false}, {"05;06;08", {}, false},      {"05;06;08", {"GHS02", "GHS08"}, true},
      {"BN;02", {"GHS02"}, true}, {"02", {"GHS05"}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MatchesPictograms(c.ghs, c.pictograms), c.fits) << c.ghs << " " << ::testing::PrintToString(c.pictograms);
}

TEST(SafetyCardRules, SectionTexts) {
  // The whole table is passed in, not a selection by key, so the functions under test have to pick
  // out their own rows.
  const TCardRows rows = CardRows("CZ");
  // Category 1: the last fitting row by order text.
  EXPECT_EQ(SafetyCardSectionText(1, {"GHS02"}, "HAV", rows, -1), "Hasit pěnou, CO2, práškem.");
  // Row 2 needs GHS02 and row 3 needs no pictograms at all, which leaves the unconditional row 1.
  EXPECT_EQ(SafetyCardSectionText(1, {"GHS05"}, "HAV", rows, -1), "Uzavřete únik.");
  // Without pictograms both row 1 and row 3 fit, and the later one wins. If the first fit were
  // taken, row 3 could never be chosen.
  EXPECT_EQ(SafetyCardSectionText(1, {}, "HAV", rows, -1), "Žádná zvláštní opatření.");
  // The liquid section reads aerosols as liquids and pastes as solids.
  EXPECT_EQ(SafetyCardSectionText(1, {"GHS02"}, "L", rows, 3), "Rozlitou kapalinu zachyťte sorbentem.");
  // State 4 is looked up as LS, although the table has no LP row. In the same way state 3 above
  // finds the LL text.
  EXPECT_EQ(SafetyCardSectionText(1, {"GHS02"}, "L", rows, 4), "Smeťte a uložte do nádoby.");
  // Gas has no counterpart to fall back on, so the section is empty and that alone is not an error
  // at this level.
  EXPECT_EQ(SafetyCardSectionText(1, {"GHS02"}, "L", rows, 1), "");
  // Special cards join the numbered texts of the state.
  EXPECT_EQ(SafetyCardSectionText(4, {"GHS05"}, "OZP", rows, 0), "Nevylévejte do kanalizace.<br>Zneutralizujte kyselinou.");
  // The table has OZP_3 rows for suffix S but none for L, and no other state's text is borrowed.
  EXPECT_EQ(SafetyCardSectionText(4, {"GHS05"}, "OZP", rows, 2), "");
  // Texts are joined in number order with <br>. Numbers need not be consecutive: the variant rows
  // below are PP90_1_3_1 and PP90_1_3_3, and the gap at 2 must not cut off the goggles.
  EXPECT_EQ(SafetyCardPPText(4, "PP", 0, rows), "gumové rukavice<br>ochranný štít");
  EXPECT_EQ(SafetyCardPPText(4, "PP", 2, rows), "rukavice z butylkaučuku");
  // The variant reads its own keys whatever the state.
  for (int state : {-1, 0, 2, 4})
    EXPECT_EQ(SafetyCardPPText(4, "PP90_1", state, rows), "rukavice podle EN 374<br>brýle podle EN 166") << state;
  // The poison mark goes with the B list: category 3 is B with or without C, and category 6 is A
  // and B. The corrosive category 4 gets an empty text, although the row is in the table.
  EXPECT_EQ(SafetyCardPoisonText(3, rows), "JED");
  EXPECT_EQ(SafetyCardPoisonText(6, rows), "JED");
  EXPECT_EQ(SafetyCardPoisonText(4, rows), "");
  // The title row is chosen by category, here CT4.
  EXPECT_EQ(SafetyCardTitle(4, rows), "BEZPEČNOSTNÍ KARTA – ŽÍRAVINA");
}

TEST(SafetyCardRules, EquipmentSentence) {
  const TCardRows rows = CardRows("CZ");
  // Gloves and glasses only, slots 0 and 4. The lead text of row A needs no flag of its own, so it
  // appears in the first result below although no slot stands for it.
  const TEquipment glovesAndGlasses = {true, false, false, false, true, false, false, false};
  // Corrosive: the "PPOMC" rows of A, G and E that fit GHS05; the lead sentence first.
  // The list after the lead sentence starts a sentence of its own.
  EXPECT_EQ(BuildProtectiveEquipmentSentence({"GHS05"}, glovesAndGlasses, rows),
            "Používejte osobní ochranné prostředky. Rukavice odolné louhům, obličejový štít.");
  // Otherwise "PPOM"; no lead part.
  EXPECT_EQ(BuildProtectiveEquipmentSentence({"GHS02", "GHS07"}, glovesAndGlasses, rows),
            "Ochranné rukavice, ochranné brýle.");
  // Nothing chosen: no sentence at all (the card then refuses the blank section).
  EXPECT_EQ(BuildProtectiveEquipmentSentence({"GHS02"}, TEquipment{}, rows), "");
  // A lead part alone is the whole text, without a stray closing point.
  TCardRows lead = {{"PPOMC", "A", "", "Chraňte se.", ""}};
  // GHS06 also selects the PPOMC rows; had PPOM been read, this table would give an empty string.
  // With nothing chosen the lead sentence keeps its own full stop and gets no second one.
  EXPECT_EQ(BuildProtectiveEquipmentSentence({"GHS06"}, TEquipment{}, lead), "Chraňte se.");
}

TEST(SafetyCardRules, EquipmentPicturesByState) {
  const TCardRows rows = CardRows("CZ");
  // The respirator is chosen too, but its row needs GHS06 or GHS08. It therefore has to be absent
  // from every GHS02 case below, which shows that a flag alone is not enough for a picture.
  const TEquipment chosen = {true, true, false, false, true, false, true, false};  // G R E Z
  // The apron row fits GHS02 and is dropped without a state (-1) and for the states -3 and -4.
  struct Case {
    int state;
    std::vector<std::string> images;
  } cases[] = {
      {-1, {"IMGOOPG", "IMGOOPE"}},
      {-3, {"IMGOOPG", "IMGOOPE"}},
      {-4, {"IMGOOPG", "IMGOOPE"}},
      {-2, {"IMGOOPG", "IMGOOPE", "IMGOOPZ"}},
      {0, {"IMGOOPG", "IMGOOPE", "IMGOOPZ"}},
      {1, {"IMGOOPG", "IMGOOPE", "IMGOOPZ"}},
      {2, {"IMGOOPG", "IMGOOPE", "IMGOOPZ"}},
      {3, {"IMGOOPG", "IMGOOPE", "IMGOOPZ"}},
      {4, {"IMGOOPG", "IMGOOPE", "IMGOOPZ"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ProtectiveEquipmentImages({"GHS02"}, c.state, chosen, rows), c.images) << c.state;
  // The respirator row fits only GHS06 or GHS08; a duplicate letter gives one picture.
  TCardRows twice = rows;
  // This adds a second row for the letter G that also fits. The expected list still has one glove
  // picture. It also follows the table order G, E, R, not the flag order, and leaves out the
  // apron, whose row needs GHS02.
  twice.push_back({"PPOM", "G", "", "rukavice", ""});
  EXPECT_EQ(ProtectiveEquipmentImages({"GHS08"}, 2, chosen, twice),
            (std::vector<std::string>{"IMGOOPG", "IMGOOPE", "IMGOOPR"}));
}

TEST(SafetyCardData, OneObjectPerProductWithItsCategorySections) {
  // The three ids cover the general card, the special card and a product without any
  // classification.
  TSafetyCardRequest request = Request({{1, "Ethanol 96 %"}, {3, "Hydroxid sodný"}, {9, "Voda destilovaná"}}, "CZ");
  const auto cards = BuildSafetyCardData(request, Source());
  ASSERT_TRUE(cards);
  ASSERT_EQ(cards->size(), 3u);
  const json::object& ethanol = (*cards)[0].as_object();
  // The keys in the order of the card object.
  std::vector<std::string> first;
  for (const auto& m : ethanol) first.emplace_back(m.key());
  // Guards the iterator arithmetic below, which would run past the end if the object had fewer
  // than four members.
  ASSERT_GE(first.size(), 5u);
  EXPECT_EQ((std::vector<std::string>(first.begin(), first.begin() + 4)),
            (std::vector<std::string>{"nazev_prod", "aou", "faid", "date"}));
  EXPECT_EQ(Str(ethanol, "date"), "15.12.2026");
  // Template 0 is the general card and 1 the special one. The document test relies on this choice
  // to find different headings on the two kinds of sheet.
  EXPECT_EQ(Str(ethanol, "template"), "0");
  EXPECT_EQ(Str(ethanol, "cardtitle"), "BEZPEČNOSTNÍ KARTA");
  EXPECT_EQ(Str(ethanol, "imgghs0"), "GHS02");
  EXPECT_EQ(Str(ethanol, "imgghs1"), "GHS07");
  EXPECT_EQ(Str(ethanol, "ghsimgcount"), "2");
  // Gloves, glasses and apron make three. The apron counts because ethanol has GHS02 and a state
  // of 2. The picture keys count from zero, so the third one is imgppom2.
  EXPECT_EQ(Str(ethanol, "ppomsymbolcount"), "3");
  EXPECT_EQ(Str(ethanol, "imgppom2"), "IMGOOPZ");
  EXPECT_EQ(Str(ethanol, "pliq"), "Rozlitou kapalinu zachyťte sorbentem.");
  EXPECT_EQ(Str(ethanol, "fce"), "technik BOZP");
  // The codes stay a JSON array, unlike the section texts, which are joined into one string.
  EXPECT_EQ(Str(ethanol, "h"), R"(["H225","H319"])");
  // The sections of the special card are absent from a general card, not just empty. The reverse
  // is checked for the corrosive product below.
  EXPECT_FALSE(ethanol.contains("oopp"));

  const json::object& naoh = (*cards)[1].as_object();
  EXPECT_EQ(Str(naoh, "template"), "1");
  EXPECT_EQ(Str(naoh, "cardtitle"), "BEZPEČNOSTNÍ KARTA – ŽÍRAVINA");
  // The special card takes its protection text from the PP rows for category and state. The
  // equipment flags in the request, which would also give an apron, have no part in it.
  EXPECT_EQ(Str(naoh, "ppom"), "gumové rukavice<br>ochranný štít");
  EXPECT_EQ(Str(naoh, "ozp"), "Nevylévejte do kanalizace.<br>Zneutralizujte kyselinou.");
  // The key is present with an empty value, because H314 is not in the B list. Str() would give
  // "<missing>" if it were left out.
  EXPECT_EQ(Str(naoh, "poison"), "");
  EXPECT_FALSE(naoh.contains("ppomsymbolcount"));
  EXPECT_FALSE(naoh.contains("pliq"));

  const json::object& water = (*cards)[2].as_object();
  EXPECT_EQ(Str(water, "ghsimgcount"), "0");
  // The count and the picture keys have to agree: with a count of 0 there is no imgghs0 at all.
  EXPECT_FALSE(water.contains("imgghs0"));
  EXPECT_EQ(Str(water, "warning"), "");
  // Without pictograms the BN row fits and is the last one by order, so it replaces the
  // unconditional text.
  EXPECT_EQ(Str(water, "phav"), "Žádná zvláštní opatření.");

  // A preset category holds for every product.
  request = Request({{1, "Ethanol 96 %"}, {3, "Hydroxid sodný"}}, "CZ");
  // Ethanol alone would derive category 1 and sodium hydroxide 4. Both now read the rows of
  // category 3, ethanol with suffix L and sodium hydroxide with S, so the table needs both sets or
  // the build would refuse a blank section.
  request.presetCategory = 3;
  // The variant takes its protection text from PP90_1_2_1, whose key has no state letter, so one
  // row serves the liquid and the solid alike.
  request.variant = true;
  const auto preset = BuildSafetyCardData(request, Source());
  ASSERT_TRUE(preset);
  EXPECT_EQ(Str((*preset)[0].as_object(), "poison"), "JED");
  EXPECT_EQ(Str((*preset)[0].as_object(), "cardtitle"), "BEZPEČNOSTNÍ KARTA – TOXICKÁ LÁTKA");
}

TEST(SafetyCardData, NothingWithoutProductsOrWhenTheCheckIsDeclined) {
  // An empty product list gives no result at all, not an empty array, and does not throw.
  EXPECT_FALSE(BuildSafetyCardData(Request({}, "CZ"), Source()));
  TSafetyCardSource source = Source();
  std::vector<std::int64_t> asked;
  // The callback records each id before answering, so the test can see which products were asked
  // about and in what order.
  source.checkProduct = [&](std::int64_t id) {
    asked.push_back(id);
    return id != 3;
  };
  TSafetyCardRequest request = Request({{1, "Ethanol"}, {3, "Hydroxid sodný"}, {2, "Aceton"}}, "CZ");
  // Setting the callback is not enough. While the request's check flag is off it must not be
  // called, so product 3 does not stop the build.
  EXPECT_TRUE(BuildSafetyCardData(request, source));  // no check asked for
  EXPECT_TRUE(asked.empty());
  request.check = true;
  EXPECT_FALSE(BuildSafetyCardData(request, source));
  // Product 3 is declined and ends the run: product 2 is never asked about, and the already
  // accepted product 1 yields no partial result.
  EXPECT_EQ(asked, (std::vector<std::int64_t>{1, 3}));
}

// A card with a blank section is not built: the error names the product, the
// category and the section (in the card's words where the table has them).
TEST(SafetyCardData, ABlankSectionIsRefusedNamingCategoryAndSection) {
  // Product 3 derives category 4 and product 1 category 1, hence the number in brackets. A section
  // is blank only when all its rows are gone, so cases such as OZP drop both numbered rows. "man"
  // has a SECT row and is named by its text; the other sections appear under their key. Without
  // CT4 the title in front of the number is blank too.
  struct Case {
    std::int64_t product;
    std::vector<std::string> dropped;  // card rows taken out of the table
    std::string named;
  } cases[] = {
      {3, {"MAN_3_1S"}, "BEZPEČNOSTNÍ KARTA – ŽÍRAVINA (4): chybí text oddílu \"Zacházení\""},
      {3, {"OZP_3_1S", "OZP_3_2S"}, "(4): chybí text oddílu \"ozp\""},
      {3, {"OOPP_3_1S"}, "(4): chybí text oddílu \"oopp\""},
      {3, {"PHAV_3_1S"}, "(4): chybí text oddílu \"phav\""},
      {3, {"PP_3_1S", "PP_3_2S"}, "(4): chybí text oddílu \"ppom\""},
      {3, {"PPOB1"}, "(4): chybí text oddílu \"ppgeneral\""},
      {3, {"CT4"}, "Výrobek – (4): chybí text oddílu \"cardtitle\""},
      {1, {"PPK"}, "BEZPEČNOSTNÍ KARTA (1): chybí text oddílu \"ppskin\""},
      {1, {"PPN"}, "(1): chybí text oddílu \"ppbreathe\""},
      {1, {"PPO"}, "(1): chybí text oddílu \"ppeye\""},
      {1, {"PPP"}, "(1): chybí text oddílu \"ppingest\""},
      {1, {"HAV"}, "(1): chybí text oddílu \"phav\""},
      {1, {"PPOB"}, "(1): chybí text oddílu \"ppgeneral\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.named);
    TSafetyCardSource source = Source();
    // Rows are dropped by whole name, so taking out PPOB leaves PPOB1 in place and each case
    // empties just the section it names.
    source.cardRows = [&c](const std::vector<std::string>& keys, const std::string& language) {
      TCardRows rows;
      for (const TCardRow& row : CardRows(language))
        if (std::find(keys.begin(), keys.end(), row.n) != keys.end() &&
            std::find(c.dropped.begin(), c.dropped.end(), row.n) == c.dropped.end())
          rows.push_back(row);
      return rows;
    };
    // Reaching the line after the call means the card was built, which is a failure here. The
    // message is checked in two parts, since most cases give only its end and the product name has
    // to be there as well.
    try {
      BuildSafetyCardData(Request({{c.product, "Výrobek"}}, "CZ"), source);
      ADD_FAILURE() << "built";
    } catch (const ETolvaException& e) {
      EXPECT_EQ(e.Code(), static_cast<int>(TError::Err_report));
      // The checks below read the first text, so an error without texts has to end the test here.
      ASSERT_FALSE(e.Texts().empty());
      EXPECT_NE(e.Texts()[0].find("Výrobek – "), std::string::npos) << e.Texts()[0];
      EXPECT_NE(e.Texts()[0].find(c.named), std::string::npos) << e.Texts()[0];
    }
  }
  // No equipment chosen on a general card leaves its protection blank.
  TSafetyCardRequest bare = Request({{1, "Výrobek"}}, "CZ");
  // The general card builds its protection text from the chosen equipment. With no flags set and
  // no PPOMC lead row in play, the sentence is empty and the card is refused.
  bare.equipment = TEquipment{};
  EXPECT_THROW(BuildSafetyCardData(bare, Source()), ETolvaException);
}

// The card table as the stand-in serves it: a card of every category and
// physical state is complete in Czech, Slovak and English.
TEST(SafetyCardSeed, EveryCategoryAndStateHasEverySectionInEachLanguage) {
  // An unreadable file leaves the text empty, and parsing that throws, so a wrong seed path fails
  // the test instead of passing it with nothing checked.
  std::ifstream in(fs::path(TOLVA_SEED_DIR) / "tolva" / "card.json");
  std::stringstream file;
  file << in.rdbuf();
  const json::value seed = json::parse(file.str());
  auto rowsOf = [&seed](const std::string& language) {
    TCardRows rows;
    for (const json::value& row : seed.as_array()) {
      if (row.at("lang").as_string() != language) continue;
      const json::object& d = row.at("data").as_object();
      // The value column is optional in the seed. Where it exists it is turned back into JSON
      // text, the form in which CardRows() also keeps the filter lists.
      const json::value* v = d.if_contains("v");
      rows.push_back({std::string(d.at("n").as_string()), std::string(d.at("o").as_string()),
                      std::string(d.at("ghs").as_string()), std::string(d.at("t").as_string()),
                      v ? json::serialize(*v) : std::string()});
    }
    return rows;
  };
  for (const std::string language : {"CZ", "SK", "EN"}) {
    const TCardRows all = rowsOf(language);
    ASSERT_FALSE(all.empty()) << language;
    // Only the card rows and, further down, the class data are supplied. The company, composition
    // and poison centre callbacks stay unset, so the build has to manage without them.
    TSafetyCardSource source;
    source.cardRows = [&all](const std::vector<std::string>& keys, const std::string&) {
      const std::set<std::string> wanted(keys.begin(), keys.end());
      TCardRows rows;
      for (const TCardRow& row : all)
        if (wanted.count(row.n)) rows.push_back(row);
      return rows;
    };
    for (int state = 0; state <= 4; ++state) {
      // Replaced for each state. There are no H statements, because the category comes from the
      // preset. The three pictograms let rows conditioned on 05, 06 or 08 fit, while rows for 02
      // or BN alone do not and so cannot hide a gap.
      source.classInfo = [state](std::int64_t, const std::string&) {
        TClassInfo info;
        info.pictograms = {"GHS05", "GHS06", "GHS08"};
        info.state = state;
        return info;
      };
      // All seven are walked, including 5, which can only come from a preset. With five states,
      // both variants and three languages that makes 210 builds.
      for (int category = 1; category <= 7; ++category)
        for (const bool variant : {false, true}) {
          TSafetyCardRequest request = Request({{1, "Výrobek"}}, language);
          request.presetCategory = category;
          request.variant = variant;
          try {
            BuildSafetyCardData(request, source);
          } catch (const ETolvaException& e) {
            // This failure does not end the test, so one run lists every gap in the seed. The
            // error text itself names the category and the section.
            ADD_FAILURE() << language << " state " << state << (variant ? " variant: " : ": ") << e.Texts()[0];
          }
        }
    }
  }
}

namespace {

// Holds what the document tests share: the Qt application, the preview services, a temporary
// folder, and helpers that turn sheets and PDFs into searchable text. The usual path is to build
// the card data, create the preview, read the cells, then export and read the PDF.
class SafetyCardDocument : public ::testing::Test {
 protected:
  void SetUp() override { testing_support::GuiApplication(); }

  // The caller may pass a vector to record the progress states. It is captured as a pointer, so it
  // has to outlive the preview that uses these services.
  TReportServices Services(std::vector<int>* states = nullptr) {
    TReportServices s;
    // This translation is always empty, so the headings the tests look for, such as "Osobní
    // ochrana", cannot have come from here.
    s.translate = [](const std::string&, const std::string&) { return std::string(); };
    s.progress = [states](const std::string&, int state, int) {
      if (states) states->push_back(state);
    };
    return s;
  }

  // Keeps the PDF (and its page pictures) where TOLVA_DOC_SHOTS asks.
  std::string ExportPdf(TPreview& preview, const std::string& name) {
    const char* shots = std::getenv("TOLVA_DOC_SHOTS");
    // A variable that is set but empty counts as unset. The PDF then goes to the temporary folder
    // of the fixture.
    const fs::path folder = shots && *shots ? fs::path(shots) : fs::path(dir_.path());
    fs::create_directories(folder);
    const std::string pdf = (folder / (name + ".pdf")).string();
    EXPECT_TRUE(preview.ExportToFile(pdf, TPreviewOutput::pfPdf));
    if (shots && *shots) {
      QProcess png;
      png.start("pdftoppm", {"-png", "-r", "60", QString::fromStdString(pdf), QString::fromStdString((folder / name).string())});
      // Waits up to 60 seconds. The outcome is not checked, because the pictures are an extra:
      // without pdftoppm the PDF is still there and the test goes on.
      png.waitForFinished(60000);
    }
    return pdf;
  }

  // The "-" sends the text to standard output and -layout keeps the columns side by side, so a
  // label and its value stay on one line. If the tool cannot run the result is empty, and the
  // searches for expected text then fail.
  static std::string PdfText(const std::string& pdf) {
    QProcess run;
    run.start("pdftotext", {"-layout", QString::fromStdString(pdf), "-"});
    run.waitForFinished(60000);
    return run.readAllStandardOutput().toStdString();
  }

  // Rows and columns count from 1 and the last ones are included. The bar after each cell stops a
  // search from matching text that runs over two neighbouring cells.
  static std::string SheetText(const workbook::Sheet& sheet) {
    std::string all;
    for (int r = 1; r <= sheet.lastRow(); ++r)
      for (int c = 1; c <= sheet.lastColumn(); ++c) all += sheet.text(r, c) + "|";
    return all;
  }

  testing_support::TempDir dir_;
};

}  // namespace

TEST_F(SafetyCardDocument, EveryProductOnTheSheetOfItsCategoryInBothLanguages) {
  for (const std::string language : {"CZ", "EN"}) {
    SCOPED_TRACE(language);
    // The mixture is listed twice on purpose, so that two cards ask for the same sheet name.
    const auto cards = BuildSafetyCardData(
        Request({{1, "Ethanol 96 %"}, {2, "Aceton"}, {3, "Hydroxid sodný"}, {4, "Ředidlo S 6006"}, {4, "Ředidlo S 6006"}},
                language),
        Source());
    ASSERT_TRUE(cards);
    std::vector<int> states;
    TPreview preview(Services(&states), language, "karta");
    preview.CreateSafetyCardPreview(*cards, "safetycard.xlsx", language == "EN" ? "Safety cards" : "Bezpečnostní karty");
    // A failed run leaves its message in the workbook, so the cells of the first sheet are printed
    // as the reason.
    ASSERT_FALSE(preview.RunFailed) << SheetText(preview.OutputWorkbook().sheet(1));
    const workbook::Workbook& book = preview.OutputWorkbook();
    ASSERT_EQ(book.sheetCount(), 5);
    // Same names get distinct sheets; the placeholder is gone.
    EXPECT_EQ(book.sheet(1).name(), "Ethanol 96 %");
    EXPECT_EQ(book.sheet(4).name(), "Ředidlo S 6006");
    // Only the difference is required. How the second name is altered is left open, but SheetNames
    // has to report the same name; it counts from 0 while sheet() counts from 1, so index 4 is
    // sheet 5.
    EXPECT_NE(book.sheet(5).name(), book.sheet(4).name());
    EXPECT_EQ(preview.SheetNames[4], book.sheet(5).name());
    EXPECT_EQ(book.properties().title, language == "EN" ? "Safety cards" : "Bezpečnostní karty");
    const bool en = language == "EN";
    const std::string ethanol = SheetText(book.sheet(1));
    EXPECT_NE(ethanol.find(en ? "SAFETY CARD" : "BEZPEČNOSTNÍ KARTA"), std::string::npos);
    EXPECT_NE(ethanol.find("H225"), std::string::npos);
    EXPECT_NE(ethanol.find(en ? "Highly flammable liquid and vapour." : "Vysoce hořlavá kapalina a páry."),
              std::string::npos);
    EXPECT_NE(ethanol.find(en ? "Protective gloves, safety glasses, protective apron." : "Ochranné rukavice, ochranné brýle, ochranná zástěra."),
              std::string::npos);
    // This heading belongs to the special sheet. Finding it here would mean that ethanol was put
    // on the wrong template.
    EXPECT_EQ(ethanol.find(en ? "Personal protection" : "Osobní ochrana"), std::string::npos);
    // Pictograms, equipment pictures (none for an empty slot).
    EXPECT_EQ(book.sheet(1).pictures().size(), 5u);
    // The corrosive card is on the special sheet, with its own sections.
    const std::string naoh = SheetText(book.sheet(3));
    EXPECT_NE(naoh.find(en ? "Personal protection" : "Osobní ochrana"), std::string::npos);
    EXPECT_NE(naoh.find(en ? "SAFETY CARD – CORROSIVE" : "BEZPEČNOSTNÍ KARTA – ŽÍRAVINA"), std::string::npos);
    EXPECT_NE(naoh.find("H314"), std::string::npos);
    // Just the GHS05 pictogram: the special card has no equipment pictures, although the request
    // chose three.
    EXPECT_EQ(book.sheet(3).pictures().size(), 1u);
    // Progress has to begin with state 0 and end with state 2. What is reported in between is not
    // fixed.
    EXPECT_EQ(states.front(), 0);
    EXPECT_EQ(states.back(), 2);

    const std::string text = PdfText(ExportPdf(preview, "safetycard_" + language));
    EXPECT_NE(text.find(en ? "Workplace" : "Pracoviště"), std::string::npos) << text;
    EXPECT_NE(text.find("Ethanol 96 %"), std::string::npos);
    EXPECT_NE(text.find(en ? "Poison centre Prague" : "TIS Praha"), std::string::npos);
    EXPECT_NE(text.find(en ? "fire brigade 150 ambulance 155 emergency 466 999 111" : "hasiči 150 záchranná služba 155"), std::string::npos) << text;
    EXPECT_NE(text.find("Ing. Petr Novák (technik BOZP), tel. 602 111 222"), std::string::npos);
    // The combined code comes from acetone. It has to reach the page in one piece, so a column too
    // narrow for it would fail here.
    EXPECT_NE(text.find("P305+P351+P338"), std::string::npos) << text;
    // The issue date as the card's language writes it, in the printed page too.
    EXPECT_NE(text.find(en ? "2026-12-15" : "15.12.2026"), std::string::npos) << text;
    // The braces are needed because the macro expands to an if with an else of its own, which
    // could otherwise pair with the outer if.
    if (en) { EXPECT_EQ(text.find("15.12.2026"), std::string::npos); }
  }
}

TEST_F(SafetyCardDocument, MissingTemplateGivesTheErrorWorkbook) {
  const auto cards = BuildSafetyCardData(Request({{1, "Ethanol"}}, "CZ"), Source());
  ASSERT_TRUE(cards);
  TReportServices services = Services();
  std::vector<std::string> shown;
  // Collects the messages instead of showing them, so the test can count how often the error was
  // reported.
  services.showError = [&](ETolvaException& e) { shown.emplace_back(e.what()); };
  TPreview preview(services, "CZ", "karta");
  // The unknown template must not throw to the caller. The outcome is a workbook with the single
  // sheet "Error" and one call of showError.
  preview.CreateSafetyCardPreview(*cards, "nokarta.xlsx", "Karty");
  ASSERT_EQ(preview.OutputWorkbook().sheetCount(), 1);
  EXPECT_EQ(preview.OutputWorkbook().sheet(1).name(), "Error");
  EXPECT_EQ(shown.size(), 1u);
}

// The web API builds cards on its request threads: two at once give the same
// documents as one after the other, and neither changes the other's layout.
TEST_F(SafetyCardDocument, BuiltOnWorkerThreadsAtOnce) {
  // Each call has its own data, services and preview. The threads share just the fixture's folder,
  // and the language in the file name keeps their PDFs apart. A failed export leaves the text
  // empty, which the searches after the joins catch.
  auto build = [this](const std::string& language, std::string& text, std::string& name) {
    const auto cards = BuildSafetyCardData(Request({{3, "Hydroxid sodný"}, {1, "Ethanol 96 %"}}, language), Source());
    TPreview preview(Services(), language, "karta");
    preview.CreateSafetyCardPreview(*cards, "safetycard.xlsx", {});
    name = preview.OutputWorkbook().properties().title;
    const std::string pdf = (fs::path(dir_.path()) / ("thread_" + language + ".pdf")).string();
    if (preview.ExportToFile(pdf, TPreviewOutput::pfPdf)) text = PdfText(pdf);
  };
  // Each thread writes to its own pair of strings, so no lock is needed. They may be read only
  // after both joins.
  std::string czText, enText, czTitle, enTitle;
  std::thread cz([&] { build("CZ", czText, czTitle); });
  std::thread en([&] { build("EN", enText, enTitle); });
  cz.join();
  en.join();
  // Without a title the document is titled after its first card.
  EXPECT_EQ(czTitle, "BEZPEČNOSTNÍ KARTA – ŽÍRAVINA");
  EXPECT_EQ(enTitle, "SAFETY CARD – CORROSIVE");
  EXPECT_NE(czText.find("Osobní ochrana"), std::string::npos) << czText;
  EXPECT_NE(enText.find("Personal protection"), std::string::npos) << enText;
  // Catches Czech layout text that slipped into the English card while both were being built.
  EXPECT_EQ(enText.find("Osobní ochrana"), std::string::npos);
  std::string again, title;
  // The same card is built again with no other thread running, and overwrites the earlier PDF. By
  // then its text is already in czText, so the comparison is between two separate builds.
  build("CZ", again, title);
  EXPECT_EQ(again, czText);
}

// Every equipment picture and transport mark the documents name is built in
// and draws something.
TEST(SafetyCardPictures, EquipmentAndMarksAreBuiltIn) {
  // This test does not use the fixture, so it has to set up the Qt application itself.
  testing_support::GuiApplication();
  std::vector<std::string> names = {"ADR_NV", "ADR_NV_AIR", "ADR_VM"};
  // The names are formed from the same letters that the equipment rules use, so a letter added
  // there is checked here without a change.
  for (char letter : kEquipmentLetters) names.push_back(std::string("IMGOOP") + letter);
  const char* shots = std::getenv("TOLVA_DOC_SHOTS");
  for (const std::string& name : names) {
    const std::vector<std::uint8_t> bytes = LoadResourceBytes(name);
    ASSERT_FALSE(bytes.empty()) << name;
    QImage image;
    ASSERT_TRUE(image.loadFromData(bytes.data(), static_cast<int>(bytes.size()), "PNG")) << name;
    // Looks at every eighth pixel in both directions and counts those that are not fully
    // transparent, which is enough to tell a drawing from an empty picture.
    int drawn = 0;
    for (int y = 0; y < image.height(); y += 8)
      for (int x = 0; x < image.width(); x += 8) drawn += qAlpha(image.pixel(x, y)) > 0;
    // At least 101 samples have to hit. An 80 by 80 picture gives only 10 by 10 = 100 samples and
    // would fail even if fully opaque, so a new picture has to be larger than that.
    EXPECT_GT(drawn, 100) << name;
    if (shots && *shots) image.save(QString::fromStdString((fs::path(shots) / (name + ".png")).string()));
  }
}
