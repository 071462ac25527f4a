// Snapshot import and export over database images.
#include "core/snapshot.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "foundation/log.h"
#include "foundation/scramble_phrases.h"
#include "foundation/tolva_exception.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/database_file.h"
#include "store/sqlite_store.h"
#include "store/store_tables.h"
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

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// One entry of a schema (table, index, view, trigger) with the statement that made it.
struct TSchemaEntry {
  std::string type, name, table, sql;
};

std::vector<TSchemaEntry> MainSchema(const SqliteStore& store) {
  std::vector<TSchemaEntry> entries;
  // Tables before indexes: the order in which they can be made again. SQLite's own tables stay out.
  auto s = store.Prepare(
      "SELECT type, lower(name), lower(tbl_name), sql FROM main.sqlite_master "
      "WHERE sql IS NOT NULL AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY type DESC, rowid");
  while (s.Step())
    entries.push_back({std::string(s.ColumnText(0)), std::string(s.ColumnText(1)), std::string(s.ColumnText(2)),
                       std::string(s.ColumnText(3))});
  return entries;
}

// The statements of a table and its indexes, in a comparable order.
std::vector<std::string> TableDefinition(const std::vector<TSchemaEntry>& schema, const std::string& table) {
  std::vector<std::string> sql;
  for (const auto& e : schema)
    if (e.table == table) sql.push_back(e.type + ":" + e.sql);
  std::sort(sql.begin(), sql.end());
  return sql;
}

// The schema entries of the statements that make a table of the catalogue and
// its indexes, written as SQLite keeps them (the statement without its ";").
std::vector<TSchemaEntry> ExpectedEntries(int value) {
  std::vector<TSchemaEntry> entries;
  const std::string batch = TableCreateSql(value);
  constexpr std::string_view kTable = "CREATE TABLE ", kIndex = "CREATE INDEX ", kOn = " ON ";
  for (std::size_t at = 0; at < batch.size();) {
    const std::size_t end = std::min(batch.find(';', at), batch.size());
    const std::string sql = batch.substr(at, end - at);
    at = end + 1;
    if (sql.rfind(kTable, 0) == 0) {
      const std::string name = Lower(sql.substr(kTable.size(), sql.find('(') - kTable.size()));
      entries.push_back({"table", name, name, sql});
    } else if (sql.rfind(kIndex, 0) == 0) {
      const std::size_t on = sql.find(kOn);
      if (on == std::string::npos) continue;
      const std::size_t tableAt = on + kOn.size();
      const std::string table = sql.substr(tableAt, sql.find_first_of(" (", tableAt) - tableAt);
      entries.push_back({"index", Lower(sql.substr(kIndex.size(), on - kIndex.size())), Lower(table), sql});
    }
  }
  return entries;
}

// The store's schema (as made) with the tables of the registry that it has not made
// yet, as they would be made: a fresh store can take an image without
// making its tables first.
std::vector<TSchemaEntry> SchemaToCompare(const TAllData& registry, const std::vector<TSchemaEntry>& made) {
  std::vector<TSchemaEntry> schema = made, tables, indexes;
  auto has = [](const std::vector<TSchemaEntry>& list, const std::string& table) {
    return std::any_of(list.begin(), list.end(), [&](const TSchemaEntry& e) { return e.table == table; });
  };
  for (int i = 0; i < registry.Count(); ++i) {
    const TBasicData* t = registry.GetObjectAt(i);
    if (t == nullptr) continue;
    const std::vector<TSchemaEntry> expected = ExpectedEntries(t->GetLoadData());
    if (expected.empty() || expected.front().type != "table" || has(schema, expected.front().table) ||
        has(tables, expected.front().table))
      continue;
    for (const auto& e : expected) (e.type == "table" ? tables : indexes).push_back(e);
  }
  schema.insert(schema.end(), tables.begin(), tables.end());
  schema.insert(schema.end(), indexes.begin(), indexes.end());
  return schema;
}

bool HasRows(const SqliteStore& store, const std::string& table) {
  try {
    return store.QueryText("SELECT 1 FROM main." + table + " LIMIT 1").has_value();
  } catch (const ETolvaException&) {
    return false;  // no such table in the store yet
  }
}

std::string Quoted(const std::string& name) {
  std::string q = "\"";
  for (char c : name) q += c == '"' ? std::string("\"\"") : std::string(1, c);
  return q + "\"";
}

