/*
 * Writes and reads the work tables of an open editor. FillWorkTable and PutWorkRows wrap the data
 * in the same record form and hand it to one merge; the readers fetch their fields through
 * WorkRows and turn them into typed rows. Fields are read by position, so a reader's field list
 * and its column numbers must change together.
 */
#include "records/work_rows.h"

#include <algorithm>
#include <boost/json/array.hpp>
#include <boost/json/serialize.hpp>

#include "foundation/text_conversion.h"
#include "foundation/text_editing.h"
#include "store/basic_data.h"
#include "store/result_table.h"

namespace json = boost::json;

namespace {

void MergeWorkRows(TBasicData& work, const json::array& rows) {
  if (rows.empty()) return;
  std::int64_t stamp = 0;
  TUpdateRecordArray actions;
  work.MergeRows(json::serialize(rows), stamp, actions, TMergeMode::Insert);
}

json::object WorkRowRecord(std::int64_t id, const json::object& data) {
  return json::object{{"id", id}, {"data", data}, {"lang", "A"}, {"lastmodifieddate", 0}, {"state", 1}};
}

}  // namespace

void FillWorkTable(TBasicData& work, const std::vector<json::object>& rows) {
  json::array records;
  std::int64_t id = 0;
  for (const json::object& data : rows) records.push_back(WorkRowRecord(++id, data));
  // Emptied first because a merge leaves other numbers alone: refilling five rows with three would
  // otherwise keep rows 4 and 5.
  work.EmptyTable();
  MergeWorkRows(work, records);
}

void PutWorkRows(TBasicData& work, const std::vector<TWorkRow>& rows) {
  json::array records;
  for (const TWorkRow& row : rows) records.push_back(WorkRowRecord(row.id, row.data));
  MergeWorkRows(work, records);
}

std::unique_ptr<TSQLTolvaTableDB> WorkRows(TBasicData& work, const std::vector<std::string>& fields) {
  auto rows = work.Select({}, {}, fields, 0, "");
  // An empty table stands in for a missing result, so the readers below can loop without a null
  // check.
  return rows ? std::move(rows) : TSQLTolvaTableDB::CreateEmpty();
}

std::vector<TWorkplaceAmounts> WorkplaceAmountRows(TBasicData& work) {
  std::vector<TWorkplaceAmounts> out;
  const auto rows = WorkRows(work, {"id", "aou", "rsp", "skl", "prmn", "rsp_ks", "skl_ks", "prmn_ks"});
  for (int r = 1; r <= rows->RowCount(); ++r) {
    TWorkplaceAmounts row;
    row.id = UTF8ToInt64Def(rows->GetU(r, 0), 0);
    row.workplace = std::string(rows->GetU(r, 1));
    for (int i = 0; i < 3; ++i) {
      // Columns 2 to 4 hold the amounts and 5 to 7 the package counts in the same order: for i = 1
      // these are "skl" and "skl_ks".
      row.amounts[static_cast<std::size_t>(i)] = rows->GetFloat(r, 2 + i);
      row.packages[static_cast<std::size_t>(i)] = rows->GetFloat(r, 5 + i);
    }
    out.push_back(std::move(row));
  }
  return out;
}

std::vector<TSheetFileRow> SheetFileRows(TBasicData& work) {
  std::vector<TSheetFileRow> out;
  const auto rows = WorkRows(work, {"id", "file", "datum_bl", "filetyp", "revize", "typmsds"});
  for (int r = 1; r <= rows->RowCount(); ++r)
    out.push_back({UTF8ToInt64Def(rows->GetU(r, 0), 0), std::string(rows->GetU(r, 1)), std::string(rows->GetU(r, 2)),
                   UTF8ToInt64Def(rows->GetU(r, 3), 0), rows->GetFloat(r, 4), std::string(rows->GetU(r, 4)),
                   UTF8ToInt64Def(rows->GetU(r, 5), 0)});
  // ISO dates sort correctly as text, "2024-03-01" before "2023-12-31" here; rows without a date
  // come last.
  std::stable_sort(out.begin(), out.end(), [](const TSheetFileRow& a, const TSheetFileRow& b) { return a.date > b.date; });
  return out;
}

std::vector<TMixtureShare> MixtureShareRows(TBasicData& work) {
  std::vector<TMixtureShare> shares;
  const auto rows = WorkRows(work, {"bl", "content"});
  for (int r = 1; r <= rows->RowCount(); ++r) {
    // "[12]" gives 12. An unreadable or empty cell gives 0 and is dropped by the test below.
    const std::int64_t sheet = UTF8ToInt64Def(StripBrackets(rows->GetU(r, 0)), 0);
    if (sheet > 0) shares.push_back({sheet, rows->GetFloat(r, 1)});
  }
  std::stable_sort(shares.begin(), shares.end(),
                   [](const TMixtureShare& a, const TMixtureShare& b) { return a.content > b.content; });
  return shares;
}
