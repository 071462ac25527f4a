// Products of consignment-note lines.
#include "records/cmr_item.h"

#include "foundation/text_conversion.h"
#include "foundation/units_texts.h"
#include "store/all_data.h"
#include "store/basic_data.h"
#include "store/result_table.h"

namespace {
// LoadCMRItem reads these columns by position, 0 for "prod_id" to 6 for "hustota", so a change of
// order here must be made there too.
const std::vector<std::string> kFields = {"prod_id", "nazev_prod", "adr", "zpusob_skladovani", "jn", "baleni", "hustota"};
}  // namespace

int FindCMRItem(const TCMRItems& items, std::string_view productID) {
  for (std::size_t i = 0; i < items.size(); ++i)
    if (items[i].ProductID == productID) return static_cast<int>(i);
  return -1;
}

// Reads one row, finds or appends its item and refills it; a failed lookup returns before the list
// is touched.
int LoadCMRItem(TAllData& registry, TCMRItems& items, LoadData table, const std::string* productID,
                const std::string& lang, std::int64_t id) {
  TBasicData* products = registry.GetObject(table);
  if (!products) return -1;
  auto rows = productID ? products->Select({"prod_id"}, {*productID}, kFields, 0, "")
                        : products->SelectByID(kFields, 0, id);
  if (!rows || !rows->HasData()) return -1;
  const std::string code(rows->GetU(1, 0));
  int index = FindCMRItem(items, code);
  if (index < 0) {
    items.emplace_back();
    index = static_cast<int>(items.size()) - 1;
  }
  // Taken only after a possible append, which can move the items in memory.
  TCMRItem& item = items[static_cast<std::size_t>(index)];
  // Clears what an earlier load left, including the transport data, while the item keeps its
  // index.
  item = TCMRItem{};
  item.ProductID = code;
  item.Name = rows->GetU(1, 1);
  // The brackets are cut off below, so "[12]" becomes "12"; "[]" is too short for that and stays.
  item.ADRID = rows->GetU(1, 2);
  // A lookup may keep its one row as a JSON list.
  if (item.ADRID.size() > 2 && item.ADRID.front() == '[' && item.ADRID.back() == ']')
    item.ADRID = item.ADRID.substr(1, item.ADRID.size() - 2);
  item.Packaging = rows->GetU(1, 3);
  item.Unit = UnitName(rows->GetU(1, 4));
  item.Content = UTF8ToFloatAny(rows->GetU(1, 5));
  item.Density = UTF8ToFloatAny(rows->GetU(1, 6));
  // Comes last because it is given the unwrapped ADRID and the unit name set above.
  LoadADRInfo(registry, item.ADR, item.ADRID, item.Unit, TADRSource::Local, lang, {}, 0);
  return index;
}
