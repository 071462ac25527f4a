/*
 * Holds a product's exposure limits as four lists of rows, pel and npk from the national table,
 * oel and stel from the EU table. The lists are filled by identifier from a product document, by
 * best row for one CAS number, or from JSON, and are then turned into identifier arrays, display
 * texts, print pairs or JSON. The state lives in the caller's TPelNPKInfo. Loading by identifier
 * replaces the lists, while adding and removing by CAS number change what is there, so a load has
 * to come before them.
 */
#include "records/pel_npk.h"

#include <algorithm>
#include <boost/json.hpp>

#include "foundation/text_arrays.h"
#include "foundation/json_arrays.h"
#include "foundation/json_list_texts.h"
#include "foundation/text_conversion.h"
#include "foundation/text_editing.h"
#include "store/all_data.h"
#include "store/basic_data.h"
#include "store/result_table.h"

namespace json = boost::json;

namespace {

// Identifiers of an identifier text: a number, or a JSON array of numbers.
std::vector<std::int64_t> IdsOf(std::string_view text) {
  const std::string t = TrimUTF8(text);
  std::vector<std::int64_t> ids;
  std::int64_t single = 0;
  // A plain number is tried first, so "12" gives {12}; an array such as [3,"x",5] gives {3,5}.
  if (TryTextToInt64(t, single)) return {single};
  if (!IsJSONArrayText(t)) return ids;
  for (const auto& item : JSONArrayToTexts(t)) {
    std::int64_t id = 0;
    // Only integers reach the statement.
    if (TryTextToInt64(item, id)) ids.push_back(id);
  }
  return ids;
}

// {3,5} becomes "(3,5)", the operand of an In selection. An empty input would give "()", so
// FillList returns before asking for it.
std::string IdList(const std::vector<std::int64_t>& ids) {
  std::string list = "(";
  for (std::size_t i = 0; i < ids.size(); ++i) list += (i ? "," : "") + std::to_string(ids[i]);
  return list + ")";
}

void FillList(TAllData& registry, TPelRecords& list, LoadData table, const char* valueField,
              std::string_view idText, const std::string& lang) {
  // Cleared before the checks, so an unreadable identifier text leaves an empty list and not the
  // previous rows.
  list.clear();
  const auto ids = IdsOf(idText);
  TBasicData* t = registry.GetObject(table);
  if (ids.empty() || !t) return;
  auto rows = t->SelectLang({"id"}, {IdList(ids)}, {"id", "cas", "t", "m", valueField}, SelectOption::In, "", lang);
  // Rows count from 1 and columns from 0. The selected order is id, cas, t, m, value, but
  // TPelRecord wants the name and unit before the CAS number, hence the order 0, 2, 3, 1, 4.
  for (int r = 1; rows && r <= rows->RowCount(); ++r)
    list.push_back({UTF8ToInt64Def(rows->GetU(r, 0), 0), std::string(rows->GetU(r, 2)), std::string(rows->GetU(r, 3)),
                    std::string(rows->GetU(r, 1)), std::string(rows->GetU(r, 4))});
}

// The value as a number for choosing the best row ("1 000" and "5,5" read
// as numbers); a value that does not count ranks below every number.
double RankOf(std::string_view value) {
  if (!PelValueCounts(value)) return -1e300;
  double v = 0;
  const std::string t = TrimUTF8(value);
  return TryUTF8ToFloatAny(t, v) ? v : NumberFromText(UTF8ToStr(t));
}

void AddBest(TAllData& registry, TPelRecords& list, LoadData table, const char* valueField, std::string_view cas) {
  TBasicData* t = registry.GetObject(table);
  if (!t) return;
  auto rows = t->Select({"cas"}, {std::string(cas)}, {"id", "cas", "t", "m", valueField}, 0, "");
  if (!rows || !rows->HasData()) return;
  int best = 1;
  // The strict comparison keeps the earliest of equal rows: for "0,5", "2", "2" the second row
  // wins. When no value counts, all rank alike and the first row is still added.
  for (int r = 2; r <= rows->RowCount(); ++r)
    if (RankOf(rows->GetU(r, 4)) > RankOf(rows->GetU(best, 4))) best = r;
  list.push_back({UTF8ToInt64Def(rows->GetU(best, 0), 0), std::string(rows->GetU(best, 2)),
                  std::string(rows->GetU(best, 3)), std::string(rows->GetU(best, 1)), std::string(rows->GetU(best, 4))});
}

bool HasCAS(const TPelRecords& list, std::string_view cas) {
  return std::any_of(list.begin(), list.end(), [&](const TPelRecord& r) { return r.cas == cas; });
}

void RemoveFirst(TPelRecords& list, std::string_view cas) {
  auto it = std::find_if(list.begin(), list.end(), [&](const TPelRecord& r) { return r.cas == cas; });
  if (it != list.end()) list.erase(it);
}

std::string IdsJSON(const TPelRecords& list) {
  json::array a;
  for (const auto& r : list) a.emplace_back(r.id);
  return json::serialize(a);
}

std::string RowsText(const TPelRecords& list, std::string_view separator) {
  std::vector<std::string> parts;
  for (const auto& r : list) {
    if (!PelValueCounts(r.v)) continue;
    // The substance name stands in where the CAS number is empty, "-" or "0". With CAS 50-00-0,
    // unit ppm and value 5 the part reads "50-00-0 [ppm]: 5"; without a unit it reads "50-00-0:
    // 5".
    std::string name = PelValueCounts(r.cas) ? r.cas : r.n;
    const std::string unit = TrimUTF8(r.m);
    parts.push_back(name + (unit.empty() ? ": " : " [" + r.m + "]: ") + r.v);
  }
  return JoinTexts(parts, separator);
}

// The unit text as the JSON array text of its units; an empty unit text stays empty.
json::string Units(std::string_view m) {
  if (TrimUTF8(m).empty()) return {};
  json::array units;
  // "ppm, mg" gives the two units "ppm" and "mg", trimmed of the blank after the comma.
  for (const auto& u : SplitToTexts(m, ",")) units.emplace_back(TrimUTF8(u));
  return json::string(json::serialize(units));
}

// Joins two lists of the same table by row identifier. Rows of the first list come first, with an
// empty second value where no partner exists; rows found only in the second list follow with an
// empty first value. A row where neither value counts is left out.
std::string Pairs(const TPelRecords& first, const TPelRecords& second) {
  json::array rows;
  for (const auto& p : first) {
    const auto partner = std::find_if(second.begin(), second.end(), [&](const TPelRecord& r) { return r.id == p.id; });
    const std::string other = partner == second.end() ? std::string() : partner->v;
    if (!PelValueCounts(p.v) && !PelValueCounts(other)) continue;
    rows.push_back(json::array{json::string(p.n), json::string(p.cas), json::string(p.v), json::string(other), Units(p.m)});
  }
  for (const auto& s : second) {
    const bool paired = std::any_of(first.begin(), first.end(), [&](const TPelRecord& r) { return r.id == s.id; });
    if (paired || !PelValueCounts(s.v)) continue;
    rows.push_back(json::array{json::string(s.n), json::string(s.cas), json::string(), json::string(s.v), Units(s.m)});
  }
  const std::string text = json::serialize(rows);
  // The outer brackets are cut off, so two rows read "[...],[...]" and a caller can put them into
  // a larger array. An empty array is just two characters long and stays "[]".
  return text.size() > 2 ? text.substr(1, text.size() - 2) : "[]";
}

json::array RecordsJSON(const TPelRecords& list) {
  json::array a;
  for (const auto& r : list) a.push_back(json::object{{"id", r.id}, {"n", r.n}, {"m", r.m}, {"cas", r.cas}, {"v", r.v}});
  return a;
}

void RecordsFrom(TPelRecords& list, const json::value* v) {
  list.clear();
  if (!v || !v->is_array()) return;
  for (const auto& item : v->as_array()) {
    if (!item.is_object()) continue;
    const auto& o = item.as_object();
    auto text = [&](const char* k) {
      const json::value* x = o.if_contains(k);
      // Non-string members are taken as their JSON text, so an id is read alike from 5 and "5"; a
      // missing one ends as 0.
      return !x || x->is_null() ? std::string() : x->is_string() ? std::string(x->as_string()) : json::serialize(*x);
    };
    list.push_back({UTF8ToInt64Def(text("id"), 0), text("n"), text("m"), text("cas"), text("v")});
  }
}
}  // namespace

