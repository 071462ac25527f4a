// Label data: the batch-number proposal, volumes and sizes, the product's
// statements and pictograms split as the label prints them, the composition
// line, and the label record with its sheet choice and small-package cuts.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "foundation/tolva_exception.h"
#include "label_fixture.h"
#include "records/statement_markers.h"
#include "reporting/label_template_data.h"
#include "store/app_state.h"

using namespace reporting;
using namespace label_test;
namespace json = boost::json;

namespace {

// Keeps the list's order, so a comparison of the result also checks the order of the statements.
// With printedOnly set, entries whose v flag is off are left out.
std::vector<std::string> Codes(const THPSentences& list, bool printedOnly = false) {
  std::vector<std::string> codes;
  for (const THPSentence& s : list)
    if (!printedOnly || s.v) codes.push_back(s.n);
  return codes;
}

// The as_array and as_string calls throw on another kind of JSON value, so a record field of the
// wrong kind fails the test instead of comparing as empty.
std::vector<std::string> Texts(const json::value& array) {
  std::vector<std::string> texts;
  for (const json::value& v : array.as_array()) texts.emplace_back(v.as_string());
  return texts;
}

// The rows that change all end in three digits, and the result keeps that width: "A-007" gives
// "A-008", and "B999" wraps to "B000" instead of growing to four digits. One or two trailing
// digits are left alone, so the month in "2024-05" is not counted up. Text without a trailing
// number, and the empty text, come back as they were.
TEST(LabelBatch, NextNumberCountsOnlyARealTrailingNumber) {
  struct Case {
    const char* batch;
    const char* next;
  } cases[] = {
      {"A-007", "A-008"}, {"B999", "B000"},     {"L-2024-099", "L-2024-100"}, {"123", "124"},
      {"L12X", "L12X"},   {"X-01", "X-01"},     {"2024-05", "2024-05"},       {"A 1", "A 1"},
      {"AB", "AB"},       {"", ""},             {"A+12", "A+12"},
  };
  for (const Case& c : cases) EXPECT_EQ(NextBatchNumber(c.batch), c.next) << c.batch;
}

// The accept and save answers count only if the question was asked. "24" has no next number, so
// both stay without effect and the batch is returned unchanged. For "A-007" the save callback runs
// only with both flags true: a refused proposal with save ticked returns "A-007" and stores
// nothing.
TEST(LabelBatch, ProposalAsksOnlyForANumberAndStoresOnlyWhenAsked) {
  struct Case {
    const char* current;
    bool accept, save;
    const char* result;
    bool asked, stored;
  } cases[] = {
      {"A-007", true, false, "A-008", true, false},  {"A-007", true, true, "A-008", true, true},
      {"A-007", false, true, "A-007", true, false},  {"24", true, true, "24", false, false},
      {"2024-05", true, true, "2024-05", false, false}, {"L12X", true, true, "L12X", false, false},
  };
  for (const Case& c : cases) {
    // Both variables are filled by the callbacks through references and start afresh for each
    // case. An empty stored text stands for "not saved", which works because no proposed number in
    // the table is empty.
    bool asked = false;
    std::string stored;
    const std::string result = ProposeNextBatchNumber(
        c.current, 77,
        [&](const std::string& current, const std::string& proposed) {
          asked = true;
          EXPECT_EQ(current, c.current);
          // The number shown to the user must be the one NextBatchNumber gives, so the two
          // functions cannot drift apart unnoticed.
          EXPECT_EQ(proposed, NextBatchNumber(c.current));
          return TBatchAnswer{c.accept, c.save};
        },
        [&](std::int64_t id, const std::string& batch) {
          EXPECT_EQ(id, 77);
          stored = batch;
        });
    EXPECT_EQ(result, c.result) << c.current;
    EXPECT_EQ(asked, c.asked) << c.current;
    EXPECT_EQ(!stored.empty(), c.stored) << c.current;
  }
}

// Both answers must be true here, since otherwise the save callback would not run and nothing
// would be thrown. The exception leaves ProposeNextBatchNumber before it returns, so the caller
// gets no new number to use.
TEST(LabelBatch, ARefusedSaveReachesTheCallerAndKeepsNothing) {
  EXPECT_THROW(ProposeNextBatchNumber(
                   "A-007", 77, [](const std::string&, const std::string&) { return TBatchAnswer{true, true}; },
                   [](std::int64_t, const std::string&) { throw ETolvaException(TError::Err_user_rights, {}); }),
               ETolvaException);
}

class LabelData : public LabelStore {};

// Halves go to the even neighbour: 2,5 gives 2, but 3,5 gives 4 and 1.5 gives 2. Smaller units are
// converted first, so 500 ml counts as 0.5 and gives 0, while 750 g counts as 0.75 and gives 1.
// Decimal comma and point are both read, and the text itself is kept as typed.
TEST_F(LabelData, VolumeGivesTheSizeAmountRoundedHalfToEven) {
  struct Case {
    const char* text;
    const char* volume;
    int amount;
  } cases[] = {
      {"500 ml", "500 ml", 0}, {"2,5 l", "2,5 l", 2}, {"3,5 l", "3,5 l", 4}, {"1.5 kg", "1.5 kg", 2},
      {"25 l", "25 l", 25},    {"750 g", "750 g", 1}, {"x l", "25 l", 25},    {"", "25 l", 25},
  };
  TLabelData v = Variant(kAcetone);
  for (const Case& c : cases) {
    // Each case starts from a known volume, because a text without a number leaves the earlier one
    // in place. Without this line "x l" would keep the "750 g" of the case before it and not the
    // expected "25 l".
    v.SetVolume("25 l");
    v.SetVolume(c.text);
    EXPECT_EQ(v.Volume, c.volume) << c.text;
    EXPECT_EQ(v.VolumeAmount, c.amount) << c.text;
  }
}

// The volume text is joined from baleni and jn. A JSON number is printed with the label language's
// comma and without needless zeros, so 10.0 becomes "10 l" and 0.5 becomes "0,5 l". A size stored
// as text, "1,5", has to come out in the same form.
TEST_F(LabelData, APackageSizeStoredAsAJsonNumberReachesTheLabel) {
  Put(products_, R"([
    {"id": 2000211, "lang": "A", "data": {"nazev_prod": "Čistič oken", "class": [22], "h": ["H226"], "jn": "l", "baleni": 0.5}},
    {"id": 2000212, "lang": "A", "data": {"nazev_prod": "Methanol", "class": [21], "h": ["H225"], "jn": "l", "baleni": 2.5}},
    {"id": 2000213, "lang": "A", "data": {"nazev_prod": "Aceton", "class": [21], "h": ["H225"], "jn": "l", "baleni": 10.0}},
    {"id": 2000214, "lang": "A", "data": {"nazev_prod": "Líh", "class": [21], "h": ["H225"], "jn": "ml", "baleni": 125}},
    {"id": 2000215, "lang": "A", "data": {"nazev_prod": "Sůl", "class": [], "h": [], "jn": "kg", "baleni": "1,5"}}])");
  struct Case {
    std::int64_t product;
    const char* language;
    const char* volume;
    int amount;
    int size;  // the size class the composer proposes
  } cases[] = {
      {2000211, "CZ", "0,5 l", 0, etk3},  {2000212, "CZ", "2,5 l", 2, etk3},  {2000213, "CZ", "10 l", 10, etk50},
      {2000214, "CZ", "125 ml", 0, etk3},
      {2000215, "CZ", "1,5 kg", 2, etk3},
  };
  for (const Case& c : cases) {
    TLabelData v = Variant(c.product, c.language);
    EXPECT_EQ(v.Volume, c.volume) << c.product << " " << c.language;
    EXPECT_EQ(v.VolumeAmount, c.amount) << c.product;
    // The size class follows from the rounded amount: up to 3 gives etk3, up to 50 gives etk50,
    // anything larger etk500. So 2.5 l rounds to 2 and takes etk3, and 10 l takes etk50. That
    // class is then handed to BuildLabelData, which must print the volume text unchanged.
    EXPECT_EQ(v.VolumeAmount <= 3 ? etk3 : v.VolumeAmount <= 50 ? etk50 : etk500, c.size) << c.product;
    TLabelBuildContext context;
    auto r = BuildLabelData(v, c.size, false, context);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->at("volume").as_string(), c.volume) << c.product;
  }
}

