/*
 * Turns a list of area IDs into the set of rows that a table's newest grid hides.
 * SelectRowsByAouIDs writes its numbers as JSON text for SelectRowsByAou, which resets the grid,
 * reads the "aou" field of the rows and collects the IDs of those where UsedAtAny finds no listed
 * area. The table's rows are not changed, only what the grid shows.
 */
#include "store/aou_row_selection.h"

#include <algorithm>
#include <boost/json.hpp>

#include "foundation/json_writing.h"
#include "foundation/log.h"
#include "store/result_table.h"
#include "store/visual_data.h"

namespace json = boost::json;

namespace {
// A list member or first cell as text: "7" and 7 compare equal, nothing else is converted.
bool UsedAtAny(std::string_view aou, const std::vector<std::string>& wanted) {
  // With wanted "9", the text [[7,2],[9,1]] matches through its second entry. Text that is no JSON
  // array counts as not used anywhere, so its row is hidden.
  json::error_code ec;
  const json::value v = json::parse(aou, ec);
  const json::array* rows = ec ? nullptr : v.if_array();
  if (!rows) return false;
  return std::any_of(rows->begin(), rows->end(), [&](const json::value& row) {
    const json::array* r = row.if_array();
    return r && !r->empty() && std::find(wanted.begin(), wanted.end(), JsonValueText(r->front())) != wanted.end();
  });
}
}  // namespace

void SelectRowsByAou(TBasicData* table, const std::string& aouIds) {
  auto* visual = dynamic_cast<TVisualData*>(table);
  TGridBinding* grid = visual ? visual->GetLastWrap() : nullptr;
  if (!grid) return;
  // The reset comes before the early returns, so an empty or unreadable list still lifts the
  // previous selection.
  grid->ShowIDs({});
  if (aouIds.empty() || aouIds == "[]") return;
  json::error_code ec;
  const json::value list = json::parse(aouIds, ec);
  if (ec || !list.is_array()) {
    // A list that cannot be read narrows nothing: hiding every row would look like an empty file.
    TTolvaLog::Write(TLogLevel::Warning, "SelectRowsByAou", "not a JSON array: " + aouIds);
    return;
  }
  std::vector<std::string> wanted;
  for (const json::value& id : list.as_array()) wanted.push_back(JsonValueText(id));
  if (wanted.empty()) return;
  const auto rows = visual->Select({}, {}, {"aou"}, 0, std::string());
  std::vector<std::int64_t> hide;
  for (int r = 1; rows && r <= rows->RowCount(); ++r) {
    const std::int64_t id = rows->IDColumnHiddenValue(r);
    // An ID that appears in several result rows is hidden once.
    if (!UsedAtAny(rows->GetU(r, 0), wanted) && std::find(hide.begin(), hide.end(), id) == hide.end())
      hide.push_back(id);
  }
  if (!hide.empty()) grid->HideIDs(hide);
}

void SelectRowsByAouIDs(TBasicData* table, const std::vector<std::int64_t>& aouIds) {
  if (aouIds.empty()) return;
  // -2 wins wherever it stands in the list, even beside real IDs.
  if (std::find(aouIds.begin(), aouIds.end(), -2) != aouIds.end()) {
    SelectRowsByAou(table, "[]");
    return;
  }
  json::array list;
  for (std::int64_t id : aouIds) list.emplace_back(id);
  SelectRowsByAou(table, json::serialize(list));
}
