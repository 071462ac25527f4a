// Table creation from the catalogue's creation texts.
#include "store/store_tables.h"

#include <array>
#include <string>

#include "store/sqlite_store.h"
#include "store/table_catalogue.h"

bool MadeAtEveryStart(int value) {
  if (value < 0 || value >= kLoadDataCount) return false;
  const TCatalogueEntry& entry = CatalogueEntry(value);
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
  SqliteStore::Transaction transaction(store);
  store.ExecuteBatch(TableCreateSql(value));
  transaction.Commit();
}

void CreateMissingStoreTables(const SqliteStore& store, std::span<const LoadData> values) {
  std::string batch;
  std::array<bool, kLoadDataCount> queued{};
  auto lock = store.Acquire();
  for (LoadData value : values) {
    if (queued[value] || !CatalogueEntry(value).HasTable() || StoreTableExists(store, value)) continue;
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