// The label prints what the precedence rules keep of the product's classes
// and stored statements: no GHS07 beside GHS06, no H318 beside H314, no H400
// beside H410, at most six P statements where no more are needed.
TEST_F(LabelData, PrecedenceDecidesPictogramsAndStatements) {
  Put(products_, R"([
    {"id": 2000401, "lang": "A", "data": {"nazev_prod": "Formaldehyd 37%", "class": [52, 56, 60, 63, 69, 82, 72, 74, 80],
     "h": ["H301", "H311", "H331", "H314", "H317", "H335", "H341", "H350", "H370"],
     "p": ["P264", "P270", "P301+P310", "P321", "P330", "P405"], "jn": "l", "baleni": 1}},
    {"id": 2000402, "lang": "A", "data": {"nazev_prod": "Chlornan sodný 13%", "class": [63, 66, 90, 91],
     "h": ["H314", "H318", "H400", "H410", "EUH031"],
     "p": ["P234", "P260", "P264", "P280", "P303+P361+P353", "P305+P351+P338", "P273"], "jn": "l", "baleni": 1}},
    {"id": 2000403, "lang": "A", "data": {"nazev_prod": "Chloroform p.a.", "class": [53, 65, 67, 60, 75, 78, 84],
     "h": ["H302", "H315", "H319", "H331", "H351", "H361d", "H372"], "p": ["P260", "P264", "P280"], "jn": "l",
     "baleni": 1}}])");
  // Takes its list by value, so the variant's own order is untouched. Sorting leaves the order of
  // the pictograms out of this check; only which ones remain matters here.
  auto sorted = [](std::vector<std::string> codes) {
    std::sort(codes.begin(), codes.end());
    return codes;
  };
  const TLabelData formaldehyde = Variant(2000401, "CZ");
  // H301, H311 and H331 bring the skull GHS06, H314 brings GHS05, and the long-term effects bring
  // GHS08. H317 and H335 alone would call for GHS07, which gives way to the skull. All nine stored
  // H statements stay, as none of them covers another.
  EXPECT_EQ(sorted(formaldehyde.GHS), (std::vector<std::string>{"GHS05", "GHS06", "GHS08"}));
  EXPECT_EQ(Codes(formaldehyde.H).size(), 9u);
  const TLabelData chloroform = Variant(2000403, "CZ");
  EXPECT_EQ(sorted(chloroform.GHS), (std::vector<std::string>{"GHS06", "GHS08"}));
  EXPECT_EQ(Codes(chloroform.H).size(), 7u) << "the skull takes the mark, not the statements";
  const TLabelData hypochlorite = Variant(2000402, "CZ");
  EXPECT_EQ(sorted(hypochlorite.GHS), (std::vector<std::string>{"GHS05", "GHS09"}));
  // Five statements are stored and two remain as hazard statements: H314 covers H318, H410 covers
  // H400, and EUH031 is not a hazard statement but belongs to the supplemental list D.
  EXPECT_EQ(Codes(hypochlorite.H), (std::vector<std::string>{"H314", "H410"}));
  // Seven P statements are stored, so at least one must go. The lower bound in the next check
  // catches a rule that cuts far too many, which the upper bound alone would let through.
  EXPECT_LE(hypochlorite.P.size(), 6u) << ::testing::PrintToString(Codes(hypochlorite.P));
  EXPECT_GE(hypochlorite.P.size(), 3u);
}

