/*
 * Turns the stored JSON rows of workplaces into records and joins their names or "fa" texts for
 * display. Parsing comes first and collects the IDs; one query on the workplace list then supplies
 * the names, matched back by ID. Input that cannot be read gives an empty list, and a missing
 * workplace list leaves the records unnamed.
 */
#include "records/aou_list.h"

#include <QStringList>
#include <boost/json.hpp>

#include "foundation/text_conversion.h"
#include "records/loose_json.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/result_table.h"

namespace json = boost::json;

namespace {
double NumberOf(const json::value& v) {
  if (v.is_number()) return v.to_number<double>();
  double d = 0;
  return v.is_string() && TryUTF8ToFloatAny(v.as_string(), d) ? d : 0;
}
// A whole number or its text is accepted; anything else, a number such as 5.0 included, gives 0.
std::int64_t IdOf(const json::value& v) {
  if (v.is_int64()) return v.as_int64();
  std::int64_t id = 0;
  return v.is_string() && TryTextToInt64(v.as_string(), id) ? id : 0;
}
}  // namespace

TAouList ParseAouList(TAllData& registry, std::string_view text, LoadData aouTable, const std::string& lang) {
  TAouList list;
  const json::value v = ParseLooseOrNull(text);
  if (!v.is_array() || v.as_array().empty()) return list;
  const auto& rows = v.as_array();
  // The shape test looks at the first row alone. Later rows may be shorter, and their absent
  // amounts become 0.
  if (!rows[0].is_array() || rows[0].as_array().size() < 3) return list;
  std::vector<std::int64_t> ids;
  for (const auto& row : rows) {
    if (!row.is_array() || row.as_array().empty()) continue;
    const auto& r = row.as_array();
    TAouRecord e;
    e.ID = IdOf(r[0]);
    e.rsp = r.size() > 1 ? NumberOf(r[1]) : 0;
    e.skl = r.size() > 2 ? NumberOf(r[2]) : 0;
    e.prmn = r.size() > 3 ? NumberOf(r[3]) : 0;
    ids.push_back(e.ID);
    list.push_back(std::move(e));
  }
  TBasicData* places = IsAouList(aouTable) ? registry.GetObject(aouTable) : nullptr;
  if (!places || ids.empty()) return list;
  // Builds the operand of the IN query, for example (5,7), from parsed integers, so no stored text
  // gets into it.
  std::string idList = "(";
  for (std::size_t i = 0; i < ids.size(); ++i) idList += (i ? "," : "") + std::to_string(ids[i]);
  idList += ")";
  auto found = places->SelectLang({"id"}, {idList}, {"aou", "fa", "zo", "id"}, SelectOption::In, "", lang,
                                  registry.State().CustomerCode);
  for (int r = 1; found && r <= found->RowCount(); ++r) {
    const std::int64_t id = UTF8ToInt64Def(found->GetU(r, 3), 0);
    // Matching by ID keeps the order of the stored text, whatever order the query returns.
    for (auto& e : list)
      if (e.ID == id) {
        e.Name = std::string(found->GetU(r, 0));
        e.fa = std::string(found->GetU(r, 1));
        std::int64_t zo = -1;
        e.zo = TryTextToInt64(found->GetU(r, 2), zo) ? zo : -1;
        break;
      }
  }
  return list;
}

TAouList LoadAouOfRow(TAllData& registry, LoadData table, const std::string& lang, std::int64_t id) {
  TBasicData* t = registry.GetObject(table);
  if (!t) return {};
  auto rows = t->SelectByID({"aou"}, 0, id);
  if (!rows || !rows->HasData()) return {};
  return ParseAouList(registry, rows->GetU(1, 0), IsDataFileTable(table) ? AouListOf(table) : ldNone, lang);
}

QString AouListText(const TAouList& list) {
  // An unnamed workplace still adds an empty entry here, whereas AouFaText leaves empty texts out.
  QStringList names;
  for (const auto& e : list) names << UTF8ToStr(e.Name);
  return names.join(", ");
}

QString AouFaText(const TAouList& list) {
  QStringList fa;
  for (const auto& e : list)
    if (!e.fa.empty()) fa << UTF8ToStr(e.fa);
  return fa.join(", ");
}
