#include "records/list_rows.h"

#include <algorithm>

#include "store/basic_data.h"
#include "store/columns_info.h"
#include "store/result_table.h"

std::unique_ptr<TSQLTolvaTableDB> ListRows(TBasicData& table, const std::vector<std::string>& columns,
                                           TSelectOptions options) {
  const TColumnsInfo cols = table.ColumnsInfo();
  const std::vector<std::string> fields = cols.empty() ? std::vector<std::string>{} : cols.front().FilterFields;
  const std::vector<std::string> values = cols.empty() ? std::vector<std::string>{} : cols.front().FilterValues;
  // A filter of value lists ("(1,2)") keeps the rows whose field is one of them.
  if (!values.empty() && std::all_of(values.begin(), values.end(), [](const std::string& v) { return IsSqlValueList(v); }))
    options |= SelectOption::In;
  auto rows = table.Select(fields, values, columns, options, "");
  return rows ? std::move(rows) : TSQLTolvaTableDB::CreateEmpty();
}
