// What the sort, view, filter and order dialog decides without its
// controls: the filter kind of a column, the operations and sort types a
// column offers, reading typed numbers and ranges, the captions of filter
// rules and the preset value of a quick filter. Any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/typed_number.h"  // ReadTypedNumber, shared with the record editor
#include "store/columns_info.h"
#include "store/filter_rules.h"
#include "store/load_data.h"
#include "ui/grid/list_layout.h"

// Filter kinds of a column.
enum TFilterKind : std::uint8_t {
  fkText = 0, fkLookup = 1, fkAmount = 2, fkYesNo = 3, fkNumber = 4, fkDate = 5,
  fkMarked = 6, fkSecondMark = 7, fkSVHC = 8, fkSubstance = 9,
};

// Operations of a filter rule (the values of the operation items).
enum TFilterOperation : std::uint8_t {
  foContains = 0, foNotContains = 1, foEmpty = 2, foNotEmpty = 3, foOneOf = 4, foNoneOf = 5,
  foEqual = 6, foLess = 7, foGreater = 8, foInRange = 9, foMarked = 10, foNotMarked = 11,
  foSecondSet = 12, foSecondNotSet = 13, foContainsChosen = 14,
};

// Pseudo columns of the filter dialog start here (marked rows, second mark, SVHC, substances).
inline constexpr int kPseudoColumn = 1000;
// Type code of the computed columns of the workplace rows.
inline constexpr std::uint8_t kComputedTypeCode = 12;

bool IsAmountColumn(std::string_view field);
bool IsFileColumn(std::string_view field);
// def may be null (a column without a definition counts as text).
std::uint8_t FilterKind(const TColumnInfo* def, int columnValue, LoadData table);
std::uint8_t SourceFlag(const TColumnInfo* def, LoadData table);

// An offered item: its position in the translated list and its value.
struct TOfferedItem {
  int position;
  int value;
};
// Sort types a column offers (sort and view modes).
std::vector<TOfferedItem> SortTypesFor(const TColumnInfo* def);
// Operations a filter kind offers, and the one selected first.
std::vector<TOfferedItem> OperationsFor(std::uint8_t kind);
int FirstOperationIndex(const TColumnInfo* def);

// "a-b" (a leading "-" is a sign, "1,5-2.5" reads); one number gives both
// ends; nothing when an end does not read.
std::optional<std::pair<double, double>> ReadTypedRange(std::string_view text);

// The value folded for comparing: diacritics dropped, lower case.
std::string FoldFilterValue(std::string_view value);
// A blank and the value in double quotes; empty for a blank value.
std::string QuoteValue(std::string_view value);
// The caption of a rule in the filter strip.
std::string FilterCaption(const TFilterRecord& rule, std::string_view operationCaption);
// A JSON array text unchanged; else the ", " parts as a JSON array
// (numbers when all are numeric).
std::string PresetToJSON(std::string_view text);

// The view column list "cols" written without blanks:
// [[field, alignment, sum 1/0, sort type, 0], ...].
std::string ViewColumnsJSON(const TColViewItems& columns);
