// The classification wizard's pages, requests, answers and results without its window.
#include <gtest/gtest.h>

#include <algorithm>
#include <boost/json.hpp>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "records/class_wizard_model.h"
#include "seed_store.h"

namespace {

// Page 3 has only a row whose condition never holds; page 8 has rows for both modes.
std::vector<std::string> WizardTestRows(int page) {
  // Stands in for the row source that the model asks page by page. Pages 5 to 7 get no rows here,
  // because the model makes their rows from the classification, and the text on page 8 that is no
  // JSON must be skipped without harming its neighbours.
  switch (page) {
    case 1: return {R"({"page":1,"o":0,"typ":"radio","n":"guide","v":["no","yes"]})"};
    case 2: return {R"({"page":2,"o":0,"typ":"caption","t":"Page 2"})",
                    R"({"page":2,"o":1,"typ":"q","n":"aq","condition":{"itemh":["H400","H410"],"nwk":0.25}})",
                    R"({"page":2,"o":2,"typ":"q","n":"plain","v":["a","b"]})"};
    case 3: return {R"({"page":3,"o":0,"typ":"q","n":"never","condition":{"itemh":["H999"]}})"};
    case 4: return {R"({"page":4,"o":0,"typ":"q","n":"ph","condition":{"state":["2"]}})"};
    case 8: return {R"({"page":8,"o":0,"typ":"qe","n":"msdsname","msds":1})",
                    R"({"page":8,"o":1,"typ":"qcb","n":"msdssetting","msds":0})", "not json"};
    default: return {};
  }
}

// Two classes: Flam. Liq. 2 (group 1, page 6) and Eye Irrit. 2 (group 0, page 5); one component.
const char* kWizardAnswer = R"({"status":"Ok","class":[
  {"code":21,"ctext":"Flam. Liq. 2","typ":1,"h":["H225"],"pdur":["P210","P233"],"pdop":["P501"]},
  {"code":67,"ctext":"Eye Irrit. 2","typ":0,"h":["H319"],"pdur":["P264","P280"]}],
  "label":{"euh":[],"other":[],"removed":[]},
  "euh":[{"veta":"EUH066","t":"Dry skin"},{"veta":"EUH208","t":"Allergy"}],
  "items":[{"id":1}]})";

// Fixture for driving the model the way a window would: set answers, navigate, start a request,
// hand its reply back under the request's tag, then finish and read the results. The model gets
// its rows from WizardTestRows and its classes from kWizardAnswer, so no service is needed.
class ClassWizardModel : public SeedStore {
 protected:
  ClassWizardModel() : SeedStore("CZ") {}

  // One component with H410 and an upper bound of 30 is enough to satisfy the "aq" condition on
  // page 2. The H code is put into the filter as well as the item because the filter is filled by
  // hand here, not by BuildWizardFilter.
  TClassWizardModel Make(TWizardResults kept = {}) {
    TItemInfoRecord item{.ID = 1, .ClassKind = 1, .Upper = 30};
    item.Annex.h = {"H410"};
    TWizardFilter filter;
    filter.Items = {item};
    filter.ItemHCodes = {{"H410"}};
    filter.HCodes = {"H410"};
    TClassWizardModel m(filter, std::move(kept), {item}, WizardTestRows);
    // Without a state the model would not leave page 1; the value "2" also makes the "ph" row of
    // page 4 show.
    m.SetAnswer(Given(kWizardState, "2", 1));  // a liquid, as the user says on page 1
    return m;
  }

  // The request's members that carry the mixture's own data: state, aerosol, flash point, boiling point, pH.
  static std::vector<double> PhysicalMembers(const std::string& body) {
    // The at() calls throw when a member is missing, so a request that lacks one of the five fails
    // the test rather than passing as a zero.
    const boost::json::object request = boost::json::parse(body).as_object();
    std::vector<double> out;
    for (const char* key : {"state", "aerosol", "bvzplanuti", "bvaru", "ph"})
      out.push_back(request.at(key).to_number<double>());
    return out;
  }

