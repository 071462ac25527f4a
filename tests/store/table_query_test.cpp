// Query operations of the table objects on a real store: results, languages
// and the other-language scratch table.
#include <gtest/gtest.h>

#include <atomic>
#include <boost/json.hpp>
#include <chrono>
#include <thread>

#include "foundation/tolva_exception.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/result_table.h"
#include "store/sqlite_store.h"

namespace json = boost::json;
namespace so = SelectOption;

namespace {

// Runs the select operations of the table objects against a registry backed by a real store. The
// fixture registers five tables and merges small translator and producer rows through the same
// MergeRows path that service answers use. Tests then select in the current language, or in
// another one, where rows come from the external translator table or from a service call whose
// answer passes through ldLngTemp. A lambda set with SetServiceFetcher stands in for the service;
// it returns JSON rows, or nullopt for a failed call.
class Queries : public testing::Test {
 protected:
  Queries() : reg(state) {
    state.CustomerCode = "c1";
    reg.StoreOpened = true;
    for (LoadData ld : {ldTranslator, ldExtTranslator, ldProducer, ldLngTemp, ldTemp}) EXPECT_EQ(reg.AddTable(ld), ld);
    Put(ldTranslator, R"([{"id":1,"data":{"n":"b","t":"Bee","h":"hb"}},{"id":2,"data":{"n":"a","t":"Ay","h":"ha"}},
                         {"id":3,"data":{"n":"c","t":"Cee","typ":12}}])");
    Put(ldProducer, R"([{"id":5,"data":{"name":"Acme","no":3}},{"id":2000001,"data":{"name":"Own acme","no":4}},
                       {"id":7,"data":{"name":"Other","no":12}}])");
  }

  // The stamp and the action list are outputs of the merge that these tests do not need, so they
  // are dropped here.
  void Put(LoadData ld, const std::string& rows) {
    std::int64_t stamp = 0;
    TUpdateRecordArray actions;
    reg.GetObject(ld)->MergeRows(rows, stamp, actions, TMergeMode::Insert);
  }

  static std::vector<std::string> Col(const TSQLTolvaTableDB& r, std::string_view column) {
    std::vector<std::string> values;
    r.GetColToArray(column, values);
    return values;
  }

  TBasicData& T(LoadData ld) { return *reg.GetObject(ld); }

  tState state;
  TAllData reg;
};

TEST_F(Queries, SelectReturnsMaterialisedRows) {
  // Identifiers from 2000000 up are the customer's own rows, so OwnOnly leaves just 2000001 of the
  // three producers and GlobalOnly leaves 5 and 7. In the case "or with range", Acme is row 5;
  // without brackets around the joined conditions it would slip past the own-rows limit.
  struct Case {
    const char* what;
    std::vector<std::string> fields, values, selectFields;
    TSelectOptions options;
    std::string clause;
    std::vector<std::string> ids;
  } cases[] = {
      {"like", {"name"}, {"acme"}, {"name"}, so::Like | so::OrderBy, "order by rowid", {"5", "2000001"}},
      {"global only", {"name"}, {"acme"}, {"name"}, so::Like | so::GlobalOnly, "", {"5"}},
      {"own only", {}, {}, {"name"}, so::OwnOnly, "", {"2000001"}},
      {"typed number", {"no"}, {"12"}, {"name"}, so::Typed, "", {"7"}},
      {"in list", {"id"}, {"(5,7)"}, {"name"}, so::In | so::OrderBy, "order by id desc", {"7", "5"}},
      {"ordered by field", {}, {}, {"name"}, so::OrderBy, "order by name desc", {"2000001", "7", "5"}},
      {"quote in value", {"name"}, {"O'Neil"}, {"name"}, 0, "", {}},
      {"ordered ascending", {}, {}, {"name"}, so::OrderBy, "order by name asc", {"5", "7", "2000001"}},
      // The range holds for every joined condition, not only the last.
      {"or with range", {"name", "name"}, {"Acme", "Own acme"}, {"name"}, so::Or | so::OwnOnly, "",
       {"2000001"}},
      {"or clause with range", {}, {}, {"name"}, so::GlobalOnly,
       "where JsonGet(data,'no')=3 or JsonGet(data,'no')=4", {"5"}},
  };
  for (const Case& c : cases) {
    auto r = T(ldProducer).Select(c.fields, c.values, c.selectFields, c.options, c.clause);
    ASSERT_NE(r, nullptr) << c.what;
    EXPECT_EQ(Col(*r, "ID"), c.ids) << c.what;
    // The result also remembers the options it was selected with.
    EXPECT_EQ(r->Options(), c.options) << c.what;
  }
}

