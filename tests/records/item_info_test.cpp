// Mixture components: composition texts, captions, concentration texts,
// list arithmetic and the JSON form.
#include <gtest/gtest.h>

#include "foundation/format_settings.h"
#include "records/item_info.h"
#include "seed_store.h"

namespace {

// The tests share seeded hazard tables plus one own record for toluene, and start with a decimal
// point. Loading, captions, concentration texts and JSON are checked against that state. The
// decimal separator lives in process-wide settings, so the fixture saves them first and puts them
// back at the end.
class Components : public SeedStore {
 protected:
  // The copy is taken in the initializer list, before UseSeparator in the body changes the
  // settings.
  Components() : savedFormat_(ProcessFormatSettings()) {
    SeedHazardTables();
    // eccsid 5 ties this record to toluene, and its t4 text is what name kind 3 shows for that
    // substance.
    Put(ldECCSInfo, R"x([{"id":2000001,"data":{"eccsid":5,"t4":"toluene (own name)","du":["D1"],"cltyp":0}}])x");
    UseSeparator('.');
  }
  // The process settings outlive the fixture; without this a test that chose the comma would
  // change the number texts of later tests in the same run.
  ~Components() override { ProcessFormatSettings() = savedFormat_; }

  // The program's own separator, which display texts follow.
  void UseSeparator(char separator) {
    // Both settings are changed together, so that a text does not depend on which of the two its
    // function reads.
    ProcessFormatSettings().decimalSeparator = separator;
    state.DisplayFormat.decimalSeparator = separator;
  }

 private:
  // The settings as they were before the fixture touched them.
  TFormatSettings savedFormat_;
};

// A composition is a JSON array whose elements are either bare identifiers or arrays of
// identifier, concentration text and optional name kind. Skip keeps one entry of a repeated
// identifier, Keep leaves both. Text that is not JSON gives an empty list, not an error.
TEST_F(Components, CompositionForms) {
  struct Case {
    const char* text;
    TDuplicates duplicates;
    std::vector<std::int64_t> ids;
  } cases[] = {{"[1,5]", TDuplicates::Keep, {1, 5}},
               {"[[1,\"5-10\",2],[5,\"1\"]]", TDuplicates::Keep, {1, 5}},
               {"[[1,\"2\"],[1,\"3\"]]", TDuplicates::Skip, {1}},
               {"[[1,\"2\"],[1,\"3\"]]", TDuplicates::Keep, {1, 1}},
               {"[]", TDuplicates::Keep, {}},
               {"nonsense", TDuplicates::Keep, {}}};
  for (const auto& c : cases) {
    TItemInfoRecords list;
    LoadItemInfoRecords(reg, list, c.text, 2, c.duplicates, "");
    std::vector<std::int64_t> ids;
    for (const auto& i : list) ids.push_back(i.ID);
    EXPECT_EQ(ids, c.ids) << c.text;
  }
  TItemInfoRecords list;
  // "5-10" is split into Lower 5 and Upper 10. "1,5" is read as 1.5 although the separator is a
  // point here, so stored data may use either sign. The requested name kind 2 drops to 0 for
  // ethanol, while toluene keeps kind 3 thanks to the fixture's record.
  LoadItemInfoRecords(reg, list, R"([[1,"5-10",2],[5,"1,5",3]])", 2, TDuplicates::Keep, "");
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].Lower, 5);
  EXPECT_EQ(list[0].Upper, 10);
  EXPECT_EQ(list[0].NameKind, 0) << "ethanol has no third name";
  EXPECT_EQ(list[0].CAS, "64-17-5");
  EXPECT_EQ(list[1].NameKind, 3);
  EXPECT_EQ(ItemName(list[1]).toStdString(), "toluene (own name)");
  EXPECT_EQ(list[1].Upper, 1.5);
  EXPECT_EQ(list[1].ClassKind, 0);
}