  // The page matters as well as the name: the model uses it to tell which answers to forget and
  // which ones make a classification outdated.
  static TWizardResult Given(const std::string& name, const std::string& value, int page) {
    TWizardResult a;
    InitWizardResult(a, name, value, page);
    return a;
  }

  // A request answered: the classes are in.
  void Classified(TClassWizardModel& m) {
    // The tag has to come from this very request, as ApplyAnswer refuses any other. A failed
    // ASSERT leaves only this helper, so the calling test still runs on.
    const auto request = m.StartRequest(reg);
    ASSERT_EQ(m.ApplyAnswer(request.tag, true, kWizardAnswer), TWizardAnswerState::Applied);
  }
};

// Page 1 is missing from the first list because Navigate returns the page it arrives at. Pages 5
// to 7 are stops even without classes; only page 3, whose H999 no component carries, is passed
// over in both directions.
TEST_F(ClassWizardModel, NavigationPassesEmptyPagesBothWays) {
  auto m = Make();
  std::vector<int> pages;
  while (m.NextEnabled()) pages.push_back(m.Navigate(true));
  EXPECT_EQ(pages, (std::vector<int>{2, 4, 5, 6, 7, 8})) << "page 3 has no row that can show";
  EXPECT_TRUE(m.OnLastPage());
  pages.clear();
  while (m.PreviousEnabled()) pages.push_back(m.Navigate(false));
  EXPECT_EQ(pages, (std::vector<int>{7, 6, 5, 4, 2, 1}));
}

TEST_F(ClassWizardModel, GuideAnswersPageTwoAndJumps) {
  auto m = Make();
  // The opposite of what the guide will find is set on purpose, so the later [1] can come only
  // from the guide's own evaluation and not from a leftover answer.
  m.SetAnswer(Given("aq", "[0]", 2));
  m.SetAnswer(Given("guide", "1", 1));
  EXPECT_TRUE(m.Guide());
  EXPECT_EQ(m.Answer("aq").Name, "") << "switching the guide forgets the answers of pages 2 to 4";
  // With the guide on, page 1 leads straight to 5, and the questions of the pages between are
  // answered on the way: [1] where a condition holds, [0] for "plain", which has none. Going back
  // from 5 skips the same pages.
  EXPECT_EQ(m.Navigate(true), 5);
  EXPECT_EQ(WizardResultValue(m.Answer("aq")), boost::json::parse("[1]")) << "H410 sums 30 > 25";
  EXPECT_EQ(WizardResultValue(m.Answer("plain")), boost::json::parse("[0]"));
  EXPECT_TRUE(m.NeedsRequest(5));
  EXPECT_EQ(m.Navigate(false), 1);

  // Kept answers of a run ended with retry come back with the guide as it was.
  auto again = Make(m.Answers());
  EXPECT_TRUE(again.Guide());
  EXPECT_EQ(WizardResultValue(again.Answer("aq")), boost::json::parse("[1]"));
}

