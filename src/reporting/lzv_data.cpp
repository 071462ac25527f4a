// LZV totals per workplace.
#include "reporting/lzv_data.h"

#include <algorithm>

#include <boost/json.hpp>

#include "foundation/list_column_texts.h"
#include "foundation/text_conversion.h"
#include "foundation/units_texts.h"
#include "reporting/accident_data.h"
#include "reporting/data_file_rows.h"
#include "store/all_data.h"
#include "store/basic_data.h"
#include "store/result_table.h"

namespace reporting {
namespace json = boost::json;

namespace {

// Sums the amounts of a data file's products per workplace and LZV category, in kg, l or both, and
// returns them as a table of JSON texts. BuildLZVData collects workplace names and category keys,
// then feeds the product rows to AddLZVAmounts, which adds to one shared TLZVWorkplaces.
// LZVWorkplaceJSON has to run on the workplaces before LZVKeyListJSON, since it records the names
// in use. LZVIdsOf reads category IDs from numbers or number texts and cuts decimals; text that is
// no JSON array gives none.
std::vector<std::int64_t> LZVIdsOf(std::string_view lzv) {
  std::vector<std::int64_t> ids;
  json::error_code ec;
  const json::value parsed = json::parse(lzv, ec);
  if (ec || !parsed.is_array()) return ids;
  for (const json::value& v : parsed.as_array()) {
    double number = 0;
    if (v.is_int64()) ids.push_back(v.as_int64());
    else if (v.is_double()) ids.push_back(static_cast<std::int64_t>(v.as_double()));
    else if (v.is_string() && TryUTF8ToFloatAny(std::string(v.as_string()), number))
      ids.push_back(static_cast<std::int64_t>(number));
  }
  return ids;
}

void AddLZVName(TLZVWorkplace& workplace, const std::string& name) {
  if (std::find(workplace.usedNames.begin(), workplace.usedNames.end(), name) == workplace.usedNames.end())
    workplace.usedNames.push_back(name);
}

}  // namespace

std::string LZVKey(std::string_view number) {
  std::string key;
  for (char c : number) {
    if (c == ' ') continue;
    // Only ASCII capitals change, so "A 1B" becomes "a1b" and the bytes of other UTF-8 letters
    // stay intact.
    key += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return key;
}

// Adds one product to the totals. Its amount at a workplace counts in full for each of its
// categories and is not split between them.
void AddLZVAmounts(TLZVWorkplaces& workplaces, std::string_view aou, std::string_view lzv, std::string_view unit,
                   std::string_view density, const std::map<std::int64_t, std::string>& workplaceNames,
                   const std::map<std::int64_t, std::string>& categoryKeys, int mode) {
  const auto entries = JSON2DToTexts(aou);
  const auto ids = LZVIdsOf(lzv);
  if (entries.empty() || entries.front().size() < 2 || ids.empty()) return;
  double d = 0;
  // An unreadable or zero density becomes 1, which keeps the division below defined and takes kg
  // and l as equal.
  if (!TryUTF8ToFloatAny(density, d) || d == 0) d = 1;
  const std::string unitName = UnitName(unit);
  const bool mass = unitName.find('g') != std::string::npos;
  const bool volume = unitName.find('l') != std::string::npos;
  for (const auto& entry : entries) {
    if (entry.size() < 3) continue;
    double id = 0;
    if (!TryUTF8ToFloatAny(entry[0], id)) continue;
    const auto name = workplaceNames.find(static_cast<std::int64_t>(id));
    double amount = UTF8ToFloatAny(entry[2]);
    // A workplace needs a known, non-empty name, because the name is the grouping key.
    if (amount == 0 || name == workplaceNames.end() || name->second.empty()) continue;
    int column = 1;
    // Mode 0 leaves the amount alone and picks its column, 0 for kg and 1 for l. Mode 1 turns
    // volumes into kg: 10 l at density 0.8 add 8. Other modes turn masses into l: 8 kg at density
    // 0.8 add 10.
    if (mode == 0) {
      column = mass ? 0 : 1;
    } else if (mode == 1) {
      if (volume) amount *= d;
      column = 0;
    } else {
      if (mass) amount /= d;
      column = 1;
    }
    auto place = std::find_if(workplaces.begin(), workplaces.end(),
                              [&](const TLZVWorkplace& w) { return w.aou == name->second; });
    // Two workplace IDs with the same name share one entry. Inserting may move the vector's
    // elements, so place is taken from the result of insert.
    if (place == workplaces.end()) place = workplaces.insert(workplaces.end(), TLZVWorkplace{name->second, {}, {}});
    for (std::int64_t category : ids) {
      auto record = std::find_if(place->lzv.begin(), place->lzv.end(),
                                 [&](const TLZVRecord& r) { return r.ID == category; });
      if (record == place->lzv.end()) {
        const auto key = categoryKeys.find(category);
        record = place->lzv.insert(place->lzv.end(),
                                   TLZVRecord{category, key == categoryKeys.end() ? std::string() : key->second, {}});
      }
      record->value[column] += amount;
    }
  }
}

// Also records the names it writes in usedNames, so it changes the workplace. Categories without a
// key and totals not above zero are dropped; key "a" with 5 kg gives "a_kg" with the value 5.
std::string LZVWorkplaceJSON(TLZVWorkplace& workplace) {
  json::object out;
  for (const TLZVRecord& record : workplace.lzv) {
    if (record.name.empty()) continue;
    for (int column = 0; column < 2; ++column) {
      if (!(record.value[column] > 0)) continue;
      const std::string name = record.name + (column == 0 ? "_kg" : "_l");
      out[name] = record.value[column];
      AddLZVName(workplace, name);
    }
  }
  return json::serialize(out);
}

std::string LZVKeyListJSON(const TLZVWorkplaces& workplaces) {
  json::object out;
  for (const TLZVWorkplace& workplace : workplaces)
    for (const std::string& name : workplace.usedNames)
      if (!out.contains(name)) out[name] = 1;
  return json::serialize(out);
}

std::unique_ptr<TSQLTolvaTableDB> BuildLZVData(TAllData& registry, const std::string& fileId, int mode,
                                              const std::string& customer, const std::string& language) {
  if (fileId.empty()) return nullptr;
  TBasicData* file = registry.GetObject(fileId);
  TBasicData* places = file ? registry.GetObject(file->AouListLD()) : nullptr;
  // An open file without a workplace list ends here, so from now on a null places means that the
  // file is not open.
  if (file && !places) return nullptr;
  TBasicData* lzvTable = registry.GetObject(ldLZV);
  std::map<std::int64_t, std::string> workplaceNames, categoryKeys;
  if (places) {
    if (const auto rows = places->Select({}, {}, {"id", "aou"}, 0, {}))
      for (int r = 1; r <= rows->RowCount(); ++r)
        workplaceNames[rows->GetString(r, 0).toLongLong()] = std::string(rows->GetU(r, 1));
  } else {
    // A file that is not open is read from the service for this run only:
    // the files open in the program stay as they are.
    for (auto& [id, name] : FetchOperations(registry, fileId, customer, language)) workplaceNames[id] = name;
  }
  if (lzvTable)
    if (const auto rows = lzvTable->Select({}, {}, {"id", "no"}, 0, {}))
      for (int r = 1; r <= rows->RowCount(); ++r) categoryKeys[rows->GetString(r, 0).toLongLong()] = LZVKey(rows->GetU(r, 1));
  TLZVWorkplaces workplaces;
  // Adds to workplaces by reference, so the totals carry on across the tables that
  // ReadDataFileRows passes in.
  const auto add = [&](TBasicData& table) {
    if (const auto products =
            table.Select({}, {}, {"aou", "lzv", "jn", "hustota"}, SelectOption::OrderBy, "order by id"))
      for (int r = 1; r <= products->RowCount(); ++r)
        AddLZVAmounts(workplaces, products->GetU(r, 0), products->GetU(r, 1), products->GetU(r, 2),
                      products->GetU(r, 3), workplaceNames, categoryKeys, mode);
  };
  ReadDataFileRows(registry, fileId, customer, language, add);
  if (workplaces.empty()) return nullptr;
  std::vector<std::int64_t> ids;
  std::vector<std::vector<std::optional<std::string>>> cells;
  for (TLZVWorkplace& workplace : workplaces) {
    ids.push_back(static_cast<std::int64_t>(ids.size() + 1));
    cells.push_back({workplace.aou, LZVWorkplaceJSON(workplace)});
  }
  // The closing keylist row has to follow the loop, which fills usedNames for the workplaces.
  ids.push_back(static_cast<std::int64_t>(ids.size() + 1));
  cells.push_back({std::string("keylist"), LZVKeyListJSON(workplaces)});
  return TSQLTolvaTableDB::CreateForRows({"aou", "data"}, ids, cells);
}

}  // namespace reporting
