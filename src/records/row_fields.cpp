/*
 * Wraps small table queries so that callers get plain values instead of result objects. A missing
 * table, row or value becomes an empty optional or list, and the functions differ mainly in how
 * they treat a null field. Result rows are numbered from 1 and fields from 0, in the order they
 * were selected.
 */
#include "records/row_fields.h"

#include <algorithm>

#include "foundation/text_conversion.h"
#include "foundation/text_editing.h"
#include "store/all_data.h"
#include "store/basic_data.h"
#include "store/query_builder.h"
#include "store/result_table.h"

std::optional<std::string> InfoRowField(const TAllData& tables, const std::string& keyField, const std::string& key,
                                        const std::string& field) {
  TBasicData* info = tables.GetObject(ldInfo);
  // An empty key is refused, so rows whose key field is blank are not found by accident.
  if (!info || key.empty()) return std::nullopt;
  const auto rows = info->Select({keyField}, {key}, {field}, 0, {});
  if (!rows || rows->RowCount() == 0 || rows->IsNull(1, 0)) return std::nullopt;
  return std::string(rows->GetU(1, 0));
}

std::optional<std::string> RowTextField(TBasicData& table, std::int64_t id, const std::string& field) {
  const auto row = table.Select({"id"}, {std::to_string(id)}, {field}, 0, "");
  if (!row || !row->HasData() || row->IsNull(1, 0)) return std::nullopt;
  return std::string(row->GetU(1, 0));
}

// Has no null check, unlike RowTextField: use that one when a null has to be told apart from an
// empty text.
std::optional<std::string> RowFieldByID(TBasicData& table, std::int64_t id, const std::string& field) {
  const auto row = table.SelectByID({field}, 0, id);
  if (!row || !row->HasData()) return std::nullopt;
  return std::string(row->GetU(1, 0));
}

bool RowExists(TBasicData& table, std::int64_t id) {
  const auto row = table.SelectIDs({"id"}, {std::to_string(id)}, 0);
  return row && row->HasData();
}

std::vector<std::int64_t> AllRowIds(TBasicData& table) {
  std::vector<std::int64_t> ids;
  if (const auto rows = table.SelectIDs({}, {}, 0)) rows->GetIDs(ids);
  return ids;
}

std::optional<std::int64_t> RowIntegerField(TBasicData& table, std::int64_t id, const std::string& field) {
  const auto row = table.Select({"id"}, {std::to_string(id)}, {field}, 0, "");
  if (!row || !row->HasData() || row->IsNull(1, 0)) return std::nullopt;
  std::int64_t value = 0;
  // Blanks around the number are trimmed first; text that is not a number gives none instead of 0,
  // so a result of 0 was really stored.
  if (!TryTextToInt64(TrimUTF8(row->GetU(1, 0)), value)) return std::nullopt;
  return value;
}

// The caller owns the result and has to check it for null, as the other functions here do.
std::unique_ptr<TSQLTolvaTableDB> ItemWorkplaceRows(TBasicData& items) {
  return items.Select({}, {}, {"aou", "prod_id", "nazev_prod"}, 0, "");
}

std::optional<TItemProduct> ItemProductOf(TBasicData& items, std::int64_t rowId) {
  const auto row = items.SelectByID({"prod_id", "nazev_prod"}, 0, rowId);
  if (!row || !row->HasData()) return std::nullopt;
  return TItemProduct{std::string(row->GetU(1, 0)), std::string(row->GetU(1, 1))};
}

std::vector<TNewsItem> NewestNews(const TAllData& tables, int count) {
  std::vector<TNewsItem> out;
  TBasicData* news = tables.GetObject(ldNews);
  if (!news) return out;
  const auto rows = news->Select({}, {}, {"h", "c", "lastmodifieddate"}, SelectOption::OrderBy, "lastmodifieddate DESC");
  // The query returns all news and the limit applies here; a count of 0 or less gives an empty
  // list.
  for (int r = 1; rows && r <= std::min(rows->RowCount(), count); ++r) {
    std::int64_t modified = 0;
    // An unreadable time becomes 0 and the item is still listed.
    if (!TryTextToInt64(rows->GetU(r, 2), modified)) modified = 0;
    out.push_back({std::string(rows->GetU(r, 0)), std::string(rows->GetU(r, 1)), modified});
  }
  return out;
}
