// The rows and column captions of a data file's grid: the current view's
// columns selected from the file's items table (computed columns through the
// stored field they are computed from), the captions of those columns, and
// the names of the views and workplaces the grid offers. Main thread (they
// read the store).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TAllData;
class TBasicData;
class TSQLTolvaTableDB;

// The rows of the items table under its fixed filter with the view's columns,
// each named as the view names it; null when the select failed, or gave
// nothing while the table holds rows (logged as a connection failure).
std::unique_ptr<TSQLTolvaTableDB> FileGridRows(TBasicData& items, const std::vector<std::string>& viewFields);

// The caption of each view column: the items table's column caption, else the
// translation of the field's name, else the name itself.
std::vector<std::string> FileGridCaptions(TAllData& tables, TBasicData& items,
                                          const std::vector<std::string>& viewFields);

struct TNamedRow {
  std::int64_t id = 0;
  std::string name;
};
// The rows of a table by one text field, ordered by it (views by "n",
// workplaces by "aou", companies by "n"); empty when the table is missing.
std::vector<TNamedRow> NamedRows(TBasicData* table, const std::string& field);
// The name field of one row; empty when the row is gone.
std::string NameOfRow(TBasicData* table, const std::string& field, std::int64_t id);
// The data files of a company (field "no"), ordered by "name".
std::vector<TNamedRow> FilesOfCompany(TAllData& tables, std::int64_t companyId);
