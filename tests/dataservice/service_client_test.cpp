// End to end: the store's service client (update pull, login, account switch,
// forced pulls) against the stand-in service on a loopback port.
#include <filesystem>
#include <fstream>

#include "service_client_fixture.h"
#include "store/account_routines.h"
#include "store/column_queries.h"
#include "store/record_saver.h"
#include "store/record_saver_exchange.h"
#include "store/result_table.h"

namespace json = boost::json;
using namespace service_client_test;

namespace {

// Walks one session in order: a pull with no user, two refused logins, a login, the account
// switch, a logout and a last pull. Each step builds on the state the one before it left, so the
// blocks cannot be reordered.
TEST_F(ServiceClientEndToEnd, PullBeforeAndAfterLoginAndLogout) {
  THTTPUpdateThread& pull = *client_->UpdateThread();
  // Before login: the global schema only, without a refusal.
  ASSERT_EQ(pull.ForceUpdate(true, 20000), TServiceResult::Ok) << pull.LastError();
  EXPECT_EQ(pull.HTTPStatus(), 200);
  EXPECT_EQ(Rows(ldLang), 3);
  const std::int64_t globalProducers = Rows(ldProducer);
  EXPECT_GT(globalProducers, 0);
  // A stamp other than "0" shows that the pull recorded how far it got, besides bringing rows.
  EXPECT_NE(tables_->GetObject(ldLang)->GetLastModifieddate(0), "0");

  // An empty and a wrong password both fail, and the check of Active after them shows that neither
  // attempt left a half signed-in user behind.
  EXPECT_FALSE(LoginUser(*client_, nullptr, "jana", ""));
  EXPECT_FALSE(LoginUser(*client_, nullptr, "jana", "wrong"));
  EXPECT_FALSE(state_.User.Active);
  ASSERT_TRUE(LoginUser(*client_, nullptr, "jana", "jana123"));
  EXPECT_TRUE(state_.User.Active);
  EXPECT_EQ(state_.User.UserName, "jana");
  EXPECT_GT(state_.User.Id, 0);
  EXPECT_EQ(client_->Pool().Count(), 1) << "the login thread is removed again";

  // After login the customer's schemas follow.
  SwitchAccount(*client_);
  // The state is read straight after SwitchAccount with no wait between, so the switch has to
  // return with its pull already finished.
  EXPECT_EQ(pull.State(), TServiceResult::Ok) << pull.LastError();
  // SetUp adds the language and producer tables alone, so ldFiles exists here because the sign-in
  // added it. The assertion comes first because Rows dereferences the table pointer.
  ASSERT_NE(tables_->GetObject(ldFiles), nullptr);
  EXPECT_EQ(Rows(ldFiles), 2);
  EXPECT_EQ(Rows(ldCompany), 1);
  EXPECT_NE(state_.CurrentCompany, 0);
  EXPECT_EQ(TestConnection(*client_, nullptr, TReport::Show), R"({"http":"Ok","db":"Ok"})");
  EXPECT_TRUE(CheckConnection(*client_, TReport::Silent));

  EXPECT_TRUE(LogoutUser(*client_));
  EXPECT_FALSE(state_.User.Active);
  EXPECT_EQ(state_.User.UserName, "");
  ASSERT_EQ(pull.ForceUpdate(true, 20000), TServiceResult::Ok) << pull.LastError();
}

// The status bar follows the pull table by table, by the titles users know.
TEST_F(ServiceClientEndToEnd, PullProgressNamesEachTableByItsTitle) {
  // One column is enough to carry a title. The title goes into the columns before they are handed
  // to the table, and both happen before the pull whose messages are examined.
  TColumnsInfo columns(1);
  columns[0].FieldName = "t";
  SetColumnsTitle(columns, "Jazyky dat");
  tables_->GetObject(ldLang)->SetColumnsInfo(columns);
  ASSERT_EQ(client_->UpdateThread()->ForceUpdate(true, 20000), TServiceResult::Ok);
  // The predicate stays false, so this pumps events for the whole time limit and gives the queued
  // progress messages time to reach the inbox.
  testing_support::PumpEventsUntil([&] { return false; }, 100);
  // Keyed by caption, so a later message for the same table replaces the earlier detail. A table
  // without a message reads as an empty string below and fails the comparison with its title.
  std::map<std::string, std::string> details;
  for (auto& m : inbox_.messages) {
    if (m.message != WM_USER) continue;
    TThreadProgressInfo info;
    ReadProgressMessage(m, info);
    if (info.Kind == 1) details[info.Caption] = info.Detail;
  }
  EXPECT_EQ(details[tables_->GetObject(ldLang)->TableName()], "Jazyky dat");
  EXPECT_EQ(details[tables_->GetObject(ldProducer)->TableName()], tables_->GetObject(ldProducer)->ServiceName())
      << "without column definitions the service name stands in";
}

// Compares the row announcements with what a second client did: one update and one addition in the
// first pull, one deletion in the next. The row count goes from 1 to 2 and back to 1.
TEST_F(ServiceClientEndToEnd, ForcedPullBringsAnotherClientsChangesRowByRow) {
  ASSERT_TRUE(LoginUser(*client_, nullptr, "jana", "jana123"));
  SwitchAccount(*client_);
  ASSERT_EQ(Rows(ldCompany), 1);
  // Lets the announcements of the sign-in pull arrive, then drops them. TakeRows empties the whole
  // inbox, so the counts below start from zero.
  testing_support::PumpEventsUntil([] { return false; }, 50);
  inbox_.TakeRows(ldCompany);

  Save({{"t", "company"}, {"s", "demo"}, {"id", 2000001}, {"state", 1},
        {"data", json::array{json::object{{"n", "Demo Chemie a.s."}}}}, {"lang", "A"}});
  // The id -1 asks for a new row. The service picks the id and returns it in the answer, which is
  // an array of tables, each with its Rows.
  const json::value added = Save({{"t", "company"}, {"s", "demo"}, {"id", -1}, {"state", 1},
                                  {"data", json::array{json::object{{"n", "Nová firma"}}}}, {"lang", "A"}});
  const std::int64_t newId =
      added.as_array()[0].as_object().at("Rows").as_array()[0].as_object().at("id").as_int64();
  ASSERT_EQ(client_->UpdateThread()->ForceUpdate(true, 20000), TServiceResult::Ok);
  // Announcements arrive through the event queue after ForceUpdate has returned, so they have to
  // be waited for. Each comparison adds 0 or 1, and two row messages, for the update and the
  // addition, end the wait.
  ASSERT_TRUE(testing_support::PumpEventsUntil([&] {
    std::size_t n = 0;
    for (const auto& m : inbox_.messages) n += m.message == WM_ROW_UPDATE;
    return n >= 2;
  }));
  EXPECT_EQ(inbox_.TakeRows(ldCompany),
            (std::vector<TUpdateRecord>{{uaUpdated, 2000001}, {uaAdded, newId}}));
  EXPECT_EQ(Rows(ldCompany), 2);

  // State 0 deletes the row, so no data is sent with it.
  Save({{"t", "company"}, {"s", "demo"}, {"id", newId}, {"state", 0}});
  ASSERT_EQ(client_->UpdateThread()->ForceUpdate(true, 20000), TServiceResult::Ok);
  // The earlier TakeRows cleared the inbox, so the first row message seen here belongs to the
  // deletion.
  ASSERT_TRUE(testing_support::PumpEventsUntil([&] {
    for (const auto& m : inbox_.messages)
      if (m.message == WM_ROW_UPDATE) return true;
    return false;
  }));
  EXPECT_EQ(inbox_.TakeRows(ldCompany), (std::vector<TUpdateRecord>{{uaDeleted, newId}}));
  EXPECT_EQ(Rows(ldCompany), 1);
}

// The pull saw the service gone; it is back before the next pull. A save
// goes out and is taken instead of being refused on the old answer.
TEST_F(ServiceClientEndToEnd, SaveAfterTheServiceCameBackBeforeThePull) {
  SignIn("admin", "admin123");
  const std::unique_ptr<IRecordSaver> saver = DirectRecordSaverFactory(*client_)(*tables_);
  ASSERT_NE(saver, nullptr);
  // The port is noted before the stop because the client keeps the address it was given in SetUp.
  // A server on another port would not be found again.
  const std::uint16_t port = server_->Port();
  server_->Stop();
  // The outcome of this pull is not examined. The wait below ends once the client itself reports
  // the connection as lost, which is the state the test needs.
  client_->UpdateThread()->ForceUpdate(false, 0);
  ASSERT_TRUE(testing_support::PumpEventsUntil([&] { return !CheckConnection(*client_, TReport::Silent); }, 20000));
  // Just the HTTP layer is replaced. The service behind it and its database live on, so the
  // signed-in user and row 2000001 are still there.
  server_ = std::make_unique<THttpServer>(*service_, THttpServerOptions{port, false, 8u << 20, 2});
  server_->Start();
  ASSERT_EQ(server_->Port(), port);

  // No pull has been forced since the restart, so the last one known to the client is the failed
  // one. The saver must still find the service reachable.
  EXPECT_TRUE(saver->Reachable(true));
  const std::string body = json::serialize(json::object{{"t", "company"},   {"s", "demo"},
                                                        {"id", 2000001},    {"state", 1},
                                                        {"data", json::array{json::object{{"n", "Demo Chemie a.s."}}}},
                                                        {"lang", "A"},      {"indexchar", ""},
                                                        {"indexint", 0}});
  EXPECT_TRUE(saver->Send("updatedata", body, "", true)) << saver->LastError();
  EXPECT_EQ(saver->HttpStatus(), 200);
}

TEST_F(ServiceClientEndToEnd, OtherLanguageAndHistoryThroughTheService) {
  ASSERT_TRUE(LoginUser(*client_, nullptr, "admin", "admin123"));
  // The tables are added before anything is loaded into them, since the calls below name them as
  // targets.
  ASSERT_EQ(tables_->AddTable(ldLngTemp), ldLngTemp);
  ASSERT_EQ(tables_->AddTable(ldChangeLog), ldChangeLog);
  ASSERT_EQ(tables_->AddTable(ldExtTranslator), ldExtTranslator);
  EXPECT_TRUE(tables_->LoadLanguageTable("EN", "tolva", ldExtTranslator, "translator"));
  EXPECT_GT(Rows(ldExtTranslator), 0);
  // The dossier phrases of another language, as the dossier texts fetch them.
  ASSERT_EQ(tables_->AddTable(ldExtDossierTranslate), ldExtDossierTranslate);
  EXPECT_TRUE(tables_->LoadLanguageTable("SK", "tolva", ldExtDossierTranslate, "dossier_translate"));
  auto oral = tables_->GetObject(ldExtDossierTranslate)->Select({"dttyp", "key"}, {"R", "oral"}, {"t"}, 0, {});
  ASSERT_EQ(oral->RowCount(), 1);
  EXPECT_EQ(oral->GetU(1, 0), "orálna");

  // A failed fetch is a failure by the return value, and the select is empty.
  auto rows = tables_->GetObject(ldProducer)->SelectLang({"id"}, {"1"}, {"id"}, 0, {}, "EN", "nosuchschema");
  ASSERT_NE(rows, nullptr);
  EXPECT_EQ(rows->RowCount(), 0);
  EXPECT_TRUE(tables_->FetchTable("requestdata", R"({"t":"producer","s":"acme","where":""})", ldLngTemp, "EN"));
  EXPECT_FALSE(tables_->GetHistory(ldProducer, "producer", "nosuchschema", 1, THistoryLog::Replace, TNoHistory::Answers));
}

TEST_F(ServiceClientEndToEnd, ResetDataPullsTheTablesAgain) {
  THTTPUpdateThread& pull = *client_->UpdateThread();
  ASSERT_EQ(pull.ForceUpdate(true, 20000), TServiceResult::Ok) << pull.LastError();
  const std::int64_t producers = Rows(ldProducer);
  // Without rows here, the equal count after the reset would also hold for a table that stayed
  // empty.
  ASSERT_GT(producers, 0);
  tables_->GetObject(ldProducer)->SetLastModifiedDate(0, "999999999999");  // only a reset brings rows back

  EXPECT_TRUE(ResetData(*client_, TResetTables::Pulled, TSnapshotReset::Keep));
  EXPECT_TRUE(pull.Active());
  EXPECT_EQ(pull.State(), TServiceResult::Ok) << pull.LastError();
  EXPECT_EQ(Rows(ldProducer), producers);
  EXPECT_EQ(Rows(ldLang), 3);
  EXPECT_NE(tables_->GetObject(ldProducer)->GetLastModifieddate(0), "999999999999");

  // The snapshot file only: it goes, and the tables stay as they are.
  state_.CachePath = dir_.string() + "/";
  // The temporary stream closes at the end of this statement, so the file is complete on disk
  // before ResetData runs.
  std::ofstream(dir_ / "cache") << "snapshot";
  EXPECT_TRUE(ResetData(*client_, TResetTables::Pulled, TSnapshotReset::Delete));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "cache"));
  EXPECT_EQ(Rows(ldProducer), producers);
}

TEST_F(ServiceClientEndToEnd, LanguageFeatures) {
  // The known languages come from the service, so a pull has to precede the checks. No login is
  // needed for it.
  ASSERT_EQ(client_->UpdateThread()->ForceUpdate(true, 20000), TServiceResult::Ok);
  EXPECT_TRUE(IsKnownLanguage(*tables_, "CZ", "tolva"));
  EXPECT_TRUE(RequireLanguage(*tables_, nullptr, "tolva", "EN", TReport::Show));
  // Language and feature must both match: an unknown language fails with a known feature, and a
  // known language fails with an unknown feature.
  EXPECT_FALSE(IsKnownLanguage(*tables_, "XX", "tolva"));
  EXPECT_FALSE(IsKnownLanguage(*tables_, "CZ", "nosuchfeature"));
  EXPECT_FALSE(RequireLanguage(*tables_, nullptr, "nosuchfeature", "CZ", TReport::Silent));
  EXPECT_FALSE(RequireLanguage(*tables_, nullptr, "tolva", "", TReport::Show));  // shown (here: logged), still false
}

}  // namespace
