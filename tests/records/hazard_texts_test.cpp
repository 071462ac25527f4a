// Hazard, transport and statement texts: table tests of the text routines.
#include <gtest/gtest.h>

#include "records/hazard_texts.h"
#include "records/hp_sentence.h"
#include "seed_store.h"

namespace {

// Runs the text routines for hazards, transport and statements on small tables of inputs and
// expected texts. The fixture seeds the hazard tables, through which reg resolves classes and
// statements, and fixes the decimal separator the expected texts rely on. The statement list,
// wizard answer and study record tests build their own records and need no store.
class HazardTexts : public SeedStore {
 protected:
  HazardTexts() {
    SeedHazardTables();
    // Set here so that expected texts such as "0,1%" do not depend on the default format.
    state.DisplayFormat.decimalSeparator = ',';
  }
};

TEST_F(HazardTexts, ConcentrationRanges) {
  // A lower limit of 0 or an upper limit of 100 drops out of the text, unless both apply, which
  // leaves "C > 0%". Trailing nines mean an inclusive limit: 9.999 above turns into "≤ 10%", just
  // as 0.0999 below turns into "0,1% ≤".
  struct Case {
    double upper, lower;
    const char* text;
  } cases[] = {
      {10, 0, "C < 10%"},
      {100, 25, "C > 25%"},
      {10, 0.0999, "0,1% ≤ C < 10%"},  // 0.0999 is read as the inclusive 0.1
      {100, 0.0499, "C ≥ 0,05%"},      // 4 then 9 counts as 5
      {20, 5, "5% < C < 20%"},
      {9.999, 5, "5% < C ≤ 10%"},
      {100, 0, "C > 0%"},
      {10, 0.25, "0,25% ≤ C < 10%"},  // the deciding digits read locale-free
      {100, 0.5, "C ≥ 0,5%"},
  };
  for (const auto& c : cases) EXPECT_EQ(ConcentrationText(reg, c.upper, c.lower), c.text) << c.upper << " " << c.lower;
}

TEST_F(HazardTexts, FlammabilityClassOfLiquids) {
  // A flash point of -20 gives 5 only with a boiling point of 30; with 80 or none it gives 1. A
  // missing flash point gives 0 and a state other than 2, here 0, gives -1. "40-60" is classed
  // like 60, so the dash inside is a range while a leading one is a sign.
  struct Case {
    int state;
    const char *flash, *boil;
    int expected;
  } cases[] = {
      {2, "-20", "30", 5}, {2, "-20", "", 1},  {2, "-20", "80", 1}, {2, "13", "", 1},  {2, "21", "", 1},
      {2, "30", "", 2},    {2, "60", "", 3},   {2, "100", "", 3},   {2, "150", "", 4}, {2, "", "", 0},
      {2, "40-60", "", 3}, {2, "12,5", "", 1}, {0, "-20", "30", -1},
      // As sheets write them: with the unit and the typographic minus.
      {2, "\u2212" "5 \u00B0C", "30 \u00B0C", 5}, {2, "-5 \u00B0C", "30", 5}, {2, "-5", "30", 5},
      {2, "60 \u00B0C", "", 3}, {2, "40 - 60 \u00B0C", "", 3},
  };
  for (const auto& c : cases) EXPECT_EQ(FlammabilityClass(c.state, c.flash, c.boil), c.expected) << c.flash;
}

TEST_F(HazardTexts, ADRLabelNames) {
  // A subclass of 1 falls back to the one label ADR_1, while 6.1 keeps its digit as ADR_61.
  EXPECT_EQ(ADRLabelNames("2;3;1.4;6.1"), (std::vector<std::string>{"ADR_2", "ADR_3", "ADR_1", "ADR_61"}));
  // Blanks are trimmed, and an entry that is no number ends up as ADR_1.
  EXPECT_EQ(ADRLabelNames(" 8;x "), (std::vector<std::string>{"ADR_8", "ADR_1"}));
  EXPECT_TRUE(ADRLabelNames("").empty());
}

TEST_F(HazardTexts, CombinedAcuteToxicityStatement) {
  // The codes are put in order first and only the first keeps its H, so H330, H300, H310 become
  // H300/310/330.
  EXPECT_EQ(CombinedHStatement(reg, {"H330", "H300", "H310"}), "H300/310/330");
  // H400 takes no part in combining; the one code left is returned alone, unlike for a list that
  // holds just H300.
  EXPECT_EQ(CombinedHStatement(reg, {"H300", "H400"}), "H300");
  EXPECT_EQ(CombinedHStatement(reg, {"H300"}), "");
  EXPECT_EQ(CombinedHStatement(reg, {"H301", "H302"}), "") << "no such combined statement";
}

TEST_F(HazardTexts, FishMarkByAmountStatementsAndClassNine) {
  // The amount has to exceed 5 kg: with the same H411, 5 gives no mark and 6 does.
  EXPECT_FALSE(ADRFishMark(reg, "kg", "3", R"(["H411"])", "1294", 5));
  EXPECT_TRUE(ADRFishMark(reg, "kg", "3", R"(["H411"])", "1294", 6));
  EXPECT_FALSE(ADRFishMark(reg, "kg", "9", R"(["H315"])", "1234", 6));
  // H315 alone does not call for the mark, as the line above shows; in class 9 the number 3082
  // does.
  EXPECT_TRUE(ADRFishMark(reg, "kg", "9", R"(["H315"])", "3082", 6));
  // The amount is converted first: 5000 g is 5 kg, which is not above the limit.
  EXPECT_FALSE(ADRFishMark(reg, "g", "9", "[]", "3082", 5000)) << "5 kg in grams";
}

TEST_F(HazardTexts, ClassLinesWithTheirStatements) {
  THGHSInfo list;
  LoadHGHSInfo(reg, list, "[21,65]", "", THazardTexts::Load);
  // A class line gets its statement only if that code was asked for: H225 joins class 21, class 65
  // stays bare, and EUH066 belongs to no class and gets a line of its own.
  EXPECT_EQ(ClassAndEUHTexts(reg, list, {"H225", "EUH066"}),
            (std::vector<std::string>{"Flam. Liq. 2, H225", "Skin Irrit. 2", "EUH066"}));
}

TEST_F(HazardTexts, StatementsOfALanguage) {
  THPSentences list;
  LoadHPSentencesText(reg, list, "[]", "");
  EXPECT_TRUE(list.empty());
  // Codes may also come separated by semicolons, and the list is sorted by code whatever their
  // order in the input.
  LoadHPSentencesText(reg, list, "P280;P210", "");
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(HPSentenceCodesJSON(list), R"(["P210","P280"])");
  EXPECT_TRUE(IsCurrentLanguage(reg, "EN"));
  EXPECT_FALSE(IsCurrentLanguage(reg, "CZ"));
  const auto langs = LoadLanguagesWithFeature(reg, "tolva");
  ASSERT_EQ(langs.size(), 3u);
  EXPECT_EQ(langs[1].n, "SK");
}

TEST(StatementLists, FilterKindsAndCopies) {
  THPSentences list = {{1, "H225", "Flammable", true, true}, {2, "H315", "Irritant", false, false},
                       {3, "P210", "Keep away", true, false}};
  // The "v" filter keeps the records whose first flag is set; an empty filter, as in the next
  // check, keeps the whole list.
  EXPECT_EQ(HPSentenceList(list, THPListKind::Codes, "v", ", "), (std::vector<std::string>{"H225", "P210"}));
  EXPECT_EQ(HPSentenceList(list, THPListKind::Texts, "", ", "),
            (std::vector<std::string>{"Flammable", "Irritant", "Keep away"}));
  // A JSON list of codes filters too, but the result follows the order of the list, so H315 comes
  // before P210.
  EXPECT_EQ(HPSentenceList(list, THPListKind::CodeAndText, R"(["P210","H315"])", " "),
            (std::vector<std::string>{"H315 Irritant", "P210 Keep away"}));
  EXPECT_EQ(IndexOfHPSentence(list, "Irritant", THPKey::Text), 1);
  EXPECT_EQ(IndexOfHPSentence(list, "H999", THPKey::Code), -1);
  // The copy keeps the code but clears the ID and the flag e, so a copied record is not tied to
  // its source.
  THPSentences copy;
  CopyHPSentences(copy, list);
  EXPECT_EQ(copy[0].id, 0);
  EXPECT_FALSE(copy[0].e);
  EXPECT_EQ(copy[2].n, "P210");
}

TEST(WizardAnswers, ResultFormsAndReplacement) {
  // A result that reads as JSON is stored as that value and anything else as an escaped string, so
  // 5 becomes a number and yes a text. Null reads back as an empty text.
  struct Case {
    const char* result;
    const char* json;
    const char* text;  // as the protocol and the model read it back
  } cases[] = {{"5", R"({"name":"q","page":2,"result":5})", "5"},
               {"yes", R"({"name":"q","page":2,"result":"yes"})", "yes"},
               {"[1,2]", R"({"name":"q","page":2,"result":[1,2]})", "[1,2]"},
               {"null", R"({"name":"q","page":2,"result":null})", ""},
               {R"(say "hi")", R"({"name":"q","page":2,"result":"say \"hi\""})", R"(say "hi")"}};
  for (const auto& c : cases) {
    TWizardResult a;
    InitWizardResult(a, "q", c.result, 2);
    EXPECT_EQ(a.Answer, c.json);
    EXPECT_EQ(WizardAnswerText(a), c.text) << c.result;
  }
  // A decimal reads as typed, not in the serializer's exponent form.
  EXPECT_EQ(WizardAnswerText(TWizardResult{2, "q", R"({"result":2.1})"}), "2.1");
  TWizardResults list;
  TWizardResult first, second;
  InitWizardResult(first, "q", "1", 2);
  InitWizardResult(second, "q", "2", 3);
  SetWizardResult(list, first);
  // Same name, other page: the answer is replaced instead of added, yet the entry stays on page 2.
  SetWizardResult(list, second);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].Page, 2);
  EXPECT_EQ(WizardResultValue(list[0]), boost::json::value(2));
  // Empties the list only because the replaced answer kept its first page; on page 3 it would
  // remain.
  DeleteWizardPage(list, 2);
  EXPECT_TRUE(list.empty());
}

