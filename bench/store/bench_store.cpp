// Store benchmarks. Figures (name: value):
//   merge_time_ratio    MergeServiceRows of 100 000 product rows into an empty table,
//                       against Boost.JSON parsing plus a prepared INSERT in one transaction
//   jsonget_time_ratio  selects on one record field with JsonGet against json_extract
//   store_100k_rss_mb   memory of a store holding those rows
#include <malloc.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include <boost/json.hpp>

#include "support/bench_figures.h"
#include "support/bench_setup.h"
#include "support/product_answer.h"
#include "store/merge_rows.h"
#include "store/sqlite_store.h"
#include "store/store_tables.h"
#include "store/table_catalogue.h"

namespace {

// Runs fn in a child process and hands back the number it returns.
double InChild(const std::function<double()>& fn) {
  int fds[2];
  if (pipe(fds) != 0) std::exit(1);
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    const double value = fn();
    [[maybe_unused]] auto written = write(fds[1], &value, sizeof value);
    _exit(0);
  }
  close(fds[1]);
  double value = -1;
  if (read(fds[0], &value, sizeof value) != sizeof value) std::exit(1);
  close(fds[0]);
  waitpid(child, nullptr, 0);
  return value;
}

// Seconds of one run after an untimed setup. The warm-up of AlternateRatios
// leaves the heap faulted in (main keeps freed memory in the heap), so the
// figures compare the work done rather than first-touch page faults, which
// are costly on virtual machines and depend on what ran before.
template <typename Setup, typename Run>
double Timed(Setup setup, Run run) {
  auto state = setup();
  return Seconds([&] { run(*state); });
}

void Check(int rc, sqlite3* db) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
    std::exit(1);
  }
}

// The baseline: a strict parse of the whole answer, then one prepared INSERT per row.
void BaselineInsert(const SqliteStore& store, const std::string& answer) {
  const boost::json::value parsed = boost::json::parse(answer);
  const auto& values = parsed.at("values").as_array();
  const std::size_t fields = static_cast<std::size_t>(parsed.at("fieldCount").as_int64());
  auto lock = store.Acquire();
  sqlite3* db = store.Handle();
  Check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
  sqlite3_stmt* insert = nullptr;
  Check(sqlite3_prepare_v2(db,
                           "INSERT INTO MSDS(ID,Lang,Data,LastModifiedDate,IndexChar,IndexInt) "
                           "VALUES(?1,?2,?3,?4,?5,?6)",
                           -1, &insert, nullptr),
        db);
  std::string data;
  for (std::size_t i = fields; i + fields <= values.size(); i += fields) {
    data = boost::json::serialize(values[i + 1]);
    const auto& lang = values[i + 2].as_string();
    const auto& indexChar = values[i + 5].as_string();
    sqlite3_bind_int64(insert, 1, values[i].as_int64());
    sqlite3_bind_text(insert, 2, lang.data(), static_cast<int>(lang.size()), SQLITE_STATIC);
    sqlite3_bind_text(insert, 3, data.data(), static_cast<int>(data.size()), SQLITE_STATIC);
    sqlite3_bind_int64(insert, 4, values[i + 3].as_int64());
    sqlite3_bind_text(insert, 5, indexChar.data(), static_cast<int>(indexChar.size()), SQLITE_STATIC);
    sqlite3_bind_int64(insert, 6, values[i + 6].as_int64());
    Check(sqlite3_step(insert), db);
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
}

std::unique_ptr<SqliteStore> EmptyStore() {
  auto store = std::make_unique<SqliteStore>();
  CreateStoreTable(*store, ldMSDS);
  return store;
}

void Merge(const SqliteStore& store, const std::string& answer, bool knownIds) {
  std::int64_t stamp;
  TUpdateRecordArray actions;
  MergeServiceRows(store, ldMSDS, answer, stamp, actions, knownIds ? TMergeMode::Update : TMergeMode::Insert);
  if (actions.size() != kBenchRows) {
    std::fprintf(stderr, "merge gave %zu actions\n", actions.size());
    std::exit(1);
  }
}

double QuerySeconds(const SqliteStore& store, const std::string& sql, const std::string& value, int& rows) {
  return Seconds([&] {
    auto statement = store.Prepare(sql);
    statement.BindText(1, value);
    rows = 0;
    while (statement.Step()) ++rows;
  });
}

long StatusKb(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::string prefix = std::string(key) + ":";
  while (std::getline(status, line)) {
    if (line.rfind(prefix, 0) == 0) return std::stol(line.substr(prefix.size()));
  }
  return 0;
}

// The resident memory that the store adds once it holds the rows (measured
// in a child process; the answer text is there before and after).
double StoreMegabytes(const std::string& answer) {
  return InChild([&] {
    malloc_trim(0);
    const long before = StatusKb("VmRSS");
    SqliteStore store;
    CreateStoreTable(store, ldMSDS);
    Merge(store, answer, false);
    malloc_trim(0);
    return static_cast<double>(StatusKb("VmRSS") - before) / 1024.0;
  });
}

}  // namespace

int main() {
  // Fixed thresholds: freed memory stays in the heap for the next run.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  const std::string answer = MakeProductAnswer(kBenchRows);
  std::printf("# answer: %zu rows, %.1f MB\n", kBenchRows, static_cast<double>(answer.size()) / 1048576.0);
  // Memory first, while the heap holds no freed blocks for the store to reuse.
  TFigureRuns storeMb;
  for (int i = 0; i < kFigureRuns; ++i) storeMb.values.push_back(StoreMegabytes(answer));

  const auto baseline = [&] { return Timed(EmptyStore, [&](SqliteStore& s) { BaselineInsert(s, answer); }); };
  const TFigureRuns mergeInsert =
      AlternateRatios([&] { return Timed(EmptyStore, [&](SqliteStore& s) { Merge(s, answer, false); }); }, baseline);
  const TFigureRuns mergeUpdate = AlternateRatios(
      [&] {
        return Timed(
            [&] {
              auto store = EmptyStore();
              Merge(*store, answer, false);
              return store;
            },
            [&](SqliteStore& s) { Merge(s, answer, true); });
      },
      baseline);

  auto store = EmptyStore();
  Merge(*store, answer, false);
  const std::string field = kQueryField;
  int eqRows = 0, likeRows = 0;
  const TFigureRuns jsonGet = AlternateRatios(
      [&] {
        return QuerySeconds(*store, "SELECT ID FROM msds WHERE JsonGet(data,'" + field + "') = ?1", QueryValue(),
                            eqRows) +
               QuerySeconds(*store, "SELECT ID FROM msds WHERE JsonGet(data,'" + field + "') like ?1",
                            QueryPattern(), likeRows);
      },
      [&] {
        int rows = 0;
        return QuerySeconds(*store, "SELECT ID FROM msds WHERE json_extract(data,'$." + field + "') = ?1",
                            QueryValue(), rows) +
               QuerySeconds(*store, "SELECT ID FROM msds WHERE json_extract(data,'$." + field + "') like ?1",
                            QueryPattern(), rows);
      });
  std::printf("# equality matches %d rows, like %d rows\n", eqRows, likeRows);

  PrintFigure("merge_time_ratio", mergeInsert);
  PrintFigure("merge_update_time_ratio", mergeUpdate);
  PrintFigure("jsonget_time_ratio", jsonGet);
  PrintFigure("store_100k_rss_mb", storeMb, 1);
  return 0;
}
