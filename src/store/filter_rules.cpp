/*
 * Answers questions about a list of filter rules and matches a rule's words against a cell's text.
 * MatchFilterWords splits both texts into parts and succeeds on the first pair that fits.
 */
#include "store/filter_rules.h"

#include <boost/json.hpp>

namespace {
// Only a comma followed by a space separates: "a, b" gives two parts, "a,b" one. Empty text gives
// one empty part.
std::vector<std::string> SplitList(std::string_view text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find(", ", start);
    parts.emplace_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) break;
    start = end + 2;
  }
  return parts;
}

// Items that are not strings become their JSON text, so [1,"b"] gives "1" and "b". Text that fails
// to parse is split as a list.
std::vector<std::string> RuleWords(std::string_view text) {
  if (!text.empty() && text.front() == '[') {
    boost::json::error_code ec;
    const boost::json::value v = boost::json::parse(text, ec);
    if (!ec && v.is_array()) {
      std::vector<std::string> words;
      for (const auto& item : v.as_array())
        words.push_back(item.is_string() ? std::string(item.as_string()) : boost::json::serialize(item));
      return words;
    }
  }
  return SplitList(text);
}
}  // namespace

std::string ActiveFilterNames(const TFilterRecords& rules) {
  std::string names;
  for (const auto& r : rules)
    if (r.Active) names += r.Caption + ", ";
  if (!names.empty()) names.resize(names.size() - 2);
  return names;
}

int AddFilterRule(TFilterRecords& rules, const TFilterRecord& rule) {
  // Equality covers every field, Active included, so a switched-off twin of a rule is appended as
  // a new one.
  for (std::size_t i = 0; i < rules.size(); ++i)
    if (rules[i] == rule) return static_cast<int>(i);
  rules.push_back(rule);
  return static_cast<int>(rules.size()) - 1;
}

bool HasActiveFilters(const TFilterRecords& rules) { return CountActiveFilters(rules) > 0; }

int CountActiveFilters(const TFilterRecords& rules) {
  int n = 0;
  for (const auto& r : rules) n += r.Active ? 1 : 0;
  return n;
}

bool MatchFilterWords(std::string_view ruleText, std::string_view cellText, std::string_view mode) {
  std::vector<std::string> words = RuleWords(ruleText);
  const std::vector<std::string> parts = SplitList(cellText);
  for (std::string& w : words) {
    // Without this test an empty mode would match at the start of each word forever. With mode
    // "*", "**ab" becomes "ab" and is found in "xaby".
    if (mode.empty()) continue;
    while (w.size() >= mode.size() && w.compare(0, mode.size(), mode) == 0) w.erase(0, mode.size());
  }
  for (const std::string& w : words) {
    for (const std::string& p : parts) {
      if (mode.empty() ? p == w : p.find(w) != std::string::npos) return true;
    }
  }
  return false;
}