TEST(StudyRecords, CountAndFilterByLevel) {
  TStudyRecords studies = {{0, "key study", 0, 1990, ""}, {1, "weight of evidence", 1, 2005, ""},
                           {2, "key study", 2, 2010, ""}, {3, "supporting", 3, 2010, ""}};
  // Levels 1 and 2 count and level 0 does not, although 0 is below 2; otherwise the result would
  // be 3.
  EXPECT_EQ(CountStudyRecords(studies, TStudyMode::Level, "2", TStudyMatch::AtMost), 2);
  EXPECT_EQ(CountStudyRecords(studies, TStudyMode::Level, "2", TStudyMatch::Equal), 1);
  EXPECT_EQ(CountStudyRecords(studies, TStudyMode::Year, "2005", TStudyMatch::AtMost), 2);
  // Names match by a part and without regard to case, even with Equal: "KEY" finds both key
  // studies.
  EXPECT_EQ(CountStudyRecords(studies, TStudyMode::Name, "KEY", TStudyMatch::Equal), 2);
  // Unlike the count above, the filter keeps level 0 and removes only level 3, leaving the rows in
  // their order.
  FilterStudyRecords(studies, TStudyMode::Level, {"2"});
  ASSERT_EQ(studies.size(), 3u) << "level 0 counts as not above the value";
  EXPECT_EQ(studies[0].Row, 0);
  EXPECT_EQ(studies[2].Row, 2);
}

}  // namespace
