// TAllData: registration, removal and lookups of the table objects.
#include "store/all_data.h"

#include <boost/json.hpp>

#include "foundation/text_conversion.h"
#include "foundation/tolva_exception.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/columns_load_batch.h"
#include "store/file_data.h"
#include "store/sqlite_store.h"
#include "store/store_tables.h"
#include "store/table_catalogue.h"
#include "store/table_data.h"
#include "store/translator_lookup.h"
#include "store/visual_data.h"

namespace json = boost::json;

// Keeps the store's table objects and finds them by value, name or position. The vector owns the
// tables, while index_ and nameCache_ hold positions in it, with -1 for none; all three change
// together under lock_, so adding or removing a table must update each. Lookups take the lock
// shared and return plain pointers that stay valid only until the table is dropped. The installed
// loader and pull are guarded by hooksLock_ and copied out before they run, so they may call back
// into the registry.
TAllData::TAllData(tState& state) : state_(state) { index_.fill(-1); }

// The tables are moved out under the lock but destroyed after it is released. A table that looks
// something up while it is destroyed finds an empty registry instead of waiting for a lock its own
// thread holds.
TAllData::~TAllData() {
  std::vector<std::unique_ptr<TBasicData>> tables;
  {
    std::unique_lock lock(lock_);
    nameCache_.clear();
    tables.swap(tables_);
    index_.fill(-1);
  }
  // In position order.
  for (auto& t : tables) t.reset();
}

TBasicData* TAllData::GetObject(LoadData ld) const {
  // The range check has to come first, as ld is used directly as an array index.
  if (!IsValidLoadData(ld)) return nullptr;
  std::shared_lock lock(lock_);
  const int at = index_[ld];
  return at < 0 ? nullptr : tables_[static_cast<std::size_t>(at)].get();
}

TBasicData* TAllData::GetObject(std::string_view serviceName) const {
  std::shared_lock lock(lock_);
  auto it = nameCache_.find(std::string(serviceName));
  // A name whose table was dropped can stay in the cache with -1, so a found entry alone does not
  // prove there is a table.
  if (it == nameCache_.end() || it->second < 0) return nullptr;
  return tables_[static_cast<std::size_t>(it->second)].get();
}

TBasicData* TAllData::GetObjectAt(int index) const {
  std::shared_lock lock(lock_);
  if (index < 0 || index >= static_cast<int>(tables_.size())) return nullptr;
  return tables_[static_cast<std::size_t>(index)].get();
}

int TAllData::IndexOfLD(LoadData ld) const {
  if (!IsValidLoadData(ld)) return -1;
  std::shared_lock lock(lock_);
  return index_[ld];
}

// Can differ from the cached lookup when two tables share a name: with positions 2 and 5 this
// gives 2, while the cache holds 5, the one registered last.
TBasicData* TAllData::FindObject(std::string_view name) const {
  std::shared_lock lock(lock_);
  for (const auto& t : tables_)
    if (t->ServiceName() == name) return t.get();
  return nullptr;
}

int TAllData::Count() const {
  std::shared_lock lock(lock_);
  return static_cast<int>(tables_.size());
}

// Builds the table first and takes the lock just for registering it, since the constructors
// receive this registry and may use its lookups.
LoadData TAllData::AddTable(LoadData ld, std::int64_t fileId) {
  if (!IsValidLoadData(ld)) return ldNone;
  const TCatalogueEntry& entry = state_.Catalogue[ld];
  if (!entry.HasTable()) return ldNone;

  // Until the fixed tables are all registered, creation of the SQL table is put off; a table added
  // later gets it at once.
  const TTableCreation creation = StoreOpened ? TTableCreation::Now : TTableCreation::Later;
  std::unique_ptr<TBasicData> table;
  switch (entry.Kind) {
    case TTableKind::Visual: table = std::make_unique<TVisualData>(*this, creation, ld); break;
    case TTableKind::Basic: table = std::make_unique<TBasicData>(*this, creation, ld); break;
    // The settings-file table is created at once, as the settings file needs it.
    case TTableKind::File: table = std::make_unique<TFileData>(*this, TTableCreation::Now, ld); break;
    case TTableKind::DataFile: table = TTableData::Create(*this, fileId, ld); break;
    case TTableKind::None: break;
  }
  // Catches kinds without a class and a failed data-file creation, as well as a table that reports
  // another registry.
  if (!table || &table->Registry() != this) return ldNone;

  // Read back from the object, so that the index and the result follow the value the table itself
  // reports.
  const LoadData value = table->GetLoadData();
  if (entry.Flags & cfMergeHook)
    table->SetMergeHook([this](LoadData merged, const TUpdateRecordArray& rows) { AfterMerge(merged, rows); });
  std::unique_lock lock(lock_);
  // The lock was declared after table, so it is released before the rejected table is destroyed.
  if (index_[value] >= 0) return ldNone;  // one table per value
  tables_.push_back(std::move(table));
  const int at = static_cast<int>(tables_.size()) - 1;
  index_[value] = at;
  nameCache_[tables_.back()->ServiceName()] = at;
  return value;
}

