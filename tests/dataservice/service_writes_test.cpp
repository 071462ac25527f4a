// Writes that must stay whole: IDs in the customer's range, one transaction
// per request, asynchronous operations on a bounded pool, seeds that stop on
// a broken number.
#include "service_fixture.h"

#include <fstream>
#include <mutex>

#include "foundation/tolva_exception.h"

namespace json = boost::json;
namespace fs = std::filesystem;

namespace {
// Sends writes to the service and checks what the database keeps afterwards, then tests the
// operation registry and the seed loader on their own. Row builds one record; several are joined
// with commas into one request, which is stored as one transaction. An ID of -1 or 0 asks for a
// new one, and WrittenID reads what was given. On the kDb endpoint the result comes in the answer;
// on the Script endpoint the answer holds an oid, which the tests poll after WaitIdle.
std::string Row(std::int64_t id, const std::string& name) {
  return json::serialize(json::object{{"t", "t2000001"}, {"s", "demo"}, {"id", id}, {"state", 1},
                                      {"data", json::array{json::object{{"name", name}}}},
                                      {"lang", "A"}});
}

std::int64_t WrittenID(const TServiceResponse& r, std::size_t n = 0) {
  // Rows come back in the order they were sent, so n picks the record at that place in the batch.
  // A missing field throws, which fails the test.
  return json::parse(r.body).at("result").at(0).at("Rows").at(n).at("id").as_int64();
}

// Virtual memory of this process in KiB.
long VmSizeKiB() {
  std::ifstream in("/proc/self/status");
  std::string line;
  // The line reads VmSize:, some blanks, a number and kB. Seven characters are skipped, and stol
  // passes the blanks and stops at the unit. Without such a line the result is 0.
  while (std::getline(in, line))
    if (line.rfind("VmSize:", 0) == 0) return std::stol(line.substr(7));
  return 0;
}
}  // namespace

using ServiceWrites = ServiceFixture;

TEST_F(ServiceWrites, IDsOutsideTheCustomersRangeAreRefused) {
  // The largest 64-bit number is included because adding one to it in a search for the next free
  // ID would overflow.
  for (const std::int64_t id : {std::int64_t{9223372036854775807}, kLastOwnID + 1}) {
    const auto r = Call(kDb, "updatedata", Row(id, "far"), "valid", "demo", "jana");
    EXPECT_EQ(r.status, 403) << id << " " << r.body;
  }
  auto r = Call(kDb, "updatedata", Row(kLastOwnID, "last"), "valid", "demo", "jana");
  ASSERT_EQ(r.status, 200) << r.body;
  // The top of the range is taken: a new record gets a free ID, nothing is replaced.
  r = Call(kDb, "updatedata", Row(-1, "one more"));
  EXPECT_EQ(r.status, 200) << r.body;
  // Taking the highest ID plus one would leave the range here, so the free ID must come from
  // below, and the record at kLastOwnID must still hold its first text.
  const auto kept = service_->Database().Row("demo", "t2000001", kLastOwnID);
  ASSERT_TRUE(kept);
  EXPECT_NE(kept->data.find("last"), std::string::npos);
}

TEST_F(ServiceWrites, NewRecordsNeverReplaceOthers) {
  const auto a = Call(kDb, "updatedata", Row(-1, "A") + "," + Row(-1, "B"));
  ASSERT_EQ(a.status, 200) << a.body;
  EXPECT_NE(WrittenID(a, 0), WrittenID(a, 1));
  const auto b = Call(kDb, "updatedata", Row(2000123, "C"));  // a new record with its own ID
  ASSERT_EQ(b.status, 200) << b.body;
  for (const auto& [id, name] : {std::pair{WrittenID(a, 0), "A"}, {WrittenID(a, 1), "B"}, {2000123, "C"}}) {
    const auto row = service_->Database().Row("demo", "t2000001", id);
    ASSERT_TRUE(row) << id;
    EXPECT_NE(row->data.find(name), std::string::npos) << id;
  }
}

