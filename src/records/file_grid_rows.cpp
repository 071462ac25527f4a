/*
 * Supplies a file grid with its rows and column headings, and answers small lookups of identifiers
 * and names in other tables. The rows and the captions are built from the same list of view
 * fields, so both calls must be given the same list to match. The lookups give an empty answer for
 * a table that is not there, while a failed grid read is logged and returned as null.
 */
#include "records/file_grid_rows.h"

#include <boost/json.hpp>

#include "foundation/tolva_exception.h"
#include "records/item_amounts.h"
#include "store/all_data.h"
#include "store/basic_data.h"
#include "store/columns_info.h"
#include "store/query_builder.h"
#include "store/result_table.h"

namespace json = boost::json;

std::unique_ptr<TSQLTolvaTableDB> FileGridRows(TBasicData& items, const std::vector<std::string>& viewFields) {
  const TComputedColumns split = SplitComputedColumns(viewFields);
  const TColumnsInfo cols = items.ColumnsInfo();
  // The filter of the whole table is taken from the first column entry; without columns the read
  // is unfiltered.
  const std::vector<std::string> fields = cols.empty() ? std::vector<std::string>{} : cols.front().FilterFields;
  const std::vector<std::string> values = cols.empty() ? std::vector<std::string>{} : cols.front().FilterValues;
  std::unique_ptr<TSQLTolvaTableDB> rows;
  try {
    rows = items.Select(fields, values, split.Fields, split.Names.empty() ? 0 : SelectOption::Aliases, split.Names);
  } catch (ETolvaException& e) {
    // The exception ends here: rows stays null, so the check below logs the failed read as well
    // and returns null. Exceptions of other types pass through to the caller.
    e.LogError();
    rows.reset();
  }
  // An empty answer while the table holds rows means the read failed.
  if (!rows || (!rows->HasData() && items.Count() > 0)) {
    ETolvaException(TError::Err_connection_server, {"TFileGrid.CreateForm", "Read data vtInitData", items.TableName()})
        .LogError();
    return nullptr;
  }
  return rows;
}

// Gives one caption per field, in the order of viewFields. The column's own caption comes first,
// then the translation, and last the bare field name, so no heading is blank unless the field name
// is.
std::vector<std::string> FileGridCaptions(TAllData& tables, TBasicData& items,
                                          const std::vector<std::string>& viewFields) {
  const TColumnsInfo cols = items.ColumnsInfo();
  std::vector<std::string> captions;
  auto texts = tables.SelectTranslation(viewFields, 0, "");
  for (const std::string& field : viewFields) {
    std::string caption;
    for (const TColumnInfo& c : cols)
      if (c.FieldName == field) caption = c.Caption;
    // Runs only while the caption is still empty, so a translation never replaces the column's own
    // caption.
    for (int r = 1; caption.empty() && texts && r <= texts->RowCount(); ++r)
      if (texts->GetU(r, 0) == field) caption = std::string(texts->GetU(r, 1));
    captions.push_back(caption.empty() ? field : caption);
  }
  return captions;
}

std::vector<TNamedRow> NamedRows(TBasicData* table, const std::string& field) {
  std::vector<TNamedRow> named;
  if (!table) return named;
  auto rows = table->Select({}, {}, {field}, SelectOption::OrderBy, field);
  for (int r = 1; rows && r <= rows->RowCount(); ++r)
    named.push_back({rows->IDColumnHiddenValue(r), std::string(rows->GetU(r, 0))});
  return named;
}

// An unknown id and a row with an empty name both give an empty text; the caller cannot tell them
// apart.
std::string NameOfRow(TBasicData* table, const std::string& field, std::int64_t id) {
  if (!table) return {};
  auto row = table->SelectByID({field}, 0, id);
  return row && row->HasData() ? std::string(row->GetU(1, 0)) : std::string();
}

std::vector<TNamedRow> FilesOfCompany(TAllData& tables, std::int64_t companyId) {
  std::vector<TNamedRow> named;
  TBasicData* files = tables.GetObject(ldFiles);
  if (!files) return named;
  auto rows = files->Select({}, {}, {"name", "company"}, SelectOption::OrderBy, "name");
  // The company is compared as a number after reading all files. atoll gives 0 for text without a
  // number, so companyId 0 also picks files whose company is empty.
  for (int r = 1; rows && r <= rows->RowCount(); ++r)
    if (std::atoll(std::string(rows->GetU(r, 1)).c_str()) == companyId)
      named.push_back({rows->IDColumnHiddenValue(r), std::string(rows->GetU(r, 0))});
  return named;
}
