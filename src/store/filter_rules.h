// Filter rules of the list windows (TFilterRecord, built by the filter
// dialog) and the small questions asked of a rule list. Any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct TFilterRecord {
  std::int32_t Column = 0;
  std::string Values;       // JSON array text of values, identifiers or codes
  std::string LookupKind;
  std::uint8_t LookupLD = 0;
  std::uint8_t TextSource = 0;
  std::string ColumnCaption;
  std::string Caption;
  std::string FieldName;
  std::uint8_t Kind = 0;
  std::uint8_t Operator = 0;
  bool Active = false;
  std::string Text;
  double Number = 0;
  double RangeLow = 0;
  double RangeHigh = 0;
  std::string Classes;

  bool operator==(const TFilterRecord&) const = default;
};
using TFilterRecords = std::vector<TFilterRecord>;

// The captions of the active rules joined by ", ".
std::string ActiveFilterNames(const TFilterRecords& rules);
// The index of an equal rule, else the rule appended and its new index.
int AddFilterRule(TFilterRecords& rules, const TFilterRecord& rule);
bool HasActiveFilters(const TFilterRecords& rules);
int CountActiveFilters(const TFilterRecords& rules);
// Word match of a rule text (a JSON array or ", " list) in a cell text (a
// ", " list). With a mode, rule words lose leading repeats of it and match
// inside a part; without, a part must equal a word.
bool MatchFilterWords(std::string_view ruleText, std::string_view cellText, std::string_view mode);
