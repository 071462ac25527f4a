// Snapshot import and export over database images.
#include "core/snapshot.h"

#include <unistd.h>

#include <filesystem>

#include "foundation/log.h"
#include "foundation/scramble_phrases.h"
#include "foundation/tolva_exception.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/database_file.h"
#include "store/sqlite_store.h"
#include "store/table_catalogue.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kImportSchema = "import";

void LogRefused(const std::string& path, const std::string& why) {
  TTolvaLog::Write(TLogLevel::Warning, "ImportSnapshot", "Refused " + path + ": " + why);
}

std::vector<TBasicData*> SnapshotTables(const TAllData& registry, const std::vector<std::string>& inFile) {
  std::vector<TBasicData*> tables;
  for (int i = 0; i < registry.Count(); ++i) {
    TBasicData* t = registry.GetObjectAt(i);
    if (t == nullptr || !t->HasFlag(cfSnapshot)) continue;
    std::string name = t->SqlName();
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (std::find(inFile.begin(), inFile.end(), name) != inFile.end()) tables.push_back(t);
  }
  return tables;
}

bool Step(const TSnapshotFault& fault, TSnapshotStep step) { return !fault || fault(step); }

}  // namespace

bool ImportSnapshotFile(TAllData& registry, const std::string& path, std::string_view passPhrase) {
  std::error_code ec;
  if (!fs::exists(path, ec)) return false;
  const auto image = ReadDatabaseFile(path, passPhrase);
  if (!image) {
    LogRefused(path, "cut off, damaged or not a database file");
    return false;
  }
  const SqliteStore* store = registry.State().Server.get();
  if (store == nullptr) return false;
  std::vector<TBasicData*> imported;
  try {
    auto lock = store->Acquire();
    struct Detach {
      const SqliteStore& store;
      ~Detach() { DetachDatabase(store, kImportSchema); }
    } detach{*store};
    AttachDatabaseImage(*store, kImportSchema, *image);
    imported = SnapshotTables(registry, AttachedTableNames(*store, kImportSchema));
    SqliteStore::Transaction transaction(*store);
    const std::string columns(kCopyColumnList);
    for (TBasicData* t : imported) {
      const std::string table = t->SqlName();
      store->Execute("INSERT INTO " + table + " (" + columns + ") SELECT " + columns + " FROM " +
                     std::string(kImportSchema) + "." + table);
    }
    transaction.Commit();
  } catch (const std::exception& e) {
    LogRefused(path, e.what());
    return false;
  }
  for (TBasicData* t : imported) {
    t->SetLastModifiedDate(0, {});
    t->Count();
  }
  return true;
}

bool WriteSnapshotFile(TAllData& registry, const std::string& path, const TSnapshotFault& fault) {
  const SqliteStore* store = registry.State().Server.get();
  if (store == nullptr) return false;
  const std::string fallback = path + kSnapshotFallbackSuffix;
  std::error_code ec;
  bool backedUp = false;
  auto fail = [&](const std::string& why) {
    TTolvaLog::Write(TLogLevel::Error, "SaveSnapshot", "Snapshot not written: " + why);
    // The old file is the one to start from next time. While "cache" is still
    // the old file (a hard link of the fall-back), renaming would do nothing.
    if (backedUp) {
      if (fs::equivalent(fallback, path, ec)) fs::remove(fallback, ec);
      else fs::rename(fallback, path, ec);
    }
    return false;
  };
  try {
    if (!Step(fault, TSnapshotStep::Prepare)) return fail("prepare");
    for (int i = 0; i < registry.Count(); ++i) {
      TBasicData* t = registry.GetObjectAt(i);
      if (t == nullptr) continue;
      if (!t->HasFlag(cfSnapshot)) {
        store->Execute("DROP TABLE IF EXISTS " + t->SqlName());
      } else if (t->HasFlag(cfTwoSchemas)) {
        // The customer's own rows never go into the snapshot.
        store->Execute("DELETE FROM " + t->SqlName() + " WHERE id >= ?1", {kOwnIdBound});
      }
    }
    const auto container = Step(fault, TSnapshotStep::Pack) ? PackStoreDatabase(*store) : std::nullopt;
    if (!container) return fail("the store could not be packed");
    if (fs::exists(path, ec)) {
      fs::remove(fallback, ec);
      if (!Step(fault, TSnapshotStep::Backup) || ::link(path.c_str(), fallback.c_str()) != 0)
        return fail("no fall-back copy " + fallback);
      backedUp = true;
    }
    if (!Step(fault, TSnapshotStep::Write) || !WriteDatabaseFile(path, *container, DataFilePassPhrase()))
      return fail("cannot write " + path);
    if (!Step(fault, TSnapshotStep::Cleanup)) return fail("cleanup");
    fs::remove(fallback, ec);
    return true;
  } catch (const std::exception& e) {
    return fail(e.what());
  }
}