bool PelValueCounts(std::string_view value) {
  const std::string t = TrimUTF8(value);
  return !t.empty() && t != "-" && t != "0";
}

void LoadPelNPKInfo(TAllData& registry, TPelNPKInfo& info, std::string_view productJSON, const std::string& lang) {
  json::error_code ec;
  json::value v = json::parse(productJSON, ec);
  // Reset before the parse result is checked, so a malformed document gives empty lists.
  info = TPelNPKInfo{};
  if (ec || !v.is_object()) return;
  auto text = [&](const char* k) {
    const json::value* x = v.as_object().if_contains(k);
    return !x || x->is_null() ? std::string() : x->is_string() ? std::string(x->as_string()) : json::serialize(*x);
  };
  // The national lists use other member names: exp_limit feeds pel and expozice feeds npk. Mind
  // the order at the end, stel before oel.
  LoadPelNPKByIDs(registry, info, text("exp_limit"), text("expozice"), lang, text("stel"), text("oel"));
}

void LoadPelNPKByIDs(TAllData& registry, TPelNPKInfo& info, std::string_view pelIDs, std::string_view npkIDs,
                     const std::string& lang, std::string_view stelIDs, std::string_view oelIDs) {
  FillList(registry, info.pel, ldPelNpk, "pel", pelIDs, lang);
  FillList(registry, info.npk, ldPelNpk, "npk", npkIDs, lang);
  FillList(registry, info.oel, ldPelNpkEU, "oel", oelIDs, lang);
  FillList(registry, info.stel, ldPelNpkEU, "stel", stelIDs, lang);
}