// Page 8 picks its rows by their "msds" member, and pages 5 to 7 are built from the reply, so the
// same page can hold different rows before and after an answer.
TEST_F(ClassWizardModel, RowsOfTheModeAndOwnRows) {
  auto m = Make();
  EXPECT_EQ(m.PageRows(8).size(), 1u);
  EXPECT_NE(m.PageRows(8)[0].find("msdsname"), std::string::npos) << "creating a sheet: the msds rows";
  m.SetAnswer(Given("createmsds", "1", 1));  // the radio answers "0" for creating a sheet
  EXPECT_NE(m.PageRows(8)[0].find("msdssetting"), std::string::npos);

  EXPECT_TRUE(m.OwnRows(5).empty()) << "no classes before the answer";
  Classified(m);
  const auto page5 = m.OwnRows(5);
  const auto page6 = m.OwnRows(6);
  ASSERT_EQ(page5.size(), 1u);
  ASSERT_EQ(page6.size(), 1u);
  const auto row = boost::json::parse(page5[0]).as_object();
  EXPECT_EQ(row.at("n"), "67");
  EXPECT_EQ(row.at("typ"), "class");
  // The entries of "v" are strings that hold JSON themselves, hence the second parse. The
  // precautions inside keep the order of the reply, so index 1 is P280 after P264.
  const auto cls = boost::json::parse(row.at("v").as_array()[0].as_string()).as_object();
  EXPECT_EQ(cls.at("pdur").as_array()[1].at("n"), "P280");
  ASSERT_EQ(m.OwnRows(7).size(), 1u);
  // The classification leaves an empty list as the "euh" answer, which reads as nothing chosen
  // rather than as not asked.
  EXPECT_EQ(WizardResultValue(m.Answer("euh")), boost::json::parse("[]"));
}

// Each outcome ends the pending state, whether or not the reply was usable. The last case sends
// two items for a mixture of one component, and such a reply must not leave any class rows behind.
TEST_F(ClassWizardModel, AnswersOfRequests) {
  struct Case {
    const char* what;
    bool ok;
    std::string answer;
    TWizardAnswerState state;
    bool valid;
  } cases[] = {
      {"classes", true, kWizardAnswer, TWizardAnswerState::Applied, true},
      {"failed", false, "", TWizardAnswerState::NoClasses, false},
      {"error status", true, R"({"status":"Error","class":[{"code":21}]})", TWizardAnswerState::NoClasses, false},
      {"components do not match", true,
       R"({"status":"Ok","class":[{"code":21,"typ":1}],"items":[{"id":1},{"id":2}]})",
       TWizardAnswerState::ItemsMismatch, false},
  };
  for (const auto& c : cases) {
    auto m = Make();
    const auto request = m.StartRequest(reg);
    EXPECT_TRUE(m.RequestPending()) << c.what;
    // A running request counts as enough for page 5; otherwise the window would start a second one
    // while it waits.
    EXPECT_FALSE(m.NeedsRequest(5)) << c.what;
    EXPECT_EQ(m.ApplyAnswer(request.tag, c.ok, c.answer), c.state) << c.what;
    EXPECT_EQ(m.ClassificationValid(), c.valid) << c.what;
    EXPECT_FALSE(m.RequestPending()) << c.what;
    EXPECT_EQ(m.OwnRows(5).empty(), !c.valid) << c.what;
  }
}