// The image's empty tables that the start would make again exactly as they
// stand (same table, indexes and nothing else on them; as the store has them
// if it has them): kept as they are, not made a second time.
std::vector<std::string> EmptyTablesMadeAsAtStart(const SqliteStore& store, const std::vector<TSchemaEntry>& before,
                                                  const std::vector<TSchemaEntry>& image,
                                                  const std::vector<std::string>& taken) {
  std::vector<std::string> kept;
  for (int value = 0; value < kLoadDataCount; ++value) {
    if (!MadeAtEveryStart(value)) continue;
    const std::vector<TSchemaEntry> expected = ExpectedEntries(value);
    if (expected.empty() || expected.front().type != "table") continue;
    const std::string& name = expected.front().table;
    if (std::find(taken.begin(), taken.end(), name) != taken.end()) continue;
    const std::vector<std::string> definition = TableDefinition(image, name);
    if (definition.empty() || definition != TableDefinition(expected, name)) continue;
    const std::vector<std::string> inStore = TableDefinition(before, name);
    if (!inStore.empty() && inStore != definition) continue;
    if (HasRows(store, Quoted(name))) continue;
    kept.push_back(name);
  }
  return kept;
}

// A store whose snapshot tables are all empty (the import at start) takes the
// image as its main database whole: no row is copied. The store's other tables
// and their rows are carried over; a table whose definition differs between
// the image and the store makes the image unfit (false, store unchanged).
// Throws for an image SQLite cannot read; the store is put back first.
enum class TWholeImport { Done, Unfit, NotFresh };

TWholeImport ImportWhole(TAllData& registry, const SqliteStore& store, TCheckedDatabaseImage& checked,
                         std::vector<TBasicData*>& imported) {
  std::vector<TBasicData*> snapshotTables;
  std::vector<std::string> kept;  // tables whose rows are carried over
  const std::vector<TSchemaEntry> made = MainSchema(store);
  for (int i = 0; i < registry.Count(); ++i) {
    TBasicData* t = registry.GetObjectAt(i);
    if (t == nullptr) continue;
    const std::string name = Lower(t->SqlName());
    const bool exists =
        std::any_of(made.begin(), made.end(), [&](const TSchemaEntry& e) { return e.type == "table" && e.name == name; });
    const bool rows = exists && HasRows(store, t->SqlName());
    if (t->HasFlag(cfSnapshot)) {
      if (rows) return TWholeImport::NotFresh;
      snapshotTables.push_back(t);
    } else if (rows) {
      kept.push_back(t->SqlName());
    }
  }
  const std::vector<TSchemaEntry> before = SchemaToCompare(registry, made);
  for (std::size_t i = 0; i < kept.size(); ++i)
    store.Execute("CREATE TEMP TABLE tolva_keep" + std::to_string(i) + " AS SELECT * FROM main." + kept[i]);
  // Puts the previous main database back (its tables, then the carried rows).
  auto restore = [&] {
    ReplaceMainDatabase(store, TDatabaseImage());
    SqliteStore::Transaction transaction(store);
    for (const auto& e : before) store.Execute(e.sql);
    for (std::size_t i = 0; i < kept.size(); ++i)
      store.Execute("INSERT INTO main." + kept[i] + " SELECT * FROM temp.tolva_keep" + std::to_string(i));
    transaction.Commit();
  };
  auto dropKept = [&] {
    for (std::size_t i = 0; i < kept.size(); ++i) store.Execute("DROP TABLE IF EXISTS temp.tolva_keep" + std::to_string(i));
  };
  try {
    const bool readAlready = checked.readsThrough;
    ReplaceMainDatabase(store, std::move(checked.image));
    // A damaged file can pass its header and fail only on a later page read, after
    // it has become the store: it is read through once before anything is taken,
    // here unless the read-ahead did so on these bytes.
    if (!readAlready) {
      if (store.QueryText("PRAGMA quick_check") != std::optional<std::string>("ok"))
        throw ETolvaException(TError::Err_Unable_Read_File, {"snapshot", "damaged database"});
      // The read-through filled the page cache with every page (1.4 MB idle for
      // the demo data); the pages a window reads come back as it reads them.
      store.Execute("PRAGMA shrink_memory");
    }
    const std::vector<TSchemaEntry> after = MainSchema(store);
    std::vector<std::string> taken;
    for (TBasicData* t : snapshotTables) {
      const std::string name = Lower(t->SqlName());
      const auto definition = TableDefinition(after, name);
      if (definition.empty()) continue;
      if (definition != TableDefinition(before, name)) {
        restore();
        dropKept();
        return TWholeImport::Unfit;
      }
      taken.push_back(name);
      imported.push_back(t);
    }
    const std::vector<std::string> madeAlready = EmptyTablesMadeAsAtStart(store, before, after, taken);
    SqliteStore::Transaction transaction(store);
    // What the store does not keep from the file goes; what the file lacks is made as before.
    std::vector<std::string> gone;
    for (const auto& e : after) {
      const bool isTaken = std::find(taken.begin(), taken.end(), e.table) != taken.end() ||
                           std::find(madeAlready.begin(), madeAlready.end(), e.table) != madeAlready.end();
      if (e.type == "table" && !isTaken) store.Execute("DROP TABLE IF EXISTS main." + Quoted(e.name));
      else if (e.type == "view") store.Execute("DROP VIEW IF EXISTS main." + Quoted(e.name));
      else continue;
      gone.push_back(e.name);
    }
    // A dropped table or view takes its indexes and triggers along: what stays
    // is known without reading the schema again.
    std::vector<std::string_view> now;
    for (const auto& e : after)
      if (std::find(gone.begin(), gone.end(), e.table) == gone.end()) now.push_back(e.name);
    for (const auto& e : before)
      if (std::find(now.begin(), now.end(), e.name) == now.end()) store.Execute(e.sql);
    for (std::size_t i = 0; i < kept.size(); ++i)
      store.Execute("INSERT INTO main." + kept[i] + " SELECT * FROM temp.tolva_keep" + std::to_string(i));
    transaction.Commit();
  } catch (...) {
    imported.clear();
    restore();
    dropKept();
    throw;
  }
  dropKept();
  return TWholeImport::Done;
}

