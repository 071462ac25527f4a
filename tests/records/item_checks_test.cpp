// Grid texts of item columns (image tags, document-info lines) and the check
// that an item's hazard statements and classes agree.
#include <gtest/gtest.h>

#include "records/item_grid_texts.h"
#include "records/statement_check.h"
#include "seed_store.h"

namespace {

// Each test gets a freshly seeded store with the hazard tables and the transport table. EnClass is
// switched off because the expected messages contain full class names.
class ItemChecks : public SeedStore {
 protected:
  ItemChecks() {
    SeedHazardTables();
    Seed(ldAdr, "adr");
    // With this on, class texts come out in short form; off, class 65 reads "Skin irritation,
    // Category 2", as the last silent case expects.
    state.AppSetting.EnClass = false;
  }
};

TEST_F(ItemChecks, GridTextsByColumn) {
  const TItemInfoRecords none;
  EXPECT_EQ(GHSADRImageTags(reg, R"(["H225","H319"])", "ghs", "x", "", none, ldNone, 0), "#imageGHS02;GHS07");
  EXPECT_EQ(GHSADRImageTags(reg, "[]", "ghs", "x", "", none, ldNone, 0), "");
  // Once symbols are off, the ghs column returns its cell text instead of an image tag.
  state.AppSetting.GHSSymbol = false;
  EXPECT_EQ(GHSADRImageTags(reg, R"(["H225"])", "ghs", "cell", "", none, ldNone, 0), "cell");
  EXPECT_EQ(GHSADRImageTags(reg, "v", "nazev_prod", "cell", "", none, ldNone, 0), "cell");
  // For the bl column the cell holds date, revision and type separated by line feeds, and each
  // part becomes its own captioned line.
  EXPECT_EQ(GHSADRImageTags(reg, "", "bl", "2026-01-15\n3\nSDS", "", none, ldNone, 0),
            "Date:     2026-01-15<br>Revision: 3<br>Type:     SDS");
  EXPECT_EQ(DocInfoText(reg, TDocInfoKind::Revision, "1.2", ""), "Revision: 1.2");
}

TEST_F(ItemChecks, StatementsAgainstClasses) {
  struct Case {
    const char *statements, *classes;
    bool agree;
    const char* message;
  } cases[] = {
      {R"(["H225"])", "[21]", true, ""},
      {R"(["H225","EUH066"])", "[21]", true, ""},
      {R"(["H225","H315"])", "[21]", false, "\n\n7, Ethanol\n(H315)"},
      {R"(["H225"])", "[21,65]", false, "\n\n7, Ethanol\n\nSkin irritation, Category 2 (H315)"},
  };
  // H225 belongs to class 21 and H315 to class 65. A statement without its class is reported as a
  // bare code, "(H315)"; a class without its statement is reported by class name plus code. EUH066
  // needs no class, so the second case agrees.
  for (const auto& c : cases) {
    const auto check = CheckStatementsAgainstClasses(reg, c.statements, c.classes, TReport::Silent, {}, "Ethanol", "7");
    EXPECT_EQ(check.Agree, c.agree) << c.statements << c.classes;
    EXPECT_EQ(check.Message, c.message) << c.statements << c.classes;
  }
  // Not silent: the user is asked about each difference and may accept it.
  std::vector<std::string> asked;
  // Two differences lead to two calls of the callback. Both are answered with true, so Agree ends
  // up true although statements and classes differ.
  const auto accepted = CheckStatementsAgainstClasses(
      reg, R"(["H225","H315"])", "[21,67]", TReport::Show,
      [&](int message, const std::string& text) {
        EXPECT_EQ(message, 25);
        asked.push_back(text);
        return true;
      },
      "", "");
  EXPECT_TRUE(accepted.Agree);
  EXPECT_EQ(asked.size(), 2u);
}

}  // namespace
