/*
 * Turns one safety data sheet record into display rows, each with a key, the raw value, a caption
 * and a readable text. The sheet is read as a JSON document, its members are filtered against two
 * sets of column descriptions, and the rows are collected in memory first. Only when at least one
 * row was collected is the shared transfer table emptied and refilled, so a successful call
 * replaces the rows of the one before.
 */
#include "records/msds_key_values.h"

#include <algorithm>
#include <boost/json.hpp>

#include "foundation/variant.h"
#include "records/cell_display_text.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/columns_info.h"
#include "platform/window_messages.h"
#include "store/json_data.h"

namespace json = boost::json;

namespace {
// Type code of a column shown even when its display text is empty.
constexpr std::uint8_t kAlwaysShownType = 6;

TVariant VariantOf(const json::value& v) {
  switch (v.kind()) {
    case json::kind::null: return TVariant::Null();
    case json::kind::bool_: return TVariant(v.as_bool());
    case json::kind::int64: return TVariant(v.as_int64());
    case json::kind::uint64: return TVariant(static_cast<std::int64_t>(v.as_uint64()));
    case json::kind::double_: return TVariant(v.as_double());
    case json::kind::string: return TVariant(std::string_view(v.as_string()));
    // Arrays and objects go on as their JSON text.
    default: return TVariant(json::serialize(v));
  }
}

// Zero and false are not empty here, so such fields can still get a row.
bool IsEmptyValue(const json::value& v) {
  if (v.is_null()) return true;
  if (v.is_string()) return v.as_string().empty();
  if (v.is_array()) return v.as_array().empty();
  if (v.is_object()) return v.as_object().empty();
  return false;
}

const TColumnInfo* Find(const TColumnsInfo& columns, std::string_view name) {
  auto it = std::find_if(columns.begin(), columns.end(), [&](const TColumnInfo& c) { return c.FieldName == name; });
  return it == columns.end() ? nullptr : &*it;
}
}  // namespace

bool MSDSKeyValueTable(TAllData& registry, TProductName name, std::int64_t id) {
  TBasicData* sheets = registry.GetObject(ldMSDS);
  TBasicData* transfer = registry.GetObject(ldMSDSTransfer);
  if (!sheets || !transfer) return false;
  auto record = TJSONData::CreateFromTemplate(nullptr, sheets->GetSchemaOfID(id), sheets, id, TRecordLanguages::One, TWindowHandle());
  if (!record || !record->Valid || record->Records.empty() || !record->Records[0].Document.is_object()) return false;
  const TColumnsInfo sheetColumns = sheets->ColumnsInfo();
  const TColumnsInfo itemColumns = registry.LoadColumns("table", registry.State().GetLanguage());
  json::array rows;
  std::int64_t position = 0;
  for (const auto& [key, value] : record->Records[0].Document.as_object()) {
    // Counted before anything is skipped, so the row id is the member's place in the document:
    // when the second of three members is skipped, the ids are 1 and 3.
    ++position;
    if (key == "kategorie" || key == "files" || key == "typ" || key == "blitems") continue;
    if (key == "nazev_prod" && name == TProductName::Without) continue;
    // The item columns decide whether a field can appear at all; the sheet's own column, where
    // there is one, only takes over how it is shown.
    const TColumnInfo* item = Find(itemColumns, key);
    if (!item || IsEmptyValue(value)) continue;
    // A numeric adr of 0 gives no row, although IsEmptyValue lets zero through.
    if (key == "adr" && value.is_number() && value.template to_number<double>() == 0) continue;
    const TColumnInfo* own = Find(sheetColumns, key);
    const TColumnInfo& column = own ? *own : *item;
    const std::string text = CellDisplayText(registry, VariantOf(value), column);
    if (text.empty() && column.TypeCode != kAlwaysShownType) continue;
    rows.push_back(json::object{
        {"id", position},
        {"data", json::object{{"key", key},
                              {"value", value},
                              // The sheet's own caption, else the product's (the sheets' columns leave some unnamed).
                              {"keyname", column.Caption.empty() ? item->Caption : column.Caption},
                              {"valuename", text}}},
        {"lang", "A"},
        {"lastmodifieddate", 0},
        {"state", 1}});
  }
  // Has to stay before EmptyTable, because a false result promises that the old rows are
  // untouched.
  if (rows.empty()) return false;
  transfer->EmptyTable();
  std::int64_t stamp = 0;
  TUpdateRecordArray actions;
  transfer->MergeRows(json::serialize(rows), stamp, actions, TMergeMode::Insert);
  return true;
}
