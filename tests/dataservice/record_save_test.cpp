// Editable records end to end: a product of a data file created, edited and
// deleted through "updatedata" against the stand-in service over HTTP, and
// two clients saving the same record one after the other.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "exchange_client.h"
#include "http_server.h"
#include "service_fixture.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/json_data.h"
#include "store/record_saver_exchange.h"
#include "store/result_table.h"

namespace json = boost::json;

namespace {

// One program's store with the data file t2000001 open, kept in step by full pulls.
struct ClientStore {
  // Pull looks each table up in reg and fails on one that is not there, so the tables are added
  // first and pulled afterwards. The data file comes last, when the templates and the file list
  // are already in the store.
  explicit ClientStore(Client c) : client(std::move(c)), reg(state) {
    state.CustomerCode = "demo";
    reg.StoreOpened = true;
    reg.AddTable(ldTableInfo);
    reg.AddTable(ldFiles);
    reg.GetObject(ldFiles)->SetSchema(1, "demo");
    Pull({{"tolva", "tableinfo"}, {"demo", "files"}});
    file = reg.AddTable(ldtable0, 2000001);
    Pull({{"demo", "t2000001"}});
  }

  // Builds one flat list with three entries for each table, for example "demo","t2000001",0, and
  // feeds the rows of each group in the answer to the table it names. The 0 asks for everything
  // and not just for later changes. The function stays void because ASSERT returns from it; a
  // failure ends this pull, while the calling code runs on.
  void Pull(const std::vector<std::pair<std::string, std::string>>& tables) {
    json::array payload;
    for (const auto& [schema, table] : tables) {
      payload.emplace_back(schema);
      payload.emplace_back(table);
      payload.emplace_back(0);
    }
    const std::string text = json::serialize(payload);
    // The payload is the bare list, so the brackets that the serialized array puts around it are
    // cut off.
    auto x = client.Run(TServiceEndpoint::Db, "requestupdate", text.substr(1, text.size() - 2));
    ASSERT_EQ(x.state, TServiceResult::Ok) << x.lastError;
    const json::value answer = json::parse(x.result);
    for (const auto& group : answer.as_array()) {
      const auto& g = group.as_object();
      TBasicData* table = reg.GetObject(std::string_view(g.at("table").as_string()));
      ASSERT_NE(table, nullptr) << g.at("table");
      // UpdateRows needs both variables, but nothing here reads them: since each pull is a full
      // one, no stamp has to be remembered.
      std::int64_t stamp = 0;
      TUpdateRecordArray actions;
      table->UpdateRows(json::serialize(g.at("Rows")), stamp, actions);
    }
  }

  std::unique_ptr<TJSONData> Open(std::int64_t id) { return Open(file, id); }
  // The factory is set for just the time of the creation and cleared again, so two ClientStore
  // objects in one test do not get each other's savers. The saver keeps this pointer in its
  // callback, so the ClientStore has to outlive the records it opened.
  std::unique_ptr<TJSONData> Open(LoadData table, std::int64_t id) {
    // Each record gets a saver of this client.
    SetRecordSaverFactory([this](TAllData&) {
      return std::make_unique<TExchangeRecordSaver>(
          [this](const std::string& function, const std::string& payload, const std::string& uploads) {
            // Make only prepares the exchange; the saver sends it through the transport. Uploads
            // are added to the request text when there are some, otherwise the text is left as it
            // was made.
            auto x = client.Make(TServiceEndpoint::Db, function, payload);
            if (!uploads.empty()) x.requestText = AppendUpload(x.requestText, uploads);
            return x;
          },
          CurlTransportFactory());
    });
    auto record = TJSONData::CreateFromTemplate(nullptr, "demo", reg.GetObject(table), id, TRecordLanguages::One, TWindowHandle());
    record->Silent = true;
    SetRecordSaverFactory({});
    return record;
  }

  std::string Field(std::int64_t id, const std::string& field) {
    auto rows = reg.GetObject(file)->SelectByID({field}, 0, id);
    return rows && rows->HasData() ? std::string(rows->GetU(1, 0)) : std::string("<none>");
  }

