// Transport data: the seed's ADR rows of real substances, the repeated
// "podlimit" members of the service's objects, labels and the short text.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "foundation/tolva_exception.h"
#include "records/adr_info.h"
#include "seed_store.h"

namespace {

// Loads transport data by substance id, from the seeded tables or through a replaceable fetcher
// for another language, and checks the labels, short text and JSON made from it. LoadADRInfo fills
// a TADRInfo that the tests often reuse, so a later load must also clear what an earlier one left.
// The fetcher is shared by the whole process and has to be put back after use. The TransportJSON
// test feeds the parser directly and needs no tables.
class Transport : public SeedStore {
 protected:
  Transport() {
    Seed(ldAdr, "adr");
    Seed(ldInfo, "info");
  }
};

TEST_F(Transport, SeedRowsOfEthanolTolueneAndSodiumHydroxide) {
  struct Case {
    const char* id;
    const char *un, *cls, *group, *labels, *name, *tunnel;
  } cases[] = {{"1", "1170", "3", "II", "3", "ETHANOL (ETHYL ALCOHOL)", "(D/E)"},
               {"5", "1294", "3", "II", "3", "TOLUENE", "(D/E)"},
               {"8", "1823", "8", "II", "8", "SODIUM HYDROXIDE, SOLID", "(E)"},
               {"3", "1230", "3", "II", "3;6.1", "METHANOL", "(D/E)"}};
  for (const auto& c : cases) {
    TADRInfo info;
    LoadADRInfo(reg, info, c.id, "kg", TADRSource::Local, "", "[]", 0);
    EXPECT_EQ(info.UN.toStdString(), c.un);
    EXPECT_EQ(info.ADRClass.toStdString(), c.cls);
    EXPECT_EQ(info.ObSkupina.toStdString(), c.group);
    EXPECT_EQ(info.cbz.toStdString(), c.labels);
    EXPECT_EQ(info.ADRName.toStdString(), c.name);
    EXPECT_EQ(info.Tunel.toStdString(), c.tunnel);
    // The transport category decides whether a consignment line's points count.
    EXPECT_EQ(info.PLimitKat.toStdString(), "2") << c.id;
    EXPECT_EQ(info.PLimitAmmount.toStdString(), "333") << c.id;
  }
  TADRInfo methanol;
  LoadADRInfo(reg, methanol, "3", "kg", TADRSource::Local, "", "[]", 0);
  // The label field "3;6.1" is split at the semicolon and loses its dot, giving ADR_3 and ADR_61.
  EXPECT_EQ(ADRLabelList(methanol, TFishMark::Without), (std::vector<std::string>{"ADR_3", "ADR_61"}));
  EXPECT_EQ(ADRShortText(methanol).toStdString(), "UN 1230, 3,LQ1 1 L, LQ2 ");
}

TEST_F(Transport, FishMarkFollowsAmountAndStatements) {
  TADRInfo info;
  // With H411 the amount decides, and the limit itself does not count: 5 leaves the mark off, 6
  // sets it.
  LoadADRInfo(reg, info, "5", "kg", TADRSource::Local, "", R"(["H411"])", 5);
  EXPECT_FALSE(info.isFish);
  LoadADRInfo(reg, info, "5", "kg", TADRSource::Local, "", R"(["H411"])", 6);
  EXPECT_TRUE(info.isFish);
  EXPECT_EQ(ADRLabelList(info, TFishMark::Without), (std::vector<std::string>{"ADR_3", "ADR_ZP"}));
  // No statements are given here, so the mark cannot come from H411 as it did above.
  LoadADRInfo(reg, info, "13", "kg", TADRSource::Local, "", "[]", 6);
  EXPECT_TRUE(info.isFish) << "class 9 with a UN number of the list";
  // An empty id selects no substance. The record still holds the previous row, so this also shows
  // that its UN number and mark are cleared, whatever the amount and statements say.
  LoadADRInfo(reg, info, "", "kg", TADRSource::Local, "", R"(["H411"])", 100);
  EXPECT_TRUE(info.UN.isEmpty());
  EXPECT_FALSE(info.isFish);
}

// Another language than the program's comes from the service; a service that
// cannot be asked is an error, never "no transport data".
TEST_F(Transport, AnotherLanguageAsksTheServiceAndSaysWhenItCannot) {
  std::vector<std::pair<std::int64_t, std::string>> asked;
  SetADRDataFetcher([&](TAllData&, std::int64_t id, const std::string& lang) -> std::optional<std::string> {
    asked.emplace_back(id, lang);
    // An empty list is a valid answer meaning no data, unlike an empty optional, which means that
    // no answer came.
    if (id == 404) return std::string("[]");
    return std::string(R"x([{"id":"1","un":"1170","a_c":"3","t":"ETHANOL (ETHYLALKOHOL)","cbz":"3","podlimit":"2;333"}])x");
  });
  TADRInfo info;
  LoadADRInfo(reg, info, "1", "kg", TADRSource::Local, "CZ", "[]", 0);
  EXPECT_EQ(info.ADRName.toStdString(), "ETHANOL (ETHYLALKOHOL)");
  EXPECT_EQ(info.PLimitKat.toStdString(), "2");
  LoadADRInfo(reg, info, "404", "kg", TADRSource::Local, "CZ", "[]", 0);
  EXPECT_TRUE(info.UN.isEmpty()) << "an answer without data";
  LoadADRInfo(reg, info, "1", "kg", TADRSource::Local, "EN", "[]", 0);
  EXPECT_EQ(info.ADRName.toStdString(), "ETHANOL (ETHYL ALCOHOL)") << "the program's language: its own table";
  // Three loads leave two entries: the EN load was answered from the table without calling the
  // fetcher.
  EXPECT_EQ(asked, (std::vector<std::pair<std::int64_t, std::string>>{{1, "CZ"}, {404, "CZ"}}));

  // Covers both ways of having no service: a fetcher that returns no answer, and no fetcher at
  // all. Both must end in the same connection error. The first pass also replaces the fetcher that
  // refers to the local list.
  for (bool installed : {true, false}) {
    SetADRDataFetcher(installed ? TADRDataFetcher([](TAllData&, std::int64_t, const std::string&) {
      return std::optional<std::string>();
    })
                                : TADRDataFetcher());
    try {
      LoadADRInfo(reg, info, "1", "kg", TADRSource::Local, "CZ", "[]", 0);
      ADD_FAILURE() << "no error, fetcher installed: " << installed;
    } catch (const ETolvaException& e) {
      EXPECT_EQ(e.Code(), static_cast<int>(TError::Err_no_connection));
    }
  }
  SetADRDataFetcher(nullptr);
}

// The input stays raw text because a parsed JSON object holds a key only once and would lose the
// repeated members. With "3;1000" and "2;333" the lower category 2 wins in either order, together
// with its own amount 333. A value of "10;0" leaves both fields empty, and so does "x;1" even when
// a usable "1;20" follows it.
TEST(TransportJSON, RepeatedBelowLimitMembersKeepTheBestCategory) {
  struct Case {
    const char* json;
    const char *kat, *amount;
  } cases[] = {
      {R"({"un":"1170","podlimit":"2;333"})", "2", "333"},
      {R"({"un":"1170","podlimit":"3;1000","podlimit":"2;333"})", "2", "333"},
      {R"({"un":"1170","podlimit":"2;333","podlimit":"3;1000"})", "2", "333"},
      {R"({"un":"1170","podlimit":"10;0"})", "", ""},
      {R"({"un":"1170","podlimit":"x;1","podlimit":"1;20"})", "", ""},
  };
  for (const auto& c : cases) {
    TADRInfo info;
    ADRInfoFromJSON(info, c.json);
    EXPECT_EQ(info.PLimitKat.toStdString(), c.kat) << c.json;
    EXPECT_EQ(info.PLimitAmmount.toStdString(), c.amount) << c.json;
    EXPECT_EQ(info.UN.toStdString(), "1170");
  }
  TADRInfo info;
  // The numeric id is kept as text, and lq2val receives just the part between the bold tags, "5
  // kg".
  ADRInfoFromJSON(info, R"({"id":7,"un":"1830","lq2":"x <b>5 kg</b> y","cbz":"8","a_c":"8"})");
  EXPECT_EQ(info.lq2val.toStdString(), "5 kg");
  EXPECT_EQ(info.id, "7");
  // Unreadable text empties the record instead of leaving the UN number 1830 from the call before.
  ADRInfoFromJSON(info, "not json");
  EXPECT_TRUE(info.UN.isEmpty());
  const auto json = boost::json::parse(ADRInfoToJSON(info)).as_object();
  // Even an emptied record is written with its full set of members. The object keeps the order of
  // insertion, so the first key shows which member was written first.
  EXPECT_EQ(json.size(), 17u);
  EXPECT_EQ(json.begin()->key(), "id");
  EXPECT_EQ(json.at("isFish"), false);
}

}  // namespace
