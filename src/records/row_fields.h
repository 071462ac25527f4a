// Single values that windows read from a table: a field of an info row
// found by its key, a whole-number field of a row by identifier, and the
// workplace columns of a register file's item rows. Values are bound.
// Main thread (they read the store).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TAllData;
class TBasicData;
class TSQLTolvaTableDB;

// field of the first info row whose keyField holds key; none without the table, the row or the value.
std::optional<std::string> InfoRowField(const TAllData& tables, const std::string& keyField, const std::string& key,
                                        const std::string& field);
// The field of the row with that "id" as text; none when the row or the value is missing.
std::optional<std::string> RowTextField(TBasicData& table, std::int64_t id, const std::string& field);
// The field of the row with that identifier ("rowid" on the multi-language
// table, else "id"), empty when null; none when the row is missing.
std::optional<std::string> RowFieldByID(TBasicData& table, std::int64_t id, const std::string& field);
// Whether a row with that "id" exists.
bool RowExists(TBasicData& table, std::int64_t id);
// The identifiers of every row of the table.
std::vector<std::int64_t> AllRowIds(TBasicData& table);
// The field of the row with that "id" read as a whole number; none when missing, null or not a number.
std::optional<std::int64_t> RowIntegerField(TBasicData& table, std::int64_t id, const std::string& field);
// "prod_id" and "nazev_prod" of an item row; none when the row is missing.
struct TItemProduct {
  std::string id, name;
};
std::optional<TItemProduct> ItemProductOf(TBasicData& items, std::int64_t rowId);
// The newest rows of the news table: heading "h", text "c" and the time of their last change.
struct TNewsItem {
  std::string heading, text;
  std::int64_t modified = 0;
};
std::vector<TNewsItem> NewestNews(const TAllData& tables, int count);
// "aou", "prod_id" and "nazev_prod" of every row of a register file's items.
std::unique_ptr<TSQLTolvaTableDB> ItemWorkplaceRows(TBasicData& items);
