// What one client may take of the service's database: memory for its
// conditions, the writers' lock during an import, the cost of a new ID; and
// a failed write that must not leave its transaction open for the next one.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>

#include "foundation/tolva_exception.h"
#include "service_database.h"
#include "sqlite_memory_budget.h"

namespace {
// Each test works on a real database file in a directory of its own. The name holds the process ID
// and the test's name, so parallel runs do not meet.
class DatabaseBounds : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("tolva-dbb-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    // Closes the database before its directory is removed.
    db_.reset();
    std::filesystem::remove_all(dir_);
  }
  // Must come first in a test: LiveRows uses the database opened here.
  TServiceDatabase& Open(TConditionLimits limits = {}) {
    db_ = std::make_unique<TServiceDatabase>((dir_ / "db.sqlite").string(), limits);
    db_->AddSchema("demo");
    db_->EnsureTable("demo", "items");
    return *db_;
  }
  // ID 0 asks WriteRow to give out a new ID; another value is stored as it is.
  static TServiceRow Row(std::int64_t id, std::string data = R"({"n":"x"})") {
    TServiceRow row;
    row.id = id;
    row.data = std::move(data);
    return row;
  }
  // Adds up the comparisons, so deleted rows, which RowsSince also returns, count as 0.
  std::size_t LiveRows(std::string_view table = "items") const {
    std::size_t live = 0;
    for (const auto& row : db_->RowsSince("demo", table, 0, "")) live += row.as_object().at("state") == 1;
    return live;
  }

  std::filesystem::path dir_;
  std::unique_ptr<TServiceDatabase> db_;
};

// The SQLite steps the writers' connection runs while `work` does.
template <class Work>
std::int64_t WriterSteps(const TServiceDatabase& db, Work work) {
  std::int64_t steps = 0;
  // The connection is shared by all writers. It is held until the trace is taken off again, so
  // that statements of other threads are not counted.
  auto lock = db.Store().Acquire();
  // The profile callback runs when a statement has finished. The final 0 leaves its counter
  // standing, so a statement that is used again reports its earlier steps too. The total can thus
  // come out too high but not too low, which suits a check against a ceiling.
  sqlite3_trace_v2(
      db.Store().Handle(), SQLITE_TRACE_PROFILE,
      [](unsigned, void* total, void* stmt, void*) {
        *static_cast<std::int64_t*>(total) +=
            sqlite3_stmt_status(static_cast<sqlite3_stmt*>(stmt), SQLITE_STMTSTATUS_VM_STEP, 0);
        return 0;
      },
      &steps);
  work();
  // Must happen before steps goes out of scope, since the callback writes to it through a pointer.
  sqlite3_trace_v2(db.Store().Handle(), 0, nullptr, nullptr);
  return steps;
}
}  // namespace

TEST_F(DatabaseBounds, AConditionHoldingManyLargeValuesIsRefusedAndHarmsNoOne) {
  // Without working budgets the limit set below would have no effect and the test would prove
  // nothing.
  ASSERT_TRUE(SqliteMemoryBudgetsActive());
  TConditionLimits limits;
  limits.memoryLimit = 8 << 20;
  auto& db = Open(limits);
  db.WriteRow("demo", "items", Row(0, R"({"n":")" + std::string(3 << 20, 'a') + "\"}"), "u", kFirstOwnID);
  // Each nested comparison keeps its own copy of the 3 MB text: about 60 MB.
  std::string nested = "''";
  // The text grows from the inside out: after two rounds it reads data > (data > ('')).
  for (int i = 0; i < 20; ++i) nested = "data > (" + nested + ")";
  // Sets the high-water mark back to the present use, so the later reading shows the peak of this
  // condition alone.
  sqlite3_memory_highwater(1);
  const auto before = sqlite3_memory_used();
  try {
    db.RowsWhere("demo", "items", nested, "");
    ADD_FAILURE() << "the condition ran";
  } catch (const ETolvaException& e) {
    // The reason is checked as well, so a condition refused for a syntax error would not pass.
    EXPECT_NE(std::string(e.what()).find("memory"), std::string::npos) << e.what();
  }
  // The ceiling is 24 MB, well under the 60 MB the condition would need if it ran.
  EXPECT_LT(sqlite3_memory_highwater(0) - before, 3 * limits.memoryLimit);
  // Nobody else notices: the writer writes, the next condition runs.
  EXPECT_NO_THROW(db.WriteRow("demo", "items", Row(0), "u", kFirstOwnID));
  EXPECT_EQ(db.RowsWhere("demo", "items", "data like '%aaa%'", "").size(), 1u);
  EXPECT_EQ(LiveRows(), 2u);
}

