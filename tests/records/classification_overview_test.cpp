// The classification overview of a product: class rows, signal word, EUH codes, pictograms.
#include <gtest/gtest.h>

#include "records/classification_overview.h"
#include "records/substance_classification.h"
#include "seed_store.h"

namespace {

class ClassificationOverview : public SeedStore {
 protected:
  ClassificationOverview() : SeedStore("EN") { SeedHazardTables(); }
};

TEST_F(ClassificationOverview, RowsSignalWordAndEuh) {
  struct Case {
    const char* classes;
    std::vector<std::string> h;
    std::vector<std::string> expected;  // pieces of the page, in this order
    std::vector<std::string> absent;
  } cases[] = {
      {"[21,67]", {"H225", "H319", "EUH066"},
       {R"(<!DOCTYPE html>)", R"(<tr style="font-size:20px;font-weight: bold;"><td class ="t70">DANGER</td><td class ="t30"></td></tr>)",
        R"(<td class ="t70">Flam. Liq. 2</td><td class ="t30">H225</td></tr>)",
        R"(<td class ="t70">Eye Irrit. 2</td><td class ="t30">H319</td></tr>)", "</table>\r\n",
        R"(<p class="pclass">EUH066</p>)", "</body></html>"},
       {}},
      // A class whose statement is not among the product's H codes keeps its row without it.
      {"[21]", {}, {R"(<td class ="t70">Flam. Liq. 2</td><td class ="t30"></td></tr>)"}, {"pclass\">"}},
  };
  for (const auto& c : cases) {
    const TClassificationOverview o = BuildClassificationOverview(reg, c.classes, c.h, "EN");
    std::size_t at = 0;
    for (const auto& piece : c.expected) {
      const std::size_t found = o.html.find(piece, at);
      ASSERT_NE(found, std::string::npos) << c.classes << ": " << piece << "\n" << o.html;
      at = found + piece.size();
    }
    for (const auto& piece : c.absent) EXPECT_EQ(o.html.find(piece), std::string::npos) << piece;
  }
  EXPECT_EQ(BuildClassificationOverview(reg, "", {"H225"}, "EN").html, "");
  EXPECT_EQ(BuildClassificationOverview(reg, "[]", {}, "EN").html, "");
}

TEST_F(ClassificationOverview, AtMostSixPictograms) {
  // Explosive, flammable, oxidising, gas, corrosive, toxic, health hazard, environment: eight pictograms.
  const auto o = BuildClassificationOverview(reg, "[2,20,15,16,62,50,70,90]",
                                             {"H201", "H224", "H270", "H280", "H314", "H300", "H340", "H400"}, "EN");
  EXPECT_EQ(o.pictograms.size(), 6u);
  const auto two = BuildClassificationOverview(reg, "[21,67]", {"H225", "H319"}, "EN");
  EXPECT_EQ(two.pictograms, (std::vector<std::string>{"GHS02", "GHS07"}));
  // The skull takes the exclamation mark of the skin irritation, as the label does.
  const auto poison = BuildClassificationOverview(reg, "[21,60,65]", {"H225", "H331", "H315"}, "EN");
  EXPECT_EQ(poison.pictograms, (std::vector<std::string>{"GHS02", "GHS06"}));
}

// The editor's class field: classes of one short name tell their routes apart by
// their own statements; a statement goes to one class, the variant the product holds.
TEST_F(ClassificationOverview, ClassesShowTheirOwnStatements) {
  struct Case {
    const char* classes;
    std::vector<std::string> h;
    const char* shown;
  } cases[] = {
      {"[53,57,61]", {"H332", "H302", "H312"}, "Acute Tox. 4 (H302), Acute Tox. 4 (H312), Acute Tox. 4 (H332)"},
      {"[78]", {"H361d"}, "Repr. 2 (H361d)"},
      {"[21,67]", {"H319"}, "Flam. Liq. 2, Eye Irrit. 2 (H319)"},
      {"[21,21]", {"H225"}, "Flam. Liq. 2 (H225), Flam. Liq. 2"},
      {"[]", {"H225"}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ClassesWithStatementsText(reg, c.classes, c.h, "EN"), c.shown) << c.classes;
}

}  // namespace
