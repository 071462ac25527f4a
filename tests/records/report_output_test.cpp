// Report output choice, theme image names, filter ranges and workplace lists.
#include <gtest/gtest.h>

#include "records/aou_list.h"
#include "records/report_output.h"
#include "seed_store.h"

namespace {

// Reads report settings, theme image names, numeric ranges and workplace lists from text, and
// checks what incomplete or damaged text gives. The tests run on an otherwise empty store; the
// workplace test fills it in order, first the file list, then the data file's table, then the
// workplace table whose id is derived from that file.
class SmallRecords : public SeedStore {};

TEST_F(SmallRecords, ReportOutputFallsBackToDefaultsAsAWhole) {
  struct Case {
    const char* json;
    std::int32_t typ;
    const char* lang;
    TPreviewOutput output;
    bool fast;
  } cases[] = {
      {R"({"Typ":3,"Lang":"SK","Output":5,"Fast":true})", 3, "SK", TPreviewOutput::pfTxt, true},
      {R"({"Typ":3,"Output":5,"Fast":true})", 1, "EN", TPreviewOutput::pfPdf, false},
      {"{}", 1, "EN", TPreviewOutput::pfPdf, false},
      {"", 1, "EN", TPreviewOutput::pfPdf, false},
      {R"({"Lang":"CZ","Output":99})", 1, "EN", TPreviewOutput::pfPdf, false},
      {"{broken", 1, "EN", TPreviewOutput::pfPdf, false},
  };
  for (const auto& c : cases) {
    // One missing field discards the others too: the second case has a usable Typ 3, Output 5 and
    // Fast, but without Lang it gives 1, EN, PDF and not fast.
    const TReportOutPut o = ParseReportOutput(reg, c.json);
    EXPECT_EQ(o.Typ, c.typ) << c.json;
    EXPECT_EQ(o.Lang, c.lang) << c.json;
    EXPECT_EQ(o.Output, c.output) << c.json;
    EXPECT_EQ(o.Fast, c.fast) << c.json;
  }
}

TEST_F(SmallRecords, ThemeImagesAndRanges) {
  EXPECT_EQ(ThemeImageName("Dark2", "arrow"), "ARROW_S2");
  EXPECT_EQ(ThemeImageName("Light", "arrow"), "ARROW_S");
  const TRange r = ParseRange("10-20");
  struct Case {
    const char* text;
    bool match;
  } cases[] = {{"15-30", true}, {"21-30", false}, {"20", true}, {"abc", false}, {"5,5-10", true}, {"-5", false}};
  // Ranges match when they overlap, shared ends included: "5,5-10" is 5.5 to 10 and touches 10-20
  // at 10, while "21-30" starts just past its end.
  for (const auto& c : cases) EXPECT_EQ(RangeMatches(r, c.text), c.match) << c.text;
  // The leading minus is a sign and the second one the separator, so the range runs from -1 to 1
  // and contains 0.
  EXPECT_TRUE(RangeMatches(ParseRange("-1-1"), "abc")) << "no number reads as 0";
}

TEST_F(SmallRecords, WorkplacesNamedFromTheFileList) {
  // A workplace list belongs to an open data file.
  Put(ldFiles, R"([{"id":2000001,"data":{"filename":"t2000001","name":"Sklad","no":1}}])");
  const LoadData file = reg.AddTable(ldtable0, 2000001);
  ASSERT_TRUE(IsDataFileTable(file));
  // The id of the workplace table follows from the file's id, so adding it must give back exactly
  // that id.
  const LoadData places = reg.AddTable(AouListOf(file), 2000001);
  ASSERT_EQ(places, AouListOf(file));
  Put(places, R"([{"id":2000001,"data":{"aou":"Sklad A","fa":"F1","zo":"[7]"}},{"id":2000002,"data":{"aou":"Dílna","fa":""}}])");
  // A row is a workplace id and three amounts, with a decimal comma allowed. Id 2000009 has no
  // workplace row, yet it stays in the list with an empty name.
  const TAouList list = ParseAouList(reg, R"([[2000001,"1,5",2,3],[2000002,0,0,0],[2000009,1,1,1]])", places, "");
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].Name, "Sklad A");
  EXPECT_EQ(list[0].rsp, 1.5);
  EXPECT_EQ(list[0].zo, -1) << "not a number";
  EXPECT_EQ(list[2].Name, "");
  // Empty names keep their place, hence the separator at the end; the fa text below leaves empty
  // values out.
  EXPECT_EQ(AouListText(list).toStdString(), "Sklad A, Dílna, ");
  EXPECT_EQ(AouFaText(list).toStdString(), "F1");
  EXPECT_TRUE(ParseAouList(reg, "[[2000001,0]]", places, "").empty()) << "rows of two elements";
  EXPECT_TRUE(ParseAouList(reg, "broken", places, "").empty());
}

}  // namespace