// The vectors hold state, aerosol, flash point, boiling point and pH, with -1000 for a value that
// is not known, which keeps a real -1 apart from it. State "3" is sent as 2 with the aerosol flag
// 1, "64,5" is read with a decimal comma as 64.5, and of the range "7-8" the request carries 8.
TEST_F(ClassWizardModel, PageOneGivesTheMixturesOwnData) {
  TItemInfoRecord item{.ID = 1, .ClassKind = 1, .Upper = 30};
  const char* const sheet = R"({"skupenstvi":"","bvzplanuti":"","bvaru":"","ph":""})";
  struct Case {
    const char* what;
    const char* product;
    std::vector<std::pair<const char*, const char*>> answers;
    std::vector<double> request;
  } cases[] = {
      {"solid", sheet, {{kWizardState, "0"}}, std::vector<double>{0, 0, -1000, -1000, -1000}},
      {"gas", sheet, {{kWizardState, "1"}}, std::vector<double>{1, 0, -1000, -1000, -1000}},
      {"liquid with its points and pH", sheet,
       {{kWizardState, "2"}, {kWizardFlashPoint, "5"}, {kWizardBoilingPoint, "64,5"}, {kWizardPH, "7-8"}},
       std::vector<double>{2, 0, 5, 64.5, 8}},
      {"a real -1 °C", sheet, {{kWizardState, "2"}, {kWizardFlashPoint, "-1"}},
       std::vector<double>{2, 0, -1, -1000, -1000}},
      {"an aerosol: a liquid with the flag", sheet, {{kWizardState, "3"}},
       std::vector<double>{2, 1, -1000, -1000, -1000}},
      {"a text that is no number", sheet, {{kWizardState, "2"}, {kWizardFlashPoint, "warm"}},
       std::vector<double>{2, 0, -1000, -1000, -1000}},
      {"the product record's own values", R"({"skupenstvi":2,"bvzplanuti":"12","bvaru":"80","ph":"1"})", {},
       std::vector<double>{2, 0, 12, 80, 1}},
      {"the user's answer over the record's", R"({"skupenstvi":0,"bvzplanuti":"12"})",
       {{kWizardState, "2"}, {kWizardFlashPoint, "30"}},
       std::vector<double>{2, 0, 30, -1000, -1000}},
  };
  for (const auto& c : cases) {
    // The product record is read when the filter is built and the answers come afterwards, so an
    // answer replaces the record's value: a flash point of 12 in the record and 30 from the user
    // gives 30.
    TClassWizardModel m(BuildWizardFilter(reg, c.product, {item}), {}, {item}, WizardTestRows);
    for (const auto& [name, value] : c.answers) m.SetAnswer(Given(name, value, 1));
    EXPECT_TRUE(m.NextEnabled()) << c.what;
    EXPECT_EQ(PhysicalMembers(m.StartRequest(reg).body), c.request) << c.what;
  }

  // Page 1 is left only once the state is known; an emptied flash point is unknown again.
  TClassWizardModel m(BuildWizardFilter(reg, sheet, {item}), {}, {item}, WizardTestRows);
  EXPECT_FALSE(m.NextEnabled()) << "a sheet names no state";
  m.SetAnswer(Given(kWizardState, "2", 1));
  m.SetAnswer(Given(kWizardFlashPoint, "5", 1));
  EXPECT_TRUE(m.NextEnabled());
  Classified(m);
  // Setting an answer is compared with the one held before; only a real change drops the
  // classification.
  m.SetAnswer(Given(kWizardFlashPoint, "5", 1));
  EXPECT_TRUE(m.ClassificationValid()) << "the same value again asks nothing new";
  m.ClearAnswer(kWizardFlashPoint);
  EXPECT_FALSE(m.ClassificationValid()) << "another flash point is another classification";
  // Index 2 is the flash point in the order PhysicalMembers returns.
  EXPECT_EQ(PhysicalMembers(m.StartRequest(reg).body)[2], -1000);
  EXPECT_TRUE(m.Answer(kWizardFlashPoint).Name.empty());
  EXPECT_EQ(m.Answers().size(), 1u) << "the state alone is left; page 1 never reaches \"wizard\"";
}

// An "Ok" reply without classes is a finished classification, unlike the failed ones, so the
// wizard can end with Ok. The results are then empty lists, "[]", and not empty texts.
TEST_F(ClassWizardModel, NotClassifiedIsAResult) {
  auto m = Make();
  const auto request = m.StartRequest(reg);
  EXPECT_EQ(m.ApplyAnswer(request.tag, true, R"({"status":"Ok","class":[],"label":{},"items":[{"id":1}]})"),
            TWizardAnswerState::Applied);
  EXPECT_TRUE(m.ClassificationValid());
  EXPECT_TRUE(m.NotClassified());
  EXPECT_TRUE(m.OwnRows(5).empty());
  m.SetAnswer(Given("msdssetting", "[1]", 8));
  EXPECT_EQ(m.Finish(TWizardButton::Finish), TWizardOutcome::Ok) << "taken into the product: no class";
  EXPECT_EQ(m.GetResults(0), "[]");
  EXPECT_EQ(m.GetResults(1), "[]");
}

