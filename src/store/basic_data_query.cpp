// TBasicData query operations: build the statement, run it, hand back a new
// result table. Rows of another language come from the data service through
// the scratch table ldLngTemp, used by one query at a time.
#include <boost/json.hpp>
#include <optional>

#include "foundation/sql_lists.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/result_table.h"
#include "store/table_catalogue.h"

namespace json = boost::json;
namespace so = SelectOption;

std::unique_ptr<TSQLTolvaTableDB> TBasicData::Select(const std::vector<std::string>& fields,
                                                     const std::vector<std::string>& values,
                                                     const std::vector<std::string>& selectFields,
                                                     TSelectOptions options, const std::string& clause) {
  const TSelectQuery query{fields, values, selectFields, options, clause};
  // Record fields are read from each row's data text in one walk, not by JsonGet once a field.
  const std::optional<TMemberSelect> members = BuildMemberSelect(QueryTarget(), query);
  std::unique_ptr<TSQLTolvaTableDB> result =
      members ? TSQLTolvaTableDB::CreateForMembers(Store(), *members, options)
              : TSQLTolvaTableDB::CreateForStatement(Store(), BuildSelectStatement(QueryTarget(), query), options);
  const TColumnsInfo cols = ColumnsInfo();
  if (!cols.empty()) {
    std::vector<std::pair<std::string, int>> types;
    types.reserve(cols.size());
    for (const TColumnInfo& c : cols) types.emplace_back(c.FieldName, c.TypeCode);
    result->SetFieldTypesForDataSet(loadData_, types);
  }
  return result;
}

std::unique_ptr<TSQLTolvaTableDB> TBasicData::SelectByID(const std::vector<std::string>& selectFields,
                                                         TSelectOptions options, std::int64_t id) {
  return Select({IsMultiLang() ? "rowid" : "id"}, {std::to_string(id)}, selectFields, options, std::string());
}

std::unique_ptr<TSQLTolvaTableDB> TBasicData::SelectIDs(const std::vector<std::string>& fields,
                                                        const std::vector<std::string>& values,
                                                        TSelectOptions options) {
  return Select(fields, values, {"*"}, static_cast<TSelectOptions>(options | so::IDsOnly), std::string());
}

std::unique_ptr<TSQLTolvaTableDB> TBasicData::SelectByName(const std::vector<std::string>& names,
                                                           const std::string& field,
                                                           const std::string& language) {
  // No names select nothing (an empty list is no valid "in" value).
  if (names.empty()) return TSQLTolvaTableDB::CreateEmpty();
  return SelectLang({"n"}, {SQLQuotedList(names, TSQLNumbers::Quoted)}, {field}, so::In | so::OrderBy, "order by n",
                    language);
}

std::unique_ptr<TSQLTolvaTableDB> TBasicData::SelectLang(const std::vector<std::string>& fields,
                                                         const std::vector<std::string>& values,
                                                         const std::vector<std::string>& selectFields,
                                                         TSelectOptions options, const std::string& clause,
                                                         const std::string& language, const std::string& schema,
                                                         const std::string& tableName, bool force) {
  if (!force) {
    if (language.empty() || language == state_.GetLanguage())
      return Select(fields, values, selectFields, options, clause);
    if (loadData_ == ldTranslator) {
      TBasicData* ext = registry_.GetObject(ldExtTranslator);
      if (ext && ext->OtherLanguage() == language) return ext->Select(fields, values, selectFields, options, clause);
    }
  }

  const TSelectQuery query{fields, values, selectFields, options, clause};
  json::object body;
  body["t"] = tableName.empty() ? ServiceName() : tableName;
  body["s"] = !schema.empty() ? schema : GetSchema(HasFlag(cfCustomerOnly) ? 1 : 0);
  body["where"] = BuildServiceWhere(query);  // raises on unsafe names before any call

  TBasicData* scratch = registry_.GetObject(ldLngTemp);
  if (!scratch) return TSQLTolvaTableDB::CreateEmpty();
  // The scratch table holds one query's rows from the fetch until it is emptied.
  auto scratchLock = registry_.LockLanguageScratch();
  if (registry_.FetchTable("requestdata", json::serialize(body), ldLngTemp, language)) {
    scratch->EmptyTable();
    return TSQLTolvaTableDB::CreateEmpty();
  }
  struct EmptyAfter {
    TBasicData* table;
    ~EmptyAfter() {
      try {
        table->EmptyTable();
      } catch (...) {
        // The next fetch empties it first anyway.
      }
    }
  } emptyAfter{scratch};
  // The service has applied the caller's own clause (or whole statement); run
  // on the scratch table it would name the wrong table or columns. Orderings
  // and alias lists still apply.
  const bool rawClause = !clause.empty() && !(options & (so::OrderBy | so::Aliases));
  if (!rawClause)
    return scratch->Select(ServiceFieldNames(fields), values, ServiceFieldNames(selectFields), options, clause);
  if (options & so::Statement)
    return scratch->Select({}, {}, ServiceFieldNames(selectFields),
                           static_cast<TSelectOptions>(options & ~so::Statement), std::string());
  return scratch->Select(ServiceFieldNames(fields), values, ServiceFieldNames(selectFields), options,
                         std::string());
}
