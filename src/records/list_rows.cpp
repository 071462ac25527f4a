#include "records/list_rows.h"

#include "store/basic_data.h"
#include "store/columns_info.h"
#include "store/result_table.h"

std::unique_ptr<TSQLTolvaTableDB> ListRows(TBasicData& table, const std::vector<std::string>& columns,
                                           TSelectOptions options) {
  const TColumnsInfo cols = table.ColumnsInfo();
  const std::vector<std::string> fields = cols.empty() ? std::vector<std::string>{} : cols.front().FilterFields;
  const std::vector<std::string> values = cols.empty() ? std::vector<std::string>{} : cols.front().FilterValues;
  auto rows = table.Select(fields, values, columns, options, "");
  return rows ? std::move(rows) : TSQLTolvaTableDB::CreateEmpty();
}
