/*
 * Turns stored product texts into values the editor can save, and reads a few tables for it. A new
 * code comes from passing the result of ProductCodes to NextProductCode, which ranks codes by
 * ProductCodeNumber; ProductCodeIsUnique then compares a code as text. Lookup values may arrive as
 * plain text or as a JSON list, and both forms are accepted. Text that does not parse falls back
 * to 0, to plain text or to no value, without an exception.
 */
#include "records/product_fields.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <set>

#include <boost/json.hpp>

#include "foundation/char_classes.h"
#include "records/editor_queries.h"
#include "store/all_data.h"
#include "store/basic_data.h"
#include "store/result_table.h"

namespace json = boost::json;

namespace {

// Ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
double RoundHalfEven(double x) {
  const double down = std::floor(x);
  const double rest = x - down;
  if (rest < 0.5) return down;
  if (rest > 0.5) return down + 1;
  return std::fmod(down, 2.0) == 0 ? down : down + 1;
}

}  // namespace

// Example: "12-5" is kept as "12.5" and rounds to 12, "A7" gives 7, and "1.2.3" gives 0 because
// parsing stops at the second point, short of the end.
std::int64_t ProductCodeNumber(std::string_view code) {
  std::string kept;
  for (char c : code) {
    if (c == '(' || c == '-' || c == '/' || c == '_' || c == ',' || c == '.') kept += '.';
    else if (c >= '0' && c <= '9') kept += c;
  }
  if (kept.empty()) return 0;
  double value = 0;
  const char* end = kept.data() + kept.size();
  const auto [ptr, ec] = std::from_chars(kept.data(), end, value, std::chars_format::fixed);
  if (ec != std::errc() || ptr != end || !std::isfinite(value)) return 0;
  // Far beyond any code a user types: read as junk rather than overflow.
  if (value > 1e15) return 0;
  return static_cast<std::int64_t>(RoundHalfEven(value));
}

std::int64_t NextProductCode(const std::vector<std::string>& codes) {
  std::int64_t largest = 0;
  std::set<std::string> taken;
  for (const std::string& code : codes) {
    largest = std::max(largest, ProductCodeNumber(code));
    taken.insert(code);
  }
  // Codes "7" and "12/5" give 7 and 12, so the candidate is 13. A taken text equal to the
  // candidate can occur only above 1e15, where ProductCodeNumber reads the code as 0 and it does
  // not raise the largest.
  std::int64_t candidate = largest + 1;
  while (taken.contains(std::to_string(candidate))) ++candidate;
  return candidate;
}

std::vector<std::string> ProductCodes(TBasicData& table) {
  std::vector<std::string> codes;
  if (const auto rows = table.Select({}, {}, {"prod_id"}, 0, "")) rows->GetColToArray(0, codes);
  return codes;
}

bool ProductCodeIsUnique(const TBasicData& table, const std::string& code, std::int64_t ownId) {
  return IsUniqueInTable(table, {{"prod_id", code, TUniqueMatch::Exact}}, ownId, "id");
}

json::value LookupFieldValue(std::string_view field, std::string_view stored) {
  json::array items;
  bool isList = false;
  if (!stored.empty() && stored.front() == '[') {
    boost::system::error_code ec;
    json::value parsed = json::parse(stored, ec);
    if (!ec && parsed.is_array()) {
      items = std::move(parsed.as_array());
      isList = true;
    }
  }
  if (!isList) items.emplace_back(json::string(stored));
  // "5", "[5]" and "[\"5\"]" all end as the number 5. A list with no items or several skips this
  // step, as does a single item that is not a whole number.
  if (items.size() == 1 && field != "class") {
    const json::value& only = items.front();
    std::int64_t number = 0;
    bool integer = false;
    if (only.is_int64()) {
      number = only.as_int64();
      integer = true;
    } else if (only.is_uint64()) {
      number = only.as_uint64() > static_cast<std::uint64_t>(INT64_MAX) ? 0 : static_cast<std::int64_t>(only.as_uint64());
      integer = true;
    } else if (only.is_string()) {
      const std::string_view text = only.as_string();
      const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
      // An out-of-range number still counts as an integer, since from_chars consumes all its
      // digits; it is stored as 0 instead of staying text.
      integer = !text.empty() && ec != std::errc::invalid_argument && ptr == text.data() + text.size();
      if (ec == std::errc::result_out_of_range) number = 0;
    }
    if (integer) return number < INT32_MIN || number > INT32_MAX ? std::int64_t{0} : number;
  }
  if (isList) return items;
  return json::string(stored);
}

bool LookupValueEmpty(std::string_view stored) {
  const std::string_view t = TrimWhiteSpace(stored);
  // Identifier 0 names no row: the record template's "no producer".
  return t.empty() || t == "[]" || t == "{}" || t == "0" || t == "[0]";
}

// Without the table or a result the list is "[]", so the caller still gets valid JSON.
std::string StateNamesJSON(TAllData& registry) {
  json::array names;
  if (TBasicData* states = registry.GetObject(ldState))
    if (const auto rows = states->Select({}, {}, {"t"}, SelectOption::OrderBy, "order by id"))
      for (int row = 1; row <= rows->RowCount(); ++row) names.emplace_back(json::string(rows->GetU(row, 0)));
  return json::serialize(names);
}

std::optional<std::int64_t> FirstWorkplaceId(TBasicData& workplaces) {
  const auto rows = workplaces.Select({}, {}, {"id"}, SelectOption::OrderBy, "order by aou");
  if (!rows || !rows->HasData()) return std::nullopt;
  std::int64_t id = 0;
  const std::string_view text = rows->GetU(1, 0);
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
  // An identifier of 0 or below counts as no workplace, like one that does not read.
  if (ec != std::errc() || id <= 0) return std::nullopt;
  return id;
}
