/*
 * Works out amounts per area of use from the JSON text in an item's "aou" field, and merges the
 * compositions of several safety data sheets into one component list. The amount functions share
 * one path: ReadItem fetches unit, density and package size, AouRows turns the text into rows, and
 * Cell reads one number from a row. Missing tables, short rows and unreadable numbers become 0 or
 * an empty result along that path, so callers need few checks. ParseItemInfos uses the same row
 * parser and lets LoadItemInfoRecords build the records before it adds up their limits.
 */
#include "records/item_amounts.h"

#include <boost/json.hpp>
#include <cmath>
#include <utility>

#include "foundation/sql_lists.h"
#include "foundation/text_arrays.h"
#include "foundation/text_conversion.h"
#include "foundation/text_editing.h"
#include "foundation/units_texts.h"
#include "records/loose_json.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/result_table.h"

namespace json = boost::json;
namespace so = SelectOption;

namespace {
// Computed grid columns and the stored field each is computed from.
constexpr std::pair<std::string_view, std::string_view> kComputedColumns[] = {
    {"ghs", "class"},     {"rsp", "aou"},    {"skl", "aou"},    {"prmn", "aou"},  {"blname", "bl"},
    {"datum_bl", "bl"},   {"url", "bl"},     {"rsp_ks", "aou"}, {"skl_ks", "aou"}, {"prmn_ks", "aou"},
    {"vocc", "voc"},      {"sword", "h"},    {"cllabel", "class"}, {"un", "adr"},  {"lq1", "adr"},
    {"lq2", "adr"},       {"clcode", "adr"}};

// Unreadable text counts as 0, so a bad cell adds nothing to a sum.
double Number(std::string_view text) {
  double value = 0;
  return TryUTF8ToFloatAny(TrimUTF8(text), value) ? value : 0;
}

double Number(const json::value& v) {
  if (v.is_number()) return v.to_number<double>();
  return v.is_string() ? Number(std::string_view(v.as_string())) : 0;
}

// The rows of an "aou" text; an empty list when it is not a list of lists.
json::array AouRows(std::string_view aou) {
  const json::value parsed = ParseLooseOrNull(TrimUTF8(aou));
  json::array rows;
  if (!parsed.is_array()) return rows;
  // Entries that are not arrays are dropped because Cell and ParseItemInfos call as_array on each
  // row without a check.
  for (const auto& r : parsed.as_array())
    if (r.is_array()) rows.push_back(r);
  return rows;
}

// A column of -1, which AmountColumnIndex gives for an unknown name, and a row that is too short
// both read as 0.
double Cell(const json::value& row, int column) {
  const auto& r = row.as_array();
  return column >= 0 && static_cast<std::size_t>(column) < r.size() ? Number(r[static_cast<std::size_t>(column)]) : 0;
}

struct TItemFields {
  std::string aou, unit;
  double density = 0, package = 0;
};

TItemFields ReadItem(TAllData& registry, LoadData items, std::int64_t id) {
  TItemFields f;
  TBasicData* t = items == ldNone ? nullptr : registry.GetObject(items);
  if (!t || id <= 0) return f;
  auto rows = t->SelectByID({"aou", "jn", "hustota", "baleni"}, 0, id);
  if (!rows || !rows->HasData()) return f;
  f.aou = rows->GetU(1, 0);
  f.unit = rows->GetU(1, 1);
  f.density = Number(rows->GetU(1, 2));
  // The package size is converted by the item's own unit, so the unit has to be read first.
  f.package = ToBaseUnit(f.unit, Number(rows->GetU(1, 3)));
  return f;
}

std::string NumberText(const TAllData& registry, double x) { return StrToUTF8(FloatText(registry, -1, x)); }
}  // namespace

int AmountColumnIndex(std::string_view column) {
  if (column == "rsp" || column == "rsp_ks") return 1;
  if (column == "skl" || column == "skl_ks") return 2;
  if (column == "prmn" || column == "prmn_ks") return 3;
  if (column == "xxxx") return 0;
  return -1;
}

std::string ItemAmount(TAllData& registry, std::string_view concentration, LoadData items,
                       std::string_view separator, std::int64_t id) {
  const double c = Number(concentration);
  if (c == 0 || items == ldNone || id <= 0) return {};
  const TItemFields item = ReadItem(registry, items, id);
  std::vector<std::string> amounts;
  for (const auto& row : AouRows(item.aou)) {
    // The concentration is a percentage, hence the factor 0.01: for 25 percent of 200,
    // VolumeToMass gets 2, and where it returns that unchanged the amount is 25 * 2 = 50. The
    // result is then rounded to three decimals.
    const double amount = c * VolumeToMass(item.unit, item.density, Cell(row, 1) * 0.01);
    amounts.push_back(NumberText(registry, std::round(amount * 1000) / 1000));
  }
  std::string text;
  for (const auto& a : amounts) text += (text.empty() ? "" : std::string(separator)) + a;
  return text;
}

double AmountInTonnes(std::string_view unit, int decimals, double density, double amount) {
  const double tonnes = VolumeToMass(unit, density, ToBaseUnit(unit, amount)) / 1000;
  if (decimals <= 0) return tonnes;
  // With 2 decimals, 1.2345 is scaled to 123.45, rounded to 123 and scaled back to 1.23.
  const double scale = std::pow(10.0, decimals);
  return std::round(tonnes * scale) / scale;
}