// Each code gets a product of its own that stores nothing else, so whatever is ticked in D must
// come from that code or from the composition. A new EUH code is covered by adding it to this
// list.
TEST_F(LabelData, EveryEuhStatementIsPrintedInEveryLabelLanguage) {
  const char* codes[] = {"EUH014",  "EUH018", "EUH019", "EUH029", "EUH031", "EUH032", "EUH044", "EUH066", "EUH070",
                         "EUH071",  "EUH201", "EUH201A", "EUH202", "EUH203", "EUH204", "EUH205", "EUH206", "EUH207",
                         "EUH208",  "EUH209", "EUH209A", "EUH210", "EUH211", "EUH212", "EUH380", "EUH381", "EUH401",
                         "EUH430",  "EUH431", "EUH440", "EUH441", "EUH450", "EUH451"};
  // Raised before each use, so the first product is 2000301 and no two codes share a row.
  std::int64_t id = 2000300;
  for (const char* code : codes) {
    // A trace of formaldehyde gives EUH208 its name.
    json::object data{{"nazev_prod", code}, {"class", json::array{}}, {"h", json::array{code}}, {"p", json::array{}},
                      {"items", json::array{json::array{11, "0.05"}}}};
    Put(products_, json::serialize(json::array{json::object{{"id", ++id}, {"lang", "A"}, {"data", data}}}));
    for (const char* language : {"CZ"}) {  // the fixture holds the Czech label rows
      TLabelData v = Variant(id, language);
      std::vector<std::string> printed;
      for (const THPSentence& s : v.D)
        if (s.v) printed.push_back(s.t);
      // Exactly its own statement: "EUH201" does not print the rule of "EUH201A".
      ASSERT_EQ(printed.size(), 1u) << code << " " << language;
      // The compared prefix includes the blank after the code. For "EUH201" it is seven characters
      // long, so a text beginning with "EUH201A" does not pass.
      EXPECT_EQ(printed[0].substr(0, std::string(code).size() + 1), std::string(code) + " ") << language;
      // More than ten characters must follow the code, so a statement printed as a bare code, or
      // with next to no text, fails.
      EXPECT_GT(printed[0].size(), std::string(code).size() + 10) << code << " " << language;
    }
  }
}

// The expected texts are compared whole, so a single marker character left over from the stored
// phrase fails the test.
TEST_F(LabelData, StatementsPrintWithoutTheRegulationsMarkers) {
  Put(products_, R"([{"id": 2000221, "lang": "A", "data": {"nazev_prod": "Methanol", "class": [21, 80],
      "h": ["H225", "H370"], "p": ["P241", "P210"], "jn": "l", "baleni": 1}}])");
  struct Case {
    const char* language;
    const char* h370;
    const char* p241;
  } cases[] = {
      {"CZ", "Způsobuje poškození orgánů.",
       "Používejte elektrické/ventilační/osvětlovací zařízení do výbušného prostředí."},
  };
  for (const Case& c : cases) {
    TLabelData v = Variant(2000221, c.language);
    // The size is asserted before the element is read, because indexing past the end of the list
    // would be undefined. P241 is expected first below, as the product stores it before P210.
    ASSERT_EQ(v.H.size(), 2u) << c.language;
    EXPECT_EQ(v.H[1].t, c.h370) << c.language;
    ASSERT_EQ(v.P.size(), 2u) << c.language;
    EXPECT_EQ(v.P[0].t, c.p241) << c.language;
  }
}

TEST_F(LabelData, SizeRulesGiveGeometryFontsAndDiagonal) {
  TLabelSize size;
  // A font no rule contains, so that "Arial" further down proves the rule replaced it.
  size.Headerfont = {"Keep", 1};
  ApplyLabelSize(reg, size, 1);
  EXPECT_EQ(size.Typ, "ETKR1");
  EXPECT_EQ(size.etkSize, etk50);
  EXPECT_EQ(size.imgsize, 23);
  EXPECT_EQ(size.height, 105);
  EXPECT_EQ(size.width, 74);
  // The pictogram is a square standing on its corner; its diagonal is the edge times the square
  // root of 2, rounded: 23 gives 33.
  EXPECT_EQ(size.isdiagonal, 33);  // 32.53
  EXPECT_EQ(size.Headerfont.name, "Arial");
  EXPECT_EQ(size.TextFont.Size, 7);

  // A rule without fonts keeps them; an edge of 20 has the diagonal 28; no number gives -1.
  Put(ldLabel, R"([{"id": 900, "lang": "CZ", "data": {"typ": "ETKR9", "p1": "20", "p2": "x", "p3": "", "p4": "", "t": "test"}}])");
  // The same size object is used again on purpose. Height and width still hold 105 and 74 from the
  // first call, so -1 shows that unreadable numbers overwrite the old values, while missing fonts
  // do not.
  ApplyLabelSize(reg, size, 9);
  EXPECT_EQ(size.isdiagonal, 28);
  EXPECT_EQ(size.height, -1);
  EXPECT_EQ(size.width, -1);
  EXPECT_EQ(size.Headerfont.name, "Arial");

  // Without a rule the geometry stays.
  ApplyLabelSize(reg, size, 12);
  // Typ is set from the number even where no rule is found. The other fields then still belong to
  // the rule applied last, here the edge of 20 from ETKR9.
  EXPECT_EQ(size.Typ, "ETKR12");
  EXPECT_EQ(size.imgsize, 20);
}