TEST_F(Queries, ByIdIdsAndNames) {
  auto byId = T(ldProducer).SelectByID({"name"}, 0, 7);
  EXPECT_EQ(Col(*byId, "name"), std::vector<std::string>{"Other"});

  auto ids = T(ldProducer).SelectIDs({"id"}, {"5"}, 0);
  EXPECT_EQ(Col(*ids, "ID"), std::vector<std::string>{"5"});
  EXPECT_TRUE(ids->HasData()) << "the identifier is the visible column";

  auto names = T(ldTranslator).SelectByName({"c", "a", "x"}, "t", "");
  // The names were asked for as c, a, x, but the rows do not come back in that order, and the
  // unknown x simply adds no row.
  EXPECT_EQ(Col(*names, "t"), (std::vector<std::string>{"Ay", "Cee"}));
  EXPECT_FALSE(T(ldTranslator).SelectByName({}, "t", "")->HasData());

  // The scratch table of other languages looks identifiers up in rowid.
  Put(ldLngTemp, R"([{"id":9,"data":{"n":"z"}}])");
  EXPECT_EQ(T(ldLngTemp).SelectByID({"n"}, 0, 9)->LookupUTF8("z", "n", "n"), "z");
}

TEST_F(Queries, UnsafeRuleRunsNothing) {
  // The field name tries to close the quoted path and add a condition that is always true. It must
  // be refused with an exception, not escaped and run.
  EXPECT_THROW(T(ldProducer).Select({"name') or ('1'='1"}, {"x"}, {}, 0, ""), ETolvaException);
  EXPECT_THROW(T(ldProducer).Select({}, {}, {}, so::OrderBy, "order by name; delete from producer"),
               ETolvaException);
  // All three producers are still there, so the delete appended to the order clause did not run.
  EXPECT_EQ(T(ldProducer).Count(), 3);
}

TEST_F(Queries, TranslationLookup) {
  // No names gives a null pointer, unlike a lookup that finds nothing, which gives an empty
  // result. Callers have to tell the two apart.
  EXPECT_EQ(reg.SelectTranslation({}, 0, ""), nullptr);
  auto r = reg.SelectTranslation({"a", "b"}, 0, "");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->LookupUTF8("b", "n", "t"), "Bee");
  EXPECT_EQ(r->LookupUTF8("a", "n", "h"), "ha");
  EXPECT_EQ(r->FieldIndex("t2"), 3);

  // Another language whose table cannot be fetched: same columns, no rows.
  reg.SetServiceFetcher([](const std::string&, const std::string&, const std::string&) { return std::nullopt; });
  auto foreign = reg.SelectTranslation({"a"}, 0, "EN");
  ASSERT_NE(foreign, nullptr);
  EXPECT_FALSE(foreign->HasData());
  // Column positions stay usable even when the fetch failed, so code that looks up h2 needs no
  // special case for an empty result.
  EXPECT_EQ(foreign->FieldIndex("h2"), 4);
}

TEST_F(Queries, CurrentLanguageIsAPlainSelect) {
  auto plain = T(ldTranslator).Select({"n"}, {"a"}, {"t"}, 0, "");
  auto lang = T(ldTranslator).SelectLang({"n"}, {"a"}, {"t"}, 0, "", state.GetLanguage());
  // Comparing the serialised rows covers identifiers and values at once.
  EXPECT_EQ(plain->ToJSONWithID(TSQLTolvaTableDB::TRowsForm::Objects), lang->ToJSONWithID(TSQLTolvaTableDB::TRowsForm::Objects));
}

TEST_F(Queries, ForeignTranslatorRowsComeFromTheExternalTable) {
  Put(ldExtTranslator, R"([{"id":2,"data":{"n":"a","t":"Ay in EN"}}])");
  // Marks the table as already holding EN rows. This test sets no fetcher, so the answer has to
  // come from the row merged above.
  T(ldExtTranslator).SetOtherLanguage("EN");
  auto r = T(ldTranslator).SelectLang({"n"}, {"a"}, {"n", "t"}, 0, "", "EN");
  // The current language has "Ay" for the same name, so the text shows which table was read.
  EXPECT_EQ(r->LookupUTF8("a", "n", "t"), "Ay in EN");
}

