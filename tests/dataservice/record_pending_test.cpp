// Editable records on the asynchronous path: "updatedata" started on the
// stand-in's script endpoint, answered "Pending" with an "oid" and polled by
// the service client's pending thread, with and without a result window.
#include "service_client_fixture.h"
#include "foundation/tolva_exception.h"
#include "store/json_data.h"
#include "store/record_saver_pending.h"
#include "store/result_table.h"

namespace service_client_test {
namespace {

class PendingSave : public ServiceClientEndToEnd {
 protected:
  void SetUp() override {
    ServiceClientEndToEnd::SetUp();
    SignIn("admin", "admin123");
    file_ = tables_->GetObject(ldtable0) ? ldtable0 : tables_->AddTable(ldtable0, 2000001);
    ASSERT_EQ(file_, ldtable0);
    // The templates and the data file's rows, as a full pull brings them.
    if (!tables_->GetObject(ldTableInfo)) {
      ASSERT_EQ(tables_->AddTable(ldTableInfo), ldTableInfo);
    }
    Pull(ldTableInfo, R"("tolva","tableinfo",0)");
    Pull(file_, R"("demo","t2000001",0)");
    ASSERT_GT(Rows(ldTableInfo), 0);
    ASSERT_GT(Rows(file_), 0);
  }

  void Pull(LoadData ld, const std::string& payload) {
    const auto rows = client_->FetchRows("requestupdate", payload, "CZ");
    ASSERT_TRUE(rows) << payload;
    std::int64_t stamp = 0;
    TUpdateRecordArray actions;
    tables_->GetObject(ld)->UpdateRows(*rows, stamp, actions);
  }

  std::unique_ptr<TJSONData> Open(std::int64_t id, const TWindowHandle& window = {}) {
    auto record = TJSONData::CreateFromTemplate(nullptr, "demo", tables_->GetObject(file_), id, TRecordLanguages::One, window);
    record->Silent = true;
    record->SetSaver(std::make_unique<TPendingRecordSaver>(*client_, 100, 20));
    record->SetProgressWindow(window);
    return record;
  }

  std::string Field(std::int64_t id, const std::string& field) {
    auto rows = tables_->GetObject(file_)->SelectByID({field}, 0, id);
    return rows && rows->HasData() ? std::string(rows->GetU(1, 0)) : std::string("<none>");
  }

  // Waits for the end record of the operation at the result window; partial
  // results of the rows written so far come before it.
  bool ResultArrived() {
    bool ended = false;
    return testing_support::PumpEventsUntil(
        [&] {
          for (auto& m : inbox_.messages) {
            if (m.message != WM_ASYNC_RESULT) continue;
            TThreadProgressInfo info;
            ReadProgressMessage(m, info);
            m.message = 0;  // read
            const auto state = static_cast<TServiceResult>(info.State);
            if (info.Kind != 4 && state != TServiceResult::Partial && state != TServiceResult::Pending) ended = true;
          }
          return ended;
        },
        20000);
  }

  LoadData file_ = ldNone;
};

TEST_F(PendingSave, CreateWaitingThenEditAndDeleteThroughTheResultWindow) {
  const std::int64_t before = Rows(file_);
  auto created = Open(-1);
  ASSERT_TRUE(created->Valid);
  created->SetValue(0, "nazev_prod", json::value(R"(Ředidlo "S 6005")"));
  ASSERT_TRUE(created->Saver()->IsPending());
  // Without a result window the send waits for the operation's end.
  ASSERT_TRUE(created->Update(false)) << created->Saver()->LastError();
  EXPECT_EQ(created->Failed(), 0);
  created->ApplyResponse();
  ASSERT_EQ(created->RowActions.size(), 1u);
  EXPECT_EQ(created->RowActions[0].Action, uaAdded);
  const std::int64_t id = created->RowActions[0].ID;
  EXPECT_EQ(Rows(file_), before + 1);
  EXPECT_EQ(Field(id, "nazev_prod"), R"(Ředidlo "S 6005")");
  EXPECT_EQ(created->LastStatus, 200);

  // With a result window the send returns at once and the end arrives there.
  inbox_.messages.clear();
  auto edited = Open(id, inbox_.window.Handle());
  ASSERT_TRUE(edited->Valid);
  edited->SetValue(0, "nazev_prod", json::value("Ředidlo S 6005"));
  ASSERT_TRUE(edited->Update(false));
  ASSERT_TRUE(ResultArrived());
  EXPECT_EQ(edited->Failed(), 0);
  edited->ApplyResponse();
  EXPECT_EQ(edited->RowActions[0], (TUpdateRecord{uaUpdated, id}));
  EXPECT_EQ(Field(id, "nazev_prod"), "Ředidlo S 6005");

  inbox_.messages.clear();
  ASSERT_TRUE(edited->Delete(false));
  ASSERT_TRUE(ResultArrived());
  EXPECT_EQ(edited->Failed(), 0);
  edited->ApplyResponse();
  EXPECT_EQ(edited->RowActions[0], (TUpdateRecord{uaDeleted, id}));
  EXPECT_EQ(Field(id, "nazev_prod"), "<none>");
  EXPECT_EQ(Rows(file_), before);
}

TEST_F(PendingSave, ARefusedOperationIsReportedAndChangesNothing) {
  const std::int64_t before = Rows(file_);
  auto gone = Open(2000003);
  ASSERT_TRUE(gone->Valid);
  ASSERT_TRUE(gone->Delete(false));
  gone->ApplyResponse();
  EXPECT_EQ(Rows(file_), before - 1);
  // The row is gone on the service: the operation ends in an error.
  EXPECT_FALSE(gone->Delete(false));
  EXPECT_NE(gone->Failed(), 0);
  EXPECT_THROW(gone->RaiseUpdateError(), ETolvaException);
  EXPECT_EQ(Rows(file_), before - 1);
}

}  // namespace
}  // namespace service_client_test
