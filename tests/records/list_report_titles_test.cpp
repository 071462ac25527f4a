// Titles of list documents in the document's language: the table's title and
// the search caption of that language, the translator's header row of a table
// in another language, a data file's own name.
#include "records/list_report_titles.h"

#include <gtest/gtest.h>

#include "seed_store.h"
#include "store/basic_data.h"

namespace {

// The program works in Czech; English rows come from the translator of the
// other language, as after a switch of the report language.
class ListReportTitlesTest : public SeedStore {
 protected:
  ListReportTitlesTest() : SeedStore("CZ") {}
  void SetUp() override {
    Seed(ldTranslator, "translator");
    Seed(ldEccs, "eccs");
    Seed(ldTableInfo, "tableinfo");
    ASSERT_EQ(reg.AddTable(ldExtTranslator), ldExtTranslator);
    reg.GetObject(ldExtTranslator)->SetOtherLanguage("EN");
    Put(ldExtTranslator, R"([
      {"id": 507, "lang": "EN", "data": {"n": "eccs", "t": "Substances", "h": "", "t2": "", "h2": "", "typ": "1",
       "cols": [["t", "Name", 250], ["c", "CAS", 100]]}, "indexchar": "eccs"},
      {"id": 32032, "lang": "EN", "data": {"n": "popup_search", "t": "Search", "h": "", "e": "", "typ": "2"},
       "indexchar": "popup_search"}])");
  }

  void AddEnglishHeader(const char* text) {
    Put(ldExtTranslator, std::string(R"([{"id": 99001, "lang": "EN", "data": {"n": "eccs", "t": ")") + text +
                             R"(", "h": "", "t2": "", "h2": "", "typ": "header"}, "indexchar": "eccs"}])");
  }
};

TEST_F(ListReportTitlesTest, TitlesFollowTheDocumentLanguage) {
  struct Case {
    const char* name;
    LoadData kind;
    const char* language;
    const char* header;  // the English header row, when seeded
    TListReportTitles expected;
  } cases[] = {
      {"current language", ldEccs, "", nullptr, {"Látky", "Hledat: aceton"}},
      {"Czech named", ldEccs, "CZ", nullptr, {"Látky", "Hledat: aceton"}},
      {"English without a header row", ldEccs, "EN", nullptr, {"Substances", "Search: aceton"}},
      {"English header row names the table", ldEccs, "EN", "Substance list", {"Substance list", "Search: aceton"}},
      {"a data file keeps its name and search text", ldtable0, "CZ", nullptr, {"Sklad Praha", "aceton"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.header) AddEnglishHeader(c.header);
    const TListReportTitles given = {c.kind == ldtable0 ? "Sklad Praha" : "Window title", "aceton"};
    const TListReportTitles titles = ListReportTitles(reg, c.kind, c.language, given);
    EXPECT_EQ(titles.title, c.expected.title);
    EXPECT_EQ(titles.subtitle, c.expected.subtitle);
  }
  // Without a search text there is no caption either.
  EXPECT_EQ(ListReportTitles(reg, ldEccs, "EN", {"x", ""}).subtitle, "");
}

}  // namespace
