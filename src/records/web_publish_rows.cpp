// Pick rows and values of the web server entries.
#include "records/web_publish_rows.h"

#include <boost/json.hpp>
#include <charconv>

#include "store/all_data.h"
#include "store/basic_data.h"
#include "store/result_table.h"

namespace json = boost::json;

namespace {

// The field holding the row's name, and whether the key is the "filename".
struct TPickColumns {
  const char* name;
  bool byFileName;
};

// Fills columns for the three tables that can be picked from; for another table it returns false
// and WebPublishRows ends with no rows.
bool PickColumnsOf(LoadData table, TPickColumns& columns) {
  switch (table) {
    case ldWebColumns: columns = {"t", false}; return true;
    case ldCompany: columns = {"n", false}; return true;
    case ldFiles: columns = {"name", true}; return true;
    default: return false;
  }
}

}  // namespace

std::vector<TPickRow> WebPublishRows(TAllData& registry, LoadData table) {
  std::vector<TPickRow> rows;
  TPickColumns columns{};
  if (!PickColumnsOf(table, columns)) return rows;
  TBasicData* data = registry.GetObject(table);
  if (!data) return rows;
  const auto result = data->Select({}, {}, {columns.name, "filename"}, 0, {});
  if (!result) return rows;
  for (int r = 1; r <= result->RowCount(); ++r) {
    TPickRow row;
    row.name = std::string(result->GetU(r, 0));
    // Identifiers become text here so that WebPublishNames can compare them with the keys
    // WebPublishKeys returns, which are texts too.
    row.key = columns.byFileName ? std::string(result->GetU(r, 1)) : std::to_string(result->IDColumnHiddenValue(r));
    if (row.key.empty()) continue;
    if (row.name.empty()) row.name = row.key;
    rows.push_back(std::move(row));
  }
  return rows;
}

// Parses with an error code, so malformed text gives an empty list and no exception. Whole numbers
// become texts: [3,"a"] yields "3" and "a"; elements of other types are skipped.
std::vector<std::string> WebPublishKeys(std::string_view value) {
  std::vector<std::string> keys;
  json::error_code ec;
  const json::value doc = json::parse(value, ec);
  if (ec || !doc.is_array()) return keys;
  for (const json::value& v : doc.get_array()) {
    if (v.is_string()) keys.emplace_back(v.get_string());
    else if (v.is_int64() || v.is_uint64()) keys.push_back(json::serialize(v));
  }
  return keys;
}

std::string WebPublishValue(LoadData table, const std::vector<std::string>& keys) {
  json::array items;
  for (const std::string& key : keys) {
    std::int64_t id = 0;
    const auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), id);
    // The whole key must read as a number: "12" is stored as 12, "12a" stays a text. For ldFiles
    // even "12" stays a text, since a file name may consist of digits.
    if (table != ldFiles && ec == std::errc() && end == key.data() + key.size()) items.emplace_back(id);
    else items.emplace_back(key);
  }
  return json::serialize(items);
}

std::string WebPublishNames(TAllData& registry, LoadData table, std::string_view value) {
  const std::vector<std::string> keys = WebPublishKeys(value);
  if (keys.empty()) return {};
  const std::vector<TPickRow> rows = WebPublishRows(registry, table);
  std::string text;
  for (const std::string& key : keys) {
    // Starts as the key itself, which remains when no row matches, for example after the row was
    // deleted.
    std::string name = key;
    for (const TPickRow& row : rows)
      if (row.key == key) name = row.name;
    text += (text.empty() ? "" : ", ") + name;
  }
  return text;
}