// Replies may arrive in any order, and only the tag of the latest request is accepted. Here the
// second reply is applied first, and the late first one must neither replace it nor report an
// error.
TEST_F(ClassWizardModel, OlderAnswersNeverWin) {
  auto m = Make();
  const auto first = m.StartRequest(reg);
  EXPECT_TRUE(m.SetAnswer(Given("msdslanguage", R"({"lng":"EN"})", 8))) << "another language asks again";
  const auto second = m.StartRequest(reg);
  EXPECT_NE(first.tag, second.tag);
  EXPECT_NE(second.body.find(R"("lang":"EN")"), std::string::npos);
  EXPECT_EQ(m.ApplyAnswer(second.tag, true, kWizardAnswer), TWizardAnswerState::Applied);
  EXPECT_EQ(m.ApplyAnswer(first.tag, true, R"({"status":"Ok","class":[{"code":1}],"items":[{}]})"),
            TWizardAnswerState::Stale);
  // The stale reply held one class, so a count of two shows that the newer classification stayed
  // in place.
  EXPECT_EQ(m.Classification().Classifications.size(), 2u);

  // An answer changed on page 3 while a request runs: its answer belongs to the old answers.
  const auto third = m.StartRequest(reg);
  // The change comes after the request was started, so even the newest tag turns stale. The model
  // then has neither classes nor a pending request, and page 5 has to ask again.
  m.SetAnswer(Given("ph", "[1]", 3));
  EXPECT_FALSE(m.ClassificationValid());
  EXPECT_EQ(m.ApplyAnswer(third.tag, true, kWizardAnswer), TWizardAnswerState::Stale);
  EXPECT_TRUE(m.NeedsRequest(5));
}

