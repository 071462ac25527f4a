/*
 * Serves list reports with data the grid does not hold: translated column captions, rows read
 * again by identifier, the prepared key/value list and an item's unit and density. The functions
 * are independent of each other and keep no state. Those given the registry find their table in
 * it; the others work on the table the caller passes.
 */
#include "records/list_report_rows.h"

#include "foundation/json_list_texts.h"
#include "foundation/text_arrays.h"
#include "store/all_data.h"
#include "store/basic_data.h"
#include "store/query_builder.h"
#include "store/result_table.h"

namespace {
// Lets numbered tables share one translation row: "abc12" becomes "abc", and a name made of digits
// alone becomes empty.
std::string WithoutTrailingDigits(std::string name) {
  while (!name.empty() && name.back() >= '0' && name.back() <= '9') name.pop_back();
  return name;
}
}  // namespace

std::vector<std::pair<std::string, std::string>> ColumnCaptionsIn(TAllData& registry, const std::string& tableName,
                                                                  const std::string& language) {
  std::vector<std::pair<std::string, std::string>> captions;
  TBasicData* translator = registry.GetObject(ldTranslator);
  if (!translator) return captions;
  const auto row =
      translator->SelectLang({"typ", "n"}, {"1", WithoutTrailingDigits(tableName)}, {"cols"}, 0, "", language);
  if (!row || !row->HasData()) return captions;
  // "cols" is a list of lists, so each item is parsed a second time. [["n","Name"],["t"]] gives
  // one pair, since an item needs both field and caption.
  for (const auto& item : JSONArrayToTexts(row->GetU(1, 0))) {
    const auto parts = JSONArrayToTexts(item);
    if (parts.size() >= 2) captions.emplace_back(parts[0], parts[1]);
  }
  return captions;
}

std::unique_ptr<TSQLTolvaTableDB> RowsByIdsIn(TBasicData& table, const std::vector<std::int64_t>& ids,
                                              const std::vector<std::string>& fields, const std::string& language,
                                              const std::string& schema) {
  // An empty "()" would be no usable list for the query, so callers must expect null here.
  if (ids.empty()) return nullptr;
  // Identifiers are numbers written here, so the list cannot carry other text.
  std::vector<std::string> texts;
  texts.reserve(ids.size());
  for (std::int64_t id : ids) texts.push_back(std::to_string(id));
  std::vector<std::string> selected{"id"};
  selected.insert(selected.end(), fields.begin(), fields.end());
  // Identifiers 3 and 7 become the condition "(3,7)". No order is requested, so callers should
  // match rows by the leading "id" column and not by position.
  return table.SelectLang({"id"}, {"(" + JoinTexts(texts, ",") + ")"}, selected, SelectOption::In, "", language,
                          schema);
}

std::vector<TKeyValueRow> PreparedKeyValueRows(TAllData& registry) {
  std::vector<TKeyValueRow> out;
  TBasicData* prepared = registry.GetObject(ldTemp2);
  if (!prepared) return out;
  const auto list = prepared->Select({}, {}, {"id", "value"}, SelectOption::OrderBy, "order by id");
  for (int r = 1; list && r <= list->RowCount(); ++r)
    out.push_back({static_cast<std::int64_t>(list->GetFloat(r, 0)), std::string(list->GetU(r, 1))});
  return out;
}

TUnitDensity UnitAndDensity(TBasicData& table, std::int64_t id) {
  const auto row = table.SelectByID({"jn", "hustota"}, 0, id);
  if (!row || !row->HasData()) return {};
  return {std::string(row->GetU(1, 0)), std::string(row->GetU(1, 1))};
}
