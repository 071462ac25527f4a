// The search over all data files: how each kind of value is sent, which
// files are left out for a user, the found rows' order and the subtitle.
#include <gtest/gtest.h>

#include "../records/seed_store.h"
#include "foundation/json_list_texts.h"
#include "reporting/all_files_search.h"
#include "store/basic_data.h"
#include "store/result_table.h"
#include "store/user_rights.h"

using namespace reporting;

namespace {

// The tests turn a criterion, a pick and a typed text into a search value, then follow that value
// through SearchAllFiles. The real search is replaced by a callback that records its arguments and
// leaves its hits in ldTemp, from where they come back as a sorted table. Each test fills the
// tables of the shared store before it calls the code that reads them. The subtitle test needs no
// table and checks only text.
class AllFilesSearch : public SeedStore {
 protected:
  AllFilesSearch() : SeedStore("CZ") {}
};

// Counts code points, not bytes: a UTF-8 continuation byte has the form 10xxxxxx and is skipped.
// "ě" takes two bytes but counts once.
std::size_t CharactersOf(const std::string& text) {
  std::size_t n = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

}  // namespace

TEST_F(AllFilesSearch, ValuesAreSentAsTheirCriterionWants) {
  struct Case {
    int criterion;
    const char* selection;
    const char* text;
    const char* value;
    bool partial;
  };
  // A pick decides the value where there is one: criterion 5 sends "1" for "yes" whatever the
  // shown text says. With an empty selection the typed text is sent with its outer spaces removed.
  // The partial flag is set only for criteria 10 and 19 here.
  const Case cases[] = {
      {5, R"(["yes"])", "ano", "1", false},
      {5, R"(["no"])", "ne", "0", false},
      {10, "", "  aceton ", "aceton", true},
      {19, "", "12", "12", true},
      // Only a capital I turns a flammability class into "roman numeral and a point".
      {18, "", "iii..", "iii..", false},
      {18, "", " II ", "II.", false},
      {18, "", "II..", "II.", false},
      {18, "", "4", "4", false},
      // A pick is sent as picked.
      {1, R"(["H225","H319"])", "H225, H319", R"(["H225","H319"])", false},
      {3, "[21]", "Flam. Liq. 2", "[21]", false},
  };
  for (const Case& c : cases) {
    const TAllFilesValue v = AllFilesSearchValue(reg, c.criterion, c.selection, c.text, "CZ");
    EXPECT_EQ(v.value, c.value) << c.criterion << " " << c.selection << c.text;
    EXPECT_EQ(v.partial, c.partial) << c.criterion;
  }
}

TEST_F(AllFilesSearch, PictogramsAreSentAsTheHCodesOfTheirHazards) {
  SeedHazardTables();
  const TAllFilesValue v = AllFilesSearchValue(reg, 13, R"(["ghs02","ghs07"])", "GHS 02, GHS 07", "CZ");
  const auto codes = JSONArrayToTexts(v.value);
  EXPECT_NE(std::find(codes.begin(), codes.end(), "H225"), codes.end()) << v.value;  // flammable liquid
  EXPECT_NE(std::find(codes.begin(), codes.end(), "H319"), codes.end()) << v.value;  // eye irritation
  EXPECT_EQ(std::find(codes.begin(), codes.end(), "H314"), codes.end()) << v.value;  // corrosive: GHS05
  // rfind with position 0 matches only at the start, so each code must begin with H.
  for (const auto& code : codes) EXPECT_EQ(code.rfind("H", 0), 0U) << v.value;
  EXPECT_EQ(AllFilesColumn(13), "h");
  // An empty pick still gives a valid JSON list, not an empty text.
  EXPECT_EQ(AllFilesSearchValue(reg, 13, "[]", "", "CZ").value, "[]");
}

TEST_F(AllFilesSearch, FilesOfOtherCompaniesAreLeftOutForALimitedUser) {
  Put(ldFiles, R"([
    {"id":1,"lang":"A","data":{"name":"Sklad","filename":"t1","no":1,"company":2000001}},
    {"id":2,"lang":"A","data":{"name":"Laboratoř","filename":"t2","no":2,"company":2000002}},
    {"id":3,"lang":"A","data":{"name":"Dílna","filename":"t3","no":3,"company":2000003}}])");
  TUser everyone;
  EXPECT_TRUE(AllFilesForbiddenFiles(reg, everyone).empty());
  TUser limited;
  limited.Company = {2000002};
  // The result holds the filename values, not the display names, in the order of the rows. Only t2
  // belongs to company 2000002, so the other two are barred.
  EXPECT_EQ(AllFilesForbiddenFiles(reg, limited), (std::vector<std::string>{"t1", "t3"}));
}

