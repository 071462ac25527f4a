// Editable records: documents from JSON and over a table's template, loading
// the stored row, the "updatedata" bodies, applying answers, and the errors
// of failed saves, with a scripted saver in place of the service.
#include <gtest/gtest.h>

#include <QDate>
#include <boost/json.hpp>

#include "foundation/dates_locale.h"
#include "foundation/tolva_exception.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/json_data.h"
#include "store/visual_data.h"
#include "store/record_saver.h"
#include "store/result_table.h"

namespace json = boost::json;

namespace {

// Answers every send as told; records what was sent.
struct ScriptedSaver : IRecordSaver {
  // ok steers both the result of Send and State, so a refused save looks refused whichever of the
  // two is asked.
  bool reachable = true, ok = true;
  int status = 200;
  // The answer is handed out as it stands, whatever body was sent, so a test must set it before
  // the save that is to merge it.
  std::string answer, lastBody, lastUploads;
  int sends = 0;
  TWindowHandle window;

  bool Reachable(bool) override { return reachable; }
  bool Send(const std::string&, const std::string& body, const std::string& uploads, bool) override {
    // Counted before the result is known, so refused sends count too. Zero therefore proves that
    // nothing reached the saver.
    ++sends;
    lastBody = body;
    lastUploads = uploads;
    return ok;
  }
  bool IsPending() const override { return false; }
  void SetTableName(const std::string&) override {}
  std::string LastAnswer() const override { return answer; }
  std::string LastError() const override { return "refused"; }
  int HttpStatus() const override { return status; }
  void SetHttpStatus(int s) override { status = s; }
  TServiceResult State() const override { return ok ? TServiceResult::Ok : TServiceResult::Error; }
  void Stop() override {}
  void SetProgressWindow(const TWindowHandle& w) override { window = w; }
  TWindowHandle ProgressWindow() const override { return window; }
};

class Records : public testing::Test {
 protected:
  // The tables come first, then the templates and rows, and the saver factory last. Records opened
  // by the tests need all of them.
  Records() : reg(state) {
    state.CustomerCode = "demo";
    reg.StoreOpened = true;
    for (LoadData ld : {ldTableInfo, ldLang, ldProducer, ldMSDSI, ldTranslator}) EXPECT_EQ(reg.AddTable(ld), ld);
    // The rows are found by table name in "n". The placeholders <#date> and <#next> are filled in
    // for a new record and stay as text when a stored row is opened.
    Put(ldTableInfo, R"([{"id":1,"data":{"n":"producer","template":{"vyrobce":"","city":"","since":"<#date>","no":"<#next>"}}},
                        {"id":2,"data":{"n":"msdsi","template":{"file":"","revize":0}}},
                        {"id":3,"data":{"n":"translator","template":{"n":"","t":"","typ":"0"}}}])");
    Put(ldLang, R"([{"id":1,"data":{"n":"CZ","tolva":"1"}},{"id":2,"data":{"n":"SK","tolva":"0"}},
                   {"id":3,"data":{"n":"EN","tolva":"1"}}])");
    // This one row serves several cases: its identifier makes 2000005 the next number, "extra" is
    // missing from the template, and "since" is null.
    Put(ldProducer, R"([{"id":2000004,"data":{"vyrobce":"Chemika","city":"Praha","extra":"kept","since":null}}])");
    SetRecordSaverFactory([this](TAllData&) {
      auto s = std::make_unique<ScriptedSaver>();
      // The record owns the saver and this is a borrowed pointer to the one made last. After a
      // second Open it no longer refers to the first record's saver, and it must not be used once
      // its record is gone.
      saver = s.get();
      return s;
    });
  }
  // The factory is set through a free function and captures this fixture, so leaving it in place
  // would let later tests call into a destroyed object.
  ~Records() override { SetRecordSaverFactory({}); }

  void Put(LoadData ld, const std::string& rows) {
    std::int64_t stamp = 0;
    TUpdateRecordArray actions;
    reg.GetObject(ld)->MergeRows(rows, stamp, actions, TMergeMode::Insert);
  }
  std::unique_ptr<TJSONData> Open(LoadData ld, std::int64_t id, bool multi = false) {
    auto d = TJSONData::CreateFromTemplate(nullptr, "demo", reg.GetObject(ld), id, multi ? TRecordLanguages::All : TRecordLanguages::One, TWindowHandle(), "tolva");
    d->Silent = true;
    return d;
  }

  tState state;
  TAllData reg;
  ScriptedSaver* saver = nullptr;
};

