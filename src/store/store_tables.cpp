// Table creation from the catalogue's creation texts.
#include "store/store_tables.h"

#include <array>
#include <string>
#include <string_view>
#include <unordered_set>

#include "store/sqlite_store.h"
#include "store/table_catalogue.h"

namespace {

// Creates and drops store tables from the catalogue: an entry tells whether a value has a table,
// TableCreateSql gives the text and the store runs it. The functions that create or drop take the
// store's lock before they look at the schema and keep it to the end, so no other thread can
// change the answer in between. The bulk path folds names itself, because it compares them in a
// set and not in SQL.
std::string FoldedName(std::string_view name) {
  std::string folded(name);
  for (char& c : folded)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return folded;
}

}  // namespace

bool MadeAtEveryStart(int value) {
  if (value < 0 || value >= kLoadDataCount) return false;
  const TCatalogueEntry& entry = CatalogueEntry(value);
  // Snapshot tables are ruled out before the on-demand bit is looked at. So 0x004 (ldTemp) passes
  // on the next line, 0x740 (ldCompany) gets through by cfCustomerOnly, and 0x044 (ldIni) fails.
  if (!entry.HasTable() || (entry.Flags & cfSnapshot)) return false;
  if (!(entry.Flags & cfOnDemand)) return true;
  // Data-file tables and lists come with their files.
  return (entry.Flags & cfCustomerOnly) && !IsDataFileTable(value) && !IsAouList(value);
}

bool StoreTableExists(const SqliteStore& store, int value) {
  const auto& entry = CatalogueEntry(value);
  if (!entry.HasTable()) return false;
  return store.TableExists(SqlTableName(entry.RecordClass));
}

void CreateStoreTable(const SqliteStore& store, int value) {
  auto lock = store.Acquire();
  if (!CatalogueEntry(value).HasTable() || StoreTableExists(store, value)) return;
  // The batch is a table and its indexes: a failure halfway rolls all of it back, so a table that
  // exists has its indexes too.
  SqliteStore::Transaction transaction(store);
  store.ExecuteBatch(TableCreateSql(value));
  transaction.Commit();
}

namespace {

// The main schema's table names, folded as COLLATE NOCASE folds them (ASCII only).
std::unordered_set<std::string> FoldedTableNames(const SqliteStore& store) {
  std::unordered_set<std::string> names;
  auto statement = store.Prepare("SELECT name FROM sqlite_master WHERE type='table'");
  while (statement.Step()) names.insert(FoldedName(statement.ColumnText(0)));
  return names;
}

}  // namespace

void CreateMissingStoreTables(const SqliteStore& store, std::span<const LoadData> values) {
  std::string batch;
  std::array<bool, kLoadDataCount> queued{};
  auto lock = store.Acquire();
  // One read of the schema for the whole list: asked table by table, it was a query each.
  const std::unordered_set<std::string> present = FoldedTableNames(store);
  for (LoadData value : values) {
    const TCatalogueEntry& entry = CatalogueEntry(value);
    // The set was read before the loop and does not see what the batch gains, so queued catches a
    // value listed twice; a second CREATE TABLE would fail the whole batch.
    if (queued[value] || !entry.HasTable() || present.contains(FoldedName(SqlTableName(entry.RecordClass)))) continue;
    queued[value] = true;
    batch += TableCreateSql(value);
  }
  if (batch.empty()) return;
  SqliteStore::Transaction transaction(store);
  store.ExecuteBatch(batch);
  transaction.Commit();
}

void DropStoreTable(const SqliteStore& store, int value) {
  auto lock = store.Acquire();
  if (!StoreTableExists(store, value)) return;
  store.DropTable(SqlTableName(CatalogueEntry(value).RecordClass));
}
