// Statement texts of the store's queries. The spacing of every piece is part
// of the texts that callers and tests compare.
#include "store/query_builder.h"

#include <boost/json.hpp>
#include <cctype>

#include "foundation/char_classes.h"
#include "foundation/sql_text.h"
#include "foundation/tolva_exception.h"
#include "store/table_catalogue.h"

namespace json = boost::json;
namespace so = SelectOption;

namespace {

[[noreturn]] void RaiseBadName(std::string_view what, std::string_view name) {
  throw ETolvaException(TError::Err_invalid_name,
                        {"Invalid " + std::string(what) + " in query", std::string(name)});
}

// Names are put into the statement text without quoting, so one that is no plain field name has to
// raise before it gets there.
void CheckName(std::string_view what, std::string_view name) {
  if (!IsSQLFieldName(name)) RaiseBadName(what, name);
}

// Quotes and escapes a text for the service's conditions; the local statements use QuoteSQLText
// instead.
std::string JsonString(std::string_view value) { return json::serialize(json::string(value)); }

// Compared with regard to case: "NULL" or "True" stays a text.
bool IsLiteralWord(std::string_view v) { return v == "null" || v == "true" || v == "false"; }

// Typed values: JSON numbers and the three literals are written bare.
bool ReadsAsBareValue(std::string_view v) { return IsJsonNumberText(v) || IsLiteralWord(v); }

// Works byte by byte and keeps the length, so positions found in the result also hold in the
// original. The cast is needed because tolower is undefined for negative char values.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string Trim(std::string_view s) { return std::string(TrimBlanks(s)); }

// Removes every occurrence of the phrase (case-insensitive) that stands as a
// whole word; reports whether one was found.
bool RemoveWord(std::string& text, std::string_view phrase) {
  bool found = false;
  // The search runs on a lowered copy, so the phrase itself must be given in lower case, while the
  // caller's text keeps its own spelling.
  std::string lower = Lower(text);
  std::size_t pos = 0;
  while ((pos = lower.find(phrase, pos)) != std::string::npos) {
    const std::size_t end = pos + phrase.size();
    const bool startOk = pos == 0 || !IsWordChar(lower[pos - 1]);
    const bool endOk = end == lower.size() || !IsWordChar(lower[end]);
    if (startOk && endOk) {
      // Both strings are cut at the same place to keep their positions aligned. The blanks around
      // the phrase stay, which is why callers trim afterwards.
      text.erase(pos, phrase.size());
      lower.erase(pos, phrase.size());
      found = true;
    } else {
      // Part of a longer word, such as "desc" in "description": go on behind it.
      pos = end;
    }
  }
  return found;
}

// Searches through RemoveWord on a copy, so both share one notion of a whole word.
bool ContainsWord(const std::string& text, std::string_view word) {
  std::string copy = text;
  return RemoveWord(copy, word);
}

// An operator with its surrounding blanks, and the text placed on both sides of the value: "%"
// makes a like search match anywhere in the field.
struct TOperator {
  std::string op;
  std::string valueQuote;
};

// The order of the tests decides when several options are set: Negate with In must be seen before
// either of them alone, and Negate goes before Like.
TOperator ConditionOperator(TSelectOptions o) {
  if ((o & so::Negate) && (o & so::In)) return {" not in ", ""};
  if (o & so::Negate) return {" <> ", ""};
  if (o & so::Like) return {" like ", "%"};
  if (o & so::In) return {" in ", ""};
  return {" = ", ""};
}

// The builders walk the fields and read q.values at the same index, so a shorter value list would
// be read past its end.
void CheckValueCount(const TSelectQuery& q) {
  if (q.values.size() != q.fields.size())
    throw ETolvaException(TError::Err_invalid_value,
                          {"Query values do not match its fields",
                           std::to_string(q.fields.size()) + " fields, " +
                               std::to_string(q.values.size()) + " values"});
}

// The list is copied into the statement as written, so its form is checked here first.
void CheckInList(std::string_view value) {
  if (!IsSqlValueList(value))
    throw ETolvaException(TError::Err_invalid_value, {"Invalid value list in query", std::string(value)});
}

// Condition text of one field for the local store.
std::string LocalCondition(const std::string& expr, const std::string& value, TSelectOptions o,
                           const TOperator& op) {
  auto quoted = [&](const std::string& oper) {
    return oper + QuoteSQLText(op.valueQuote + value + op.valueQuote);
  };
  if (o & so::In) {
    CheckInList(value);
    return expr + op.op + value;
  }
  // Without Typed every value is compared as text. The difference matters for JSON members:
  // JsonGet gives a stored 12 as an integer, which SQLite does not find equal to the text '12', so
  // only the bare 12 of a typed query matches it.
  if (!(o & so::Typed)) return expr + quoted(op.op);
  if (!ReadsAsBareValue(value)) {
    if (value.size() >= 2 && value.front() == '[') return expr + quoted(" like ");
    return expr + quoted(op.op);
  }
  return expr + op.op + op.valueQuote + value + op.valueQuote;
}

// With the Aliases option the clause holds a JSON array of strings rather than SQL. The result may
// be shorter than the select fields; callers use the field's own name for those beyond its end.
std::vector<std::string> AliasesOf(const TSelectQuery& q) {
  if (!(q.options & so::Aliases)) return q.selectFields;
  boost::system::error_code ec;
  json::value parsed = json::parse(q.clause, ec);
  const json::array* arr = ec ? nullptr : parsed.if_array();
  if (!arr) throw ETolvaException(TError::Err_invalid_value, {"Invalid alias list in query", q.clause});
  if (arr->empty()) return q.selectFields;
  std::vector<std::string> aliases;
  for (const json::value& v : *arr) {
    const json::string* s = v.if_string();
    if (!s) throw ETolvaException(TError::Err_invalid_value, {"Invalid alias list in query", q.clause});
    aliases.emplace_back(*s);
  }
  return aliases;
}

// The ordering of a clause: "order by" and "desc" go as whole words, and so
// does "asc", which is the direction anyway. The rest is one column named as a
// whole, or field names separated by commas.
std::string OrderingText(const std::string& clause) {
  std::string rest = clause;
  RemoveWord(rest, "order by");
  // The direction is remembered before the word is cut out, because the rest must consist of names
  // alone. For a member called name, "order by name desc" leaves "name" and gives " order by
  // JsonGet(Data,'name') collate nocase desc".
  const bool desc = RemoveWord(rest, "desc");
  RemoveWord(rest, "asc");
  rest = Trim(rest);
  // A clause made only of ordering words names no column and adds no ordering.
  if (rest.empty()) return {};
  const std::string pattern = desc ? " collate nocase desc" : " collate nocase";
  if (IsStoreColumn(rest)) return " order by " + rest + pattern;
  std::string columns;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = rest.find(',', start);
    const std::string part =
        Trim(std::string_view(rest).substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    CheckName("sort field", part);
    if (!columns.empty()) columns += ",";
    columns += "JsonGet(Data,'" + part + "')";
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return " order by " + columns + pattern;
}

// A group of conditions that the statement joins with " and "; one made of
// several conditions (or of a caller's text) is bracketed when it has company.
struct TConditionGroup {
  std::string text;
  // Whether the text may hold a joiner of its own and so needs brackets beside other groups.
  bool joined = true;
};

// Brackets matter because "and" binds tighter than "or": "a or b" joined with "c" must read "(a or
// b) and c". A single group is written without them.
std::string JoinGroups(const std::vector<TConditionGroup>& groups) {
  std::string out;
  for (const TConditionGroup& g : groups) {
    if (!out.empty()) out += " and ";
    out += (g.joined && groups.size() > 1) ? "(" + g.text + ")" : g.text;
  }
  return out;
}

// The range condition of the two-schema options; empty without them.
std::string RowRange(TSelectOptions o) {
  // Own rows have identifiers from the bound upwards and global rows lie below it. GlobalOnly wins
  // if both options are set.
  if (o & so::GlobalOnly) return "id<" + std::string(kOwnIdBoundText);
  if (o & so::OwnOnly) return "id>=" + std::string(kOwnIdBoundText);
  return {};
}

// The caller's clause with more conditions: what follows its "where" (the whole
// clause when it has none) becomes one bracketed group ahead of the others.
std::string AddToClause(const std::string& clause, const std::vector<TConditionGroup>& more) {
  // With nothing to add, the clause is returned exactly as written. Otherwise "where a=1 or b=2"
  // with the condition id<5 becomes "where (a=1 or b=2) and id<5".
  if (more.empty()) return clause;
  std::string lower = Lower(clause);
  std::size_t at = 0;
  std::size_t bodyFrom = std::string::npos;
  while ((at = lower.find("where", at)) != std::string::npos) {
    const std::size_t end = at + 5;
    // Only a whole word counts, so a name such as "whereabouts" is passed over; the first real
    // "where" ends the search.
    if ((at == 0 || !IsWordChar(lower[at - 1])) && (end == lower.size() || !IsWordChar(lower[end]))) {
      bodyFrom = end;
      break;
    }
    at = end;
  }
  std::vector<TConditionGroup> groups;
  std::string head = "where ";
  if (bodyFrom == std::string::npos) {
    groups.push_back({Trim(clause), true});
  } else {
    // Everything up to and including "where" is kept in the caller's spelling, which also
    // preserves a select statement in front of it.
    head = Trim(std::string_view(clause).substr(0, bodyFrom)) + " ";
    const std::string body = Trim(std::string_view(clause).substr(bodyFrom));
    // A bare "where" adds no group, since an empty pair of brackets would not be valid SQL.
    if (!body.empty()) groups.push_back({body, true});
  }
  groups.insert(groups.end(), more.begin(), more.end());
  return head + JoinGroups(groups);
}

// The field conditions of a local query, joined; each compares without regard
// to case under 0x800.
TConditionGroup LocalConditions(const TQueryTable& table, const TSelectQuery& q, TSelectOptions o) {
  const std::string joiner = (o & so::Or) ? " or " : " and ";
  const TOperator op = ConditionOperator(o);
  std::string text;
  for (std::size_t i = 0; i < q.fields.size(); ++i) {
    if (i) text += joiner;
    text += LocalCondition(ColumnExpression(table, q.fields[i]), q.values[i], o, op);
    // A collation applies to one comparison only, so it is repeated after each condition.
    if (o & so::NoCase) text += " collate nocase";
  }
  // A single condition has no joiner inside and can go without brackets.
  return {text, q.fields.size() > 1};
}

// "select ... from table" with the select fields and their aliases.
std::string StatementHead(const TQueryTable& table, const TSelectQuery& q, TSelectOptions o) {
  // IDsOnly takes precedence over any select fields. In the form with fields, ID always comes
  // first and the selected ones follow from column 1.
  if (o & so::IDsOnly) return "select Id from " + table.name;
  if (q.selectFields.empty()) return "select * from " + table.name;
  const std::vector<std::string> aliases = AliasesOf(q);
  std::string sql = "select ID ";
  for (std::size_t i = 0; i < q.selectFields.size(); ++i) {
    const std::string& alias = i < aliases.size() ? aliases[i] : q.selectFields[i];
    CheckName("alias", alias);
    sql += "," + ColumnExpression(table, q.selectFields[i]) + " as " + alias;
  }
  return sql + " from " + table.name;
}

// One condition of the service's "where": texts as JSON strings, columns bare
// when the value is a number.
std::string ServiceCondition(const std::string& name, const std::string& v, TSelectOptions o,
                             const TOperator& op) {
  // Renamed before the store column test, so that the test and the statement both see the
  // service's name for the identifier.
  const std::string field = name == "id" ? "rowid" : name;
  const bool column = IsStoreColumn(field);
  if (!column) CheckName("field name", field);
  const std::string expr = column ? field : "JsonGet(data,'" + field + "')";
  auto asText = [&](const std::string& oper) { return oper + JsonString(op.valueQuote + v + op.valueQuote); };
  if (o & so::In) {
    CheckInList(v);
    return expr + op.op + v;
  }
  if (o & so::Typed) {
    if (ReadsAsBareValue(v)) return expr + op.op + op.valueQuote + v + op.valueQuote;
    if (v.size() >= 2 && v.front() == '[') return expr + asText(" like ");
    return expr + asText(op.op);
  }
  // Without Typed a number is bare only for a store column: the value 7 is written 7 there, but
  // "7" for a JSON member.
  if (column && IsJsonNumberText(v)) return expr + op.op + op.valueQuote + v + op.valueQuote;
  return expr + asText(op.op);
}

}  // namespace

// Follows the JSON number grammar from left to right and must use up the whole text. "-0.5e+3"
// passes; "+1", ".5", "5." and an empty text do not.
bool IsJsonNumberText(std::string_view t) {
  std::size_t i = 0;
  const std::size_t n = t.size();
  if (i < n && t[i] == '-') ++i;
  if (i >= n) return false;
  // Nothing but a fraction or an exponent may follow a leading zero: for "01" the scan stops at
  // index 1 and the final test fails.
  if (t[i] == '0') {
    ++i;
  } else if (t[i] >= '1' && t[i] <= '9') {
    while (i < n && IsDigit(t[i])) ++i;
  } else {
    return false;
  }
  if (i < n && t[i] == '.') {
    ++i;
    const std::size_t digits = i;
    while (i < n && IsDigit(t[i])) ++i;
    if (i == digits) return false;
  }
  if (i < n && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
    const std::size_t digits = i;
    while (i < n && IsDigit(t[i])) ++i;
    if (i == digits) return false;
  }
  return i == n;
}

// Accepts a bracketed, comma-separated list of JSON numbers and single-quoted texts, with blanks
// between them. ('a''b', 3) passes; words, including null, and nested brackets outside quotes are
// refused.
bool IsSqlValueList(std::string_view t) {
  if (t.size() < 2 || t.front() != '(' || t.back() != ')') return false;
  std::size_t i = 1;
  // Marks the closing bracket, so no scan below runs into it.
  const std::size_t end = t.size() - 1;
  auto skipBlanks = [&] {
    while (i < end && t[i] == ' ') ++i;
  };
  skipBlanks();
  if (i == end) return true;  // "()": an empty list matches nothing
  while (true) {
    skipBlanks();
    if (i < end && t[i] == '\'') {
      ++i;
      while (true) {
        if (i >= end) return false;
        if (t[i] == '\'') {
          // A doubled quote stands for one quote inside the text; a single one ends the text.
          if (i + 1 < end && t[i + 1] == '\'') {
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        ++i;
      }
    } else {
      const std::size_t start = i;
      while (i < end && t[i] != ',' && t[i] != ' ') ++i;
      // An empty piece is no number either, which refuses "(1,)" and "(1,,2)".
      if (!IsJsonNumberText(t.substr(start, i - start))) return false;
    }
    skipBlanks();
    if (i == end) return true;
    if (t[i] != ',') return false;
    ++i;
  }
}

// Tries the table's real columns first, then the members copied into its indexchar and indexint
// columns, so a condition on those can use the column instead of reading the JSON. Only other
// names become a JsonGet call, and these must pass the name check. BuildMemberSelect recognises
// that call by its first characters.
std::string ColumnExpression(const TQueryTable& table, const std::string& name) {
  if (IsStoreColumn(name)) return name;
  if (!table.indexCharField.empty() && name == table.indexCharField) return "indexchar";
  if (!table.indexIntField.empty() && name == table.indexIntField) return "indexint";
  CheckName("field name", name);
  return "JsonGet(data,'" + name + "')";
}

namespace {

TSelectOptions EffectiveOptions(const TQueryTable& table, const TSelectQuery& q) {
  TSelectOptions o = q.options;
  // A table without two schemas has no own and global ranges, so both options are dropped for it.
  if (!table.twoSchemas) o &= static_cast<TSelectOptions>(~(so::GlobalOnly | so::OwnOnly));
  return o;
}

// The clause has three uses: an ordering with OrderBy, an alias list with Aliases, and otherwise
// SQL text of the caller, which is the case tested here.
bool IsRawClause(const TSelectQuery& q, TSelectOptions o) {
  return !q.clause.empty() && !(o & (so::OrderBy | so::Aliases));
}

// The statement after its head ("select ... from table"): conditions,
// ordering and collation.
std::string CompleteStatement(const TQueryTable& table, const TSelectQuery& q, TSelectOptions o, std::string sql) {
  const bool rawClause = IsRawClause(q, o);
  const std::string range = RowRange(o);

  if (rawClause && (o & so::Statement)) {
    // Here the clause is the complete statement: it replaces the head, and only the range is added
    // to it.
    sql = q.clause;
    if (!range.empty()) sql = AddToClause(q.clause, {TConditionGroup{range, false}});
  } else {
    std::vector<TConditionGroup> groups;
    if (!q.fields.empty()) groups.push_back(LocalConditions(table, q, o));
    if (!range.empty()) groups.push_back({range, false});
    if (!rawClause) {
      if (!groups.empty()) sql += " where " + JoinGroups(groups);
    } else if (ContainsWord(q.clause, "where") || !q.fields.empty()) {
      // With condition fields, a clause without "where" is itself taken as a condition and
      // bracketed ahead of them.
      sql += " " + AddToClause(q.clause, groups);
    } else {
      // A clause that is no condition (such as a limit): the range follows it.
      sql += " " + q.clause;
      if (!range.empty()) sql += " where " + range;
    }
  }

  // With Aliases the clause is a list of names, so it cannot also be an ordering.
  if ((o & so::OrderBy) && !(o & so::Aliases)) sql += OrderingText(q.clause);
  // With condition fields every comparison carries the collation itself.
  if ((o & so::NoCase) && !(o & so::OrderBy) && q.fields.empty()) sql += " collate nocase";
  return sql;
}

}  // namespace

std::string BuildSelectStatement(const TQueryTable& table, const TSelectQuery& q) {
  CheckValueCount(q);
  const TSelectOptions o = EffectiveOptions(table, q);
  // Finding identifiers by one store column has a short form of its own. A number is written bare
  // even without Typed, and unlike the general form the text ends with a semicolon.
  if ((o & so::IDsOnly) && q.fields.size() == 1 && IsStoreColumn(q.fields[0])) {
    const std::string& v = q.values[0];
    const std::string value = IsJsonNumberText(v) ? v : QuoteSQLText(v);
    return "select Id from " + table.name + " where " + q.fields[0] + "=" + value + ";";
  }
  return CompleteStatement(table, q, o, StatementHead(table, q, o));
}

// Splits the selection: store columns stay in the SQL, while JSON members are only named in the
// result, to be taken from the data column. That way a row's JSON is fetched once instead of being
// scanned by one JsonGet call per member. Conditions and ordering are built as in
// BuildSelectStatement.
std::optional<TMemberSelect> BuildMemberSelect(const TQueryTable& table, const TSelectQuery& q) {
  CheckValueCount(q);
  const TSelectOptions o = EffectiveOptions(table, q);
  // A caller's clause may name the aliases: only the statement as built holds them.
  if ((o & so::IDsOnly) || q.selectFields.empty() || IsRawClause(q, o)) return std::nullopt;
  const std::vector<std::string> aliases = AliasesOf(q);
  TMemberSelect select;
  std::string head = "select ID ";
  // Column 0 is the ID, so the first store column gets 1.
  int column = 1;
  bool members = false;
  for (std::size_t i = 0; i < q.selectFields.size(); ++i) {
    const std::string& alias = i < aliases.size() ? aliases[i] : q.selectFields[i];
    CheckName("alias", alias);
    const std::string expr = ColumnExpression(table, q.selectFields[i]);
    TMemberSelect::Column c;
    c.name = alias;
    if (expr.rfind("JsonGet(", 0) == 0) {
      c.member = q.selectFields[i];
      members = true;
    } else {
      head += "," + expr + " as " + alias;
      c.column = column++;
    }
    select.columns.push_back(std::move(c));
  }
  // Without a JSON member there is nothing to split, and the ordinary statement serves.
  if (!members) return std::nullopt;
  // The data column goes behind the store columns: with one store column and two members it is
  // column 2, whatever the order of the fields.
  select.dataColumn = column;
  select.sql = CompleteStatement(table, q, o, head + ",data from " + table.name);
  return select;
}

std::vector<std::string> ServiceFieldNames(const std::vector<std::string>& names) {
  std::vector<std::string> out = names;
  for (std::string& n : out)
    if (n == "id") n = "rowid";
  return out;
}

// Gives the condition without the word "where". It works from the query's own options, because no
// table is known here that could rule out any of them.
std::string BuildServiceWhere(const TSelectQuery& q) {
  CheckValueCount(q);
  const TSelectOptions o = q.options;
  std::string clause;
  if (!q.clause.empty() && !(o & (so::OrderBy | so::Aliases))) {
    clause = q.clause;
    RemoveWord(clause, "where");
  }
  if (o & so::Statement) return (o & so::NoCase) ? clause + " collate nocase" : clause;
  std::string conditions;
  const std::string joiner = (o & so::Or) ? " or " : " and ";
  const TOperator op = ConditionOperator(o);
  for (std::size_t i = 0; i < q.fields.size(); ++i) {
    if (i) conditions += joiner;
    conditions += " " + ServiceCondition(q.fields[i], q.values[i], o, op);
    if (o & so::NoCase) conditions += " collate nocase";
  }
  std::string where;
  if (conditions.empty() || TrimBlanks(clause).empty()) {
    where = conditions.empty() ? clause : conditions;
  } else {
    // Both: each bracketed, so that an " or " of either stays inside it.
    where = " (" + Trim(clause) + ") and (" + Trim(conditions) + ")";
  }
  if ((o & so::NoCase) && conditions.empty()) where += " collate nocase";
  return where;
}