TEST(RecordsFromJSON, TextForms) {
  struct Case {
    const char* text;
    int count;
    bool valid;
  } cases[] = {{R"([{"a":1},{"b":2}])", 2, true}, {"", 1, true},           {R"({"a":1},)", 1, true},
               {R"({"a":[{"x":1},{"y":2}]})", 1, true}, {"[null]", 0, false}, {"{broken", 0, false}};
  // An array of objects gives one record for each, but an array inside an object does not split
  // it. Empty text counts as one empty document and a trailing comma is tolerated, while a null
  // element or broken text leaves no records at all.
  for (const auto& c : cases) {
    auto d = TJSONData::CreateFromJSON(nullptr, c.text);
    EXPECT_EQ(d->RecordCount, c.count) << c.text;
    EXPECT_EQ(d->Valid, c.valid) << c.text;
  }
  auto empty = TJSONData::CreateFromJSON(nullptr, "");
  EXPECT_EQ(json::serialize(empty->Records[0].Document), "{}");
  auto nested = TJSONData::CreateFromJSON(nullptr, R"({"a":[{"x":1},{"y":2}]})");
  EXPECT_EQ(json::serialize(nested->Records[0].Document), R"({"a":[{"x":1},{"y":2}]})") << "kept whole";
}

TEST_F(Records, NewRowFillsDateAndNextNumber) {
  auto d = Open(ldProducer, -1);
  ASSERT_TRUE(d->Valid);
  EXPECT_TRUE(d->IsNew);
  const auto& doc = d->Records[0].Document.as_object();
  EXPECT_EQ(doc.at("since").as_string(), DateToText(QDate::currentDate(), state.DataFormat));
  // One above the only stored identifier, 2000004, and written as text rather than as a number.
  EXPECT_EQ(doc.at("no").as_string(), "2000005");
  EXPECT_EQ(d->Records[0].Lang, "A");
}

TEST_F(Records, StoredRowOverTheTemplate) {
  auto d = Open(ldProducer, 2000004);
  ASSERT_TRUE(d->Valid);
  const auto& doc = d->Records[0].Document.as_object();
  EXPECT_EQ(doc.at("vyrobce"), "Chemika");
  EXPECT_FALSE(doc.contains("extra")) << "the document holds the template's fields only";
  EXPECT_EQ(doc.at("since"), "<#date>") << "a null stored value keeps the template's";
  EXPECT_EQ(doc.at("no"), "<#next>");

  // An unknown identifier gives an invalid record, not a new one. Only -1 asks for a new record
  // here.
  auto missing = Open(ldProducer, 2000099);
  EXPECT_FALSE(missing->Valid);
}

TEST_F(Records, MissingTemplateIsInvalid) {
  // The table itself exists, but no row of the table information names it, so there is no template
  // to build a document from.
  ASSERT_EQ(reg.AddTable(ldCars), ldCars);
  auto d = Open(ldCars, -1);
  EXPECT_FALSE(d->Valid);
}