TEST_F(DatabaseBounds, AWriteThatRunsOutOfMemoryEndsItsTransaction) {
  auto& db = Open();
  const std::string big = R"({"n":")" + std::string(512 << 10, 'b') + "\"}";
  // About 15 MB together, more than the largest budget below, while a single row fits into the
  // larger ones.
  std::vector<TServiceRow> rows(30, Row(0, big));
  // Memory runs out at every point of a write and of an import in turn.
  for (std::int64_t budget : {0, 512, 2048, 8192, 32768, 131072, 524288, 1 << 20, 4 << 20}) {
    {
      // Ends with the inner block, so the checks after it run with normal memory again.
      const TSqliteMemoryBudget scarce(budget);
      try {
        // Whether this succeeds depends on the budget, and both outcomes are fine. What counts is
        // the state of the connection afterwards.
        db.WriteRow("demo", "items", Row(0, big), "u", kFirstOwnID);
      } catch (const std::exception&) {
      }
      try {
        db.ImportNewRecords("demo", "items", rows, budget % 2 == 0, "u", kFirstOwnID, {});
      } catch (const std::exception&) {
      }
    }
    // Non-zero means that no transaction is open. One left behind would swallow the next write or
    // make it fail.
    EXPECT_NE(sqlite3_get_autocommit(db.Store().Handle()), 0) << "budget " << budget;
    EXPECT_NO_THROW(db.WriteRow("demo", "items", Row(0), "u", kFirstOwnID)) << "budget " << budget;
  }
}

TEST_F(DatabaseBounds, AWriteAlongsideAnImportStandsOrFallsWithIt) {
  auto& db = Open();
  db.EnsureTable("demo", "places");
  db.WriteRow("demo", "items", Row(0), "u", kFirstOwnID);
  db.WriteRow("demo", "places", Row(0), "u", kFirstOwnID);
  const std::vector<TServiceRow> rows(30, Row(0, R"({"n":")" + std::string(64 << 10, 'i') + "\"}"));
  // Handed to the import as its last argument, which runs it as part of the same unit of work.
  const auto addPlace = [&] { db.WriteRow("demo", "places", Row(0, R"({"n":"new"})"), "u", kFirstOwnID); };
  // The write alongside fails: the import is not stored either, nor its own part.
  EXPECT_THROW(db.ImportNewRecords("demo", "items", rows, true, "u", kFirstOwnID, {},
                                   [&] {
                                     // Writes first and throws afterwards, so there is something
                                     // to take back besides the imported rows.
                                     addPlace();
                                     throw std::runtime_error("the second part fails");
                                   }),
               std::exception);
  EXPECT_EQ(LiveRows("items"), 1u);
  EXPECT_EQ(LiveRows("places"), 1u);
  // Memory running out at any point of the import: both parts are stored or neither.
  const auto itemIDs = [&] {
    std::set<std::int64_t> ids;
    for (const auto& row : db.RowsSince("demo", "items", 0, ""))
      if (row.as_object().at("state") == 1) ids.insert(row.as_object().at("id").to_number<std::int64_t>());
    return ids;
  };
  for (std::int64_t budget : {0, 2048, 32768, 131072, 524288, 1 << 20, 4 << 20, 64 << 20}) {
    // The IDs are compared and not the number of rows: a successful import replaces the live rows,
    // so a second one again leaves 30, but under new IDs.
    const std::set<std::int64_t> before = itemIDs();
    const std::size_t places = LiveRows("places");
    {
      const TSqliteMemoryBudget scarce(budget);
      try {
        db.ImportNewRecords("demo", "items", rows, true, "u", kFirstOwnID, {}, addPlace);
      } catch (const std::exception&) {
      }
    }
    // Each side says whether its part was stored, and they must agree: both true or both false.
    EXPECT_EQ(itemIDs() != before, LiveRows("places") > places) << "budget " << budget;
  }
  db.ImportNewRecords("demo", "items", rows, true, "u", kFirstOwnID, {}, addPlace);
  // Exactly the imported rows: whatever was live before has been replaced, not added to.
  EXPECT_EQ(LiveRows("items"), rows.size());
  EXPECT_GT(LiveRows("places"), 1u);
}