TEST_F(ServiceWrites, ANewRecordInSeveralLanguagesIsOneRecord) {
  auto substance = [](std::int64_t id, const std::string& lang, const std::string& name) {
    return json::serialize(json::object{{"t", "eccs"}, {"s", "demo"}, {"id", id}, {"state", 1},
                                        {"data", json::array{json::object{{"t", name}}}}, {"lang", lang}});
  };
  auto rowsOf = [&](std::int64_t id) {
    return service_->Database().Store().QueryInt64("SELECT count(*) FROM " + QualifiedTable("demo", "eccs") +
                                                   " WHERE ID = ?", {id}).value_or(-1);
  };
  const auto made = Call(kDb, "updatedata",
                         substance(0, "CZ", "líh") + "," + substance(0, "SK", "lieh") + "," +
                             substance(0, "EN", "spirit"));
  ASSERT_EQ(made.status, 200) << made.body;
  const std::int64_t id = WrittenID(made);
  EXPECT_GE(id, kFirstOwnID);
  EXPECT_EQ(WrittenID(made, 1), id);
  EXPECT_EQ(WrittenID(made, 2), id);
  EXPECT_EQ(rowsOf(id), 3);

  // Two new records in one language are two records still.
  const auto two = Call(kDb, "updatedata", substance(-1, "CZ", "a") + "," + substance(-1, "CZ", "b"));
  ASSERT_EQ(two.status, 200) << two.body;
  // The language decides: CZ, SK and EN together made one record above, but a second CZ row can't
  // belong to the same record.
  EXPECT_NE(WrittenID(two, 0), WrittenID(two, 1));

  const auto gone = Call(kDb, "updatedata",
                         json::serialize(json::object{{"t", "eccs"}, {"s", "demo"}, {"id", id}, {"state", 0}}));
  ASSERT_EQ(gone.status, 200) << gone.body;
  EXPECT_EQ(rowsOf(id), 0) << "every language row goes with the record";
}

TEST_F(ServiceWrites, ABatchIsStoredWholeOrNotAtAll) {
  // A row that fails while being stored, after every check has passed.
  service_->Database().Store().ExecuteBatch(
      "CREATE TRIGGER refuse_boom BEFORE INSERT ON \"demo.t2000001\" "
      "WHEN NEW.Data LIKE '%boom%' BEGIN SELECT RAISE(ABORT, 'boom refused'); END;");
  // If the first row survived the failure of the second, it would have raised this highest ID.
  const auto before = service_->Database().MaxID("demo", "t2000001");
  for (const auto endpoint : {kDb, TServiceEndpoint::Script}) {
    const auto r = Call(endpoint, "updatedata", Row(-1, "first") + "," + Row(-1, "boom"));
    if (endpoint == TServiceEndpoint::Script) {
      // The Script endpoint only queues the batch, so the failure shows up when the oid is polled
      // and not in the first answer.
      service_->Operations().WaitIdle();
      const std::string oid(Payload(r).as_object().at("oid").as_string());
      const auto poll = Parse(Call(TServiceEndpoint::Oid, "oid", json::serialize(json::object{{"oid", oid}})));
      EXPECT_EQ(poll.state, TServiceResult::Error) << "no partial result of a batch that failed";
    } else {
      EXPECT_EQ(Parse(r).state, TServiceResult::Error) << r.body;
    }
    EXPECT_EQ(service_->Database().MaxID("demo", "t2000001"), before) << "the first row was not kept";
  }
}

TEST_F(ServiceWrites, OfTwoQueuedDeletesOfOneRowOnlyOneSucceeds) {
  const auto made = Call(kDb, "updatedata", Row(-1, "twice deleted"));
  ASSERT_EQ(made.status, 200) << made.body;
  const std::int64_t id = WrittenID(made);
  const std::string remove = json::serialize(
      json::object{{"t", "t2000001"}, {"s", "demo"}, {"id", id}, {"state", 0}, {"lang", "A"}});
  std::vector<std::string> oids;
  {
    // Both requests pass their check while the row is still there.
    auto writers = service_->Database().Store().Acquire();
    for (int i = 0; i < 2; ++i) {
      const auto r = Call(TServiceEndpoint::Script, "updatedata", remove);
      ASSERT_EQ(Parse(r).state, TServiceResult::Pending) << r.body;
      oids.emplace_back(Payload(r).as_object().at("oid").as_string());
    }
  }
  // The lock has been released by the end of the block above. Waiting while holding it would never
  // end, since the queued deletes need it to write.
  service_->Operations().WaitIdle();
  int ok = 0, failed = 0;
  for (const auto& oid : oids) {
    TServiceResult state = TServiceResult::Partial;  // the rows written come first, one by one
    // A poll may hand out one written row as Partial before the final state, so the loop goes on
    // until that changes. The limit of 10 keeps a stuck operation from hanging the test.
    for (int polls = 0; state == TServiceResult::Partial && polls < 10; ++polls)
      state = Parse(Call(TServiceEndpoint::Oid, "oid", json::serialize(json::object{{"oid", oid}}))).state;
    ok += state == TServiceResult::Ok;
    failed += state == TServiceResult::Error;
  }
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(failed, 1) << "a delete that found nothing to delete was reported as done";
  EXPECT_FALSE(service_->Database().Row("demo", "t2000001", id));
}

