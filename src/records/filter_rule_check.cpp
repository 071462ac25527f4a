/*
 * Decides, row by row, whether one filter rule holds. PrepareFilterRule does the work that is the
 * same for the whole pass: it folds the text, reads the lists and runs the selects.
 * EvaluateFilterRule then branches on the rule's Kind first and its Operator second, taking the
 * text to test from FilterCellText. Data-file tables read their cells through the row's callbacks,
 * other tables from the column selected beforehand. The prepared rule only points at the filter
 * record, so that record has to stay alive and unchanged for the pass.
 */
#include "records/filter_rule_check.h"

#include <QDate>
#include <algorithm>

#include "foundation/dates_locale.h"
#include "foundation/json_list_texts.h"
#include "foundation/range_texts.h"
#include "foundation/search_folding.h"
#include "foundation/text_conversion.h"
#include "foundation/variant.h"
#include "records/cell_texts.h"
#include "records/hghs_info.h"
#include "records/item_amounts.h"
#include "records/item_info.h"
#include "records/lookup_texts.h"
#include "records/report_output.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/query_builder.h"
#include "store/result_table.h"

namespace {
constexpr std::uint8_t kLookupAdr = ldAdr;    // 6
constexpr std::uint8_t kLookupMSDS = ldMSDS;  // 26
constexpr std::uint8_t kLookupClasses = 56;

bool Contains(const std::vector<std::string>& list, std::string_view text) {
  return std::find(list.begin(), list.end(), text) != list.end();
}

// "[x]" gives "x"; anything else stays.
std::string_view WithoutBrackets(std::string_view text) {
  // The length test comes first because front() and back() may not be called on an empty view.
  if (text.size() >= 2 && text.front() == '[' && text.back() == ']') return text.substr(1, text.size() - 2);
  return text;
}

// Blanks are dropped inside a code as well as around it, and empty codes are skipped: "A 1, B2,,"
// gives "A1" and "B2".
std::vector<std::string> ClassCodes(std::string_view classes) {
  std::vector<std::string> codes;
  std::string code;
  for (const char c : classes) {
    if (c == ',') {
      if (!code.empty()) codes.push_back(code);
      code.clear();
    } else if (c != ' ') {
      code += c;
    }
  }
  if (!code.empty()) codes.push_back(code);
  return codes;
}

// Days since 1899-12-30: the number the filter dialog stores for a date.
double DateNumber(std::string_view text, const TFormatSettings& format) {
  const auto date = TextToDate(text, format);
  // Text that is no date gives 0, the same number as 1899-12-30 itself.
  if (!date) return 0;
  return static_cast<double>(QDate(1899, 12, 30).daysTo(*date));
}

// Text that is no number gives -1, which PrepareFilterRule drops from a rule's identifier list.
std::int64_t IdOf(std::string_view text) {
  std::int64_t id = 0;
  return TryTextToInt64(text, id) ? id : -1;
}

// Without a hidden identifier column the first field of the row is read as the identifier.
std::int64_t RowIdOf(const TSQLTolvaTableDB& rows, int row) {
  return rows.HasIDColumn() ? rows.IDColumnHiddenValue(row) : IdOf(rows.GetU(row, 0));
}
}  // namespace