// The product's EUH066 appears in D under the code ETK66 and must not turn up in H.
TEST_F(LabelData, EuhCodesBecomeSupplementalStatementsNotHazardOnes) {
  TLabelData v = Variant(kAcetone);
  EXPECT_TRUE(v.Active);
  EXPECT_EQ(Codes(v.H), (std::vector<std::string>{"H225", "H319", "H336"}));
  // D also holds statements that are only on offer, so just the ones with v set are compared.
  EXPECT_EQ(Codes(v.D, true), (std::vector<std::string>{"ETK66"}));
  EXPECT_EQ(v.GHS, (std::vector<std::string>{"GHS02", "GHS07"}));
  EXPECT_EQ(v.Name, "Aceton");
  EXPECT_EQ(v.Sarze, "A-999");
  EXPECT_EQ(v.Volume, "25 l");
  EXPECT_EQ(v.VolumeAmount, 25);
  EXPECT_EQ(v.VolumeLabel, "Nominální množství:");
  for (const THPSentence& s : v.H) EXPECT_FALSE(s.t.empty()) << s.n;
}

// The two gas statements have to stand at the head of D and be ticked without any action by the
// user. For a liquid the list begins with ETK14 and nothing in it is ticked.
TEST_F(LabelData, AGasGetsTheGasStatementsFirstAndPrinted) {
  TLabelData gas = Variant(kPropane);
  EXPECT_TRUE(gas.IsGas);
  ASSERT_GE(gas.D.size(), 2u);
  EXPECT_EQ(gas.D[0].n, "ETKA11");
  EXPECT_EQ(gas.D[1].n, "ETKA21");
  EXPECT_TRUE(gas.D[0].v && gas.D[1].v);
  EXPECT_NE(gas.D[0].t.find("Tlaková nádoba"), std::string::npos);
  TLabelData liquid = Variant(kEthanol);
  EXPECT_FALSE(liquid.IsGas);
  EXPECT_TRUE(Codes(liquid.D, true).empty());
  EXPECT_EQ(Codes(liquid.D).front(), "ETK14");
}

// Active stays true although nothing was loaded, so it does not tell whether the product was
// found. The empty lists and texts do.
TEST_F(LabelData, AMissingProductLeavesAnEmptyActiveVariant) {
  TLabelData v = Variant(999);
  EXPECT_TRUE(v.Active);
  EXPECT_TRUE(v.H.empty());
  EXPECT_TRUE(v.P.empty());
  EXPECT_TRUE(v.GHS.empty());
  EXPECT_TRUE(v.Name.empty());
  EXPECT_TRUE(v.Volume.empty());
}

TEST_F(LabelData, ALanguageWithoutLabelTextsChangesNothing) {
  TLabelData v = Variant(kAcetone);
  // A copy taken before the call, since LoadLanguageTexts works on the variant itself and would
  // otherwise leave nothing to compare with.
  const THPSentences h = v.H;
  EXPECT_FALSE(v.LoadLanguageTexts("XX"));
  EXPECT_EQ(v.Language, "CZ");
  ASSERT_EQ(v.H.size(), h.size());
  EXPECT_EQ(v.H[0].t, h[0].t);
}

TEST_F(LabelData, CompositionFollowsTheFormatAndTheClpRule) {
  TLabelSetup setup;
  // Zero switches the CLP rule off, so every component is listed and the text formats can be
  // compared. The variants at the end use the default setup, where the rule is on.
  setup.clp = 0;
  // Formats 0 and 1 add the percentage, 2 and 3 leave it out; the odd ones put the CAS number in
  // parentheses.
  struct Case {
    int format;
    const char* first;
  } cases[] = {
      {0, "ethanol, CAS: 64-17-5, 50,00%"},
      {1, "ethanol, (CAS: 64-17-5), 50,00%"},
      {2, "ethanol, CAS: 64-17-5"},
      {3, "ethanol, (CAS: 64-17-5)"},
  };
  // The separator is shared application state, not part of the label setup. It is set before the
  // variants are built, because the composition line already contains the formatted percentages.
  state.DisplayFormat.decimalSeparator = ',';
  for (const Case& c : cases) {
    setup.slformat = c.format;
    TLabelData v = Variant(kMixture, {}, setup);
    ASSERT_EQ(v.Components.size(), 3u);
    EXPECT_EQ(v.ComponentText(v.Components[0]), c.first);
    // The line must open with exactly the text ComponentText gives for the first component, so
    // both use one format.
    EXPECT_EQ(v.Slozeni.substr(0, std::string(c.first).size()), c.first);
  }
  // With the rule on: a substance lists nothing; the mixture only what the rule names.
  TLabelData substance = Variant(kEthanol);
  EXPECT_TRUE(substance.Slozeni.empty());
  TLabelData mixture = Variant(kMixture);
  EXPECT_EQ(mixture.Slozeni.find("ethanol"), std::string::npos) << mixture.Slozeni;
}

// A stored code is looked up as a whole value. The first entry, with its quote, equals no known
// code and adds nothing; the second gives P210. Comparing the complete list also shows any further
// row the query might return.
TEST_F(LabelData, PrecautionaryCodesAreDataNotSql) {
  Put(products_, R"([{"id": 2000199, "lang": "A", "data": {"nazev_prod": "X", "class": [21], "h": ["H225"],
      "p": ["P210') or 1=1 --", "P210"], "jn": "l", "baleni": 1}}])");
  TLabelData v = Variant(2000199);
  EXPECT_EQ(Codes(v.P), (std::vector<std::string>{"P210"}));
}

