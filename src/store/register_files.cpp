// Opening and closing register files.
#include "store/register_files.h"

#include <chrono>
#include <thread>

#include "foundation/log.h"
#include "foundation/text_conversion.h"
#include "platform/event_pump.h"
#include "store/all_data.h"
#include "store/basic_data.h"
#include "store/result_table.h"
#include "store/service_client.h"
#include "store/table_catalogue.h"

namespace {
// A short pause that keeps the events flowing on the main thread.
void Delay(int ms) {
  // Sleeps only when PumpEvents returns false, so the pause still lasts when no events can be
  // pumped.
  if (!PumpEvents(ms)) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Gives missing column definitions one second chance: a 20 ms pause, one refresh, then a final
// look. There is no further retry.
bool HasColumns(TBasicData& table) {
  if (!table.ColumnsInfo().empty()) return true;
  Delay(20);
  table.RefreshColumnsInfo();
  return !table.ColumnsInfo().empty();
}
}  // namespace

// fileSlots is cleared first and filled only once both tables have columns, so earlier failures
// leave both slots ldNone. After a failed pull the tables stay registered and fileSlots names
// them, which lets the caller close the pair.
std::uint8_t OpenRegisterFile(TServiceClient& client, std::int64_t fileId, TFileSlots& fileSlots) {
  TAllData& tables = client.Registry();
  fileSlots = {};
  if (tables.OpenDataFileCount() >= kDataFileSlots) return kFileTooMany;
  const LoadData items = tables.AddTable(ldtable0, fileId);
  if (items == ldNone) return kFileUnknown;
  const LoadData list = tables.AddTable(AouListOf(items), fileId);
  if (list == ldNone) {
    // The two tables live and die as a pair; without this drop the items table would stay
    // registered with no list beside it.
    tables.DropTable(items);
    return kFileUnknown;
  }
  TBasicData* itemsTable = tables.GetObject(items);
  TBasicData* listTable = tables.GetObject(list);
  for (TBasicData* t : {itemsTable, listTable}) t->SetFlag(cfCustomerOnly, true);
  if (!HasColumns(*itemsTable) || !HasColumns(*listTable)) {
    CloseRegisterFile(tables, {items, list});
    return kFileNotLoaded;
  }
  fileSlots = {items, list};
  tables.MarkPulledTables();
  // Rows are announced one by one only after the first full load.
  for (TBasicData* t : {itemsTable, listTable}) t->SetFlag(cfRowMessages, false);
  // Starting from Error makes a client without an update thread end as kFileNotLoaded.
  TServiceResult pulled = TServiceResult::Error;
  if (THTTPUpdateThread* update = client.UpdateThread()) pulled = update->ForceUpdate(true, kOpenFilePullMs);
  for (TBasicData* t : {itemsTable, listTable}) t->SetFlag(cfRowMessages, true);
  // Cancel is the pull running out of time. It is logged here and then returned as kFileNotLoaded,
  // like every result other than Ok and NA.
  if (pulled == TServiceResult::Cancel)
    TTolvaLog::Write(TLogLevel::Error, "OpenRegisterFile", "Error OpenFile: UpdThread TimeOut");
  return pulled == TServiceResult::Ok || pulled == TServiceResult::NA ? kFileOpened : kFileNotLoaded;
}

std::uint8_t OpenRegisterFileByName(TServiceClient& client, const std::string& fileName, TFileSlots& fileSlots) {
  TBasicData* files = client.Registry().GetObject(ldFiles);
  if (!files) return kFileUnknown;
  auto rows = files->SelectIDs({"filename"}, {fileName}, 0);
  if (!rows || rows->RowCount() == 0) return kFileUnknown;
  std::vector<std::int64_t> ids;
  rows->GetIDs(ids);
  if (ids.empty()) return kFileUnknown;
  // When several rows carry the name, the first identifier returned decides.
  return OpenRegisterFile(client, ids.front(), fileSlots);
}

std::uint8_t CloseRegisterFile(TAllData& tables, const TFileSlots& fileSlots) {
  // Both drops run before their results are joined; calling them inside the && would skip the
  // items whenever the list failed.
  const bool listDropped = tables.DropTable(fileSlots.list);
  const bool itemsDropped = tables.DropTable(fileSlots.items);
  return listDropped && itemsDropped ? kFileOpened : kFileNotDropped;
}

void CloseRegisterFiles(TAllData& tables) {
  // Walks only the items slots and derives each list slot from them, so ldtable3 takes ldaou3 (N +
  // 50) with it.
  for (int value = ldtable49; value >= ldtable0; --value) {
    const auto ld = static_cast<LoadData>(value);
    if (!tables.GetObject(ld)) continue;
    // The try sits inside the loop so that an exception from one pair is logged and the next pair
    // still gets its turn.
    try {
      CloseRegisterFile(tables, {ld, AouListOf(ld)});
    } catch (const std::exception& e) {
      TTolvaLog::Write(TLogLevel::Error, "CloseRegisterFiles", e.what());
    }
  }
}

int OpenRegisterFileCount(const TAllData& tables) {
  int count = 0;
  // Counts items tables only, so a file with its pair of tables counts once.
  for (int value = ldtable0; value <= ldtable49; ++value)
    count += tables.GetObject(static_cast<LoadData>(value)) != nullptr;
  return count;
}

std::int64_t FileCompanyByName(TAllData& tables, const std::string& fileName) {
  TBasicData* files = tables.GetObject(ldFiles);
  if (!files) return 0;
  auto rows = files->Select({"filename"}, {fileName}, {"no"}, 0, std::string());
  if (!rows || rows->RowCount() == 0) return 0;
  const int column = rows->FieldIndex("no");
  if (column < 0) return 0;
  std::int64_t number = 0;
  return TryTextToInt64(rows->GetU(1, column), number) ? number : 0;  // row 0 holds the names
}
