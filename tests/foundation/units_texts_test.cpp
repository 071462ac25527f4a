// Units, amounts and statement-code texts.
#include "foundation/units_texts.h"

#include <gtest/gtest.h>

#include "foundation/state_settings.h"

namespace {

// One row of the table: the amount in that unit and what it must come to in the base unit, which
// is the kilogram for masses and the litre for volumes, so 2 m³ gives 2000.
struct AmountCase {
  const char* unit;
  double amount;
  double expected;
};

TEST(UnitsTexts, ToBaseUnitUsesTheUnitTableInAnyCase) {
  // The escapes are the UTF-8 bytes of the micro sign and the superscript three. A unit outside
  // the table, such as pcs or the empty one, leaves its amount unchanged.
  const AmountCase cases[] = {
      {"g", 500, 0.5},          {"\xC2\xB5l", 250, 0.00025}, {"m\xC2\xB3", 2, 2000},
      {"KG", 3, 3},             {"pcs", 7, 7},               {"mg", 1, 0.000001},
      {"\xC2\xB5G", 1, 1e-9},   {"ML", 10, 0.01},            {"dm\xC2\xB3", 4, 4},
      {"", 5, 5},
  };
  for (const AmountCase& c : cases) {
    EXPECT_DOUBLE_EQ(ToBaseUnit(c.unit, c.amount), c.expected) << c.unit;
  }
}

// A unit picked in an editor's list is saved as a one-item list: it names the
// same unit, in amounts and in print.
TEST(UnitsTexts, AUnitSavedAsAOneItemListIsTheSameUnit) {
  const struct {
    const char* stored;
    const char* name;
  } cases[] = {{"kg", "kg"}, {R"(["kg"])", "kg"}, {R"(["ml"])", "ml"}, {"[]", ""}, {"", ""}, {"[\"l\",\"kg\"]", "l"}};
  // Of several items the first one names the unit, and an empty list reads as no unit.
  for (const auto& c : cases) EXPECT_EQ(UnitName(c.stored), c.name) << c.stored;
  EXPECT_DOUBLE_EQ(ToBaseUnit(R"(["g"])", 500), 0.5);
  EXPECT_DOUBLE_EQ(VolumeToMass(R"(["ml"])", 1.2, 10), 12);
  EXPECT_TRUE(IsMassUnit(R"(["kg"])"));
  EXPECT_FALSE(IsMassUnit(R"(["l"])"));
}

TEST(UnitsTexts, VolumeToMassAppliesDensityToVolumesOnly) {
  EXPECT_DOUBLE_EQ(VolumeToMass("ml", 1.2, 10), 12);
  EXPECT_DOUBLE_EQ(VolumeToMass("kg", 1.2, 10), 10);
  // A density of 0 counts as not given: the amount stays 5 instead of becoming 0.
  EXPECT_DOUBLE_EQ(VolumeToMass("l", 0, 5), 5);
  // An unknown unit is not taken for a volume, so the density of 2 is ignored.
  EXPECT_DOUBLE_EQ(VolumeToMass("barrel", 2, 5), 5);
  EXPECT_DOUBLE_EQ(VolumeToMass("M\xC2\xB3", 0.8, 2), 1.6);
}

TEST(UnitsTexts, MulOrDivByTreatsZeroFactorAsOne) {
  // With the factor read as 1 the division gives 9 / 1 = 9, never an infinity.
  EXPECT_DOUBLE_EQ(MulOrDivBy(TScaleOp::Divide, 0, 9), 9);
  EXPECT_DOUBLE_EQ(MulOrDivBy(TScaleOp::Multiply, 0, 9), 9);
  EXPECT_DOUBLE_EQ(MulOrDivBy(TScaleOp::Multiply, 2, 9), 18);
  EXPECT_DOUBLE_EQ(MulOrDivBy(TScaleOp::Divide, 2, 9), 4.5);
}

TEST(UnitsTexts, IsMassUnit) {
  for (const char* unit : {"kg", "G", "mg", "\xC2\xB5g"}) EXPECT_TRUE(IsMassUnit(unit)) << unit;
  for (const char* unit : {"l", "ml", "m\xC2\xB3", "t", ""}) EXPECT_FALSE(IsMassUnit(unit)) << unit;
}

class InfoUnits : public ::testing::Test {
 protected:
  // The unit list outlives a test, so it is emptied after each one, also after a failed one.
  void TearDown() override { SetInfoUnitList({}); }
};

TEST_F(InfoUnits, FindUnitInTextTakesListOrder) {
  SetInfoUnitList({"mg/kg", "kg"});
  EXPECT_EQ(FindUnitInText("5 mg/kg"), "mg/kg");
  // Both units occur in the text; the one listed first wins, not the longer one.
  SetInfoUnitList({"kg", "mg/kg"});
  EXPECT_EQ(FindUnitInText("5 mg/kg"), "kg");
  EXPECT_EQ(FindUnitInText("5 ppm"), "");
  SetInfoUnitList({});
  EXPECT_EQ(FindUnitInText("5 kg"), "");
}

TEST_F(InfoUnits, StripUnitsRemovesEveryUnitThenTrims) {
  // The empty entry must do no harm to the text.
  SetInfoUnitList({"mg/m\xC2\xB3", "mg", ""});
  EXPECT_EQ(StripUnits(" 5 mg/m\xC2\xB3 "), "5");
  // Only the ends are trimmed: the two blanks around the removed unit stay inside the text.
  EXPECT_EQ(StripUnits("2 mg - 4 mg"), "2  - 4");
  EXPECT_EQ(StripUnits("none"), "none");
}

TEST(UnitsTexts, ExpandHPCodesWritesCombinedCodesAsItems) {
  // The letter stands only before the first number, so 310 takes the H of H300.
  EXPECT_EQ(ExpandHPCodes(R"(["H300/310","H314"])"), R"(["H300","H310","H314"])");
  EXPECT_EQ(ExpandHPCodes(R"(["P305/351/338"])"), R"(["P305","P351","P338"])");
  EXPECT_EQ(ExpandHPCodes(R"(["H300 / 310"])"), R"(["H300","H310"])");
  EXPECT_EQ(ExpandHPCodes("[]"), "[]");
}

TEST(UnitsTexts, SplitHPCodes) {
  EXPECT_EQ(SplitHPCodes("H301/311/331"), (std::vector<std::string>{"H301", "H311", "H331"}));
  EXPECT_EQ(SplitHPCodes("P301 / 310"), (std::vector<std::string>{"P301", "P310"}));
  EXPECT_EQ(SplitHPCodes("H314"), (std::vector<std::string>{"H314"}));
  EXPECT_TRUE(SplitHPCodes("").empty());
}

TEST(UnitsTexts, SubstanceIdTextTakesFirstNonBlankIdentifier) {
  EXPECT_EQ(SubstanceIdText("", "200-001-8", "605-001-00-5"), "EINECS: 200-001-8");
  EXPECT_EQ(SubstanceIdText("   ", "", ""), "");
  // Blanks decide only whether an identifier counts as given; the value is written untrimmed,
  // hence two blanks after the colon.
  EXPECT_EQ(SubstanceIdText(" 50-00-0", "200-001-8", ""), "CAS:  50-00-0");
  EXPECT_EQ(SubstanceIdText("", "\t", "605-001-00-5"), "Index N\xC2\xB0: 605-001-00-5");
}

}  // namespace