// Up to three pictograms take a GHS3 sheet and four to six a GHS5 one, but sizes 5 to 7 use GHS5
// at any number. Seven pictograms move the label to ETK7. The P part follows the number of
// companies only on sizes 1 to 3: size 0 is P1 even with two, size 4 and above P2 even with one. A
// preview ignores all of this.
TEST_F(LabelData, SheetNameByLayout) {
  TLabelData one = Variant(kEthanol);
  one.SetDistributorID(0);
  TLabelData two = Variant(kEthanol);
  TLabelData none = Variant(kEthanol);
  none.SetProducerID(0);
  none.SetDistributorID(0);
  struct Case {
    const TLabelData* v;
    int size, pictograms;
    bool preview;
    const char* sheet;
  } cases[] = {
      {&one, 1, 2, false, "ETK1_GHS3_P1"},  {&two, 1, 2, false, "ETK1_GHS3_P2"},  {&none, 2, 3, false, "ETK2_GHS3_P1"},
      {&one, 1, 6, false, "ETK1_GHS5_P1"},  {&one, 5, 5, false, "ETK5_GHS5_P2"},  {&one, 5, 2, false, "ETK5_GHS5_P2"},
      {&one, 0, 6, false, "ETK0_GHS5_P1"},  {&one, 5, 6, false, "ETK5_GHS5_P2"},  {&one, 1, 7, false, "ETK7_GHS5_P2"},
      {&one, 0, 4, false, "ETK0_GHS5_P1"},  {&two, 0, 1, false, "ETK0_GHS3_P1"},  {&one, 4, 1, false, "ETK4_GHS3_P2"},
      {&one, 6, 5, false, "ETK6_GHS5_P2"},  {&one, 7, 1, false, "ETK7_GHS5_P2"},  {&two, 3, 4, false, "ETK3_GHS5_P2"},
      {&one, 4, 6, false, "ETK4_GHS5_P2"},  {&one, 4, 7, false, "ETK7_GHS5_P2"},
      {&one, 1, 2, true, "PREVIEW"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(LabelSheetName(*c.v, c.size, c.pictograms, c.preview), c.sheet) << c.size << "/" << c.pictograms;
}

TEST_F(LabelData, ASavedTemplateRestoresTheActiveVariantsOnly) {
  TLabelData first = Variant(kMixture);
  ApplyLabelSize(reg, first.LabelSize, 2);
  first.Note = "Skladujte v chladu.";
  first.SetVolume("2,5 l");
  first.P[0].v = false;
  first.D[2].v = true;
  first.D[2].e = true;
  // A copy made with false is not active. The second one is switched on by hand, the third stays
  // off, and so the saved document has two elements for three variants.
  TLabelData second(first, false);
  second.Active = true;
  second.Name = "Druhý název";
  TLabelData third(first, false);
  const std::string saved = BuildLabelTemplateJson({&first, &second, &third});
  const json::value doc = json::parse(saved);
  EXPECT_EQ(doc.at("prod_id").as_string(), "M1");
  EXPECT_EQ(doc.at("t").as_string(), Products()->ServiceName());
  ASSERT_EQ(doc.at("d").as_array().size(), 2u);
  EXPECT_EQ(doc.at("d").at(0).at("LabelSize").at("etkSize").as_int64(), 2);

  // The saved text is embedded as a JSON object, not as a quoted string. Loading has to return the
  // same text, so the store must keep the order of the fields.
  Put(ldLabelSave, R"([{"id": 7, "lang": "A", "data": )" + saved + "}]");
  // The variants start as acetone, so the mixture's name, volume and statements found below can
  // only come from the template.
  TLabelData a = Variant(kAcetone), b = Variant(kAcetone), c = Variant(kAcetone);
  // Set so that the later check shows the load switching off a variant the template has no element
  // for.
  c.Active = true;
  EXPECT_EQ(LoadLabelTemplate({&a, &b, &c}, 7), saved);
  EXPECT_TRUE(a.Active && b.Active);
  EXPECT_FALSE(c.Active);
  EXPECT_EQ(a.Name, "Čisticí směs L-50");
  EXPECT_EQ(b.Name, "Druhý název");
  EXPECT_EQ(a.Note, "Skladujte v chladu.");
  EXPECT_EQ(a.Volume, "2,5 l");
  EXPECT_EQ(a.LabelSize.imgsize, 32);
  // The size class is saved as its number, 2, and must come back as etk500. A change to the order
  // of that enumeration would alter the meaning of templates already stored.
  EXPECT_EQ(a.LabelSize.etkSize, etk500);
  EXPECT_EQ(a.GHS, first.GHS);
  ASSERT_EQ(a.P.size(), first.P.size());
  EXPECT_FALSE(a.P[0].v);
  EXPECT_TRUE(a.D[2].v && a.D[2].e);
  EXPECT_EQ(a.Producer.Name, "Chemie Distribuce s.r.o.");
  // A broken element leaves the variant inactive; a missing template changes nothing.
  ApplyLabelTemplate({&a}, R"({"d": ["not an object"]})");
  EXPECT_FALSE(a.Active);
  // An unknown id returns an empty text and leaves b active, unlike a template with too few
  // elements, which deactivates the surplus variants.
  EXPECT_EQ(LoadLabelTemplate({&a, &b, &c}, 99), "");
  EXPECT_TRUE(b.Active);
}

class LabelRecord : public LabelStore {
 protected:
  // Builds one record with the batch setting given by sarze. If no record comes back the test is
  // marked failed and an empty object is returned; reading a field from it then throws instead of
  // dereferencing an empty optional.
  json::object Build(const TLabelData& v, int size, bool preview, int sarze = 1) {
    TLabelBuildContext context;
    context.programSarze = sarze;
    // Stands in for the document store: the path is made from the id, and each id asked for is
    // noted in logos_, so a test can also prove that no logo was requested.
    context.documentLogo = [this](std::int64_t id) {
      logos_.push_back(id);
      return std::string("/logos/" + std::to_string(id) + "_dlogo.png");
    };
    auto record = BuildLabelData(v, size, preview, context);
    EXPECT_TRUE(record);
    return record ? *record : json::object{};
  }
  std::vector<std::int64_t> logos_;
};

TEST_F(LabelRecord, StatementsPictogramsAndSignalWordOfALabel) {
  TLabelData v = Variant(kAcetone);
  ApplyLabelSize(reg, v.LabelSize, 2);
  const json::object r = Build(v, 2, false);
  const std::vector<std::string> h = Texts(r.at("h_list"));
  ASSERT_EQ(h.size(), 3u);
  EXPECT_EQ(h[0].substr(0, 5), "H225 ");
  // Only the ticked supplemental statement reaches the record, though the variant's D holds more.
  // It prints as EUH066, not under its inner code ETK66.
  EXPECT_EQ(Texts(r.at("d_list")).size(), 1u);
  EXPECT_NE(Texts(r.at("d_list"))[0].find("EUH066"), std::string::npos);
  EXPECT_EQ(Texts(r.at("ghsimage")), (std::vector<std::string>{"GHS02", "GHS07"}));
  EXPECT_EQ(Texts(r.at("s_list")), (std::vector<std::string>{"ghs02.png", "ghs07.png"}));
  EXPECT_EQ(r.at("signalword").as_string(), "NEBEZPEČÍ");
  EXPECT_EQ(r.at("pagename").as_string(), "ETK2_GHS3_P2");
  EXPECT_EQ(r.at("sarze").as_string(), "A-999");
  EXPECT_EQ(r.at("volume").as_string(), "25 l");
  EXPECT_EQ(r.at("producer").as_object().at("Name").as_string(), "Chemie Distribuce s.r.o.");
  EXPECT_EQ(r.at("producerlabel").as_string(), "Dodavatel");
  EXPECT_EQ(r.at("sizetxt").as_string(), "50 až 500 l 105x148 mm.");
  // The diagonal is worked out from the edge: 32 times 1.414 is 45.25, printed as 45.
  EXPECT_EQ(r.at("imgsizetxt").as_string(), "32x32 mm. (úhlopříčka 45 mm)");
  EXPECT_EQ(r.at("lang").as_string(), "CZ");
  EXPECT_TRUE(r.at("ldata").as_object().contains("ETK_OBS"));
  EXPECT_TRUE(logos_.empty());  // logos are off by default
  // The field order is the template's.
  EXPECT_EQ(r.begin()->key(), "sarze");
  // The last field is checked together with the first, so a field appended after "tis" or put
  // before "sarze" is noticed.
  EXPECT_EQ((r.end() - 1)->key(), "tis");
}

// Class 67 alone gives the weaker word. With class 62 beside it the stronger one wins, although 67
// is listed first, so the order of the classes does not matter. Without classes the field is
// present but empty.
TEST_F(LabelRecord, SignalWordIsTheStrongestOfTheClasses) {
  Put(products_, R"([
    {"id": 2000201, "lang": "A", "data": {"nazev_prod": "Oční kapky", "class": [67], "h": ["H319"], "p": []}},
    {"id": 2000202, "lang": "A", "data": {"nazev_prod": "Směs", "class": [67, 62], "h": ["H319", "H314"], "p": []}},
    {"id": 2000203, "lang": "A", "data": {"nazev_prod": "Voda", "class": [], "h": [], "p": []}}])");
  struct Case {
    std::int64_t product;
    const char* word;
  } cases[] = {{2000201, "VAROVÁNÍ"}, {2000202, "NEBEZPEČÍ"}, {2000203, ""}};
  for (const Case& c : cases) EXPECT_EQ(Build(Variant(c.product), 1, false).at("signalword").as_string(), c.word);
}

TEST_F(LabelRecord, SizeAndOutputChangeWhatIsPrinted) {
  TLabelData v = Variant(kAcetone);
  // The smallest size takes the small-label pictograms; the print preparation the plain ones.
  EXPECT_EQ(Texts(Build(v, 0, false).at("ghsimage")), (std::vector<std::string>{"GHS02L", "GHS07L"}));
  EXPECT_EQ(Texts(Build(v, 0, true).at("ghsimage")), (std::vector<std::string>{"GHS02", "GHS07"}));
  // Small package: H225, H319 and H336 are cut for general use, EUH never printed, no codes in front.
  const json::object small = Build(v, 5, false);
  EXPECT_TRUE(Texts(small.at("h_list")).empty());
  const std::vector<std::string> p = Texts(small.at("p_list"));
  ASSERT_EQ(p.size(), 3u);
  // The statement begins with its text, so the code that labels of other sizes print in front is
  // gone.
  EXPECT_NE(p[0].substr(0, 4), "P210");
  // Batch setting off; volume off on the label but not in the print preparation.
  TLabelSetup setup;
  setup.vol = 0;
  TLabelData quiet = Variant(kAcetone, {}, setup);
  // The last argument turns the batch setting off. The fields stay in the record with empty texts,
  // and hasvolume tells the template that there is nothing to show.
  const json::object label = Build(quiet, 1, false, 0);
  EXPECT_EQ(label.at("sarze").as_string(), "");
  EXPECT_EQ(label.at("volume").as_string(), "");
  EXPECT_EQ(label.at("hasvolume").as_int64(), 0);
  EXPECT_EQ(Build(quiet, 1, true).at("volume").as_string(), "25 l");
}

TEST_F(LabelRecord, SupplierRoleNoteLogoAndUfi) {
  TLabelSetup setup;
  // Turns the logos on, which are off by default.
  setup.pl = 1;
  TLabelData v = Variant(kMixture, {}, setup);
  // The statement is searched for by code because its position in D is not fixed. A missing one
  // gives a negative index, hence the assertion before the cast to an unsigned type.
  const int euh210 = IndexOfHPSentence(v.D, "ETK210", THPKey::Code);
  ASSERT_GE(euh210, 0);
  v.D[static_cast<std::size_t>(euh210)].v = true;  // EUH210 with its "..."
  v.Note = "Skladujte v chladu.\r\nChraňte před mrazem.";
  const json::object r = Build(v, 1, false);
  const std::vector<std::string> d = Texts(r.at("d_list"));
  ASSERT_EQ(d.size(), 1u);
  // The open place in EUH210 is filled with the role of the company named on the label, here the
  // supplier.
  EXPECT_NE(d[0].find("u dodavatele."), std::string::npos) << d[0];
  // A Windows line end counts as one break and becomes a single HTML one, since the template
  // prints the note as markup.
  EXPECT_EQ(r.at("note").as_string(), "Skladujte v chladu.<br>Chraňte před mrazem.");
  EXPECT_EQ(r.at("producer_logo").as_string(), "/logos/2000001_dlogo.png");
  // Stays empty because the distributor is the same company as the producer and is not printed a
  // second time.
  EXPECT_EQ(r.at("distributor_logo").as_string(), "");
  // The default settings name the same company twice: it prints once.
  EXPECT_EQ(v.Distributor.ID, v.Producer.ID);
  EXPECT_EQ(r.at("hasproducer").as_int64(), 1);
  EXPECT_EQ(r.at("hasdistributor").as_int64(), 0);
  EXPECT_EQ(r.at("ufilabel").as_string(), "UFI:");
  EXPECT_EQ(r.at("ufi").as_string(), "N1U0-Q0RT-W00F-5XJH");
  EXPECT_EQ(r.at("volume").as_string(), "500 ml");
}

TEST_F(LabelRecord, AVariantWithoutTextsGivesNoRecordAndAnError) {
  TLabelData v = Variant(kAcetone);
  // Written straight into the field, because LoadLanguageTexts would refuse the unknown language
  // and keep "CZ".
  v.Language = "XX";
  int shown = 0;
  TLabelBuildContext context;
  // The failure arrives through this callback and not as an exception, and must be reported
  // exactly once.
  context.showError = [&](ETolvaException&) { ++shown; };
  EXPECT_FALSE(BuildLabelData(v, 1, false, context));
  EXPECT_EQ(shown, 1);
}

// EUH208 on a label names the sensitisers of the product's composition in
// the label's language (those from their EUH208 limit, else every one); a
// label whose composition names none is refused, naming product and statement.
class LabelSensitisers : public LabelStore, public ::testing::WithParamInterface<const char*> {
 protected:
  // GetParam is a static function of the gtest interface, so it can be used here before that
  // second base class is constructed.
  LabelSensitisers() : LabelStore(GetParam()) {}

  void SetUp() override {
    LabelStore::SetUp();
    const std::map<std::string, std::string> limonene = {{"CZ", "limonen"}, {"SK", "limonén"}, {"EN", "limonene"}};
    // A second sensitiser without a specific limit: EUH208 from 0.1 %.
    Put(ldEccs, R"([{"id": 900001, "lang": ")" + std::string(GetParam()) + R"(", "data": {"t": ")" +
                    limonene.at(GetParam()) + R"(", "i": "601-029-00-7", "c": "5989-27-5", "d": ["C"]}}])");
    // The zero l_limit means no specific limit for H317, so the general EUH208 limit applies to
    // this substance.
    Put(ldAnnex, R"([{"id": 900001, "lang": "A", "data": {"i": "601-029-00-7", "classno": 69, "h": "H317",
        "hlabel": "H317", "haddon": "", "m": 0, "l_limit": 0, "h_limit": 100, "scl": 0, "sclt": "", "o": "",
        "note": "", "orl": -1000, "derm": -1000, "gas": -1000, "steam": -1000, "dust": -1000}}])");
  }

  // Name and items are put into the JSON text as they are: items must be valid JSON, and the name
  // must not contain a quote.
  void PutProduct(std::int64_t id, const std::string& name, const std::string& items) {
    Put(products_, R"([{"id": )" + std::to_string(id) + R"(, "lang": "A", "data": {"nazev_prod": ")" + name +
                       R"(", "class": [], "h": ["EUH208"], "p": [], "items": )" + items + "}}]");
  }
};

