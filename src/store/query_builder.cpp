// Statement texts of the store's queries. The spacing of every piece is part
// of the texts that callers and tests compare.
#include "store/query_builder.h"

#include <boost/json.hpp>
#include <cctype>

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

void CheckName(std::string_view what, std::string_view name) {
  if (!IsSQLFieldName(name)) RaiseBadName(what, name);
}

std::string JsonString(std::string_view value) { return json::serialize(json::string(value)); }

bool IsLiteralWord(std::string_view v) { return v == "null" || v == "true" || v == "false"; }

// Typed values: JSON numbers and the three literals are written bare.
bool ReadsAsBareValue(std::string_view v) { return IsJsonNumberText(v) || IsLiteralWord(v); }

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string Trim(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) < 33) ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) < 33) --e;
  return std::string(s.substr(b, e - b));
}

bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Removes every occurrence of the phrase (case-insensitive) that stands as a
// whole word; reports whether one was found.
bool RemoveWord(std::string& text, std::string_view phrase) {
  bool found = false;
  std::string lower = Lower(text);
  std::size_t pos = 0;
  while ((pos = lower.find(phrase, pos)) != std::string::npos) {
    const std::size_t end = pos + phrase.size();
    const bool startOk = pos == 0 || !IsWordChar(lower[pos - 1]);
    const bool endOk = end == lower.size() || !IsWordChar(lower[end]);
    if (startOk && endOk) {
      text.erase(pos, phrase.size());
      lower.erase(pos, phrase.size());
      found = true;
    } else {
      pos = end;
    }
  }
  return found;
}

bool ContainsWord(const std::string& text, std::string_view word) {
  std::string copy = text;
  return RemoveWord(copy, word);
}

struct TOperator {
  std::string op;
  std::string valueQuote;
};

TOperator ConditionOperator(TSelectOptions o) {
  if ((o & so::Negate) && (o & so::In)) return {" not in ", ""};
  if (o & so::Negate) return {" <> ", ""};
  if (o & so::Like) return {" like ", "%"};
  if (o & so::In) return {" in ", ""};
  return {" = ", ""};
}

void CheckValueCount(const TSelectQuery& q) {
  if (q.values.size() != q.fields.size())
    throw ETolvaException(TError::Err_invalid_value,
                          {"Query values do not match its fields",
                           std::to_string(q.fields.size()) + " fields, " +
                               std::to_string(q.values.size()) + " values"});
}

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
  if (!(o & so::Typed)) return expr + quoted(op.op);
  if (!ReadsAsBareValue(value)) {
    if (value.size() >= 2 && value.front() == '[') return expr + quoted(" like ");
    return expr + quoted(op.op);
  }
  return expr + op.op + op.valueQuote + value + op.valueQuote;
}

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

std::string OrderingText(const std::string& clause) {
  std::string rest = clause;
  RemoveWord(rest, "order by");
  const bool desc = RemoveWord(rest, "desc");
  rest = Trim(rest);
  if (rest.empty()) return {};
  std::string columns;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = rest.find(',', start);
    const std::string part =
        Trim(std::string_view(rest).substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (!columns.empty()) columns += ",";
    if (IsStoreColumn(part)) {
      columns += part;
    } else {
      CheckName("sort field", part);
      columns += "JsonGet(Data,'" + part + "')";
    }
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return " order by " + columns + (desc ? " collate nocase desc" : " collate nocase");
}

}  // namespace

bool IsJsonNumberText(std::string_view t) {
  std::size_t i = 0;
  const std::size_t n = t.size();
  if (i < n && t[i] == '-') ++i;
  if (i >= n) return false;
  if (t[i] == '0') {
    ++i;
  } else if (t[i] >= '1' && t[i] <= '9') {
    while (i < n && std::isdigit(static_cast<unsigned char>(t[i]))) ++i;
  } else {
    return false;
  }
  if (i < n && t[i] == '.') {
    ++i;
    const std::size_t digits = i;
    while (i < n && std::isdigit(static_cast<unsigned char>(t[i]))) ++i;
    if (i == digits) return false;
  }
  if (i < n && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
    const std::size_t digits = i;
    while (i < n && std::isdigit(static_cast<unsigned char>(t[i]))) ++i;
    if (i == digits) return false;
  }
  return i == n;
}

bool IsSqlValueList(std::string_view t) {
  if (t.size() < 2 || t.front() != '(' || t.back() != ')') return false;
  std::size_t i = 1;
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
      if (!IsJsonNumberText(t.substr(start, i - start))) return false;
    }
    skipBlanks();
    if (i == end) return true;
    if (t[i] != ',') return false;
    ++i;
  }
}