TEST_F(Records, SaveBodiesOfServiceAndLocalTables) {
  auto d = Open(ldProducer, 2000004);
  // The quotes and the accented letter show that the body escapes the former and keeps the latter
  // as it is.
  d->SetValue(0, "vyrobce", json::value(R"(Chemika "Nová")"));
  // A second document of the same record becomes a second row in the body, with the same
  // identifier and its own language.
  d->Records.push_back(d->Records[0]);
  d->Records[1].Lang = "EN";
  d->BuildUpdateBody(false);
  EXPECT_EQ(d->Operation, joSave);
  // The stored row's field the template lacks goes back with the row it was read from.
  const std::string row =
      R"({"t":"producer","s":"demo","id":2000004,"state":1,"data":[{"vyrobce":"Chemika \"Nová\"","city":"Praha",)"
      R"(%extra"since":"<#date>","no":"<#next>"}],"lang":"%","indexchar":"","indexint":0})";
  std::string a = row, b = row;
  // The longer mark must go first. It stands before the language mark and also starts with a
  // percent sign, so searching for the single sign first would hit "%extra" instead.
  a.replace(a.find("%extra"), 6, R"("extra":"kept",)");
  a.replace(a.find('%'), 1, "A");
  // Only the row whose language was read from the store gets the extra field back. The EN row was
  // added here and has no stored row behind it.
  b.replace(b.find("%extra"), 6, "");
  b.replace(b.find('%'), 1, "EN");
  EXPECT_EQ(d->Body, a + "," + b);
  // A copy is a new row of what its documents hold.
  auto copy = Open(ldProducer, 2000004);
  // Marking the record as new cuts the tie to the stored row, so the fields outside the template
  // are not carried over.
  copy->SetNewRecord(true);
  copy->BuildUpdateBody(false);
  EXPECT_EQ(copy->Body.find("extra"), std::string::npos) << copy->Body;
  // A deletion needs one object with state 0 and no data, even though the record still holds two
  // documents.
  d->BuildUpdateBody(true);
  EXPECT_EQ(d->Body, R"({"t":"producer","s":"demo","id":2000004,"state":0})");
  EXPECT_EQ(d->Operation, joDelete);

  // The identifiers leave a gap on purpose: the next one is 5, above the highest, and not the free
  // 2 or 3.
  Put(ldMSDSI, R"([{"id":1,"data":{"file":"a.pdf","revize":1}},{"id":4,"data":{"file":"b.pdf","revize":2}}])");
  auto local = Open(ldMSDSI, -1);
  local->SetValue(0, "file", json::value("c.pdf"));
  ASSERT_TRUE(local->Update(true));
  EXPECT_EQ(local->ID, 5) << "a new local row takes the next identifier";
  // The body of a local table has another shape: an object with its rows in a list, under the
  // schema "tolva" instead of the customer code.
  const auto body = json::parse(local->Body).as_object();
  EXPECT_EQ(body.at("table"), "msdsi");
  EXPECT_EQ(body.at("schema"), "tolva");
  EXPECT_EQ(body.at("rows").as_array()[0].at("lang"), "A");
  EXPECT_EQ(reg.GetObject(ldMSDSI)->Count(), 3);
  EXPECT_EQ(saver->sends, 0) << "local tables are written here, not sent";
  // Whatever the service's saver last reported, a local save has not failed.
  saver->ok = false;
  EXPECT_EQ(local->Failed(), 0);
  // Removes the row added just above, so the count falls from 3 back to 2.
  ASSERT_TRUE(local->Delete(true));
  EXPECT_EQ(reg.GetObject(ldMSDSI)->Count(), 2);
}

// A list of the table sees its rows change with the save's answer.
class ListOfTable final : public TGridBinding {
 public:
  std::optional<TGridRowQuery> RowQuery() const override { return TGridRowQuery{"", {"city"}}; }
  void ApplyRowUpdates(const TUpdateRecordArray& updates) override {
    // Actions pile up over several calls, so the tests look at the end of the list for the latest
    // one.
    applied.insert(applied.end(), updates.begin(), updates.end());
  }
  TUpdateRecordArray applied;
};