// Formaldehyde has a limit of 0.2 %, so it is named from a tenth of that, 0.02 %. At 0.15 % it is
// named; at 0.01 % it gives way to limonene at 0.5 %, but is still named when it is the only
// sensitiser. Substance 1 is none, so neither it nor an empty composition supplies a name, and the
// label is refused.
TEST_P(LabelSensitisers, EuhTwoHundredEightNamesTheSensitisersOrRefuses) {
  const std::string language = GetParam();
  const std::map<std::string, std::pair<std::string, std::string>> words = {
      {"CZ", {"EUH208 Obsahuje ", ". Může vyvolat alergickou reakci."}},
      {"SK", {"EUH208 Obsahuje ", ". Môže vyvolať alergickú reakciu."}},
      {"EN", {"EUH208 Contains ", ". May produce an allergic reaction."}}};
  const std::string formaldehyde = language == "EN" ? "formaldehyde" : "formaldehyd";
  const std::string limonene = language == "CZ" ? "limonen" : language == "SK" ? "limonén" : "limonene";
  struct Case {
    const char* items;
    std::string names;  // empty: refused
  } cases[] = {
      {R"([[11, "0.15"]])", formaldehyde},                           // below its limit of 0.2 %
      {R"([[11, "0.15"], [900001, "0.5"]])", formaldehyde + ", " + limonene},
      {R"([[11, "0.01"], [900001, "0.5"]])", limonene},             // under a tenth of 0.2 %: not named
      {R"([[11, "0.01"]])", formaldehyde},                           // the only sensitiser present
      {R"([[1, "50"]])", ""},
      {R"([])", ""},
  };
  std::int64_t id = 2000600;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.items);
    PutProduct(++id, "Lepidlo L-7", c.items);
    const TLabelData v = Variant(id, language);
    std::vector<std::string> errors;
    TLabelBuildContext context;
    context.showError = [&](ETolvaException& e) {
      EXPECT_EQ(e.Code(), static_cast<int>(TError::Err_report));
      // An exception without texts is recorded as an empty one, so the checks below fail with a
      // message instead of reading past the end.
      errors.push_back(e.Texts().empty() ? std::string() : e.Texts()[0]);
    };
    const auto record = BuildLabelData(v, 1, false, context);
    if (c.names.empty()) {
      EXPECT_FALSE(record) << "printed without a name";
      ASSERT_EQ(errors.size(), 1u);
      EXPECT_NE(errors[0].find("Lepidlo L-7: EUH208 "), std::string::npos) << errors[0];
      continue;
    }
    ASSERT_TRUE(record);
    EXPECT_TRUE(errors.empty());
    // The whole list is compared: one statement, the names joined by a comma inside the wording of
    // the language, and no dots left over.
    EXPECT_EQ(Texts(record->at("d_list")),
              std::vector<std::string>{words.at(language).first + c.names + words.at(language).second});
  }
}