  Client client;
  // Declared before reg, which is constructed from it; members are built in this order and
  // destroyed in reverse.
  tState state;
  TAllData reg;
  LoadData file = ldNone;
};

class RecordSave : public ServiceFixture {
 protected:
  void SetUp() override {
    ServiceFixture::SetUp();
    server_ = std::make_unique<THttpServer>(*service_, THttpServerOptions{0, false, 1u << 20, 2});
    server_->Start();
  }
  void TearDown() override {
    // The server is built on *service_, so it has to go before the base class tears the fixture
    // down.
    server_.reset();
    ServiceFixture::TearDown();
  }
  Client As(const std::string& user) {
    Client c;
    c.url = server_->Url();
    c.user = user;
    return c;
  }
  std::string ServiceField(std::int64_t id, const std::string& field) {
    const auto row = service_->Database().Row("demo", "t2000001", id);
    if (!row) return "<none>";
    const json::value data = json::parse(row->data);
    const auto* v = data.as_object().if_contains(field);
    return v && v->is_string() ? std::string(v->as_string()) : std::string();
  }

  std::unique_ptr<THttpServer> server_;
};

TEST_F(RecordSave, CreateEditAndDeleteAProduct) {
  ClientStore a(As("admin"));
  ASSERT_EQ(a.file, ldtable0);
  const std::int64_t before = a.reg.GetObject(a.file)->Count();

  // -1 opens a new record from the template. The real id is known after the save, from RowActions.
  auto created = a.Open(-1);
  ASSERT_TRUE(created->Valid);
  // Quotes, accented letters and a percent sign have to survive the nested JSON and the way there
  // and back unchanged.
  created->SetValue(0, "nazev_prod", json::value(R"(Líh "technický" 96 %)"));
  created->SetValue(0, "items", json::parse(R"([[1,"96"],[33,"4"]])"));
  ASSERT_TRUE(created->Update(true)) << created->LastStatus;
  ASSERT_EQ(created->RowActions.size(), 1u);
  EXPECT_EQ(created->RowActions[0].Action, uaAdded);
  const std::int64_t id = created->RowActions[0].ID;
  EXPECT_GE(id, 2000000);
  // The save itself brings the new row into the client's store; no pull is made in between.
  EXPECT_EQ(a.reg.GetObject(a.file)->Count(), before + 1);
  EXPECT_EQ(a.Field(id, "nazev_prod"), R"(Líh "technický" 96 %)");
  EXPECT_EQ(ServiceField(id, "nazev_prod"), R"(Líh "technický" 96 %)");

  auto edited = a.Open(id);
  ASSERT_TRUE(edited->Valid);
  // The nested array must come back as JSON, not as its text, when the record is opened again from
  // the store.
  EXPECT_EQ(edited->Records[0].Document.at("items"), json::parse(R"([[1,"96"],[33,"4"]])"));
  edited->SetValue(0, "nazev_prod", json::value("Líh technický"));
  ASSERT_TRUE(edited->Update(true));
  EXPECT_EQ(edited->RowActions[0], (TUpdateRecord{uaUpdated, id}));
  EXPECT_EQ(a.Field(id, "nazev_prod"), "Líh technický");
  EXPECT_EQ(ServiceField(id, "nazev_prod"), "Líh technický");

  ASSERT_TRUE(edited->Delete(true));
  EXPECT_EQ(edited->RowActions[0], (TUpdateRecord{uaDeleted, id}));
  EXPECT_EQ(a.Field(id, "nazev_prod"), "<none>");
  EXPECT_EQ(ServiceField(id, "nazev_prod"), "<none>");

  // Deleting it again is refused by the service and reported, nothing changes.
  EXPECT_FALSE(edited->Delete(true));
  // LastStatus carries the service's own 404, and the count is back where it started: one row
  // added, one deleted, and the refused delete took nothing more.
  EXPECT_EQ(edited->LastStatus, 404);
  EXPECT_EQ(a.reg.GetObject(a.file)->Count(), before);
}

TEST_F(RecordSave, SecondClientSeesTheFirstChangeAfterThePull) {
  ClientStore a(As("admin"));
  ClientStore b(As("jana"));
  const std::int64_t id = 2000003;
  ASSERT_NE(a.Field(id, "nazev_prod"), "<none>");

  auto first = a.Open(id);
  first->SetValue(0, "nazev_prod", json::value("Saved by admin"));
  ASSERT_TRUE(first->Update(true));
  // b filled its store when it was constructed, before this save, so it still shows the old value.
  EXPECT_NE(b.Field(id, "nazev_prod"), "Saved by admin") << "not before the pull";
  b.Pull({{"demo", "t2000001"}});
  EXPECT_EQ(b.Field(id, "nazev_prod"), "Saved by admin");

  auto second = b.Open(id);
  // The second edit starts from the pulled value, so jana's save follows the admin's and does not
  // work from an outdated copy.
  EXPECT_EQ(second->Records[0].Document.at("nazev_prod"), "Saved by admin");
  second->SetValue(0, "nazev_prod", json::value("Saved by jana"));
  ASSERT_TRUE(second->Update(true)) << second->LastStatus;
  a.Pull({{"demo", "t2000001"}});
  EXPECT_EQ(a.Field(id, "nazev_prod"), "Saved by jana");
  EXPECT_EQ(ServiceField(id, "nazev_prod"), "Saved by jana");
}

// The demo register as a new user finds it: every record of every kind opens
// and saves back unchanged, and the service keeps what it had.
// A stored field the template does not name (the company's register fields,
// a product's "lzv") is kept too.
TEST_F(RecordSave, EveryDemoRecordOpensAndSavesUnchanged) {
  ClientStore a(As("admin"));
  // ldtable0 is already taken by the first file, so the value returned by AddTable, and not the
  // one passed in, is what stands for the second.
  const LoadData secondFile = a.reg.AddTable(ldtable0, 2000002);
  ASSERT_NE(secondFile, ldNone);
  const struct {
    LoadData table;
    const char* name;
  } kinds[] = {{a.file, "t2000001"},     {secondFile, "t2000002"},   {ldMSDS, "msds"},
               {ldCompany, "company"},   {ldAouPerson, "person"},       {ldStorage, "storage"},
               {ldDistributor, "distributor"}, {ldCars, "cars"}};
  for (const auto& kind : kinds) {
    // The two data files are registered already; the other kinds are added on their first turn.
    // The schema is set before the pull fills the table.
    if (!a.reg.GetObject(kind.table)) a.reg.AddTable(kind.table);
    a.reg.GetObject(kind.table)->SetSchema(1, "demo");
    a.Pull({{"demo", kind.name}});
    // Taken from the service before any record of this kind is saved, so it serves as the picture
    // to compare with afterwards.
    const json::array rows = service_->Database().RowsSince("demo", kind.name, 0, "");
    // Without rows the loop below would pass without having checked anything.
    ASSERT_FALSE(rows.empty()) << kind.name;
    for (const auto& row : rows) {
      const std::int64_t id = row.at("id").as_int64();
      auto record = a.Open(kind.table, id);
      ASSERT_TRUE(record->Valid) << kind.name << " " << id;
      EXPECT_TRUE(record->Update(true)) << kind.name << " " << id << ": " << record->LastStatus;
      const auto after = service_->Database().Row("demo", kind.name, id);
      ASSERT_TRUE(after) << kind.name << " " << id;
      // Every stored value is kept; the template may add its empty fields.
      const json::object saved = json::parse(after->data).as_object();
      // The comparison goes one way, from the stored fields to the saved ones. A lost or altered
      // value fails, while a field added by the template is not looked at.
      for (const auto& [field, value] : row.at("data").as_object()) {
        const auto* kept = saved.if_contains(field);
        EXPECT_TRUE(kept && *kept == value) << kind.name << " " << id << " lost " << std::string(field);
      }
    }
  }
}

}  // namespace