void AddPelNPKForCAS(TAllData& registry, TPelNPKInfo& info, std::string_view cas) {
  // A CAS text of nothing but dashes and blanks names no substance and adds nothing.
  if (TrimUTF8(ReplaceAllUTF8(cas, "-", "")).empty()) return;
  // The pel list decides for both national lists, as oel does below for the EU ones. Each list
  // ranks by its own value, so pel may take row 4 and npk row 7; Pairs then prints them as two
  // rows, since their identifiers differ.
  if (!HasCAS(info.pel, cas)) {
    AddBest(registry, info.pel, ldPelNpk, "pel", cas);
    AddBest(registry, info.npk, ldPelNpk, "npk", cas);
  }
  if (!HasCAS(info.oel, cas)) {
    AddBest(registry, info.oel, ldPelNpkEU, "oel", cas);
    AddBest(registry, info.stel, ldPelNpkEU, "stel", cas);
  }
}

// Each round takes at most one row from each list, and rounds go on until neither pel nor oel
// holds the number. The first round always runs, so npk and stel lose a row even when the other
// two have none.
void RemovePelNPKForCAS(TPelNPKInfo& info, std::string_view cas) {
  do {
    for (auto* list : {&info.pel, &info.npk, &info.oel, &info.stel}) RemoveFirst(*list, cas);
  } while (HasCAS(info.pel, cas) || HasCAS(info.oel, cas));
}

std::array<std::string, 4> PelNPKToJSON(const TPelNPKInfo& info) {
  return {IdsJSON(info.pel), IdsJSON(info.npk), IdsJSON(info.oel), IdsJSON(info.stel)};
}

std::array<std::string, 4> PelNPKToText(const TPelNPKInfo& info, std::string_view separator) {
  return {RowsText(info.pel, separator), RowsText(info.npk, separator), RowsText(info.oel, separator),
          RowsText(info.stel, separator)};
}

std::array<std::string, 2> PelNPKPairs(const TPelNPKInfo& info) {
  // The EU pair puts stel first and oel second, the reverse of the order used by the other
  // outputs.
  return {Pairs(info.pel, info.npk), Pairs(info.stel, info.oel)};
}

std::string PelNPKInfoToJSON(const TPelNPKInfo& info) {
  return json::serialize(json::object{{"pel", RecordsJSON(info.pel)}, {"npk", RecordsJSON(info.npk)},
                                      {"oel", RecordsJSON(info.oel)}, {"stel", RecordsJSON(info.stel)}});
}

void PelNPKInfoFromJSON(TPelNPKInfo& info, std::string_view text) {
  json::error_code ec;
  json::value v = json::parse(text, ec);
  // Unlike LoadPelNPKInfo, an unreadable text leaves info as it was; in a readable object, a
  // missing list is emptied.
  if (ec || !v.is_object()) return;
  const auto& o = v.as_object();
  RecordsFrom(info.pel, o.if_contains("pel"));
  RecordsFrom(info.npk, o.if_contains("npk"));
  RecordsFrom(info.oel, o.if_contains("oel"));
  RecordsFrom(info.stel, o.if_contains("stel"));
}