double AouAmountTotal(TAllData& registry, std::string_view aou, LoadData items, std::string_view column,
                      std::int64_t id) {
  const int index = AmountColumnIndex(column);
  const bool pieces = column.find("ks") != std::string_view::npos;
  const double package = pieces ? ReadItem(registry, items, id).package : 0;
  double total = 0;
  for (const auto& row : AouRows(aou)) {
    double value = Cell(row, index);
    if (pieces) {
      // Leaving the loop avoids a division by zero; the size is the same for each row, so the
      // total stays 0.
      if (package == 0) break;
      value /= package;
    }
    total += value;
  }
  return total;
}

std::string PackageCountsByAou(TAllData& registry, std::string_view aou, LoadData items, std::string_view column,
                               std::string_view separator, std::int64_t id) {
  const double package = ReadItem(registry, items, id).package;
  if (package == 0) return {};
  const int index = AmountColumnIndex(column);
  std::string text;
  for (const auto& row : AouRows(aou)) {
    if (!text.empty()) text += separator;
    // In the default rounding mode 25 / 10 = 2.5 becomes 2 and 35 / 10 = 3.5 becomes 4.
    text += NumberText(registry, std::nearbyint(Cell(row, index) / package));
  }
  return text;
}

// Fields gets one entry per requested column in the same order, so repeats are possible: "rsp",
// "skl", "t" give the fields "aou", "aou", "t" and the names ["rsp","skl","t"]. A field and its
// column can be matched by position.
TComputedColumns SplitComputedColumns(const std::vector<std::string>& columns) {
  TComputedColumns result;
  bool replaced = false;
  for (const auto& c : columns) {
    auto it = std::find_if(std::begin(kComputedColumns), std::end(kComputedColumns),
                           [&](const auto& e) { return e.first == c; });
    if (it == std::end(kComputedColumns)) {
      result.Fields.push_back(c);
    } else {
      result.Fields.emplace_back(it->second);
      replaced = true;
    }
  }
  if (replaced) {
    json::array names;
    for (const auto& c : columns) names.emplace_back(c);
    result.Names = json::serialize(names);
  }
  return result;
}

TItemInfoRecords ParseItemInfos(TAllData& registry, std::string_view sheets) {
  TItemInfoRecords list;
  std::vector<std::pair<std::int64_t, double>> shares;
  for (const auto& pair : AouRows(sheets)) {
    const auto& p = pair.as_array();
    if (p.empty()) continue;
    const auto id = static_cast<std::int64_t>(Number(p[0]));
    // Shares are kept as fractions, so 50 percent becomes 0.5; a sheet without a percentage gets 0
    // and adds nothing to the limits.
    if (id > 0) shares.emplace_back(id, p.size() > 1 ? Number(p[1]) * 0.01 : 0);
  }
  TBasicData* msds = registry.GetObject(ldMSDS);
  if (shares.empty() || !msds) return list;
  std::vector<std::string> ids;
  for (const auto& s : shares) ids.push_back(std::to_string(s.first));
  auto rows = msds->Select({"id"}, {SQLQuotedList(ids, TSQLNumbers::Bare)}, {"id", "items"}, so::In, "");
  if (!rows || !rows->HasData()) return list;
  // Every component of every sheet, loaded once.
  json::array all;
  for (int r = 1; r <= rows->RowCount(); ++r)
    for (const auto& c : AouRows(rows->GetU(r, 1))) all.push_back(c);
  // With the current language the loader takes each record's ID from the "id" column it was
  // queried by, so the lookup by component ID further down still finds it.
  const std::string language = registry.State().GetLanguage();
  LoadItemInfoRecords(registry, list, json::serialize(all), 2, TDuplicates::Skip, language);
  // The loader has filled in the limits from each component's first occurrence; without this reset
  // they would be counted a second time, unscaled.
  for (auto& item : list) item.Lower = item.Upper = 0;
  for (int r = 1; r <= rows->RowCount(); ++r) {
    const auto sheetId = static_cast<std::int64_t>(Number(rows->GetU(r, 0)));
    double share = 0;
    for (const auto& s : shares)
      if (s.first == sheetId) share = s.second;
    for (const auto& c : AouRows(rows->GetU(r, 1))) {
      const auto& component = c.as_array();
      if (component.empty()) continue;
      // Strings are taken without the quotes that json::serialize would add; other values become
      // text so that both kinds go through the same parsers.
      const std::string key = component[0].is_string() ? std::string(component[0].as_string())
                                                       : json::serialize(component[0]);
      const std::string concentration =
          component.size() > 1 ? (component[1].is_string() ? std::string(component[1].as_string())
                                                            : json::serialize(component[1]))
                               : std::string("0");
      const int at = IndexOfItemInfo(list, UTF8ToInt64Def(key, 0));
      if (at < 0) continue;
      const double lower = list[static_cast<std::size_t>(at)].Lower, upper = list[static_cast<std::size_t>(at)].Upper;
      double l = 0, u = 0;
      ParseConcentration(concentration, l, u);
      // Limits of 10-20 in a sheet with share 0.5 add 5 and 10; a plain 10 in a sheet with share
      // 0.3 adds 3 to both, which makes 8 and 13.
      list[static_cast<std::size_t>(at)].Lower = l * share + lower;
      list[static_cast<std::size_t>(at)].Upper = u * share + upper;
    }
  }
  SortItemInfos(list);
  return list;
}