TEST_F(Components, HarmonisedDataAtTheFullLevel) {
  TItemInfoRecords list;
  // Level 3 instead of 2 also brings the harmonised classification, seen here as ClassKind 1 and
  // four class numbers in Annex.
  LoadItemInfoRecords(reg, list, "[[15,\"10\"]]", 3, TDuplicates::Keep, "");
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].ClassKind, 1);
  EXPECT_EQ(list[0].Annex.classno.size(), 4u);
  EXPECT_EQ(ItemDataMarks(list, 0), "DNGADNGO");
  // Index 3 lies past the single entry and gives an empty text.
  EXPECT_EQ(ItemDataMarks(list, 3), "");
}

TEST_F(Components, CaptionsAndTexts) {
  // The three entries cover a range, equal bounds and no concentration at all. The first has both
  // an EC and an index number, which shows that the caption prefers the index number; the third
  // has no number, so its name stands in.
  TItemInfoRecords list(3);
  list[0] = {.ID = 1, .EC = "200-578-6", .IndexNo = "603-002-00-5", .Lower = 5, .Upper = 10, .Names = {"ethanol"}};
  list[1] = {.ID = 2, .CAS = "67-64-1", .Lower = 0.5, .Upper = 0.5, .Names = {"acetone"}};
  list[2] = {.ID = 3, .Names = {"water"}};
  EXPECT_EQ(ItemCaption(list, 0, TConcentration::With, TItemName::Shown).toStdString(), "Index: 603-002-00-5 5 - 10%");
  EXPECT_EQ(ItemCaption(list, 1, TConcentration::With, TItemName::Shown).toStdString(), "CAS: 67-64-1 0.5%");
  EXPECT_EQ(ItemCaption(list, 2, TConcentration::With, TItemName::Shown).toStdString(), "water");
  // An index past the end gives an empty caption.
  EXPECT_EQ(ItemCaption(list, 7, TConcentration::With, TItemName::Shown).toStdString(), "");
  // Range drops trailing zeros even when two decimals are asked for, while Number pads to them: 5
  // becomes "5" in one and "5.00" in the other.
  EXPECT_EQ(ItemConcentrationText(reg, list[0], TConcentrationForm::Range, 2).toStdString(), "5 - 10");
  EXPECT_EQ(ItemConcentrationText(reg, list[0], TConcentrationForm::Number, 2).toStdString(), "5.00-10.00");
  EXPECT_EQ(ItemConcentrationText(reg, list[1], TConcentrationForm::Range, -1).toStdString(), "0.5");
  // With blanks the text would be "0.1234 - 10.5555", 6 + 3 + 7 = 16 characters. The narrow record
  // below gives 15 and keeps its blanks, so the two records sit on either side of the limit.
  TItemInfoRecord wide{.Lower = 0.1234, .Upper = 10.5555};
  EXPECT_EQ(ItemConcentrationText(reg, wide, TConcentrationForm::Range, -1).toStdString(), "0.1234-10.5555") << "16 characters lose their blanks";
  TItemInfoRecord narrow{.Lower = 0.123, .Upper = 10.5555};
  EXPECT_EQ(ItemConcentrationText(reg, narrow, TConcentrationForm::Range, -1).toStdString(), "0.123 - 10.5555");
  EXPECT_EQ(ItemInfosToText(list, TConcentration::With).toStdString(), "ethanol (5.00-10.00 %), acetone (0.50 %), water (0.00 %)");
  EXPECT_EQ(ItemInfosToJSON(list), R"([[1,"5-10"],[2,"0.5"],[3,""]])");
  // A name kind other than 0 is written as a third element, and an entry whose ID is 0 is left out
  // of the JSON.
  list[0].NameKind = 2;
  list[1].ID = 0;
  EXPECT_EQ(ItemInfosToJSON(list), R"([[1,"5-10",2],[3,""]])");
  EXPECT_EQ(ItemInfosToJSON({}), "[]");
}