TEST_F(Records, AnswerIsMergedAndRowActionsKept) {
  // The table takes ownership of the binding, and list is only borrowed from it for the checks
  // below.
  auto* list = static_cast<ListOfTable*>(
      dynamic_cast<TVisualData&>(*reg.GetObject(ldProducer)).AddWrap(std::make_unique<ListOfTable>()));
  auto d = Open(ldProducer, 2000004);
  d->SetValue(0, "city", json::value("Brno"));
  // The saver created by Open is scripted here, before Update reads its answer. State 1 with an
  // identifier the table already holds counts as an update.
  saver->answer = R"([{"table":"producer","schema":"demo","Rows":[{"id":2000004,"lang":"A",)"
                  R"("data":{"vyrobce":"Chemika","city":"Brno"},"lastmodifieddate":77,"state":1}]}])";
  ASSERT_TRUE(d->Update(true));
  EXPECT_EQ(saver->sends, 1);
  EXPECT_EQ(d->Operation, joNone);
  ASSERT_EQ(d->RowActions.size(), 1u);
  EXPECT_EQ(d->RowActions[0], (TUpdateRecord{uaUpdated, 2000004}));
  // Reads the table again to show that the answer was merged there, not just kept in the record.
  auto row = reg.GetObject(ldProducer)->SelectByID({"city"}, 0, 2000004);
  EXPECT_EQ(row->GetU(1, 0), "Brno");
  EXPECT_EQ(d->Failed(), 0);
  EXPECT_EQ(list->applied, d->RowActions);

  // A deletion leaves the list too: no later pull would name the row again.
  saver->answer = R"([{"table":"producer","schema":"demo","Rows":[{"id":2000004,"lang":"A","data":{},"state":0}]}])";
  ASSERT_TRUE(d->Delete(true));
  // Exactly one action is left: each save replaces the record's actions, while the list above
  // keeps adding to its own.
  EXPECT_EQ(d->RowActions, (TUpdateRecordArray{{uaDeleted, 2000004}}));
  EXPECT_EQ(list->applied.back(), (TUpdateRecord{uaDeleted, 2000004}));
}

TEST_F(Records, ANewRecordOfALanguageTableTakesItsOneIDAndItsLanguage) {
  ASSERT_EQ(reg.AddTable(ldEccs), ldEccs);
  // The template has to be in place before Open, which fails without one. Identifier 4 follows the
  // three rows put in by the fixture.
  Put(ldTableInfo, R"([{"id":4,"data":{"n":"eccs","template":{"t":"","c":""}}}])");
  auto d = Open(ldEccs, -1);
  ASSERT_TRUE(d->Valid);
  d->SetValue(0, "t", json::value("líh"));
  // The service stores the record's language rows under one ID and names them all.
  saver->answer = R"([{"table":"eccs","schema":"demo","Rows":[)"
                  R"({"id":2000100,"lang":"CZ","data":{"t":"líh"},"lastmodifieddate":5,"state":1},)"
                  R"({"id":2000100,"lang":"SK","data":{"t":"lieh"},"lastmodifieddate":6,"state":1},)"
                  R"({"id":2000100,"lang":"EN","data":{"t":"spirit"},"lastmodifieddate":7,"state":1}]}])";
  ASSERT_TRUE(d->Update(true));
  EXPECT_EQ(d->ID, 2000100) << "saved again, the record is changed, not added once more";
  // Three language rows share one identifier and give a single added action, not one added and two
  // updated.
  EXPECT_EQ(d->RowActions, (TUpdateRecordArray{{uaAdded, 2000100}}));
  auto row = reg.GetObject(ldEccs)->SelectByID({"t"}, 0, 2000100);
  ASSERT_TRUE(row && row->HasData());
  EXPECT_EQ(row->GetU(1, 0), "líh") << "the list keeps the data language's row";
  EXPECT_EQ(reg.GetObject(ldEccs)->Count(), 1);
}