TPreparedFilterRule PrepareFilterRule(TAllData& registry, TBasicData& table, const TFilterRecord& rule) {
  TPreparedFilterRule p;
  p.Rule = &rule;
  p.FoldedText = FoldSearchText(rule.Text);
  p.Classes = ClassCodes(rule.Classes);
  if (!rule.Values.empty()) p.Values = JSONArrayToTexts(rule.Values);
  // Kind 9 compares identifiers as numbers, so values that are negative or no numbers are left
  // out: "12" and "x" leave only 12.
  if (rule.Kind == 9) {
    for (const auto& v : p.Values)
      if (const std::int64_t id = IdOf(v); id >= 0) p.IDs.push_back(id);
  } else if (rule.Kind == 8) {
    p.Texts = p.Values;
  }
  const LoadData kind = table.GetLoadData();
  if (IsDataFileTable(kind)) {
    if (rule.Operator >= 10 && rule.Operator <= 13) {
      // The flags are stored as numbers, and a row without one counts as 0:
      // 11 and 13 take the rows that are not 1.
      const char* field = rule.Operator <= 11 ? "mark" : "bkneed";
      // Result rows count from 1 and their fields from 0. Only the rows with the flag set are
      // collected; SelectedNegated turns the answer round later, so rows without a stored flag
      // need no select of their own.
      if (auto rows = table.SelectIDs({field}, {"1"}, SelectOption::Typed))
        for (int r = 1; r <= rows->RowCount(); ++r) p.SelectedIDs.insert(RowIdOf(*rows, r));
      p.SelectedNegated = rule.Operator == 11 || rule.Operator == 13;
    }
  } else if (!rule.FieldName.empty()) {
    // The whole column is read once and indexed by identifier, so testing a row costs a lookup
    // instead of a select.
    p.Selected = table.Select({}, {}, {rule.FieldName}, 0, std::string());
    p.SelectedColumn = p.Selected ? p.Selected->FieldIndex(rule.FieldName) : -1;
    // A result without the field is dropped, which leaves SelectedRow empty and makes
    // FilterCellText return empty text for the rows.
    if (p.SelectedColumn < 0) p.Selected.reset();
    if (p.Selected)
      for (int r = 1; r <= p.Selected->RowCount(); ++r) p.SelectedRow.emplace(RowIdOf(*p.Selected, r), r);
  }
  (void)registry;
  return p;
}

// The operator decides which form of the cell is needed: 0 to 3 test text, 4 and 5 compare with a
// list or words, 6 to 9 compare numbers, dates or ranges.
std::string FilterCellText(TAllData& registry, LoadData table, const TPreparedFilterRule& prepared,
                           const TFilterRow& row, int mode) {
  const TFilterRecord& rule = *prepared.Rule;
  const int op = rule.Operator;
  if (IsDataFileTable(table)) {
    if (op <= 3) return row.ShownText(rule.Column, false);
    if (op <= 5) {
      if (rule.LookupLD == 0) return row.ShownText(rule.Column, false);
      // These two lookups are compared by stored codes, so the translated text of the cell would
      // not match.
      if (rule.LookupLD == kLookupAdr || rule.LookupLD == kLookupClasses) return row.RawText(rule.Column);
      return FoldSearchText(row.ShownText(rule.Column, false));
    }
    // Dates have to come in date mode because DateNumber reads them back with the data format.
    if (op <= 9 && mode == 5) return row.ShownText(rule.Column, true);
    return row.RawText(rule.Column);
  }
  const auto found = prepared.SelectedRow.find(row.ID);
  // A row that is not in the selection has empty text, so operator 2 holds for it and operator 3
  // does not.
  if (!prepared.Selected || found == prepared.SelectedRow.end()) return {};
  const TVariant value = prepared.Selected->GetVariant(found->second, prepared.SelectedColumn);
  switch (rule.TextSource) {
    case 1: return ResolveCellText(registry, value, {}, nullptr, table, rule.FieldName, 1, row.ID);
    case 2: return ResolveItemText(registry, value, table, rule.FieldName, -1, row.ID);
    default: break;
  }
  std::string text(prepared.Selected->GetU(found->second, prepared.SelectedColumn));
  if (op <= 3 || (op >= 6 && op <= 9)) return text;
  if ((op == 4 || op == 5) && (rule.LookupLD == kLookupAdr || rule.LookupLD == kLookupClasses)) return text;
  return ResolveIdListText(registry, text, rule.FieldName, static_cast<LoadData>(rule.LookupLD), "");
}

