// The consignment note's document, from which its workbook is filled, and
// the test whether one line travels as a limited quantity alone.
#include <QByteArray>
#include <algorithm>
#include <boost/json.hpp>
#include <cctype>

#include "foundation/dates_locale.h"
#include "foundation/sql_lists.h"
#include "foundation/text_conversion.h"
#include "foundation/units_texts.h"
#include "records/cmr_item.h"
#include "store/all_data.h"
#include "store/basic_data.h"
#include "store/result_table.h"

namespace json = boost::json;

namespace {

// Serves both as the document's keys and as the keys of the parties map; the order must match ids6
// below, where index 5, the car, is read from another table.
const char* const kCmrParties[] = {"supl", "recip", "load", "unload", "carrier", "car"};

// Marks a unit as a volume: "ml" counts as well as "L", while "kg" and "g" do not.
bool CmrHasLetterL(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return c == 'l' || c == 'L'; });
}

// The unit written after the number of a limited-quantity text ("0,5 L" gives "L").
std::string CmrLQUnit(std::string_view lq1) {
  std::string unit;
  // The cast is needed because isdigit is undefined for negative char values, which UTF-8 bytes
  // can be.
  for (char c : lq1)
    if (!std::isdigit(static_cast<unsigned char>(c)) && c != ',' && c != '.' && c != ' ') unit += c;
  return unit;
}

// The whole record of a party's row; "{}" for none or a row that is gone.
json::value CmrPartyRecord(const std::map<std::string, std::string>& parties, const char* key) {
  // Text that does not parse, or parses to something other than an object, also becomes an empty
  // object, so each party key in the document holds an object.
  const auto found = parties.find(key);
  if (found == parties.end() || found->second.empty()) return json::object();
  boost::system::error_code ec;
  json::value v = json::parse(found->second, ec);
  return !ec && v.is_object() ? v : json::value(json::object());
}

// Returns empty text for an empty or non-numeric ID, a missing table or a missing row;
// CmrPartyRecord turns that into an empty object.
std::string CmrRowData(TAllData& registry, LoadData table, const std::string& id) {
  std::int64_t n = 0;
  if (id.empty() || !TryTextToInt64(id, n)) return {};
  TBasicData* data = registry.GetObject(table);
  auto row = data ? data->SelectByID({"data"}, 0, n) : nullptr;
  return row && row->HasData() ? std::string(row->GetU(1, 0)) : std::string();
}

}  // namespace

// Brings the limit and the package content to comparable amounts, using the density for volumes,
// and accepts a package equal to the limit. A quantity of exactly 1000 still passes; -1 means not
// counted and fails.
bool TCMRClass::IsSingleLimitedQuantity(const TCMRLines& lines, double quantity) {
  if (lines.size() != 1 || quantity == -1 || quantity > 1000) return false;
  const TCMRLine& line = lines.front();
  // Limited quantities such as 0.5 L keep their decimal point.
  const double lq = LQNumber(line.LQ1);
  // A text without a number gives 0, which means there is no limited quantity to fall under.
  if (lq <= 0) return false;
  // A density that is missing or not positive counts as 1, so a volume is then compared unchanged.
  const double density = line.Density > 0 ? line.Density : 1;
  double lqAmount = ToBaseUnit(CmrLQUnit(line.LQ1), lq);
  // Each side is multiplied only when its own unit is a volume, so a limit in litres can be
  // compared with a package in kilograms.
  if (CmrHasLetterL(line.LQ1)) lqAmount *= density;
  double package = ToBaseUnit(line.UnitName, UTF8ToFloatAny(line.Package));
  if (CmrHasLetterL(line.UnitName)) package *= density;
  return package <= lqAmount;
}

// Needs no registry: the lines and the parties' JSON texts come from the caller, and a party
// absent from the map becomes an empty object.
json::object TCMRClass::BuildCMRDocument(const TCMRLines& lines, const TCMRDataRecord& header,
                                         std::string_view pointsTableJSON,
                                         const std::map<std::string, std::string>& parties) {
  json::object doc;
  for (const char* key : kCmrParties) doc[key] = CmrPartyRecord(parties, key);
  doc["no"] = header.no;
  doc["date"] = header.date.isValid() ? FormatDateLang(header.language, header.date) : std::string();
  doc["issue"] = header.issue;
  doc["Points"] = header.points;
  // The header carries 0 when the exemption does not apply, so only a positive quantity sets the
  // flag and the value.
  const bool below = header.belowLimit > 0;
  doc["podlimit"] = below;
  doc["podlimitVal"] = below ? header.belowLimit : 0.0;
  doc["doklad"] = !IsSingleLimitedQuantity(lines, header.belowLimit);
  // Built with an explicit length because a string_view need not end in a null character.
  const QByteArray table(pointsTableJSON.data(), static_cast<qsizetype>(pointsTableJSON.size()));
  doc["pInfo"] = table.toBase64().toStdString();
  doc["Items"] = ItemsJSON(lines, header.language);
  doc["Adr"] = AdrJSON(lines);
  return doc;
}

// Fetches what the other overload needs, then hands over to it. The names are replaced in the
// local lines only.
json::object TCMRClass::BuildCMRDocument(TAllData& registry, const TCMRDataRecord& header,
                                         std::string_view pointsTableJSON) {
  TCMRLines lines = ReadLines(registry);
  // The transport names in the document's language, all rows in one query.
  // Only numeric IDs reach the IN list: the list goes into the statement as it is.
  std::vector<std::string> ids;
  for (const TCMRLine& line : lines) {
    std::int64_t id = 0;
    if (TryTextToInt64(line.ADRID, id)) ids.push_back(std::to_string(id));
  }
  // Without a numeric ID no query runs, and the lines keep the ADRName they were read with; an
  // empty name in a row does not overwrite it either.
  if (TBasicData* adr = ids.empty() ? nullptr : registry.GetObject(ldAdr)) {
    const std::string list = SQLQuotedList(ids, TSQLNumbers::Bare);
    auto rows = adr->SelectLang({"id"}, {list}, {"id", "t"}, SelectOption::In, "", header.language);
    for (int r = 1; rows && r <= rows->RowCount(); ++r)
      for (TCMRLine& line : lines)
        if (line.ADRID == rows->GetU(r, 0) && !rows->GetU(r, 1).empty()) line.ADRName = std::string(rows->GetU(r, 1));
  }
  // Same order as kCmrParties, since the loop pairs the two by index.
  const std::string ids6[] = {header.supl, header.recip, header.load, header.unload, header.carrier, header.car};
  std::map<std::string, std::string> parties;
  for (std::size_t i = 0; i < 6; ++i)
    parties[kCmrParties[i]] = CmrRowData(registry, i == 5 ? ldCars : ldDistributor, ids6[i]);
  return BuildCMRDocument(lines, header, pointsTableJSON, parties);
}

json::object TCMRClass::PrepareCMRDocument(TAllData& registry, TCMRDataRecord& header) {
  // Must come first: when it raises, the header is still unchanged and no document has been built.
  CheckMixedLoading(registry);
  TUlimitRecord record;
  CalcSmallQuantityPoints(registry, record);
  // Both header fields have to be set before the build, which reads them for the exemption flag
  // and the points; the caller's header keeps the new values.
  header.belowLimit = IsBelowLimit(record) ? CountedQuantity(record.Rows) : 0;
  header.points = CountedPoints(record);
  return BuildCMRDocument(registry, header, PointsTableJSON(registry, record));
}
