// Environmental totals of a data file.
#include "reporting/eco_data.h"

#include <algorithm>

#include <boost/json.hpp>

#include "foundation/json_list_texts.h"
#include "foundation/list_column_texts.h"
#include "foundation/text_conversion.h"
#include "foundation/text_editing.h"
#include "records/item_amounts.h"
#include "reporting/data_file_rows.h"
#include "store/all_data.h"
#include "store/basic_data.h"
#include "store/result_table.h"

namespace reporting {
namespace json = boost::json;

namespace {

// Codes are compared with whole list elements: "H310/330" is no member of
// any group although its parts are.
const std::array<std::vector<std::string_view>, 5> kEcoHGroups{{
    {"H330", "H310", "H300", "H300/310", "H300/310/330", "H300/330"},
    {"H331", "H311", "H301", "H301/331", "H301/311/331", "H301/311"},
    {"H400", "H410"},
    {"H411", "H412", "H413"},
    {"EUH029"},
}};
// A group's position here is also its place in LzvAmounts and kEcoLzvNames, so the three must keep
// the same order and length. Category "5" stands in the second list and counts in eco9_6B.
const std::array<std::vector<std::string_view>, 3> kEcoLzvGroups{{
    {"1", "14", "15", "16"},
    {"3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13"},
    {"17", "18", "19", "20", "21", "22", "23", "24", "25"},
}};
constexpr const char* kEcoHNames[] = {"eco14_5A", "eco14_5B", "eco14_5C", "eco14_5D", "eco14_5E"};
constexpr const char* kEcoLzvNames[] = {"eco9_6A", "eco9_6B", "eco9_6C"};

// One hit is enough and the result is only yes or no, so a product with both H330 and H300 enters
// the first group once, not twice.
bool EcoMatches(const std::vector<std::string>& codes, const std::vector<std::string_view>& group) {
  return std::any_of(codes.begin(), codes.end(), [&](const std::string& code) {
    return std::find(group.begin(), group.end(), code) != group.end();
  });
}

// Codes are trimmed because EcoMatches compares whole texts: " H410" with its blank would match no
// group.
std::vector<std::string> EcoCodes(std::string_view list) {
  std::vector<std::string> codes;
  for (const auto& code : JSONArrayToTexts(list)) codes.push_back(TrimUTF8(code));
  return codes;
}

// The separator goes before each name but the first. Names are not checked for repeats, so two
// products of the same name give "A, A".
void EcoAppendName(std::string& names, std::string_view name) {
  if (!names.empty()) names += ", ";
  names += name;
}

}  // namespace

// Names count as data too, so a record whose sums are all 0 still has data once a product was
// named in it.
bool TEcoRecord::HasData() const {
  return std::any_of(HTonnes.begin(), HTonnes.end(), [](double v) { return v != 0; }) ||
         std::any_of(LzvAmounts.begin(), LzvAmounts.end(), [](double v) { return v != 0; }) || !NamesA.empty() ||
         !NamesB.empty();
}

// Writes the sums under the key of the same index, zeros included. The remaining text keys are set
// to empty texts, so a reader finds the same keys in every record.
json::object TEcoRecord::ToJson() const {
  json::object o;
  for (std::size_t i = 0; i < HTonnes.size(); ++i) o[kEcoHNames[i]] = HTonnes[i];
  for (std::size_t i = 0; i < LzvAmounts.size(); ++i) o[kEcoLzvNames[i]] = LzvAmounts[i];
  o["eco14_5AT"] = NamesA;
  o["eco14_5BT"] = NamesB;
  for (const char* empty : {"eco14_5CT", "eco14_5DT", "eco14_5ET", "eco9_6AT", "eco9_6BT", "eco9_6CT"}) o[empty] = "";
  return o;
}

void AddEcoProduct(TEcoRecord& record, std::string_view name, std::string_view hCodes, std::string_view lzv,
                   std::string_view aou, std::string_view unit, std::string_view density) {
  double amount = 0;
  // The third element of an entry is its amount and shorter entries are skipped: entries with 5
  // and 2.5 there add up to 7.5.
  for (const auto& entry : JSON2DToTexts(aou))
    if (entry.size() > 2) amount += UTF8ToFloatAny(entry[2]);
  if (amount == 0) return;
  double d = 0;
  // A density that cannot be read counts as 0 in the conversion below.
  if (!TryUTF8ToFloatAny(density, d)) d = 0;
  const double tonnes = AmountInTonnes(unit, 4, d, amount);
  const auto h = EcoCodes(hCodes);
  // Groups are tested independently. A product with H330 and H411 adds its full tonnes to eco14_5A
  // and to eco14_5D, so the five sums may count the same tonnes more than once.
  for (std::size_t g = 0; g < kEcoHGroups.size(); ++g) {
    if (!EcoMatches(h, kEcoHGroups[g])) continue;
    record.HTonnes[g] += tonnes;
    if (g == 0) EcoAppendName(record.NamesA, name);
    if (g == 1) EcoAppendName(record.NamesB, name);
  }
  const auto categories = EcoCodes(lzv);
  // Here the stored amount itself is added, not the tonnes used for the H groups.
  for (std::size_t g = 0; g < kEcoLzvGroups.size(); ++g)
    if (EcoMatches(categories, kEcoLzvGroups[g])) record.LzvAmounts[g] += amount;
}

std::optional<json::object> BuildEcoData(TAllData& registry, const std::string& fileId, const std::string& customer,
                                         const std::string& language) {
  TEcoRecord record;
  // The result is not needed: when the file cannot be read, the record stays empty and HasData
  // below leads to no record.
  ReadDataFileRows(registry, fileId, customer, language, [&](TBasicData& file) {
    // The order of these columns fixes the indexes 0 to 5 used below, and ordering by id fixes the
    // order of the names in the record.
    const auto rows = file.Select({}, {}, {"nazev_prod", "h", "lzv", "aou", "jn", "hustota"}, SelectOption::OrderBy,
                                  "order by id");
    // Rows count from 1, columns from 0.
    for (int r = 1; rows && r <= rows->RowCount(); ++r)
      AddEcoProduct(record, rows->GetU(r, 0), rows->GetU(r, 1), rows->GetU(r, 2), rows->GetU(r, 3),
                    rows->GetU(r, 4), rows->GetU(r, 5));
  });
  if (!record.HasData()) return std::nullopt;
  json::object data = record.ToJson();
  // Stays 0 when no company is found; "company_id" is then written as 0 beside an empty "company"
  // object.
  std::int64_t companyId = 0;
  if (TBasicData* files = registry.GetObject(ldFiles)) {
    const auto row = files->Select({"filename"}, {fileId}, {"company", "no"}, 0, "");
    if (row && row->HasData()) {
      double id = 0;
      // "no" is read only when "company" holds no number above 0: "0" in "company" and "17" in
      // "no" give 17.
      if (!TryUTF8ToFloatAny(row->GetU(1, 0), id) || id <= 0) TryUTF8ToFloatAny(row->GetU(1, 1), id);
      companyId = static_cast<std::int64_t>(id);
    }
  }
  json::object company;
  if (TBasicData* companies = registry.GetObject(ldCompany); companies && companyId > 0) {
    // Parsing with an error code keeps unreadable company data from throwing; the company then
    // stays an empty object and the sums are still returned.
    const auto row = companies->SelectByID({"data"}, 0, companyId);
    json::error_code ec;
    if (row && row->HasData())
      if (json::value v = json::parse(row->GetU(1, 0), ec); !ec && v.is_object()) company = v.as_object();
  }
  data["company"] = std::move(company);
  data["company_id"] = companyId;
  return data;
}

}  // namespace reporting
