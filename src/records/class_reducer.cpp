#include "records/class_reducer.h"

#include <algorithm>
#include <climits>
#include <boost/json.hpp>
#include <charconv>
#include <map>
#include <optional>

#include "foundation/log.h"
#include "foundation/text_conversion.h"
#include "store/all_data.h"
#include "store/basic_data.h"
#include "store/result_table.h"

namespace json = boost::json;

namespace {
using TRuleTable = std::map<std::int32_t, std::vector<std::int32_t>>;

constexpr std::size_t kMaxRules = 100;

// A class number of a rule: the whole text a 32-bit integer.
bool TextToInt32(std::string_view text, std::int32_t& value) {
  std::int64_t wide = 0;
  if (!TryTextToInt64(text, wide) || wide < INT32_MIN || wide > INT32_MAX) return false;
  value = static_cast<std::int32_t>(wide);
  return true;
}

// A rule row is read fresh on every call: rule rows are few and small, and a
// cache would outlive a pull that changes them. Nothing when the row or its
// "data" is missing (an object without members is a table without rules);
// then the info table is pulled anew with the next update, which brings the
// rows if the service has them.
std::optional<TRuleTable> ReadRules(const TAllData& registry, const char* name) {
  TBasicData* info = registry.GetObject(ldInfo);
  if (!info) return std::nullopt;
  // The whole record: its member "data" holds the rules.
  auto rows = info->Select({"n"}, {name}, {"data"}, 0, "");
  json::error_code ec;
  json::value record;
  if (rows && rows->HasData() && !rows->IsNull(1, 0)) record = json::parse(rows->GetU(1, 0), ec);
  const json::value* data = !ec && record.is_object() ? record.as_object().if_contains("data") : nullptr;
  if (!data || !data->is_object()) {
    info->SetLastModifiedDate(0, "0");
    return std::nullopt;
  }
  TRuleTable rules;
  for (const auto& [key, list] : data->as_object()) {
    if (rules.size() >= kMaxRules) break;
    std::int32_t from = 0;
    if (!TextToInt32(key, from)) {
      TTolvaLog::Write(TLogLevel::Warning, "ClassReducer", "rule skipped, not a class number: " + std::string(key));
      continue;
    }
    if (!list.is_array()) continue;
    for (const auto& item : list.as_array()) {
      std::int32_t to = 0;
      if (item.is_int64()) rules[from].push_back(static_cast<std::int32_t>(item.as_int64()));
      else if (item.is_string() && TextToInt32(item.as_string(), to)) rules[from].push_back(to);
      else if (item.is_string())
        TTolvaLog::Write(TLogLevel::Warning, "ClassReducer",
                         "target skipped, not a class number: " + std::string(item.as_string()));
    }
  }
  return rules;
}

bool Contains(const std::vector<std::int32_t>& list, std::int32_t value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}
void AddOnce(std::vector<std::int32_t>& list, std::int32_t value) {
  if (!Contains(list, value)) list.push_back(value);
}
}  // namespace

TClassShorterResult ReduceClasses(const TAllData& registry, const std::vector<std::int32_t>& classes) {
  TClassShorterResult result;
  if (classes.size() < 2) {
    result.kept = classes;
    return result;
  }
  const std::optional<TRuleTable> implies = ReadRules(registry, "classshort");
  if (!implies) {
    // Without the first table nothing is shortened, the fixed rules included.
    result.kept = classes;
    return result;
  }
  // Without the second table its rules and the fixed ones do not apply.
  const std::optional<TRuleTable> removes = ReadRules(registry, "classshortremove");
  std::vector<std::int32_t> implied;
  bool combination = false;
  for (std::int32_t c : classes) {
    if (auto it = implies->find(c); it != implies->end())
      for (std::int32_t other : classes)
        if (other != c && Contains(it->second, other)) AddOnce(implied, other);
    if (!removes) continue;
    if (auto it = removes->find(c); it != removes->end())
      for (std::int32_t other : classes)
        if (other != c && Contains(it->second, other)) AddOnce(result.removed, other);
    if (c >= 9 && c <= 12 && Contains(classes, 8)) {
      AddOnce(implied, 8);
      AddOnce(implied, c);
      AddOnce(result.removed, 8);
      if (c != 9) AddOnce(result.removed, c);
      combination = true;
    }
  }
  for (std::int32_t c : classes)
    if (!Contains(implied, c)) result.kept.push_back(c);
  if (combination) {
    result.kept.push_back(9);
    result.combined.push_back(9);
  }
  return result;
}