std::string ColumnExpression(const TQueryTable& table, const std::string& name) {
  if (IsStoreColumn(name)) return name;
  if (!table.indexCharField.empty() && name == table.indexCharField) return "indexchar";
  if (!table.indexIntField.empty() && name == table.indexIntField) return "indexint";
  CheckName("field name", name);
  return "JsonGet(data,'" + name + "')";
}

std::string BuildSelectStatement(const TQueryTable& table, const TSelectQuery& q) {
  CheckValueCount(q);
  TSelectOptions o = q.options;
  if (!table.twoSchemas) o &= static_cast<TSelectOptions>(~(so::GlobalOnly | so::OwnOnly));
  const std::string whereWord = q.fields.empty() ? "" : " where ";
  std::string sql;

  if (o & so::IDsOnly) {
    if (q.fields.size() == 1 && IsStoreColumn(q.fields[0])) {
      const std::string& v = q.values[0];
      const std::string value = IsJsonNumberText(v) ? v : QuoteSQLText(v);
      return "select Id from " + table.name + " where " + q.fields[0] + "=" + value + ";";
    }
    sql = "select Id from " + table.name + whereWord;
  } else if (q.selectFields.empty()) {
    sql = "select * from " + table.name + whereWord;
  } else {
    const std::vector<std::string> aliases = AliasesOf(q);
    sql = "select ID ";
    for (std::size_t i = 0; i < q.selectFields.size(); ++i) {
      const std::string& alias = i < aliases.size() ? aliases[i] : q.selectFields[i];
      CheckName("alias", alias);
      sql += "," + ColumnExpression(table, q.selectFields[i]) + " as " + alias;
    }
    sql += " from " + table.name + whereWord;
  }

  bool clauseHasWhere = false;
  if (q.clause.empty() || (o & (so::OrderBy | so::Aliases))) {
    if (!q.fields.empty()) {
      const std::string joiner = (o & so::Or) ? " or " : " and ";
      const TOperator op = ConditionOperator(o);
      for (std::size_t i = 0; i < q.fields.size(); ++i) {
        if (i) sql += joiner;
        sql += LocalCondition(ColumnExpression(table, q.fields[i]), q.values[i], o, op);
      }
    }
  } else if (o & so::Statement) {
    sql = q.clause;
    clauseHasWhere = ContainsWord(q.clause, "where");
  } else {
    sql += " " + q.clause;
    clauseHasWhere = ContainsWord(q.clause, "where");
  }

  // A raw clause of its own with a "where" takes the row range as one more condition.
  const std::string rangeWord = (!q.fields.empty() || clauseHasWhere) ? " and " : " where ";
  if (o & so::GlobalOnly) {
    sql += rangeWord + "id<" + std::to_string(kOwnIdBound);
  } else if (o & so::OwnOnly) {
    sql += rangeWord + "id>=" + std::to_string(kOwnIdBound);
  }

  if ((o & so::OrderBy) && !(o & so::Aliases)) sql += OrderingText(q.clause);
  if ((o & so::NoCase) && !(o & so::OrderBy)) sql += " collate nocase";
  return sql;
}

std::vector<std::string> ServiceFieldNames(const std::vector<std::string>& names) {
  std::vector<std::string> out = names;
  for (std::string& n : out)
    if (n == "id") n = "rowid";
  return out;
}

std::string BuildServiceWhere(const TSelectQuery& q) {
  CheckValueCount(q);
  const TSelectOptions o = q.options;
  std::string where;
  if (!q.clause.empty() && !(o & (so::OrderBy | so::Aliases))) {
    where = q.clause;
    RemoveWord(where, "where");
  }
  if (!(o & so::Statement)) {
    const std::string joiner = (o & so::Or) ? " or " : " and ";
    const TOperator op = ConditionOperator(o);
    for (std::size_t i = 0; i < q.fields.size(); ++i) {
      const std::string field = q.fields[i] == "id" ? "rowid" : q.fields[i];
      const bool column = IsStoreColumn(field);
      if (!column) CheckName("field name", field);
      const std::string expr = column ? field : "JsonGet(data,'" + field + "')";
      const std::string& v = q.values[i];
      auto asText = [&](const std::string& oper) {
        return oper + JsonString(op.valueQuote + v + op.valueQuote);
      };
      std::string cond;
      if (o & so::In) {
        CheckInList(v);
        cond = op.op + v;
      } else if (o & so::Typed) {
        if (ReadsAsBareValue(v)) {
          cond = op.op + op.valueQuote + v + op.valueQuote;
        } else if (v.size() >= 2 && v.front() == '[') {
          cond = asText(" like ");
        } else {
          cond = asText(op.op);
        }
      } else if (column && IsJsonNumberText(v)) {
        cond = op.op + op.valueQuote + v + op.valueQuote;
      } else {
        cond = asText(op.op);
      }
      if (i) where += joiner;
      where += " " + expr + cond;
    }
  }
  if (o & so::NoCase) where += " collate nocase";
  return where;
}
