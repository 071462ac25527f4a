// Comparison of one column over several data files.
#include "reporting/compare_data.h"

#include <algorithm>
#include <charconv>

#include <boost/json.hpp>

#include "foundation/list_column_texts.h"
#include "foundation/text_conversion.h"
#include "records/cell_texts.h"
#include "reporting/data_file_rows.h"
#include "store/all_data.h"
#include "store/basic_data.h"
#include "store/result_table.h"

namespace reporting {
namespace json = boost::json;

namespace {

// Position of the amount within one entry of the "aou" value. 0 doubles as "not an amount", so
// callers can test the result as a condition; an amount stored at position 0 could not be told
// apart from an ordinary key.
int CompareAmountIndex(const std::string& key) {
  if (key == "rsp") return 1;
  if (key == "skl") return 2;
  if (key == "prmn") return 3;
  return 0;
}

std::string CompareFourDecimals(double value) {
  char buffer[64];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 4);
  std::string text = ec == std::errc() ? std::string(buffer, end) : std::string();
  if (const auto dot = text.find('.'); dot != std::string::npos) text[dot] = ',';
  return text;
}

// One product across the files. Both vectors are indexed by the file's position in fileIds;
// present tells a product missing from a file from one whose value there is empty.
struct TCompareRecord {
  std::string number, name;
  std::vector<std::string> values;
  std::vector<bool> present;
};

}  // namespace

std::string CompareSourceField(const std::string& key) { return CompareAmountIndex(key) ? "aou" : key; }

std::vector<std::vector<std::string>> CollectFileValues(TAllData& registry, const std::string& fileId,
                                                        const std::string& field, const std::string& customer,
                                                        const std::string& language) {
  std::vector<std::vector<std::string>> out;
  // The id names a table on the service and the field a member: plain names only.
  if (!PlainTableName(fileId) || !PlainTableName(field)) return out;
  const std::vector<std::string> fields{"prod_id", "nazev_prod", field};
  const auto read = [&](TBasicData& table) {
    const auto rows = table.Select({}, {}, fields, SelectOption::OrderBy, "order by prod_id");
    // Rows count from 1 but columns from 0, in the order of fields. A null result adds nothing.
    for (int r = 1; rows && r <= rows->RowCount(); ++r)
      out.push_back({std::string(rows->GetU(r, 0)), std::string(rows->GetU(r, 1)), std::string(rows->GetU(r, 2))});
  };
  ReadDataFileRows(registry, fileId, customer, language, read);
  return out;
}

std::string FormatCompareValue(TAllData& registry, const std::string& raw, const std::string& key,
                               const std::string& language) {
  if (const int index = CompareAmountIndex(key)) {
    const auto entries = JSON2DToTexts(raw);
    if (entries.empty()) return {};
    double sum = 0;
    // Entries too short to hold the amount are skipped. For "skl" (index 2), entries ending in 3
    // and 4 at that position sum to 7 and show as "7,0000".
    for (const auto& entry : entries)
      if (entry.size() > static_cast<std::size_t>(index)) sum += UTF8ToFloatAny(entry[static_cast<std::size_t>(index)]);
    return CompareFourDecimals(sum);
  }
  if (raw.empty()) return {};
  return ResolveCellText(registry, TVariant(raw), language, nullptr, ldNone, key, -1, -1);
}

// Gathers all files into records first, then formats and filters, because a later file can still
// add products or values.
json::array BuildCompareData(TAllData& registry, const std::vector<std::string>& fileIds, const std::string& key,
                             const std::string& customer, const std::string& language, bool onlyDiffering,
                             const std::function<void(int)>& progress) {
  const auto report = [&](int step) {
    if (progress) progress(step);
  };
  const std::string field = CompareSourceField(key);
  std::vector<TCompareRecord> records;
  for (std::size_t f = 0; f < fileIds.size(); ++f) {
    report(5);
    for (auto& row : CollectFileValues(registry, fileIds[f], field, customer, language)) {
      // Records keep the order in which numbers first appear, and the name comes from that first
      // row. If a number repeats within one file, its last value wins.
      auto it = std::find_if(records.begin(), records.end(), [&](const TCompareRecord& r) { return r.number == row[0]; });
      if (it == records.end()) it = records.insert(records.end(), {row[0], row[1], {}, {}});
      it->values.resize(fileIds.size());
      it->present.resize(fileIds.size());
      it->values[f] = std::move(row[2]);
      it->present[f] = true;
    }
  }
  json::array rows;
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (i % 10 == 9) report(3);
    TCompareRecord& record = records[i];
    record.values.resize(fileIds.size());
    record.present.resize(fileIds.size());
    std::vector<std::string> shown;
    for (const std::string& raw : record.values) shown.push_back(FormatCompareValue(registry, raw, key, language));
    // Comparing neighbours is enough, since one change anywhere makes some pair unequal; a single
    // file never differs. Shown texts are compared, not raw ones, so amounts 1.00001 and 1.00002
    // both read "1,0000" and count as equal.
    bool differ = false;
    // A product missing from a file differs there even when its value shows empty.
    for (std::size_t f = 1; f < shown.size(); ++f)
      differ = differ || shown[f] != shown[f - 1] || record.present[f] != record.present[f - 1];
    if (onlyDiffering && !differ) continue;
    json::object row;
    // Numbered before filtering, so IDs can have gaps: if only the first and third records differ,
    // their rows get 1 and 3.
    row["ID"] = static_cast<std::int64_t>(i + 1);
    row["prod_id"] = record.number;
    row["nazev_prod"] = record.name;
    for (std::size_t f = 0; f < shown.size(); ++f) row["c" + std::to_string(f)] = shown[f];
    rows.emplace_back(std::move(row));
  }
  return rows;
}

}  // namespace reporting
