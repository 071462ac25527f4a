// Filter rules tested against the rows of a grid: a rule made ready once per
// pass (its lists read, its rows selected), the text of a row's cell as a
// rule sees it, and whether the rule holds for the row. Main thread (or any
// thread that may read the store).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "store/filter_rules.h"
#include "store/load_data.h"

class TAllData;
class TBasicData;
class TSQLTolvaTableDB;

// A rule ready for one pass over the rows of table.
struct TPreparedFilterRule {
  const TFilterRecord* Rule = nullptr;
  std::vector<std::int64_t> IDs;      // Kind 9: component identifiers
  std::vector<std::string> Texts;     // Kind 8: marks
  std::vector<std::string> Values;    // the Values list as texts
  std::vector<std::string> Classes;   // the Classes codes, blanks dropped
  std::string FoldedText;             // Text, folded as the grid search folds
  // Data-file tables, operators 10 to 13: the rows marked as the operator asks.
  std::unordered_set<std::int64_t> SelectedIDs;
  bool SelectedNegated = false;  // the rows not selected
  // Other tables: the rule's field of every row, by identifier.
  std::unique_ptr<TSQLTolvaTableDB> Selected;
  int SelectedColumn = -1;
  std::unordered_map<std::int64_t, int> SelectedRow;
};

// A row as its grid shows it.
struct TFilterRow {
  std::int64_t ID = -1;
  // The shown text of a grid column (in date mode for dates).
  std::function<std::string(int column, bool dateMode)> ShownText;
  // The stored cell of a grid column, as text.
  std::function<std::string(int column)> RawText;
};

// Reads the rule's lists and selects its rows. The rule must outlive the result.
TPreparedFilterRule PrepareFilterRule(TAllData& registry, TBasicData& table, const TFilterRecord& rule);
// The cell text the rule tests (mode 0 plain, 2 number, 5 date).
std::string FilterCellText(TAllData& registry, LoadData table, const TPreparedFilterRule& prepared,
                           const TFilterRow& row, int mode);
// Whether the rule holds for the row of table.
bool EvaluateFilterRule(TAllData& registry, LoadData table, const TPreparedFilterRule& prepared,
                        const TFilterRow& row);
