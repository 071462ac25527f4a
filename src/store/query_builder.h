// The statement texts of the store's queries: a table's select built from
// condition fields and values, fields to return, a clause and option flags,
// and the "where" text of the same query sent to the data service for rows of
// another language.
//
// Field names, aliases and ordering parts must be made of [A-Za-z0-9_]; values
// are written as SQL literals, bare only when they read as numbers; an "in"
// value must be a ready SQL list. Anything else raises ETolvaException
// (Err_invalid_name / Err_invalid_value) before any statement exists.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using TSelectOptions = std::uint16_t;

// Option flags of a query.
namespace SelectOption {
inline constexpr TSelectOptions Like = 0x001;       // " like " with "%" around every value
inline constexpr TSelectOptions IDsOnly = 0x002;    // "select Id from "
inline constexpr TSelectOptions OrderBy = 0x004;    // the clause is an ordering
inline constexpr TSelectOptions Statement = 0x008;  // the clause is the whole statement
inline constexpr TSelectOptions In = 0x010;         // values are ready lists "('a','b')"
inline constexpr TSelectOptions Or = 0x020;         // conditions joined by " or "
inline constexpr TSelectOptions Negate = 0x040;     // " <> ", or " not in " with In
inline constexpr TSelectOptions GlobalOnly = 0x080; // ID below 2000000 (two-schema tables)
inline constexpr TSelectOptions OwnOnly = 0x100;    // ID from 2000000 (two-schema tables)
inline constexpr TSelectOptions Typed = 0x200;      // numbers, null, true, false written bare
inline constexpr TSelectOptions Aliases = 0x400;    // the clause is a JSON array of aliases
inline constexpr TSelectOptions NoCase = 0x800;     // " collate nocase" appended
}  // namespace SelectOption

// What the builder needs to know of the queried table.
struct TQueryTable {
  std::string name;            // SQL table name, lower case
  bool twoSchemas = false;     // catalogue flag 0x020
  std::string indexCharField;  // record field copied to IndexChar ("ic"), may be empty
  std::string indexIntField;   // record field copied to IndexInt ("i"), may be empty
};

// One query: condition fields with one value each, fields to return (none:
// every column), options and a clause whose role the options decide.
struct TSelectQuery {
  std::vector<std::string> fields;
  std::vector<std::string> values;
  std::vector<std::string> selectFields;
  TSelectOptions options = 0;
  std::string clause;
};

// The SQL expression of a field: a real column by name, an index field by its
// column, anything else "JsonGet(data,'name')".
std::string ColumnExpression(const TQueryTable& table, const std::string& name);

// The statement of a local query on the table.
std::string BuildSelectStatement(const TQueryTable& table, const TSelectQuery& query);

// The same query with the record fields read from the data column by the
// caller (one walk of a row's JSON text instead of one JsonGet a field): the
// statement selects ID, the real columns, then data, under the same
// conditions and order. None when the query needs the statement as built
// (IDs only, every column, or a clause of the caller's that may name aliases,
// or no record field).
struct TMemberSelect {
  struct Column {
    std::string name;    // the result column's name (its alias)
    int column = -1;     // statement column of a real column
    std::string member;  // record field read from the data column
  };
  std::string sql;
  std::vector<Column> columns;
  int dataColumn = 0;    // statement column of data
};
std::optional<TMemberSelect> BuildMemberSelect(const TQueryTable& table, const TSelectQuery& query);

// The "where" text of the same query for the data service's "requestdata".
std::string BuildServiceWhere(const TSelectQuery& query);

// Field names for the scratch table of other-language rows: "id" becomes "rowid".
std::vector<std::string> ServiceFieldNames(const std::vector<std::string>& names);

// True when the text is a parenthesised SQL value list of quoted literals
// (an apostrophe inside doubled) and plain numbers, such as "('a',2)".
bool IsSqlValueList(std::string_view text);

// True when the text reads as a JSON number.
bool IsJsonNumberText(std::string_view text);