TEST(OperationRegistry, FinishedOperationsReleaseTheirThreadsAndAreForgotten) {
  // The registry reads its time from this shared value, so the test can move the clock forward
  // without waiting.
  auto now = std::make_shared<std::chrono::steady_clock::time_point>(std::chrono::steady_clock::now());
  TOperationRegistry registry([now] { return *now; });
  auto work = [](const TOperationRegistry::PartialSink&) { return json::value(1); };
  const long before = VmSizeKiB();
  for (int round = 0; round < 8; ++round) {
    // A customer each round: one customer's kept operations are capped lower.
    for (std::size_t i = 0; i < TOperationRegistry::kMaxUnfinished; ++i)
      ASSERT_FALSE(registry.Start("c" + std::to_string(round), work).empty()) << round << "/" << i;
    // Lets the round finish, so that the next one starts with no unfinished operations and isn't
    // refused by the bound.
    registry.WaitIdle();
  }
  // 256 operations nobody polled: a thread each would have kept its stack mapped.
  EXPECT_LT(VmSizeKiB() - before, 256 * 1024) << "KiB";
  EXPECT_EQ(registry.Held(), 8 * TOperationRegistry::kMaxUnfinished);
  *now += TOperationRegistry::kKeepFinished;
  // The clock now stands kKeepFinished later, which is enough for every finished result to be
  // dropped.
  EXPECT_EQ(registry.Held(), 0u);
}

TEST(OperationRegistry, OperationsOverTheBoundAreRefusedNotLost) {
  TOperationRegistry registry;
  std::mutex gate;
  // Taken before the first Start, so that every operation blocks on the gate and stays unfinished
  // while the bound is filled.
  std::unique_lock hold(gate);
  auto blocked = [&gate](const TOperationRegistry::PartialSink&) {
    std::lock_guard wait(gate);
    return json::value(1);
  };
  for (std::size_t i = 0; i < TOperationRegistry::kMaxUnfinished; ++i)
    ASSERT_FALSE(registry.Start("demo", blocked).empty());
  EXPECT_TRUE(registry.Start("demo", blocked).empty());
  // Must come before WaitIdle, which would otherwise wait forever for operations held at the gate.
  hold.unlock();
  registry.WaitIdle();
  EXPECT_FALSE(registry.Start("demo", blocked).empty());
}

TEST(SeedLoader, AMalformedNumberStopsTheLoadNamingFileAndRow) {
  const fs::path dir = fs::temp_directory_path() / ("tolva-seed-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "seed" / "demo");
  // Numbers may come as JSON numbers or as text, so "2000002" and "7" load. 20x0, an empty text
  // and 2000002.5 don't. The faulty value is in the second row each time, and rows are counted
  // from 1, hence the row 2 expected in the message.
  const struct {
    std::string rows;
    bool loads;
  } cases[] = {
      {R"([{"id": 2000001, "data": {}}, {"id": "2000002", "indexint": "7", "data": {}}])", true},
      {R"([{"id": 2000001, "data": {}}, {"id": "20x0", "data": {}}])", false},
      {R"([{"id": 2000001, "data": {}}, {"id": 2000002, "indexint": "", "data": {}}])", false},
      {R"([{"id": 2000001, "data": {}}, {"id": 2000002.5, "data": {}}])", false},
  };
  for (const auto& c : cases) {
    std::ofstream(dir / "seed" / "demo" / "things.json") << c.rows;
    fs::remove_all(dir / "data");
    TDataService service(TServiceConfig{dir / "data"});
    if (c.loads) {
      EXPECT_NO_THROW(LoadSeed(service.Database(), dir / "seed", service.FilesRoot())) << c.rows;
      continue;
    }
    try {
      LoadSeed(service.Database(), dir / "seed", service.FilesRoot());
      ADD_FAILURE() << "loaded: " << c.rows;
    } catch (const ETolvaException& e) {
      const std::string text = e.what();
      EXPECT_NE(text.find("things.json"), std::string::npos) << text;
      EXPECT_NE(text.find("row 2"), std::string::npos) << text;
    }
  }
  fs::remove_all(dir);
}
