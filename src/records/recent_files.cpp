/*
 * Reads register files and companies, and keeps the list of recently opened files in the local
 * settings table. Each function fetches its table from the registry and gives an empty result, or
 * does nothing, when it is absent. Rows are copied into plain structs, so results do not depend on
 * the query object that produced them. Recent files refer to a register file by table name, the
 * value RegisterFileByName searches for.
 */
#include "records/recent_files.h"

#include <boost/json/value.hpp>

#include "foundation/text_conversion.h"
#include "store/all_data.h"
#include "store/basic_data.h"
#include "store/query_builder.h"
#include "store/result_table.h"

namespace so = SelectOption;

namespace {

// Looks the column up by name, so the order of the selected fields does not matter, but the field
// must be among those selected.
std::string Field(const TSQLTolvaTableDB& rows, int row, std::string_view name) {
  return std::string(rows.GetU(row, rows.FieldIndex(name)));
}

// A stored identifier: a number or a number in text; 0 when it does not read.
std::int64_t IdField(const TSQLTolvaTableDB& rows, int row, std::string_view name) {
  std::int64_t value = 0;
  return TryTextToInt64(Field(rows, row, name), value) ? value : 0;
}

// The owning company is the row's "company"; rows without one name it in "no".
std::optional<TRegisterFileRow> FileRow(const std::unique_ptr<TSQLTolvaTableDB>& rows) {
  // Only the first row is used, even when several match. A "company" of 0, below 0 or unreadable
  // falls back to "no": company "" with no "12" gives 12.
  if (!rows || rows->RowCount() < 1) return std::nullopt;
  const std::int64_t company = IdField(*rows, 1, "company");
  return TRegisterFileRow{rows->IDColumnHiddenValue(1), Field(*rows, 1, "filename"), Field(*rows, 1, "name"),
                          company > 0 ? company : IdField(*rows, 1, "no")};
}

}  // namespace

std::optional<TRegisterFileRow> RegisterFileById(TAllData& tables, std::int64_t fileId) {
  TBasicData* files = tables.GetObject(ldFiles);
  if (!files) return std::nullopt;
  std::optional<TRegisterFileRow> row = FileRow(files->SelectByID({"filename", "name", "no", "company"}, 0, fileId));
  // The query does not select "id", so the identifier is taken from the argument.
  if (row) row->id = fileId;
  return row;
}

std::optional<TRegisterFileRow> RegisterFileByName(TAllData& tables, const std::string& tableName) {
  TBasicData* files = tables.GetObject(ldFiles);
  if (!files) return std::nullopt;
  return FileRow(files->Select({"name"}, {tableName}, {"id", "filename", "name", "no", "company"}, 0, {}));
}

std::vector<TRegisterFileRow> AllRegisterFiles(TAllData& tables) {
  std::vector<TRegisterFileRow> out;
  TBasicData* files = tables.GetObject(ldFiles);
  if (!files) return out;
  const auto rows = files->Select({}, {}, {"filename", "name", "no", "company"}, so::OrderBy, "name");
  for (int r = 1; rows && r <= rows->RowCount(); ++r) {
    const std::int64_t company = IdField(*rows, r, "company");
    out.push_back({rows->IDColumnHiddenValue(r), Field(*rows, r, "filename"), Field(*rows, r, "name"),
                   company > 0 ? company : IdField(*rows, r, "no")});
  }
  return out;
}

std::vector<TRecentFileRow> RecentFileRows(TAllData& tables) {
  std::vector<TRecentFileRow> out;
  TBasicData* local = tables.GetObject(ldLocalIni);
  if (!local) return out;
  // Newest first relies on later rows having higher identifiers; AddRecentFileRow finds the oldest
  // row by the same rule.
  const auto rows = local->Select({"n"}, {"recentfile"}, {"id", "lic", "fid", "lfile"}, so::OrderBy, "id DESC");
  for (int r = 1; rows && r <= rows->RowCount(); ++r)
    out.push_back({rows->IDColumnHiddenValue(r), Field(*rows, r, "lic"), IdField(*rows, r, "fid"),
                   Field(*rows, r, "lfile")});
  return out;
}

bool AddRecentFileRow(TAllData& tables, const std::string& customer, std::int64_t companyId,
                      const std::string& tableName, int keep) {
  TBasicData* local = tables.GetObject(ldLocalIni);
  if (!local || tableName.empty()) return false;
  // Queried before the new row is stored, so count and oldest describe only the earlier rows of
  // this customer.
  const auto rows = local->Select({"n", "lic"}, {"recentfile", customer}, {"id"}, so::OrderBy, "id");
  const int count = rows ? rows->RowCount() : 0;
  const std::int64_t oldest = count > 0 ? rows->IDColumnHiddenValue(1) : 0;
  const bool added = tables.StoreLocalValues(
      "recentfile", {"lic", "fid", "lfile"},
      {boost::json::value(customer), boost::json::value(std::to_string(companyId)), boost::json::value(tableName)}, 2);
  // Deleting only after a successful store means a failed one loses nothing. With keep 5 and 5
  // rows, one is added and one goes, leaving 5. At most one row goes per call, so a list already
  // longer than keep does not shrink.
  if (added && count >= keep && oldest > 0) local->DeleteRow(oldest);
  return added;
}

void DeleteRecentFileRow(TAllData& tables, std::int64_t rowId) {
  if (TBasicData* local = tables.GetObject(ldLocalIni)) local->DeleteRow(rowId);
}

// A company that exists but has no name or place still gives a result, unlike a missing row.
std::optional<TCompanyName> CompanyNameOf(TAllData& tables, std::int64_t companyId) {
  TBasicData* companies = tables.GetObject(ldCompany);
  if (!companies) return std::nullopt;
  const auto row = companies->SelectByID({"n", "p"}, 0, companyId);
  if (!row || row->RowCount() < 1) return std::nullopt;
  return TCompanyName{Field(*row, 1, "n"), Field(*row, 1, "p")};
}
