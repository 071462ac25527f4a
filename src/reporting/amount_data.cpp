// Substance amounts over the consumption of a data file's products.
#include "reporting/amount_data.h"

#include <algorithm>
#include <charconv>

#include <boost/json.hpp>

#include "foundation/list_column_texts.h"
#include "foundation/text_conversion.h"
#include "foundation/units_texts.h"
#include "records/item_info.h"
#include "store/all_data.h"
#include "store/basic_data.h"
#include "store/result_table.h"

namespace reporting {
namespace json = boost::json;

namespace {

// The program's number format (decimal comma, no grouping): the list
// documents read it as a number and print it in the document's language.
std::string AmountTwoDecimals(double value) {
  // std::to_chars ignores the locale and writes a point, which is then replaced: 1234.5 becomes
  // "1234,50". A number too long for the buffer gives an empty text.
  char buffer[64];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
  std::string text = ec == std::errc() ? std::string(buffer, end) : std::string();
  if (const auto dot = text.find('.'); dot != std::string::npos) text[dot] = ',';
  return text;
}

// Reads an identifier stored as an integer, a decimal number or a text; a fraction is cut off, so
// 2.0 gives 2. On false, id keeps its former value.
bool AmountIdOf(const json::value& v, std::int64_t& id) {
  if (v.is_int64()) {
    id = v.as_int64();
    return true;
  }
  if (v.is_uint64()) {
    id = static_cast<std::int64_t>(v.as_uint64());
    return true;
  }
  double number = 0;
  if (v.is_double()) number = v.as_double();
  else if (!v.is_string() || !TryUTF8ToFloatAny(std::string(v.as_string()), number)) return false;
  id = static_cast<std::int64_t>(number);
  return true;
}

// The running total of one substance in summary mode. The texts come from the first product that
// holds it; later ones only add to Mass.
struct TSumaryItem {
  std::int64_t ID = 0;
  std::string EC, CAS, IndexNo, Name;
  double Mass = 0;
};

}  // namespace

// An empty choice passes before the list is parsed, so even an unreadable list matches then; with
// a choice, such a list never does. For [[5,"20"],[7,"3"]] and a choice of 7 the first values are
// 5 and 7, so it matches.
bool MatchesFirstValues(std::string_view list, const std::vector<std::int64_t>& chosen) {
  if (chosen.empty()) return true;
  json::error_code ec;
  const json::value parsed = json::parse(list, ec);
  if (ec || !parsed.is_array()) return false;
  for (const auto& entry : parsed.as_array()) {
    const json::value* first = &entry;
    if (entry.is_array()) {
      // An empty inner array has no first value, and front() on it would be undefined.
      if (entry.as_array().empty()) continue;
      first = &entry.as_array().front();
    }
    std::int64_t id = 0;
    if (AmountIdOf(*first, id) && std::find(chosen.begin(), chosen.end(), id) != chosen.end()) return true;
  }
  return false;
}

double ProductConsumptionMass(std::string_view aou, std::string_view unit, std::string_view density) {
  double sum = 0;
  // The consumption is the second value of each entry: [[1,"10"],[2,"5"]] sums to 15, which is
  // then converted once. Entries with fewer than two values add nothing.
  for (const auto& entry : JSON2DToTexts(aou))
    if (entry.size() > 1) sum += UTF8ToFloatAny(entry[1]);
  double d = 0;
  if (!TryUTF8ToFloatAny(density, d)) d = 0;
  return VolumeToMass(unit, d, ToBaseUnit(unit, sum));
}

// Filters the products, then either adds each one's substances to the summary or writes a row for
// the chosen substance. Summary rows can only be written after the loop, when the totals are
// complete. A missing file table gives an empty array.
json::array BuildAmountData(TAllData& registry, const TAmountRequest& request,
                            const std::function<void(int)>& progress) {
  const auto report = [&](int step) {
    if (progress) progress(step);
  };
  report(3);
  double threshold = 0;
  if (!TryUTF8ToFloatAny(request.Threshold, threshold)) threshold = 0;
  json::array rows;
  TBasicData* file = registry.GetObject(request.File);
  if (!file) return rows;
  const auto products = file->Select({}, {}, {"id", "prod_id", "nazev_prod", "stav_pouzivani", "aou", "items", "jn",
                                              "hustota"},
                                     SelectOption::OrderBy, "order by id");
  const bool substanceMode = !request.Substances.empty();
  std::vector<TSumaryItem> summary;
  for (int r = 1; products && r <= products->RowCount(); ++r) {
    if (r % 10 == 0) report(3);
    // The numbers are positions in the column list of the Select above and must follow it. The
    // mass covers the product's whole consumption: the workplace filter decides whether a product
    // counts, not which part of it.
    const double mass = ProductConsumptionMass(products->GetU(r, 4), products->GetU(r, 6), products->GetU(r, 7));
    if (!MatchesFirstValues(products->GetU(r, 3), request.States) ||
        !MatchesFirstValues(products->GetU(r, 4), request.Workplaces) ||
        !MatchesFirstValues(products->GetU(r, 5), request.Substances))
      continue;
    TItemInfoRecords items;
    LoadItemInfoRecords(registry, items, products->GetU(r, 5), 2, TDuplicates::Keep, request.Language);
    if (!substanceMode) {
      for (const auto& item : items) {
        auto it = std::find_if(summary.begin(), summary.end(), [&](const TSumaryItem& s) { return s.ID == item.ID; });
        if (it == summary.end())
          it = summary.insert(summary.end(),
                              {item.ID, item.EC, item.CAS, item.IndexNo, ItemName(item).toStdString(), 0});
        // Upper is a percentage: 200 kg of a product with 25 % adds 50 kg. A substance listed
        // twice in a product is added twice, as duplicates are kept on loading.
        it->Mass += mass * item.Upper / 100;
      }
      continue;
    }
    // The row describes the first chosen substance, so a product that passed the filter by another
    // one gets no row. The threshold is compared with the product's mass here, and an equal mass
    // is kept.
    const auto item = std::find_if(items.begin(), items.end(),
                                   [&](const TItemInfoRecord& i) { return i.ID == request.Substances.front(); });
    if (item == items.end() || mass < threshold) continue;
    json::object row;
    row["ID"] = r;
    row["prod_id"] = products->GetU(r, 1);
    row["nazev_prod"] = products->GetU(r, 2);
    row["value"] = AmountTwoDecimals(mass);
    row["hmp"] = AmountTwoDecimals(item->Upper);
    row["hm"] = AmountTwoDecimals(mass * item->Upper / 100);
    rows.emplace_back(std::move(row));
  }
  if (!substanceMode)
    for (const auto& s : summary) {
      // Compared strictly, unlike in substance mode: with a threshold of 0, substances without any
      // mass are left out.
      if (!(s.Mass > threshold)) continue;
      json::object row;
      row["ID"] = static_cast<std::int64_t>(rows.size() + 1);
      row["index"] = s.IndexNo;
      row["ein"] = s.EC;
      row["cas"] = s.CAS;
      row["text"] = s.Name;
      row["value"] = AmountTwoDecimals(s.Mass);
      rows.emplace_back(std::move(row));
    }
  return rows;
}

}  // namespace reporting
