// Workplace amount rows and stock rows for the pick lists.
#include "reporting/lookup_list_rows.h"

#include <charconv>
#include <cstdint>

#include <boost/json.hpp>

#include "foundation/list_column_texts.h"
#include "foundation/text_conversion.h"
#include "foundation/units_texts.h"

namespace reporting {
namespace json = boost::json;

namespace {

// Builds amount rows for the pick lists as JSON texts, turning stored texts into numbers and
// putting a package count beside each amount. BuildAouAmountRows handles a whole workplace text,
// while BuildStockRowJson handles one row and takes its numbers from StockRowAmounts; both read
// cells through LookupRowCell. A workplace ID is first read as an exact integer; if that does not
// use up the whole text, it goes through a double and loses its decimals.
std::int64_t LookupWorkplaceId(std::string_view text) {
  std::int64_t id = 0;
  const auto* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, id);
  if (ec == std::errc() && ptr == end) return id;
  return static_cast<std::int64_t>(UTF8ToFloatAny(text));
}

// A short row gives empty text for its missing cells. The view points into row, which has to
// outlive it.
std::string_view LookupRowCell(const std::vector<std::string>& row, std::size_t i) {
  return i < row.size() ? std::string_view(row[i]) : std::string_view();
}

}  // namespace

std::vector<std::string> BuildAouAmountRows(std::string_view aou, std::string_view packageSize,
                                            std::string_view unit) {
  TTextArray2D rows = JSON2DToTexts(aou);
  // The fallback row runs through the same loop as stored rows, so its object has the same keys.
  if (rows.empty()) rows = JSON2DToTexts("[[2000001,0,0,0]]");
  const double size = UTF8ToFloatAny(packageSize);
  std::vector<std::string> out;
  out.reserve(rows.size());
  for (const auto& row : rows) {
    json::object o;
    o["aou"] = LookupWorkplaceId(LookupRowCell(row, 0));
    const double rsp = UTF8ToFloatAny(LookupRowCell(row, 1));
    const double skl = UTF8ToFloatAny(LookupRowCell(row, 2));
    const double prmn = UTF8ToFloatAny(LookupRowCell(row, 3));
    o["rsp"] = rsp;
    o["skl"] = skl;
    o["prmn"] = prmn;
    o["rsp_ks"] = PackageCount(rsp, unit, size);
    o["skl_ks"] = PackageCount(skl, unit, size);
    o["prmn_ks"] = PackageCount(prmn, unit, size);
    out.push_back(json::serialize(o));
  }
  return out;
}

std::array<double, 6> StockRowAmounts(std::string_view rsp, std::string_view skl, std::string_view prmn,
                                      std::string_view packageSize, std::string_view unit) {
  const double size = UTF8ToFloatAny(packageSize);
  const double r = UTF8ToFloatAny(rsp), s = UTF8ToFloatAny(skl), p = UTF8ToFloatAny(prmn);
  return {r, PackageCount(r, unit, size), s, PackageCount(s, unit, size), p, PackageCount(p, unit, size)};
}

std::string BuildStockRowJson(const std::vector<std::string>& row, std::string_view prodId,
                              std::string_view prodName, std::string_view packageSize, std::string_view unit) {
  if (row.empty()) return {};
  // Cell 0, the workplace, is passed over and does not reach the object; the indexes below follow
  // the fixed order of StockRowAmounts.
  const auto a = StockRowAmounts(LookupRowCell(row, 1), LookupRowCell(row, 2), LookupRowCell(row, 3),
                                 packageSize, unit);
  json::object o;
  o["prod_id"] = prodId;
  o["nazev_prod"] = prodName;
  o["rsp"] = a[0];
  o["rsp_ks"] = a[1];
  o["skl"] = a[2];
  o["skl_ks"] = a[3];
  o["prmn"] = a[4];
  o["prmn_ks"] = a[5];
  o["jn"] = unit;
  o["baleni"] = packageSize;
  return json::serialize(o);
}

}  // namespace reporting
