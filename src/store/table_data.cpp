// TTableData: slot choice and the file's names.
#include "store/table_data.h"

#include <boost/json.hpp>

#include "store/all_data.h"
#include "store/app_state.h"
#include "store/doc_fields.h"
#include "store/sqlite_store.h"

namespace json = boost::json;

// Builds the table of one data file or of its workplace list. The row with that ID is read from
// the ldFiles table and its JSON parsed, then a slot is picked, and only then does the constructor
// run, so an early return leaves nothing behind. The constructor forms the service name from the
// row's file name and raises the registry's count of open data files; the destructor lowers it
// again.
std::unique_ptr<TTableData> TTableData::Create(TAllData& registry, std::int64_t fileId, LoadData value) {
  const bool dataFile = IsDataFileTable(value);
  if (!dataFile && !IsAouList(value)) return nullptr;
  if (dataFile && registry.OpenDataFileCount() >= kDataFileSlots) return nullptr;

  TBasicData* files = registry.GetObject(ldFiles);
  if (!files) return nullptr;
  const std::optional<std::string> data = files->Store().QueryText(
      "select data from " + files->SqlName() + " where id = ?", {fileId});
  if (!data) return nullptr;
  boost::system::error_code ec;
  const json::value doc = json::parse(*data, ec);
  if (ec) return nullptr;
  const TFileRow row{DocGetUTF8(doc, "name"), DocGetUTF8(doc, "filename"), DocGetInt64(doc, "no")};

  LoadData slot = value;
  if (dataFile) {
    slot = ldtable49;
    for (int n = 0; n < kDataFileSlots; ++n) {
      // A negative index marks a slot as free. With slots 0 and 1 taken the search stops at n = 2,
      // whichever data-file value the caller passed.
      if (registry.IndexOfLD(LdTable(n)) < 0) {
        slot = LdTable(n);
        break;
      }
    }
  }
  return std::unique_ptr<TTableData>(new TTableData(registry, fileId, slot, row));
}

TTableData::TTableData(TAllData& registry, std::int64_t fileId, LoadData slot, const TFileRow& row)
    : TVisualData(registry, TTableCreation::Now, slot), fileId_(fileId), fileNumber_(row.number), fileName_(row.name) {
  SetServiceName(IsDataFileTable(slot) ? row.fileName : row.fileName + "_aoulist");
  SetSchema(1, State().CustomerCode);
  RefreshColumnsInfo();
  // Counted last: a constructor that fails above leaves the count as it was.
  if (IsDataFileTable(slot)) registry.ChangeOpenDataFileCount(+1);
}

TTableData::~TTableData() {
  if (IsDataFileTable(GetLoadData())) Registry().ChangeOpenDataFileCount(-1);
}
