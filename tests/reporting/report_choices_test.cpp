// What the report dialogs offer and show: pick lists in the dialogs' order,
// the company of a data file, translator texts and lists with their
// fallbacks, and the user report's reference rows.
#include <gtest/gtest.h>

#include "../records/seed_store.h"
#include "reporting/report_choices.h"
#include "reporting/user_report_sources.h"

using namespace reporting;

namespace {

class ReportChoices : public SeedStore {};

// Flattens a pick list to "key=text" strings in its own order, so one comparison checks keys,
// texts and order together.
template <typename Key>
std::vector<std::string> Shown(const std::vector<std::pair<Key, std::string>>& choices) {
  std::vector<std::string> out;
  for (const auto& [key, text] : choices) {
    // The choice is made at compile time because std::to_string has no overload for a string key;
    // a plain if would not compile for the regulated lists.
    if constexpr (std::is_same_v<Key, std::string>)
      out.push_back(key + "=" + text);
    else
      out.push_back(std::to_string(key) + "=" + text);
  }
  return out;
}

}  // namespace

TEST_F(ReportChoices, PickListsInTheDialogsOrder) {
  // Rows go in out of order so that the sorting shows. Use states come back by id: 1 precedes 3
  // although "Archiv" precedes "Používá se" in the alphabet.
  Put(ldStatus, R"([{"id":3,"data":{"t":"Archiv"}},{"id":1,"data":{"t":"Používá se"}}])");
  Put(ldEccs, R"([{"id":7,"data":{"t":"Toluen","c":"108-88-3"}},{"id":8,"data":{"t":"Aceton","c":""}}])");
  Put(ldProducer, R"([{"id":2,"data":{"vyrobce":"Zeta"}},{"id":5,"data":{"vyrobce":"Alfa"}}])");
  Put(ldSVHC, R"([{"id":2,"data":{"mark":"B","t":"Second"}},{"id":1,"data":{"mark":"A","t":"First"}}])");
  EXPECT_EQ(Shown(UseStateChoices(reg)), (std::vector<std::string>{"1=Používá se", "3=Archiv"}));
  // Substances sort by name, so id 8 stands before id 7. The number in brackets is left out when
  // the row's "c" is empty, as for Aceton.
  EXPECT_EQ(Shown(SubstanceChoices(reg)), (std::vector<std::string>{"8=Aceton", "7=Toluen (108-88-3)"}));
  EXPECT_EQ(Shown(ProducerChoices(reg)), (std::vector<std::string>{"5=Alfa", "2=Zeta"}));
  EXPECT_EQ(Shown(RegulatedListChoices(reg)), (std::vector<std::string>{"A=First", "B=Second"}));
}

// No rows are put in the store here: lists come back empty and the company is 0, without an
// exception.
TEST_F(ReportChoices, NoTableOffersNothing) {
  EXPECT_TRUE(UseStateChoices(reg).empty());
  EXPECT_TRUE(SubstanceChoices(reg).empty());
  EXPECT_TRUE(ProducerChoices(reg).empty());
  EXPECT_TRUE(RegulatedListChoices(reg).empty());
  EXPECT_EQ(DataFileCompany(reg, "t2000001"), 0);
  EXPECT_TRUE(ReportTextList(reg, "cmb_total", "EN").empty());
  EXPECT_TRUE(LoadRegulatedMarks(reg).empty());
  EXPECT_TRUE(LoadHazardPictogramRows(reg).empty());
}

TEST_F(ReportChoices, TheCompanyOfAPickedDataFile) {
  // Only the first row holds a numeric company. A row without one, a company given as text and a
  // file name not in the table all give 0.
  Put(ldFiles, R"([{"id":1,"data":{"filename":"t2000001","company":12}},{"id":2,"data":{"filename":"t2000002"}},
                  {"id":3,"data":{"filename":"t2000003","company":"x"}}])");
  const struct {
    const char* file;
    std::int64_t company;
  } cases[] = {{"t2000001", 12}, {"t2000002", 0}, {"t2000003", 0}, {"t2000009", 0}, {"t2000001' or '1'='1", 0}};
  for (const auto& c : cases) EXPECT_EQ(DataFileCompany(reg, c.file), c.company) << c.file;
}

TEST_F(ReportChoices, TranslatorTextsFallBackToTheirKey) {
  // The list in "v" is a JSON array written as a string, so it has to be parsed a second time
  // after the row itself.
  Put(ldTranslator, R"([{"id":1,"data":{"n":"btn_replzv","t":"LZV report","h":"hint","typ":"2"}},
                        {"id":2,"data":{"n":"cmb_total","t":"Total","v":"[\"Sum\",\"Per place\",\"Both\"]"}},
                        {"id":3,"data":{"n":"empty","t":""}}])");
  EXPECT_EQ(ReportText(reg, "btn_replzv", ""), "LZV report");
  EXPECT_EQ(ReportText(reg, "btn_replzv", "EN"), "LZV report");
  // An empty text counts as a missing one: both give the key back, so a caption is not left blank.
  EXPECT_EQ(ReportText(reg, "empty", ""), "empty");
  EXPECT_EQ(ReportText(reg, "missing", ""), "missing");
  EXPECT_EQ(ReportTextField(reg, "btn_replzv", "h"), "hint");
  // A single field has no such fallback; an unknown key gives an empty string.
  EXPECT_EQ(ReportTextField(reg, "missing", "h"), "");
  EXPECT_EQ(ReportTextList(reg, "cmb_total", "EN"), (std::vector<std::string>{"Sum", "Per place", "Both"}));
  EXPECT_TRUE(ReportTextList(reg, "btn_replzv", "EN").empty());
}

TEST_F(ReportChoices, UserReportReferenceRows) {
  // Row 8 has an empty "d" and gets no entry at all, hence the size of 1 below. The map's key is
  // the row id as text, "7".
  Put(ldEccs, R"([{"id":7,"data":{"d":"[\"A\",\"C\"]"}},{"id":8,"data":{"d":""}}])");
  const TRegulatedMarks marks = LoadRegulatedMarks(reg);
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_EQ(marks.at("7"), (std::vector<std::string>{"A", "C"}));
  Put(ldHGHS, R"([{"id":1,"data":{"h":"H225","ghstyp":"1","ghs":"GHS02"}}])");
  const auto hazards = LoadHazardPictogramRows(reg);
  ASSERT_EQ(hazards.size(), 1u);
  // Joining the three fields lets one comparison check them all and print them together on
  // failure.
  EXPECT_EQ(hazards[0].H + " " + hazards[0].GhsType + " " + hazards[0].Ghs, "H225 1 GHS02");
}
