/*
 * Runs a list window's query with the filter stored in the table's first column definition. A
 * table without column definitions is read unfiltered.
 */
#include "records/list_rows.h"

#include "store/basic_data.h"
#include "store/columns_info.h"
#include "store/result_table.h"

std::unique_ptr<TSQLTolvaTableDB> ListRows(TBasicData& table, const std::vector<std::string>& columns,
                                           TSelectOptions options) {
  const TColumnsInfo cols = table.ColumnsInfo();
  const std::vector<std::string> fields = cols.empty() ? std::vector<std::string>{} : cols.front().FilterFields;
  const std::vector<std::string> values = cols.empty() ? std::vector<std::string>{} : cols.front().FilterValues;
  // A fixed filter of one field may name a list of values "(0,1,2)": read as "in".
  if (fields.size() == 1 && values.size() == 1 && values[0].size() > 1 && values[0].front() == '(' &&
      values[0].back() == ')')
    options = static_cast<TSelectOptions>(options | SelectOption::In);
  // Filter fields and values pair up by position. The caller's options are kept, with In at most
  // added to them.
  auto rows = table.Select(fields, values, columns, options, "");
  return rows ? std::move(rows) : TSQLTolvaTableDB::CreateEmpty();
}