TEST_F(DatabaseBounds, NewIDsComeFromACounterEvenWhenTheTopIDIsTaken) {
  auto& db = Open();
  std::vector<TServiceRow> rows;
  for (std::int64_t i = 0; i < 3000; ++i) rows.push_back(Row(kFirstOwnID + i));
  // With the last ID taken, highest ID plus one would be out of range, and looking for a gap
  // instead would be slow in a full table.
  rows.push_back(Row(kLastOwnID));
  db.ImportRows("demo", "items", rows);
  std::int64_t last = 0;
  const auto steps = WriterSteps(db, [&] {
    for (int i = 0; i < 20; ++i) last = db.WriteRow("demo", "items", Row(0), "u", kFirstOwnID).id;
  });
  // The import used offsets 0 to 2999, so the twenty writes get 3000 to 3019.
  EXPECT_EQ(last, kFirstOwnID + 3019);
  // The table holds 3001 rows, so a single pass over it for each new ID would go beyond 1000 steps
  // per write.
  EXPECT_LT(steps / 20, 1000) << "a new ID scanned the table";
  // An ID a client chose moves the counter past it.
  db.WriteRow("demo", "items", Row(kFirstOwnID + 5000), "u", kFirstOwnID);
  EXPECT_EQ(db.WriteRow("demo", "items", Row(0), "u", kFirstOwnID).id, kFirstOwnID + 5001);
}

TEST_F(DatabaseBounds, NewIDsFillGapsOnceTheRangeIsUsedUp) {
  auto& db = Open();
  // kLastOwnID alone does not use up the range, as the test before shows; here kLastOwnID - 1 is
  // taken too, so nothing is left after it.
  db.ImportRows("demo", "items",
                {Row(kFirstOwnID), Row(kFirstOwnID + 1), Row(kFirstOwnID + 3), Row(kLastOwnID - 1), Row(kLastOwnID)});
  // The lowest free ID comes first: offsets 0, 1 and 3 are taken, so 2 is filled, then 4, then 5.
  EXPECT_EQ(db.WriteRow("demo", "items", Row(0), "u", kFirstOwnID).id, kFirstOwnID + 2);
  EXPECT_EQ(db.WriteRow("demo", "items", Row(0), "u", kFirstOwnID).id, kFirstOwnID + 4);
  EXPECT_EQ(db.WriteRow("demo", "items", Row(0), "u", kFirstOwnID).id, kFirstOwnID + 5);
}

TEST_F(DatabaseBounds, ALargeImportLetsOtherWritersInAndShowsAllOrNothing) {
  auto& db = Open();
  db.EnsureTable("demo", "other");
  for (int i = 0; i < 50; ++i) db.WriteRow("demo", "items", Row(0), "u", kFirstOwnID);
  std::vector<TServiceRow> rows(20000, Row(0, R"({"nazev_prod":"imported"})"));
  std::atomic<bool> running{true};
  auto import = std::async(std::launch::async, [&] {
    const auto n = db.ImportNewRecords("demo", "items", rows, true, "u", kFirstOwnID, {});
    running = false;
    return n;
  });
  int writesDuring = 0;
  std::set<std::size_t> seen;
  while (running) {
    // Goes to another table, so that these writes do not change the number of items being watched.
    db.WriteRow("demo", "other", Row(0), "u", kFirstOwnID);
    // Asked again after the write: one that was let in only when the import had finished does not
    // count.
    if (running) ++writesDuring;
    // Taken while the import is at work: a reader must see the 50 old rows or the 20000 new ones,
    // not a mixture.
    seen.insert(LiveRows());
  }
  EXPECT_EQ(import.get(), 20000);
  EXPECT_GT(writesDuring, 5) << "other writers waited for the whole import";
  for (auto n : seen) EXPECT_TRUE(n == 50 || n == 20000) << n << " rows seen half-way";
  EXPECT_EQ(LiveRows(), 20000u);
  // A client that pulled before learns of every deletion and every new row.
  std::size_t deleted = 0, added = 0;
  std::set<std::int64_t> stamps;
  // Reading from 0 gives the deleted rows as well, with state 0, so this is what a client would
  // receive: 50 deletions and 20000 new rows.
  for (const auto& row : db.RowsSince("demo", "items", 0, "")) {
    const auto& o = row.as_object();
    (o.at("state") == 0 ? deleted : added) += 1;
    stamps.insert(o.at("lastmodifieddate").as_int64());
  }
  EXPECT_EQ(deleted, 50u);
  EXPECT_EQ(added, 20000u);
  // 20050 different stamps. If two changes shared one, a client that had pulled up to that stamp
  // could miss the second.
  EXPECT_EQ(stamps.size(), deleted + added) << "every change has a stamp of its own";
  // The next write's stamp follows them all.
  EXPECT_GT(db.WriteRow("demo", "items", Row(0), "u", kFirstOwnID).lastModified, *stamps.rbegin());
}