TEST_F(Queries, OtherLanguageThroughTheService) {
  std::vector<std::string> payloads;
  reg.SetServiceFetcher([&](const std::string& fn, const std::string& payload, const std::string& lang)
                            -> std::optional<std::string> {
    payloads.push_back(fn + " " + lang + " " + payload);
    return R"([{"id":5,"data":{"name":"Acme EN"}}])";
  });
  auto r = T(ldProducer).SelectLang({"id"}, {"5"}, {"id", "name"}, 0, "", "EN");
  ASSERT_EQ(payloads.size(), 1u);
  // The condition on id is sent as rowid, together with the table's name and schema; the language
  // travels as a separate argument.
  EXPECT_EQ(payloads[0], R"(requestdata EN {"t":"producer","s":"tolva","where":" rowid = 5"})");
  EXPECT_EQ(r->LookupUTF8("Acme EN", "name", "name"), "Acme EN");
  // Rows left behind would mix into the next query that uses the scratch table.
  EXPECT_EQ(T(ldLngTemp).Count(), 0) << "the scratch table is emptied afterwards";

  reg.SetServiceFetcher([](const std::string&, const std::string&, const std::string&) { return std::nullopt; });
  auto failed = T(ldProducer).SelectLang({"id"}, {"5"}, {"name"}, 0, "", "EN");
  ASSERT_NE(failed, nullptr) << "a failed call gives an empty result, never nothing";
  EXPECT_FALSE(failed->HasData());
}

// The caller's clause contains an "or", so it must be bracketed before the field condition is
// joined with "and"; otherwise the name condition would bind only to its second half.
TEST_F(Queries, OtherLanguageWithTheCallersClause) {
  std::vector<std::string> payloads;
  reg.SetServiceFetcher([&](const std::string&, const std::string& payload, const std::string&)
                            -> std::optional<std::string> {
    payloads.push_back(payload);
    return R"([{"id":5,"data":{"name":"Acme EN","no":3}},{"id":7,"data":{"name":"Other EN","no":4}}])";
  });
  auto r = T(ldProducer).SelectLang({"name"}, {"Acme EN"}, {"name"}, 0,
                                    "where JsonGet(data,'no')=3 or JsonGet(data,'no')=4", "EN");
  ASSERT_EQ(payloads.size(), 1u);
  EXPECT_EQ(json::parse(payloads[0]).at("where"),
            R"( (JsonGet(data,'no')=3 or JsonGet(data,'no')=4) and (JsonGet(data,'name') = "Acme EN"))");
  // The fetcher returns two rows whatever it is asked, so getting only Acme EN shows that the
  // conditions are applied again to the fetched rows.
  EXPECT_EQ(Col(*r, "name"), std::vector<std::string>{"Acme EN"});

  auto whole = T(ldProducer).SelectLang({}, {}, {"name"}, so::Statement,
                                        "select * from producer where 1", "EN");
  // The statement names producer, yet the EN names exist only in the service's answer, so a whole
  // statement is also run on the fetched rows.
  EXPECT_EQ(Col(*whole, "name"), (std::vector<std::string>{"Acme EN", "Other EN"}));
}

TEST_F(Queries, ScratchTableServesOneQueryAtATime) {
  std::atomic<int> active{0}, most{0};
  reg.SetServiceFetcher([&](const std::string&, const std::string& payload, const std::string&)
                            -> std::optional<std::string> {
    most = std::max(most.load(), ++active);
    // The pause widens the window in which a second thread could enter, so missing exclusion would
    // show up as two active calls.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    --active;
    // Answer with the one row the query asked for.
    const std::string name = payload.find("\\\"a\\\"") != std::string::npos ? "a" : "b";
    return R"([{"id":1,"data":{"name":")" + name + R"("}}])";
  });
  std::atomic<int> wrong{0};
  auto run = [&](const std::string& name) {
    for (int i = 0; i < 5; ++i) {
      auto r = T(ldProducer).SelectLang({"name"}, {name}, {"name"}, 0, "", "EN");
      // If both threads shared the scratch table at once, one could read the other's row or find
      // the table already emptied.
      if (Col(*r, "name") != std::vector<std::string>{name}) ++wrong;
    }
  };
  std::thread a(run, "a"), b(run, "b");
  a.join();
  b.join();
  // Exactly 1 means that the fetcher ran and that two calls were never seen inside it together.
  EXPECT_EQ(most.load(), 1);
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
