// The user-report dialog's rows; the type goes in bound.
#include "records/user_report_rows.h"

#include <QString>
#include <algorithm>

#include "foundation/text_conversion.h"
#include "store/all_data.h"
#include "store/basic_data.h"
#include "store/result_table.h"

// A missing table or a failed query gives an empty list, since the loop condition also tests rows.
std::vector<std::pair<std::int64_t, std::string>> SavedUserReports(TAllData& registry) {
  std::vector<std::pair<std::int64_t, std::string>> out;
  TBasicData* reports = registry.GetObject(ldReport);
  if (!reports) return out;
  const auto rows = reports->Select({}, {}, {"id", "n"}, {}, std::string());
  for (int r = 1; rows && r <= rows->RowCount(); ++r) {
    std::int64_t id = 0;
    // Rows whose id is no number, or is 0 or less, are left out.
    if (TryTextToInt64(rows->GetU(r, 0), id) && id > 0) out.emplace_back(id, std::string(rows->GetU(r, 1)));
  }
  // Compares by the locale's rules rather than by bytes. The sort is not stable, so reports of
  // equal name may come in any order.
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
    return QString::fromStdString(a.second).localeAwareCompare(QString::fromStdString(b.second)) < 0;
  });
  return out;
}

std::vector<TStatementText> StatementRowsOfType(TAllData& registry, const std::string& type) {
  std::vector<TStatementText> out;
  TBasicData* statements = registry.GetObject(ldGHSHP);
  // The type is passed as a condition value, not built into a query text. Without the table rows
  // is null and the loop does not run.
  const auto rows = statements ? statements->Select({"typ"}, {type}, {"veta", "t"}, {}, std::string()) : nullptr;
  for (int r = 1; rows && r <= rows->RowCount(); ++r)
    out.push_back({std::string(rows->GetU(r, 0)), std::string(rows->GetU(r, 1))});
  return out;
}

// The caller owns the result. A null from Select is replaced by an empty table, so callers can
// read it without a null check.
std::unique_ptr<TSQLTolvaTableDB> UserReportItemRows(TBasicData& items, const std::vector<std::string>& fields) {
  auto rows = items.Select({}, {}, fields, {}, std::string());
  return rows ? std::move(rows) : TSQLTolvaTableDB::CreateEmpty();
}
