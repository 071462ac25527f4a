// The register files a user opened: the file rows (table ldFiles), the
// recent-file rows kept per customer in the local settings table and the
// company a file belongs to. Nothing raises on missing tables. Main thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class TAllData;

// A register file row: its identifier, shown name, table name and company.
struct TRegisterFileRow {
  std::int64_t id = 0;
  std::string filename;  // "filename", shown
  std::string name;      // "name", the table name of its rows
  std::int64_t companyId = 0;  // "company", or "no" in a row without it
};
std::optional<TRegisterFileRow> RegisterFileById(TAllData& tables, std::int64_t fileId);
std::optional<TRegisterFileRow> RegisterFileByName(TAllData& tables, const std::string& tableName);
// Every register file row, ordered by the shown name.
std::vector<TRegisterFileRow> AllRegisterFiles(TAllData& tables);

// A recent-file row of the local settings table.
struct TRecentFileRow {
  std::int64_t rowId = 0;
  std::string customer;   // "lic"
  std::int64_t companyId = 0;  // "fid"
  std::string tableName;  // "lfile"
};
// Every recent-file row, newest first.
std::vector<TRecentFileRow> RecentFileRows(TAllData& tables);
// Records a file as recent for the customer; the customer's oldest row goes
// when keep rows are already there. False when nothing was added.
bool AddRecentFileRow(TAllData& tables, const std::string& customer, std::int64_t companyId,
                      const std::string& tableName, int keep);
void DeleteRecentFileRow(TAllData& tables, std::int64_t rowId);

// Name ("n") and place ("p") of a company; none when the row is missing.
struct TCompanyName {
  std::string name, place;
};
std::optional<TCompanyName> CompanyNameOf(TAllData& tables, std::int64_t companyId);