// Kinds 3, 8 and 9 are answered before the operator ranges are looked at. Operator 13 therefore
// means "none of these marks" for Kind 8, while for the kinds further down it asks about the
// "bkneed" flag of a data file.
bool EvaluateFilterRule(TAllData& registry, LoadData table, const TPreparedFilterRule& prepared,
                        const TFilterRow& row) {
  const TFilterRecord& rule = *prepared.Rule;
  const int op = rule.Operator;
  const std::string& language = registry.State().GetLanguage();
  if (rule.Kind == 3) {
    const std::string text = FilterCellText(registry, table, prepared, row, 0);
    // A data-file cell arrives as shown, so it is compared with the translated word for yes; other
    // tables are compared with "1".
    const bool yes = IsDataFileTable(table) ? text == YesNoText(registry, true) : text == "1";
    return op == 5 ? !yes : yes;
  }
  if (rule.Kind == 8 || rule.Kind == 9) {
    TItemInfoRecords items;
    LoadItemsOfRow(registry, items, table, 2, TDuplicates::Keep, language, row.ID);
    bool found = false;
    for (const auto& item : items) {
      if (rule.Kind == 8) {
        for (const auto& mark : prepared.Texts)
          if (Contains(item.Marks, mark) || Contains(item.InfoMarks, mark)) found = true;
      } else if (std::find(prepared.IDs.begin(), prepared.IDs.end(), item.ID) != prepared.IDs.end()) {
        found = true;
      }
      if (found) break;
    }
    // Only Kind 8 can be negated; Kind 9 asks for a match whatever the operator.
    return rule.Kind == 8 && op == 13 ? !found : found;
  }
  if (op > 13) return false;
  if (op >= 10) {
    if (!IsDataFileTable(table)) return prepared.SelectedRow.count(row.ID) > 0;
    // The inequality flips the answer when negated: a selected row gives true != true, which is
    // false, for operators 11 and 13.
    return (prepared.SelectedIDs.count(row.ID) > 0) != prepared.SelectedNegated;
  }
  const int mode = rule.Kind == 5 ? 5 : (op >= 6 && op <= 9 ? 2 : 0);
  const std::string text = FilterCellText(registry, table, prepared, row, mode);
  switch (op) {
    case 0:
    case 1: {
      // Both sides are folded the same way. An empty search text is found in every cell, so
      // operator 0 then holds and operator 1 does not.
      const bool found = FoldSearchText(text).find(prepared.FoldedText) != std::string::npos;
      return op == 0 ? found : !found;
    }
    case 2: return text.empty();
    case 3: return !text.empty();
    case 4:
    case 5: {
      // The two operators are not plain opposites here. Operator 4 builds the records from the
      // rule's classes and tests the cell's codes against them; operator 5 builds them from the
      // cell's codes and tests the rule's classes.
      if (rule.LookupLD == kLookupClasses) {
        const std::vector<std::string> cellCodes = JSONArrayToTexts(text);
        THGHSInfo records;
        if (op == 4) {
          LoadHGHSInfoFromArray(registry, records, prepared.Classes, language);
          return HGHSHasClassID(registry, records, cellCodes);
        }
        if (cellCodes.empty()) return true;
        LoadHGHSInfoFromArray(registry, records, cellCodes, language);
        return !HGHSHasVisibleHCode(records, prepared.Classes);
      }
      bool holds = false;
      if (rule.LookupLD == kLookupAdr) {
        // A list of one such as "[3]" is stored with brackets, while the rule's value is plain
        // "3".
        holds = Contains(prepared.Values, WithoutBrackets(text));
      } else if (rule.LookupLD == kLookupMSDS) {
        // The cell text is not used for this lookup; the row's "bl" field is read instead. When
        // the row is gone, holds stays false and operator 5 is true.
        TBasicData* data = registry.GetObject(table);
        auto bl = data ? data->SelectByID({"bl"}, 0, row.ID) : nullptr;
        holds = bl && bl->HasData() && Contains(prepared.Values, WithoutBrackets(bl->GetU(1, 0)));
      } else {
        holds = MatchFilterWords(prepared.FoldedText, FoldSearchText(text), "");
      }
      return op == 4 ? holds : !holds;
    }
    case 6:
    case 7:
    case 8: {
      double left = 0;
      if (rule.Kind == 2) {
        left = AouAmountTotal(registry, text, table, rule.FieldName, row.ID);
      } else if (rule.Kind == 5) {
        left = DateNumber(text, registry.State().DataFormat);
      } else {
        const QString cell = QString::fromStdString(text);
        if (op == 6) return InRange(cell, rule.Number);
        // A cell may hold a range, so "less" looks at its lower end and "greater" at its upper
        // one: a cell from 5 to 10 is both below 6 and above 9.
        left = RangeValue(cell, op == 7 ? TRangeEnd::Lower : TRangeEnd::Upper);
      }
      if (op == 6) return left == rule.Number;
      return op == 7 ? left < rule.Number : left > rule.Number;
    }
    case 9: {
      const TRange range{rule.RangeLow, rule.RangeHigh};
      if (rule.Kind == 2)
        return RangeMatches(range, FloatToUTF8(AouAmountTotal(registry, text, table, rule.FieldName, row.ID)));
      return RangeMatches(range, text);
    }
    default: return false;
  }
}