// A Czech session: the C library's locale writes a decimal comma, the texts
// follow the program's separator setting and the data keeps its point.
TEST_F(Components, TextsWithTheDecimalComma) {
  // This must come before the texts are built, since they are formatted with the separator valid
  // at the time of the call.
  UseSeparator(',');
  TItemInfoRecords list(2);
  list[0] = {.ID = 1, .CAS = "64-17-5", .Lower = 12.5, .Upper = 12.5, .Names = {"ethanol"}};
  list[1] = {.ID = 2, .CAS = "67-64-1", .Lower = 12.5, .Upper = 20, .Names = {"acetone"}};
  EXPECT_EQ(ItemCaption(list, 0, TConcentration::With, TItemName::Shown).toStdString(), "CAS: 64-17-5 12,5%");
  // Skipping the name also drops the CAS number, but the blank in front of the concentration
  // remains.
  EXPECT_EQ(ItemCaption(list, 1, TConcentration::With, TItemName::Skipped).toStdString(), " 12,5 - 20%");
  EXPECT_EQ(ItemConcentrationText(reg, list[0], TConcentrationForm::Range, -1).toStdString(), "12,5");
  EXPECT_EQ(ItemConcentrationText(reg, list[1], TConcentrationForm::Range, -1).toStdString(), "12,5 - 20");
  EXPECT_EQ(ItemConcentrationText(reg, list[1], TConcentrationForm::Number, 2).toStdString(), "12,50-20,00");
  EXPECT_EQ(ItemInfosToText(list, TConcentration::With).toStdString(), "ethanol (12,50 %), acetone (12,50-20,00 %)");
  // The JSON is stored data, so it keeps the point whatever the display uses.
  EXPECT_EQ(ItemInfosToJSON(list), R"([[1,"12.5"],[2,"12.5-20"]])");
}

TEST_F(Components, SortAddSubtractDelete) {
  TItemInfoRecords list(4);
  const double uppers[] = {5, 20, 20, 1};
  for (int i = 0; i < 4; ++i) list[i] = {.ID = i + 1, .Upper = uppers[i]};
  // Sorting goes by Upper, highest first. The uppers 5, 20, 20, 1 of IDs 1 to 4 give the order 2,
  // 3, 1, 4; the equal entries 2 and 3 keep their order.
  SortItemInfos(list);
  EXPECT_EQ((std::vector<std::int64_t>{list[0].ID, list[1].ID, list[2].ID, list[3].ID}),
            (std::vector<std::int64_t>{2, 3, 1, 4}));
  TItemInfoRecords other = {{.ID = 2, .Lower = 1, .Upper = 5}, {.ID = 9, .Upper = 3}};
  // ID 2 is already listed, so its Upper grows from 20 to 25; ID 9 is new and is appended at the
  // end.
  AddItemInfos(list, other);
  EXPECT_EQ(list[0].Upper, 25);
  EXPECT_EQ(list.back().ID, 9);
  // Subtracting takes ID 2 back to 20. ID 9 drops to 3 - 3 = 0 but stays in the list, which is why
  // the delete that follows still finds it.
  SubtractItemInfos(list, other);
  EXPECT_EQ(list[0].Upper, 20);
  EXPECT_TRUE(DeleteItemInfo(list, 9));
  EXPECT_FALSE(DeleteItemInfo(list, 0));
  // After ID 9 is gone the order is 2, 3, 1, 4 again, so ID 4 sits at index 3.
  EXPECT_EQ(IndexOfItemInfo(list, 4), 3);
  EXPECT_TRUE(ItemHasNoID(list, 10));
}

TEST_F(Components, OneComponentBeyondTheEndExtendsTheList) {
  TItemInfoRecords list;
  // Index 2 of an empty list is accepted: the list grows to three entries, the component goes into
  // the last one and the index comes back as the result.
  EXPECT_EQ(LoadItemInfoRecord(reg, list, "[5]", "[5]", "", 2, -1, "3-4"), 2);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[2].ID, 5);
  EXPECT_EQ(list[2].Upper, 4);
  EXPECT_EQ(list[2].Names[0], "toluene");
  // A negative index stores nothing and is returned as -1.
  EXPECT_EQ(LoadItemInfoRecord(reg, list, "[1]", "[1]", "", -1, -1, "1"), -1);
  EXPECT_TRUE(SubstanceHasMark(reg, "D", 5));
  EXPECT_FALSE(SubstanceHasMark(reg, "D", 1));
  // ID 0 stands for no substance and has no marks.
  EXPECT_FALSE(SubstanceHasMark(reg, "C", 0));
}

}  // namespace