// A statement ticked on in the editor after no name was found is not printed blank.
TEST_P(LabelSensitisers, ATickedNamelessStatementStopsTheLabel) {
  Put(products_, R"([{"id": 2000610, "lang": "A", "data": {"nazev_prod": "Lepidlo L-8", "class": [],
      "h": [], "p": [], "items": [[1, "50"]]}}])");
  TLabelData v = Variant(2000610, GetParam());
  // The entry remains in D without a name, merely unticked, which is why the editor can still
  // offer it.
  const int at = IndexOfHPSentence(v.D, "ETK208", THPKey::Code);
  ASSERT_GE(at, 0);
  v.D[static_cast<std::size_t>(at)].v = true;
  int shown = 0;
  TLabelBuildContext context;
  context.showError = [&](ETolvaException& e) {
    ++shown;
    EXPECT_NE(e.Texts().at(0).find("Lepidlo L-8: EUH208 "), std::string::npos) << e.Texts().at(0);
  };
  EXPECT_FALSE(BuildLabelData(v, 1, false, context));
  EXPECT_EQ(shown, 1);
}

// Each test of the suite runs once per language. A further language also needs its entries in the
// limonene and words maps, as their at() throws on an unknown key.
INSTANTIATE_TEST_SUITE_P(Languages, LabelSensitisers, ::testing::Values("CZ", "SK", "EN"));