// DropTableAt runs only when the value has a position; no table counts as success.
bool TAllData::DropTable(LoadData ld) {
  const int at = IndexOfLD(ld);
  return at < 0 || DropTableAt(at);
}

// Removes the SQL table first and the object second, so that a failed DROP leaves the registry
// unchanged.
bool TAllData::DropTableAt(int index) {
  TBasicData* table = GetObjectAt(index);
  if (!table) return true;
  const LoadData ld = table->GetLoadData();
  if (!(table->Flags() & cfSnapshot)) {
    try {
      // Held across both the drop and the check, and released before lock_ is taken below, so the
      // two locks are not nested here.
      auto storeLock = table->Store().Acquire();
      DropStoreTable(table->Store(), ld);
      // A table that still exists after the DROP counts as a failure, even if no exception was
      // thrown.
      if (StoreTableExists(table->Store(), ld)) return false;
    } catch (const ETolvaException&) {
      // The table keeps its rows: keep it registered so that nobody reuses
      // the slot with them.
      return false;
    }
  }
  // Declared outside the locked block so that the object outlives the lock; erasing it directly
  // would run its destructor while lock_ is held.
  std::unique_ptr<TBasicData> removed;
  {
    std::unique_lock lock(lock_);
    index_[ld] = -1;
    auto cached = nameCache_.find(table->ServiceName());
    // The entry is cleared only if it points to this position, because another table of the same
    // name may have taken it over.
    if (cached != nameCache_.end() && cached->second == index) cached->second = -1;
    removed = std::move(tables_[static_cast<std::size_t>(index)]);
    tables_.erase(tables_.begin() + index);
    // Tables behind the gap move up by one: after dropping position 3 of 0 to 5, the former 4 and
    // 5 become 3 and 4.
    Reindex(static_cast<std::size_t>(index));
  }
  removed.reset();
  return true;
}

// The caller must hold lock_ exclusively. For a shared name the later position wins, as in
// AddTable.
void TAllData::Reindex(std::size_t from) {
  for (std::size_t p = from; p < tables_.size(); ++p) {
    index_[tables_[p]->GetLoadData()] = static_cast<int>(p);
    nameCache_[tables_[p]->ServiceName()] = static_cast<int>(p);
  }
}

// A shared lock is enough, as the tables change here but the registry's own lists do not.
void TAllData::MarkPulledTables() {
  std::shared_lock lock(lock_);
  for (const auto& t : tables_) {
    const std::uint16_t flags = t->Flags();
    if (flags & (cfLocal | cfPulled)) continue;
    for (int slot = 0; slot < 2; ++slot) {
      // A table with both schemas empty is thus left unmarked and stays out of the update request.
      if (t->GetSchema(slot).empty()) continue;
      if (t->GetLastModifieddate(slot).empty()) t->SetLastModifiedDate(slot, "0");
      t->SetPulled(true);
    }
  }
}

void TAllData::RefreshColumnsInfo() {
  // Pointers are collected first and used without the lock, because the column loader receives
  // this registry and its lookups take lock_ themselves.
  std::vector<TBasicData*> tables;
  {
    std::shared_lock lock(lock_);
    for (const auto& t : tables_)
      if (t->GetLoadData() != ldTableInfo) tables.push_back(t.get());
  }
  const TColumnsLoadBatch batch(*this);
  for (TBasicData* t : tables) t->RefreshColumnsInfo();
}