TEST_F(Records, FailedSavesRaiseByStatus) {
  struct Case {
    bool remove;
    int status;
    TError code;
    const char* firstText;
  } cases[] = {{false, 503, TError::Err_no_connection, ""},
               {false, 514, TError::Err_upload_file, ""},
               {false, 515, TError::Err_server_path, ""},
               {false, 404, TError::Err_connection_server, "Sender: nil,TJSONData.Update HttpError:404 refused"},
               {true, 503, TError::Err_no_connection, ""},
               {true, 404, TError::Err_connection_server, "TJSONData.Delete HttpError:404 refused"},
               // A refusal says so, whether a save or a deletion was refused.
               {false, 403, TError::Err_user_rights, "Sender: nil,TJSONData.Update HttpError:403 refused"},
               {true, 403, TError::Err_user_rights, "TJSONData.Delete HttpError:403 refused"}};
  for (const auto& c : cases) {
    auto d = Open(ldProducer, 2000004);
    // Set after Open, because Open installs a new saver with the default state for each case.
    saver->ok = false;
    saver->status = c.status;
    // This call is what tells the record whether a save or a deletion failed. The error text names
    // TJSONData.Update or TJSONData.Delete accordingly.
    d->BuildUpdateBody(c.remove);
    try {
      d->RaiseUpdateError();
      FAIL() << c.status;
    } catch (const ETolvaException& e) {
      EXPECT_EQ(e.Code(), static_cast<int>(c.code)) << c.status;
      // An empty firstText means that only the error code is checked for this status.
      if (*c.firstText) {
        // Stops the test before the indexes below are used on a shorter list.
        ASSERT_EQ(e.Texts().size(), 3u);
        EXPECT_NE(e.Texts()[0].find(c.firstText), std::string::npos) << e.Texts()[0];
        EXPECT_EQ(e.Texts()[1], "table: producer LocalName:PRODUCER");
        EXPECT_EQ(e.Texts()[2], d->Body);
      }
    }
    EXPECT_EQ(d->LastStatus, c.status);
    EXPECT_FALSE(d->Update(true)) << "a waiting save reports the failure";
  }
}

TEST_F(Records, UnreachableServiceWithoutWaiting) {
  auto d = Open(ldProducer, 2000004);
  saver->reachable = false;
  EXPECT_FALSE(d->Update(false));
  EXPECT_TRUE(d->NotSent);
  // Nothing was sent, yet the save counts as failed. The record writes 503 into the saver, whose
  // status was 200, and that status raises Err_no_connection in the cases above.
  EXPECT_EQ(d->Failed(), 1);
  EXPECT_EQ(saver->status, 503);
  EXPECT_EQ(saver->sends, 0);
  EXPECT_FALSE(d->Update(true));
}

TEST_F(Records, OneDocumentPerLanguageInUse) {
  TColumnsInfo cols(3);
  cols[0].FieldName = "n";
  cols[1].FieldName = "t";
  // Only "t" may differ between languages. This must be set before Open, which builds the language
  // documents from it.
  cols[1].PerLanguage = true;
  cols[2].FieldName = "typ";
  reg.GetObject(ldTranslator)->SetColumnsInfo(cols);
  // The other languages of a record come from the data service.
  reg.SetServiceFetcher([](const std::string&, const std::string&, const std::string& language) {
    EXPECT_EQ(language, "ALL");
    return std::optional<std::string>(
        R"([{"id":9,"lang":"CZ","data":{"n":"k","t":"Ano","typ":"5"}},{"id":9,"lang":"EN","data":{"n":"k2","t":"Yes","typ":"1"}}])");
  });
  ASSERT_EQ(reg.AddTable(ldLngTemp), ldLngTemp);
  Put(ldTranslator, R"([{"id":9,"data":{"n":"k","t":"Ano","typ":"5"}}])");
  auto d = Open(ldTranslator, 9, true);
  ASSERT_TRUE(d->PerLanguage);
  ASSERT_EQ(d->RecordCount, 2) << "CZ and EN are marked in use, SK is not";
  EXPECT_EQ(d->Records[1].Lang, "EN");
  EXPECT_EQ(d->Records[1].Document.at("t"), "Yes");
  // The fetched EN row says "1", but the first document's "5" wins because the column is not
  // marked per language.
  EXPECT_EQ(d->Records[1].Document.at("typ"), "5") << "fields without languages follow the first document";
  EXPECT_EQ(d->GetObjectL("EN").Document.at("t"), "Yes");
  // Asking for a language without a document yields a null document instead of an error.
  EXPECT_TRUE(d->GetObjectL("SK").Document.is_null());
}

}  // namespace
