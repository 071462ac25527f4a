/*
 * Reads register tables through small queries and hands the answers back as plain values: a yes or
 * no, a set of characters, lists of codes and rows. The uniqueness check writes one statement from
 * its list of conditions and binds the values by the same positions, while the other functions go
 * through the table's own Select. In those results row 0 holds the column names, so the loops run
 * from 1 up to and including RowCount.
 */
#include "records/editor_queries.h"

#include <optional>

#include "foundation/json_list_texts.h"
#include "foundation/text_conversion.h"
#include "store/all_data.h"
#include "store/basic_data.h"
#include "store/query_builder.h"
#include "store/result_table.h"
#include "store/sqlite_store.h"

std::string ContainsPattern(std::string_view text) {
  std::string pattern = "%";
  for (char c : text) {
    // The backslash is escaped too, because it is the escape character itself: the text 5%_a
    // becomes %5\%\_a%, where only the outer percent signs act as wildcards.
    if (c == '%' || c == '_' || c == '\\') pattern += '\\';
    pattern += c;
  }
  return pattern + "%";
}

bool IsUniqueInTable(const TBasicData& table, const std::vector<TUniqueCondition>& conditions, std::int64_t ownId,
                     const std::string& keyField) {
  if (conditions.empty()) return true;
  const TQueryTable target = table.QueryTarget();
  std::string sql = "select distinct " + ColumnExpression(target, keyField) + " from " + target.name + " where ";
  // Values live until the statement has run.
  std::vector<std::string> texts;
  std::vector<std::optional<double>> numbers;
  texts.reserve(conditions.size());
  for (std::size_t i = 0; i < conditions.size(); ++i) {
    const TUniqueCondition& c = conditions[i];
    if (i) sql += " and ";
    const std::string expr = ColumnExpression(target, c.field);
    const std::string param = "?" + std::to_string(i + 1);
    // Each condition adds one entry to both lists, so entry i of either belongs to parameter i +
    // 1. An empty number means the text is bound.
    numbers.push_back(std::nullopt);
    switch (c.match) {
      case TUniqueMatch::Contains:
        texts.push_back(ContainsPattern(c.value));
        sql += expr + " like " + param + " escape '\\'";
        break;
      case TUniqueMatch::Numeric: {
        double v = 0;
        // A value that does not parse as a number leaves the slot empty and is compared as text.
        if (TryUTF8ToFloatAny(c.value, v)) numbers.back() = v;
        texts.push_back(c.value);
        sql += expr + " = " + param;
        break;
      }
      case TUniqueMatch::Exact:
        texts.push_back(c.value);
        sql += expr + " = " + param;
        break;
    }
  }
  SqliteStatement st = table.Store().Prepare(sql);
  for (std::size_t i = 0; i < conditions.size(); ++i) {
    const int index = static_cast<int>(i + 1);
    if (numbers[i]) st.BindDouble(index, *numbers[i]);
    else st.BindText(index, texts[i]);
  }
  std::vector<std::int64_t> ids;
  while (st.Step()) {
    ids.push_back(st.ColumnInt64(0));
    // Two different keys already decide the answer, so the rest is not read.
    if (ids.size() > 1) break;
  }
  if (ids.empty()) return true;
  // With ownId 7, a single hit 7 is the record itself and passes; a single hit 3, or hits 7 and 3
  // together, fail.
  return ownId != -1 && ids.size() == 1 && ids.front() == ownId;
}

std::set<char> TakenMarks(TBasicData& table, bool global) {
  std::set<char> taken;
  const auto rows = table.Select({}, {}, {"mark"}, global ? SelectOption::GlobalOnly : SelectOption::OwnOnly, {});
  if (!rows) return taken;
  for (int r = 1; r <= rows->RowCount(); ++r) {
    const std::string_view mark = rows->GetU(r, 0);
    // Size counts bytes, so empty marks, longer marks and any character that takes several bytes
    // in UTF-8 are left out.
    if (mark.size() == 1) taken.insert(mark[0]);
  }
  return taken;
}

std::vector<std::string> MFactorClasses(TAllData& registry) {
  TBasicData* info = registry.GetObject(ldInfo);
  if (!info) return {};
  const auto rows = info->Select({"n"}, {"eccsinfoclass"}, {"m"}, 0, "");
  if (!rows || !rows->HasData()) return {};
  return JSONArrayToTexts(rows->GetU(1, 0));
}

std::vector<TStatementRow> StatementRows(TBasicData& statements) {
  std::vector<TStatementRow> out;
  const auto rows = statements.Select({}, {}, {"veta"}, 0, "");
  for (int r = 1; rows && r <= rows->RowCount(); ++r)
    out.push_back({rows->IDColumnHiddenValue(r), std::string(rows->GetU(r, 0))});
  return out;
}