json::array TAllData::UpdateRequestItems(TPulledSchemas schemas) const {
  json::array first, second;
  std::shared_lock lock(lock_);
  for (const auto& t : tables_) {
    const std::uint16_t flags = t->Flags();
    if (!(flags & cfPulled)) continue;
    const bool use0 = !(flags & cfCustomerOnly);
    // A plain table gives slot 0, a two-schema table both slots and a customer-only table slot 1.
    // With MainOnly slot 1 drops out, so customer-only tables add nothing.
    const bool use1 = schemas == TPulledSchemas::All && (flags & (cfTwoSchemas | cfCustomerOnly)) != 0;
    for (int slot = 0; slot < 2; ++slot) {
      if ((slot == 0 && !use0) || (slot == 1 && !use1)) continue;
      const std::string schema = t->GetSchema(slot);
      if (schema.empty()) continue;
      // Each entry is three flat values, such as "main", "units", 5, not a nested array; the
      // reader has to count in threes.
      json::array& out = slot == 0 ? first : second;
      out.emplace_back(schema);
      out.emplace_back(t->ServiceName());
      std::int64_t stamp = 0;
      // An empty or unreadable stamp is sent as 0, so one bad stamp does not stop the request.
      if (!TryTextToInt64(t->GetLastModifieddate(slot), stamp)) stamp = 0;
      out.emplace_back(stamp);
    }
  }
  // Appended last to keep the slot 0 entries ahead of the slot 1 entries, whatever the table
  // order.
  for (auto& v : second) first.push_back(std::move(v));
  return first;
}

TColumnsInfo TAllData::LoadColumns(const std::string& tableName, const std::string& language) {
  TColumnsLoader loader;
  {
    std::lock_guard lock(hooksLock_);
    loader = columnsLoader_;
  }
  // Runs on a copy, outside hooksLock_, so a slow load does not block the setters. With no loader
  // installed the result is an empty TColumnsInfo.
  return loader ? loader(*this, tableName, language) : TColumnsInfo{};
}

void TAllData::SetColumnsLoader(TColumnsLoader loader) {
  std::lock_guard lock(hooksLock_);
  columnsLoader_ = std::move(loader);
}

void TAllData::SetServiceFetcher(TServiceFetcher fetcher) {
  std::lock_guard lock(hooksLock_);
  serviceFetcher_ = std::move(fetcher);
}

int TAllData::OpenDataFileCount() const { return openDataFiles_.load(); }

void TAllData::ChangeOpenDataFileCount(int delta) {
  int current = openDataFiles_.load();
  // A failed exchange puts the fresh count into current, so the limit is worked out again from it.
  // A count of 1 with delta -3 ends at 0, which a plain atomic add could not ensure.
  while (!openDataFiles_.compare_exchange_weak(current, std::max(0, current + delta))) {
  }
}

bool TAllData::TranslationTableExists() const {
  TBasicData* translator = GetObject(ldTranslator);
  // Both are needed: a registered object may not have its SQL table yet.
  return translator && StoreTableExists(translator->Store(), ldTranslator);
}

std::string TAllData::TranslationText(std::string_view key) const {
  return TranslatorField(*this, std::string(key), "t").value_or(std::string());
}

// The order counts: stamps go back to "0", the pull fetches the definitions again and waits, and
// only then are the columns reloaded from them.
void TAllData::RefreshDefinitions() {
  if (!TranslationTableExists()) return;
  for (LoadData ld : {ldTableInfo, ldTranslator})
    if (TBasicData* t = GetObject(ld)) t->SetLastModifiedDate(0, "0");
  std::function<void()> pull;
  {
    std::lock_guard lock(hooksLock_);
    pull = forcedPull_;
  }
  // Called without hooksLock_, which is not recursive and which LoadColumns takes as well. If no
  // pull is installed, the columns are reloaded from the rows already there.
  if (pull) pull();
  RefreshColumnsInfo();
}

void TAllData::SetForcedPull(std::function<void()> pull) {
  std::lock_guard lock(hooksLock_);
  forcedPull_ = std::move(pull);
}