TEST_F(AllFilesSearch, FoundRowsAreOrderedByCompanyFileAndName) {
  TUser user;
  user.Company = {1};
  Put(ldFiles, R"([{"id":1,"lang":"A","data":{"name":"Cizí","filename":"t9","company":9}}])");
  std::string column, value;
  std::vector<std::string> forbidden;
  // -1 is neither false nor true, so the 1 expected below can only come from the callback.
  int partial = -1, calls = 0;
  std::vector<int> states;
  const TFileSearch search = [&](const std::string& c, const std::string& v, const std::vector<std::string>& f, int p) {
    ++calls;
    column = c, value = v, forbidden = f, partial = p;
    // The rows arrive unsorted, and the last prod_id is a number while the others are texts; both
    // kinds must come out as text.
    Put(ldTemp, R"([
      {"id":1,"lang":"A","data":{"n":"Firma B","name":"Sklad","prod_id":"7","nazev_prod":"Aceton"}},
      {"id":2,"lang":"A","data":{"n":"Firma A","name":"Sklad","prod_id":"2","nazev_prod":"Toluen"}},
      {"id":3,"lang":"A","data":{"n":"Firma A","name":"Sklad","prod_id":"1","nazev_prod":"Aceton"}},
      {"id":4,"lang":"A","data":{"n":"Firma A","name":"Laboratoř","prod_id":3,"nazev_prod":"Xylen"}}])");
    return true;
  };
  const auto table = SearchAllFiles(reg, user, 10, "", "ace", "CZ", search, [&](int s, int) { states.push_back(s); });
  EXPECT_EQ(column, "nazev_prod");
  EXPECT_EQ(value, "ace");
  EXPECT_EQ(partial, 1);
  EXPECT_EQ(forbidden, (std::vector<std::string>{"t9"}));
  EXPECT_EQ(states, (std::vector<int>{0, 1, 2}));
  ASSERT_NE(table, nullptr);
  std::string rows;
  for (int r = 1; r <= table->RowCount(); ++r)
    rows += std::string(table->GetU(r, table->FieldIndex("n"))) + "/" +
            std::string(table->GetU(r, table->FieldIndex("name"))) + "/" +
            std::string(table->GetU(r, table->FieldIndex("prod_id"))) + ";";
  // Company decides first, then file, so Laboratoř precedes Sklad within Firma A. In that Sklad,
  // Aceton (1) precedes Toluen (2) although it was put in later.
  EXPECT_EQ(rows, "Firma A/Laboratoř/3;Firma A/Sklad/1;Firma A/Sklad/2;Firma B/Sklad/7;");

  // No criterion asks nothing; a search that finds nothing gives no rows.
  calls = 0;
  // The result is dereferenced at once: even without a criterion a table comes back, never null.
  EXPECT_EQ(SearchAllFiles(reg, user, 0, "", "ace", "CZ", search)->RowCount(), 0);
  EXPECT_EQ(calls, 0);
  const TFileSearch none = [](const std::string&, const std::string&, const std::vector<std::string>&, int) {
    return false;
  };
  // ldTemp was given four rows by the first search, yet a callback that returns false must yield
  // none of them.
  EXPECT_EQ(SearchAllFiles(reg, user, 10, "", "ace", "CZ", none)->RowCount(), 0);
}

TEST_F(AllFilesSearch, LongSubtitlesAreCutAndWrappedAtCommas) {
  std::string value;
  // Builds H210 to H249: 40 codes of 4 characters and 39 separators of 2 make 238.
  for (int i = 0; i < 40; ++i) value += (i ? ", " : "") + std::string("H2") + std::to_string(10 + i);
  const std::string subtitle = AllFilesSubtitle("H věty", value);  // 8 + 238 characters
  std::string joined;
  std::size_t from = 0;
  // Each pass takes one line: at is the next break, and from then skips its two characters. After
  // the last line from becomes npos, which ends the loop.
  for (std::size_t at = subtitle.find("\r\n"); from != std::string::npos;
       from = at == std::string::npos ? at : at + 2, at = subtitle.find("\r\n", from)) {
    const std::string line = subtitle.substr(from, at == std::string::npos ? std::string::npos : at - from);
    EXPECT_LE(CharactersOf(line), 68U) << line;
    if (at != std::string::npos) {
      EXPECT_EQ(line.back(), ',') << line;
    }
    // A break stands in place of the space after a comma, so joining with a space restores the
    // running text.
    joined += (joined.empty() ? "" : " ") + line;
  }
  // 126 characters of text plus the four of " ...". The heading takes 8, and the other 118 are
  // twenty codes with their separators, H210 to H229.
  EXPECT_EQ(CharactersOf(joined), 130U) << joined;
  EXPECT_EQ(joined.substr(joined.size() - 4), " ...");
  EXPECT_EQ(joined.rfind("H věty: H210, H211", 0), 0U) << joined;
  // A short one stays on one line.
  EXPECT_EQ(AllFilesSubtitle("Název produktu", "aceton"), "Název produktu: aceton");
}
