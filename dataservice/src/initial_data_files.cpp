// Initial data files: the service's global rows merged into a store of the
// client's own tables, then written as the client writes its snapshot.
#include "initial_data_files.h"

#include <boost/json.hpp>
#include <algorithm>
#include <cctype>
#include <set>

#include "foundation/scramble_phrases.h"
#include "foundation/tolva_exception.h"
#include "service_database.h"
#include "store/database_file.h"
#include "store/merge_rows.h"
#include "store/sqlite_store.h"
#include "store/store_tables.h"
#include "store/table_catalogue.h"

namespace json = boost::json;
namespace fs = std::filesystem;

namespace {

struct SnapshotTable {
  LoadData value;
  std::string name;  // the service-side table name
};

// Snapshot tables that the global schema holds, apart into per-language and the rest.
void SplitTables(const TServiceDatabase& db, std::vector<SnapshotTable>& base, std::vector<SnapshotTable>& perLanguage) {
  // Walks the catalogue by number; each index is also the LoadData value kept in the entry.
  for (int v = 0; v < kLoadDataCount; ++v) {
    const TCatalogueEntry& e = CatalogueEntry(v);
    if (!e.HasTable() || !(e.Flags & cfSnapshot) || (e.Flags & (cfLocal | cfOnDemand))) continue;
    const std::string name = TableNameOf(v);
    // The catalogue may name tables that this database lacks; leaving them out here spares the
    // later queries from failing on them.
    if (!db.TableExists(kGlobalSchema, name)) continue;
    ((e.Flags & cfPerLanguage) ? perLanguage : base).push_back({static_cast<LoadData>(v), name});
  }
}

// Collects the union over all the tables, so a language with rows in just one of them still gets a
// file. The set removes duplicates and sorts, which fixes the order of the files.
std::set<std::string> LanguagesOf(const TServiceDatabase& db, const std::vector<SnapshotTable>& tables) {
  std::set<std::string> languages;
  for (const auto& t : tables) {
    auto s = db.Store().Prepare("SELECT DISTINCT Lang FROM " + QualifiedTable(kGlobalSchema, t.name));
    while (s.Step()) {
      std::string lang(s.ColumnText(0));
      // The code becomes part of a file name: letters and digits only.
      const bool plain = !lang.empty() && lang.size() <= 8 &&
                         std::all_of(lang.begin(), lang.end(), [](unsigned char c) { return std::isalnum(c); });
      // "DE" passes, while "pt-BR" is dropped for its hyphen. Rows under "A" give no file of their
      // own.
      if (plain && lang != "A") languages.insert(lang);
    }
  }
  return languages;
}

// Each call fills a new store, so no rows carry over from one file to the next.
void WriteFile(const TServiceDatabase& db, const std::vector<SnapshotTable>& tables, const std::string& language,
               const fs::path& path) {
  SqliteStore store;
  std::vector<LoadData> values;
  for (const auto& t : tables) values.push_back(t.value);
  // Creates the tables up front, before any rows are merged, so a table without rows is still
  // present in the file.
  CreateMissingStoreTables(store, values);
  for (const auto& t : tables) {
    const json::array rows = db.RowsSince(kGlobalSchema, t.name, 0, language);
    // MergeServiceRows needs both of these, but nothing here reads them afterwards; they start
    // afresh for each table.
    std::int64_t stamp = 0;
    TUpdateRecordArray actions;
    MergeServiceRows(store, t.value, json::serialize(rows), stamp, actions, TMergeMode::Insert);
  }
  // A failed write throws and so ends the whole build; files written before it stay in the folder.
  if (!WriteStoreDatabaseFile(store, path.string(), InitialDataPassPhrase()))
    throw ETolvaException(TError::Err_init, {"initial data file not written", path.string()});
}

}  // namespace

fs::path InitialDataFolder(const fs::path& filesRoot) { return filesRoot / std::string(kGlobalSchema) / "template"; }

// Returns bare file names, not paths, the base file first and then the languages in sorted order.
std::vector<std::string> BuildInitialDataFiles(const TServiceDatabase& db, const fs::path& folder) {
  std::vector<SnapshotTable> base, perLanguage;
  SplitTables(db, base, perLanguage);
  // Has to precede the first write; a folder that already exists is no error.
  fs::create_directories(folder);
  std::vector<std::string> written;
  // Written even when no base table was found, unlike the language files, which need at least one
  // accepted code.
  WriteFile(db, base, "", folder / "cache_base.synlz");
  written.push_back("cache_base.synlz");
  for (const std::string& language : LanguagesOf(db, perLanguage)) {
    const std::string name = "cache_" + language + ".synlz";
    WriteFile(db, perLanguage, language, folder / name);
    written.push_back(name);
  }
  return written;
}