TEST_F(DatabaseBounds, ConditionsBackToBackDoNotKeepTheLogGrowing) {
  TConditionLimits limits;
  limits.walLimit = 4 << 20;
  auto& db = Open(limits);
  // Eight rows of 1 MB give every condition some work to do, so that reads are under way most of
  // the time.
  for (int i = 0; i < 8; ++i)
    db.WriteRow("demo", "items", Row(0, R"({"n":")" + std::string(1 << 20, 'a') + "\"}"), "u", kFirstOwnID);
  db.EnsureTable("demo", "other");
  std::atomic<bool> writing{true};
  auto loop = [&] {
    while (writing) db.RowsWhere("demo", "items", "data like '%zzz%'", "");
  };
  // Two threads, so that their reads overlap. SQLite cannot start its write-ahead log afresh while
  // a reader still uses it, and with readers taking turns there might be no free moment.
  auto a = std::async(std::launch::async, loop), b = std::async(std::launch::async, loop);
  const auto wal = dir_ / "db.sqlite-wal";
  std::uintmax_t largest = 0;
  const std::string chunk = R"({"n":")" + std::string(64 << 10, 'w') + "\"}";
  for (int i = 0; i < 600; ++i) {  // about 40 MB written
    db.WriteRow("demo", "other", Row(0, chunk), "u", kFirstOwnID);
    largest = std::max(largest, std::filesystem::file_size(wal));
  }
  // Must come before the two get calls, which wait for the loops to end.
  writing = false;
  a.get();
  b.get();
  // The ceiling is 16 MB against roughly 40 MB written, so the log must have been started over in
  // between.
  EXPECT_LT(largest, 4u * static_cast<std::uintmax_t>(limits.walLimit)) << "the log was never reset";
}

TEST_F(DatabaseBounds, TheTimeLimitHoldsWithinOneLargeRow) {
  TConditionLimits limits;
  limits.timeLimit = std::chrono::milliseconds(200);
  // Each call's copy of the row stays in its own register: on a fast machine
  // the default memory budget would end the condition before the clock does.
  limits.memoryLimit = std::int64_t{1} << 30;
  auto& db = Open(limits);
  db.WriteRow("demo", "items", Row(0, R"({"n":")" + std::string(3900 << 10, 'a') + "\"}"), "u", kFirstOwnID);
  // Each call scans the whole row in a few VM steps: hundreds of calls
  // between two progress checks (a balanced sum, within SQLite's depth limit).
  const std::function<std::string(int)> sum = [&](int calls) -> std::string {
    // Splitting the calls in half keeps the nesting at about 12 levels for 2800 calls, where a
    // plain chain would be 2800 deep. Three calls become (J+(J+J)), with J for one JsonGet.
    return calls == 1 ? "JsonGet(data,'x')" : "(" + sum(calls / 2) + "+" + sum(calls - calls / 2) + ")";
  };
  const std::string condition = sum(2800) + " IS NULL";
  const auto start = std::chrono::steady_clock::now();
  try {
    db.RowsWhere("demo", "items", condition, "");
    ADD_FAILURE() << "the condition ran to its end";
  } catch (const ETolvaException& e) {
    // Tells the time limit from other refusals, such as the memory limit that was raised above for
    // this reason.
    EXPECT_NE(std::string(e.what()).find("time limit"), std::string::npos) << e.what();
  }
  const auto took = std::chrono::steady_clock::now() - start;
  // Allows 800 ms for a limit of 200 ms: room for a slow machine, but too little for a condition
  // that looks at the clock only between rows.
  EXPECT_LT(took, 4 * limits.timeLimit) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
}
