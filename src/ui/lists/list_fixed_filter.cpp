/*
 * Builds a fixed filter from the companies a user is limited to, stores it on a table's column
 * definitions and reads it back as an SQL condition. CompanyFixedFilter picks the field by table
 * kind, ApplyListFixedFilter writes the field and its value list, and FixedFilterCondition later
 * turns that same list into "in" terms. The columns carry the filter between the last two.
 */
#include "ui/lists/list_fixed_filter.h"

#include "store/basic_data.h"
#include "store/column_queries.h"
#include "store/columns_info.h"
#include "store/query_builder.h"
#include "store/user_rights.h"

TListFixedFilter CompanyFixedFilter(const TUser& user, LoadData table) {
  TListFixedFilter filter;
  if (user.Company.empty()) return filter;
  if (table == ldCompany) {
    filter.field = "id";
  } else if (table == ldFiles) {
    // The company a data file is filed under.
    filter.field = "company";
    filter.editorFlags = 0x210;
  } else {
    return filter;
  }
  filter.ids.assign(user.Company.begin(), user.Company.end());
  return filter;
}

std::string FixedFilterValueList(const std::vector<std::int64_t>& ids) {
  std::string list = "(";
  for (std::int64_t id : ids) {
    const std::string text = std::to_string(id);
    // A size above 1 means something already follows the bracket, so the comma comes only between
    // entries.
    list += (list.size() > 1 ? "," : "") + text + ",'" + text + "'";
  }
  return list + ")";
}

void ApplyListFixedFilter(TBasicData& table, const TListFixedFilter& filter) {
  if (filter.field.empty()) return;
  TColumnsInfo cols = table.ColumnsInfo();
  if (cols.empty()) return;
  SetColumnsFilter(cols, {filter.field}, {FixedFilterValueList(filter.ids)});
  // The filter was set on a local copy, so it takes effect only once written back.
  table.SetColumnsInfo(cols);
}

std::string FixedFilterCondition(const TBasicData& table) {
  const TColumnsInfo cols = table.ColumnsInfo();
  const std::vector<std::string> fields = GetColumnsFilterFields(cols);
  const std::vector<std::string> values = GetColumnsFilterValues(cols);
  if (fields.empty() || fields.size() != values.size()) return {};
  TQueryTable named;
  named.indexCharField = cols.front().IndexCharField;
  named.indexIntField = cols.front().IndexIntField;
  std::string condition;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    // Only value lists; a single value is the table's own kind of filter.
    if (!IsSqlValueList(values[i])) return {};
    condition += (condition.empty() ? "" : " and ") + ColumnExpression(named, fields[i]) + " in " + values[i];
  }
  return condition;
}