// Ok needs a valid classification, the setting answered with [1] and the Finish button; each of
// them is missing in turn. The second half checks how the accepted classes are put together into
// classes, H codes and precautions.
TEST_F(ClassWizardModel, FinishAndResults) {
  {
    auto m = Make();
    m.SetAnswer(Given("msdssetting", "[1]", 8));
    EXPECT_EQ(m.Finish(TWizardButton::Finish), TWizardOutcome::Cancel) << "no classes";
    const auto request = m.StartRequest(reg);
    m.ApplyAnswer(request.tag, false, "");
    EXPECT_EQ(m.Finish(TWizardButton::Finish), TWizardOutcome::Cancel) << "a failed classification";
  }
  auto m = Make();
  Classified(m);
  EXPECT_EQ(m.Finish(TWizardButton::Finish), TWizardOutcome::Cancel) << "without the setting";
  m.SetAnswer(Given("msdssetting", "0", 8));
  EXPECT_EQ(m.Finish(std::nullopt), TWizardOutcome::Cancel);
  m.SetAnswer(Given("msdssetting", "[1]", 8));
  // All other conditions are met at this point, so only the button makes the difference.
  EXPECT_EQ(m.Finish(TWizardButton::Cancel), TWizardOutcome::Cancel);
  EXPECT_EQ(m.Finish(TWizardButton::Finish), TWizardOutcome::Ok);

  // Eye Irrit. 2 accepted with one of its precautions, Flam. Liq. 2 rejected; EUH066 added,
  // a code the service never offered is not taken.
  m.SetAnswer(Given("67", R"({"class":67,"valid":1,"pdur":["P280"],"pdop":[],"post":[]})", 5));
  m.SetAnswer(Given("21", R"({"class":21,"valid":0,"pdur":["P210"],"pdop":[],"post":[]})", 6));
  m.SetAnswer(Given("euh", R"(["EUH066","H999');--"])", 7));
  EXPECT_EQ(m.GetResults(0), "[67]");
  EXPECT_EQ(m.GetResults(1), R"(["H319","EUH066"])");
  EXPECT_EQ(m.GetResults(2), R"(["P280"])");
  // Neither the order of answering nor that of ticking counts: P233, P210 comes out as P210, P233,
  // and class 21 stands before 67 although 67 was answered first.
  m.SetAnswer(Given("21", R"({"class":21,"valid":1,"pdur":["P233","P210"],"pdop":["P501"],"post":[]})", 6));
  EXPECT_EQ(m.GetResults(0), "[21,67]");
  EXPECT_EQ(m.GetResults(2), R"(["P210","P233","P501","P280"])") << "pdur, pdop, post of each class in turn";

  // A requested retry takes precedence over the Finish button, although everything needed for Ok
  // is in place.
  m.RequestRetry();
  EXPECT_EQ(m.Finish(TWizardButton::Finish), TWizardOutcome::Retry);
}

}  // namespace

namespace {

// The service's wizard rows of one language, by page in their order.
std::map<int, std::vector<std::string>> SeedWizardRows(const std::string& lang) {
  // The rows are read from the source tree, so the test follows the seed as it stands. If the file
  // cannot be opened the text stays empty and the parse below throws, which fails the test.
  std::ifstream in(std::filesystem::path(TOLVA_SOURCE_DIR) / "dataservice" / "seed" / "tolva" / "classwizard.json");
  std::stringstream text;
  text << in.rdbuf();
  std::map<int, std::vector<std::pair<std::int64_t, std::string>>> ordered;
  const boost::json::value file = boost::json::parse(text.str());
  for (const auto& row : file.as_array()) {
    if (row.at("lang") != lang.c_str()) continue;
    const auto& data = row.at("data").as_object();
    ordered[static_cast<int>(data.at("page").as_int64())].emplace_back(data.at("o").as_int64(),
                                                                        boost::json::serialize(data));
  }
  std::map<int, std::vector<std::string>> out;
  for (auto& [page, rows] : ordered) {
    // Pairs compare by "o" first, so the file's own order does not matter; rows of equal "o" fall
    // back to their text, which keeps the result stable.
    std::sort(rows.begin(), rows.end());
    for (auto& r : rows) out[page].push_back(r.second);
  }
  return out;
}

// Runs the model on the real seed in both languages. It first checks that the rows use only known
// types and condition keys, then walks the pages for mixtures whose answers should open or close
// pages 3 and 4.
TEST_F(ClassWizardModel, ServiceRowsLeadThroughTheWizard) {
  const std::set<std::string> kinds = {"caption", "radio", "qe",  "q",       "qdbl",  "qdbla",
                                       "chlist",  "class", "qcb", "qbtn", "qbtnlng", "qdate"};
  for (const char* lang : {"CZ", "EN"}) {
    const auto rows = SeedWizardRows(lang);
    for (int page = 1; page <= kWizardPages; ++page) {
      // ASSERT rather than EXPECT, because rows.at(page) below would throw for a page that has no
      // rows.
      ASSERT_TRUE(rows.count(page)) << lang << " page " << page;
      for (const auto& text : rows.at(page)) {
        const auto row = boost::json::parse(text).as_object();
        EXPECT_TRUE(kinds.count(std::string(row.at("typ").as_string()))) << text;
        if (const auto* c = row.if_contains("condition")) {
          for (const auto& [key, value] : c->as_object())
            EXPECT_TRUE(std::set<std::string>({"state", "itemh", "hm", "atox", "ph", "bvzpl", "nwk", "nwn"})
                            .count(std::string(key))) << text;
        }
      }
    }
    // 30 % of the mixture very toxic to aquatic life; its state and points as the user gives them on page 1,
    // whose rows the seed holds. The flash-point question follows what is not given, the gas one a gas.
    TItemInfoRecord item{.ID = 1, .ClassKind = 1, .Upper = 30};
    item.Annex.h = {"H410"};
    // Holds rows by reference, so the models built with it must not outlive this turn of the
    // language loop. A page without rows gives an empty list instead of an exception.
    const auto seedRows = [&](int page) { return rows.count(page) ? rows.at(page) : std::vector<std::string>{}; };
    std::set<std::string> pageOne;
    for (const auto& text : rows.at(1)) {
      const boost::json::value row = boost::json::parse(text);
      if (const auto* n = row.as_object().if_contains("n")) pageOne.insert(std::string(n->as_string()));
    }
    // An answer under a name that page 1 does not ask for could never come from a user, and the
    // walks below would then prove nothing.
    for (const char* name : {kWizardState, kWizardFlashPoint, kWizardBoilingPoint, kWizardPH})
      EXPECT_TRUE(pageOne.count(name)) << lang << ": page 1 asks for " << name;
    // With flash and boiling point given, a liquid passes over 3 and 4. Leaving out the flash
    // point opens page 3, a pH of 12 opens it again, and a gas opens page 4 instead.
    struct Walk {
      std::vector<std::pair<const char*, const char*>> answers;
      std::vector<int> pages;
    } walks[] = {
        {{{kWizardState, "2"}, {kWizardFlashPoint, "30"}, {kWizardBoilingPoint, "90"}}, {2, 5, 6, 7, 8}},
        {{{kWizardState, "2"}, {kWizardBoilingPoint, "90"}}, {2, 3, 5, 6, 7, 8}},
        {{{kWizardState, "1"}}, {2, 4, 5, 6, 7, 8}},
        {{{kWizardState, "2"}, {kWizardFlashPoint, "30"}, {kWizardBoilingPoint, "90"}, {kWizardPH, "12"}},
         {2, 3, 5, 6, 7, 8}},
    };
    for (const auto& walk : walks) {
      // The empty product record supplies no state or points, so the pages depend on the walk's
      // answers and the H410 component alone.
      TClassWizardModel w(BuildWizardFilter(reg, "{}", {item}), {}, {item}, seedRows);
      for (const auto& [name, value] : walk.answers) w.SetAnswer(Given(name, value, 1));
      std::vector<int> pages;
      while (w.NextEnabled()) pages.push_back(w.Navigate(true));
      EXPECT_EQ(pages, walk.pages) << lang << " " << walk.answers.size() << " " << walk.answers.front().second;
    }
    // Aspiration rests on the kinematic viscosity, which no product record holds: a liquid with an
    // aspiration component is asked for it, a solid is not.
    TItemInfoRecord aspirating{.ID = 2, .ClassKind = 1, .Upper = 50};
    aspirating.Annex.h = {"H304"};
    // Both turns give the same flash and boiling point, so a visit to page 3 can be due only to
    // the state together with H304.
    for (const auto& [state, asked] : {std::pair{"2", true}, std::pair{"0", false}}) {
      TClassWizardModel w(BuildWizardFilter(reg, "{}", {aspirating}), {}, {aspirating}, seedRows);
      for (const auto& [name, value] : {std::pair{kWizardState, state}, std::pair{kWizardFlashPoint, "30"},
                                        std::pair{kWizardBoilingPoint, "90"}})
        w.SetAnswer(Given(name, value, 1));
      std::vector<int> pages;
      while (w.NextEnabled()) pages.push_back(w.Navigate(true));
      EXPECT_EQ(std::count(pages.begin(), pages.end(), 3), asked ? 1 : 0) << lang << " state " << state;
    }
    // The guide on the real rows: 30 exceeds the 25 % limit, so "aquatic" is answered without
    // visiting page 2, while "cmr", with no matching component, gets no answer instead of a
    // negative one.
    TClassWizardModel m(BuildWizardFilter(reg, "{}", {item}), {}, {item}, seedRows);
    m.SetAnswer(Given(kWizardState, "2", 1));
    m.SetAnswer(Given("guide", "1", 1));
    EXPECT_EQ(m.Navigate(true), 5);
    EXPECT_EQ(WizardResultValue(m.Answer("aquatic")), boost::json::parse("[1]")) << lang << ": H410 above 25 %";
    EXPECT_EQ(m.Answer("cmr").Name, "") << "no CMR component: no answer";
  }
}

}  // namespace
