// Snapshot benchmarks. Figures (name: value):
//   snapshot_save_time_ratio  writing the snapshot of a store holding 100 000 product rows,
//                             against "sqlite3 .backup" of the same database file followed by "lz4"
//   snapshot_load_time_ratio  importing that snapshot into a fresh store,
//                             against "lz4 -d" followed by opening the database and reading its rows
//   start_from_snapshot_ms    the data module's start in configuration mode from that snapshot to a
//                             ready store, with the data service down
#include <sqlite3.h>
#include <unistd.h>

#include <boost/json.hpp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "core/data_module.h"
#include "core/snapshot.h"
#include "foundation/scramble_phrases.h"
#include "foundation/tolva_crypt.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/file_data.h"
#include "store/sqlite_store.h"
#include "support/bench_figures.h"
#include "support/bench_setup.h"
#include "support/product_answer.h"

namespace fs = std::filesystem;

namespace {

// A snapshot table without own rows, standing in for the product rows.
constexpr LoadData kTable = ldAnnex;

// Seconds of one run after an untimed setup.
double Timed(const std::function<void()>& setup, const std::function<void()>& run) {
  setup();
  return Seconds(run);
}

void Shell(const std::string& command) {
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "failed: %s\n", command.c_str());
    std::exit(1);
  }
}

struct Store {
  Store() : reg(state) {
    reg.StoreOpened = true;
    reg.AddTable(kTable);
    reg.AddTable(ldLocalIni);
  }
  void Fill(const std::string& answer) {
    std::int64_t stamp = 0;
    TUpdateRecordArray actions;
    reg.GetObject(kTable)->MergeRows(answer, stamp, actions, TMergeMode::Insert);
  }
  tState state;
  TAllData reg;
};

// The same database as a file, for the command-line tools.
void BackupToFile(const SqliteStore& store, const std::string& path) {
  sqlite3* file = nullptr;
  sqlite3_open(path.c_str(), &file);
  auto lock = store.Acquire();
  sqlite3_backup* b = sqlite3_backup_init(file, "main", store.Handle(), "main");
  sqlite3_backup_step(b, -1);
  sqlite3_backup_finish(b);
  sqlite3_close(file);
}

std::int64_t CountRows(const std::string& path) {
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  sqlite3_stmt* s = nullptr;
  std::int64_t bytes = 0;
  // Every row read whole, as the import copies every row.
  sqlite3_prepare_v2(db, "SELECT id, data, lang, lastmodifieddate, indexchar, indexint FROM ANNEXVI", -1, &s, nullptr);
  while (sqlite3_step(s) == SQLITE_ROW) bytes += sqlite3_column_bytes(s, 1);
  sqlite3_finalize(s);
  sqlite3_close(db);
  return bytes;
}

}  // namespace

int main() {
  const fs::path dir = fs::temp_directory_path() / ("tolva-bench-snapshot-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "cache");
  const std::string answer = MakeProductAnswer(kBenchRows);
  const std::string snapshot = (dir / "cache" / kSnapshotName).string();

  // Save: our snapshot against sqlite3 .backup + lz4 of the same database file.
  std::unique_ptr<Store> store = std::make_unique<Store>();
  store->Fill(answer);
  const std::string dbFile = (dir / "base.db").string();
  BackupToFile(*store->state.Server, dbFile);
  const TFigureRuns save = AlternateRatios(
      [&] {
        return Timed([&] { store = std::make_unique<Store>(); store->Fill(answer); },
                     [&] { WriteSnapshotFile(store->reg, snapshot); });
      },
      [&] {
        return Seconds([&] {
          Shell("sqlite3 '" + dbFile + "' \".backup '" + (dir / "copy.db").string() + "'\"");
          Shell("lz4 -q -f '" + (dir / "copy.db").string() + "' '" + (dir / "copy.db.lz4").string() + "'");
        });
      });

  // Load: our import against lz4 -d + open and read.
  std::int64_t baseBytes = 0;
  const TFigureRuns load = AlternateRatios(
      [&] {
        return Timed([&] { store = std::make_unique<Store>(); },
                     [&] { ImportSnapshotFile(store->reg, snapshot, DataFilePassPhrase()); });
      },
      [&] {
        return Seconds([&] {
          Shell("lz4 -q -d -f '" + (dir / "copy.db.lz4").string() + "' '" + (dir / "restored.db").string() + "'");
          baseBytes = CountRows((dir / "restored.db").string());
        });
      });
  const std::int64_t imported = store->reg.GetObject(kTable)->Count();
  store.reset();

  // Start: configuration mode, the service at a port where nothing listens.
  fs::create_directories(dir / "settings");
  boost::json::object settings = DefaultSettingsDocument();
  settings["url"] = "http://127.0.0.1:9/";
  TolvaCrypt::WriteScrambledFile((dir / "settings" / "tolva.ini").string(), boost::json::serialize(settings),
                                 DataFilePassPhrase());
  bool ready = true;
  const TFigureRuns start = RepeatRuns([&] {
    TDataModuleOptions options;
    options.params = {"-config"};
    options.env = [](const std::string&) -> std::optional<std::string> { return std::nullopt; };
    options.dataFolder = dir.string();
    options.settingsFolder = (dir / "settings").string();
    options.proxySources = TProxySources{};
    options.startLog = false;
    std::unique_ptr<TDataModul> dm;
    const double took = Seconds([&] { dm = std::make_unique<TDataModul>(options); }) * 1000.0;
    ready = ready && dm->DatabaseReady() &&
            dm->Registry().GetObject(kTable)->RowCount() == static_cast<std::int64_t>(kBenchRows);
    dm->SetWriteSnapshot(false);
    return took;
  });
  fs::remove_all(dir);

  std::printf("# rows %lld imported, %lld bytes read by the baseline; start ready: %d\n",
              static_cast<long long>(imported), static_cast<long long>(baseBytes), ready ? 1 : 0);
  PrintFigure("snapshot_save_time_ratio", save);
  PrintFigure("snapshot_load_time_ratio", load);
  PrintFigure("start_from_snapshot_ms", start, 1);
  return imported == static_cast<std::int64_t>(kBenchRows) && ready ? 0 : 1;
}