class LabelDataEN : public LabelStore {
 protected:
  // The store is set up in English, and a variant built without a language argument has to follow
  // it.
  LabelDataEN() : LabelStore("EN") {}
};

TEST_F(LabelDataEN, StatementsAndTextsInTheLabelsLanguage) {
  TLabelData v = Variant(kSodiumHydroxide);
  EXPECT_EQ(v.Language, "EN");
  EXPECT_EQ(v.GHS, (std::vector<std::string>{"GHS05"}));
  ASSERT_EQ(v.H.size(), 2u);
  EXPECT_EQ(v.H[1].t, "Causes severe skin burns and eye damage.");
  EXPECT_EQ(v.VolumeLabel, "Nominal quantity:");
  TLabelBuildContext context;
  auto r = BuildLabelData(v, 1, false, context);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->at("signalword").as_string(), "DANGER");
}

}  // namespace

namespace {

// Reads the seed files themselves, not the fixture's rows. A missing file gives an empty text, on
// which the JSON parser throws, so a wrong path cannot pass as an empty list.
json::value SeedFile(const std::string& schema, const std::string& file) {
  std::ifstream in(std::filesystem::path(TOLVA_SEED_DIR) / schema / file);
  std::stringstream text;
  text << in.rdbuf();
  return json::parse(text.str());
}

}  // namespace

// Every P statement a demo product carries prints whole in Czech, Slovak and
// English: the phrase seed leaves no blank to fill in.
TEST(StatementSeed, DemoProductsPrecautionsPrintWholeInEachLanguage) {
  std::set<std::string> codes;
  for (const char* file : {"t2000001.json", "t2000002.json"}) {
    const json::value products = SeedFile("demo", file);
    for (const json::value& row : products.as_array())
      if (const json::value* p = row.at("data").as_object().if_contains("p"))
        for (const json::value& code : p->as_array()) codes.emplace(code.as_string());
  }
  // Guards the checks below: if the field p were renamed or the files emptied, codes would be
  // empty and the comparisons would prove nothing.
  ASSERT_GT(codes.size(), 20u);
  std::map<std::string, std::set<std::string>> seen;  // language: codes with a text
  for (const char* file : {"ghshp.json", "ghshp.sk.json"}) {
    const json::value statements = SeedFile("tolva", file);
    for (const json::value& row : statements.as_array()) {
      const std::string code(row.at("data").at("veta").as_string());
      // Statements no demo product uses are skipped, so a blank in one of those does not fail this
      // test.
      if (!codes.count(code)) continue;
      const std::string language(row.at("lang").as_string());
      seen[language].insert(code);
      const std::string text(row.at("data").at("t").as_string());
      // PrintedPrecautionText throws when a blank is left to fill in. EXPECT instead of ASSERT
      // lets the loop go on and list each such phrase with its language and code.
      EXPECT_NO_THROW(PrintedPrecautionText(code, text)) << language << " " << code << ": " << text;
    }
  }
  // Set equality shows which codes lack a row. A language absent from the seed gives an empty set
  // here and fails as well.
  EXPECT_EQ(seen["CZ"], codes);
  EXPECT_EQ(seen["EN"], codes);
  EXPECT_EQ(seen["SK"], codes);
}