// Copies the snapshot tables of an attached image into the store's tables.
void ImportRows(TAllData& registry, const SqliteStore& store, TDatabaseImage image, std::vector<TBasicData*>& imported) {
  struct Detach {
    const SqliteStore& store;
    ~Detach() { DetachDatabase(store, kImportSchema); }
  } detach{store};
  AttachDatabaseImage(store, kImportSchema, std::move(image));
  imported = SnapshotTables(registry, AttachedTableNames(store, kImportSchema));
  SqliteStore::Transaction transaction(store);
  const std::string columns(kCopyColumnList);
  for (TBasicData* t : imported) {
    const std::string table = t->SqlName();
    store.Execute("INSERT INTO " + table + " (" + columns + ") SELECT " + columns + " FROM " +
                  std::string(kImportSchema) + "." + table);
  }
  transaction.Commit();
}

}  // namespace

bool ImportSnapshotFile(TAllData& registry, const std::string& path, std::string_view passPhrase) {
  std::error_code ec;
  if (!fs::exists(path, ec)) return false;
  auto image = ReadCheckedDatabaseImage(path, passPhrase);
  if (!image) {
    LogRefused(path, "cut off, damaged or not a database file");
    return false;
  }
  const SqliteStore* store = registry.State().Server.get();
  if (store == nullptr) return false;
  std::vector<TBasicData*> imported;
  try {
    auto lock = store->Acquire();
    const TWholeImport whole = ImportWhole(registry, *store, *image, imported);
    if (whole != TWholeImport::Done) {
      // A store that holds rows already, or a file of other table definitions: row by row.
      if (whole == TWholeImport::Unfit) image = ReadCheckedDatabaseImage(path, passPhrase);
      if (!image) return false;
      std::vector<LoadData> values;
      for (int i = 0; i < registry.Count(); ++i)
        if (const TBasicData* t = registry.GetObjectAt(i)) values.push_back(t->GetLoadData());
      CreateMissingStoreTables(*store, values);  // the rows go into the store's tables
      ImportRows(registry, *store, std::move(image->image), imported);
    }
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
    // The image is written with its free pages: what is dropped or deleted here is overwritten, not left in them.
    store->ExecuteBatch("PRAGMA main.secure_delete=ON");
    for (int i = 0; i < registry.Count(); ++i) {
      TBasicData* t = registry.GetObjectAt(i);
      if (t == nullptr) continue;
      if (!t->HasFlag(cfSnapshot)) {
        // A table the next start makes anyway goes in empty (its rows erased
        // under secure_delete), saving that start the work.
        if (MadeAtEveryStart(t->GetLoadData()) && store->TableExists(t->SqlName()))
          store->Execute("DELETE FROM " + t->SqlName());
        else
          store->Execute("DROP TABLE IF EXISTS " + t->SqlName());
      } else if (t->HasFlag(cfTwoSchemas)) {
        // The customer's own rows never go into the snapshot.
        store->Execute("DELETE FROM " + t->SqlName() + " WHERE id >= ?1", {kOwnIdBound});
      }
    }
    if (!Step(fault, TSnapshotStep::Pack)) return fail("the store could not be packed");
    if (fs::exists(path, ec)) {
      fs::remove(fallback, ec);
      if (!Step(fault, TSnapshotStep::Backup) || ::link(path.c_str(), fallback.c_str()) != 0)
        return fail("no fall-back copy " + fallback);
      backedUp = true;
    }
    if (!Step(fault, TSnapshotStep::Write) || !WriteStoreDatabaseFile(*store, path, DataFilePassPhrase()))
      return fail("cannot write " + path);
    if (!Step(fault, TSnapshotStep::Cleanup)) return fail("cleanup");
    fs::remove(fallback, ec);
    return true;
  } catch (const std::exception& e) {
    return fail(e.what());
  }
}
