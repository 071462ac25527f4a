/*
 * Holds one program-wide map from table kind to list rules: registrations write their kinds in and
 * take them out again, and lookups return pointers into it.
 */
#include "screens/table_list_rules.h"

#include <utility>

namespace {

// Built on first use, so even a registration made during static initialisation finds it ready.
TTableListRuleSet& RegisteredListRules() {
  static TTableListRuleSet rules;
  return rules;
}

}  // namespace

const TTableListRules* TableListRulesOf(LoadData kind) {
  const auto& rules = RegisteredListRules();
  const auto found = rules.find(kind);
  return found == rules.end() ? nullptr : &found->second;
}

TTableListRegistration::TTableListRegistration(TTableListRuleSet rules) : rules_(std::move(rules)) {
  for (const auto& [kind, rule] : rules_) RegisteredListRules()[kind] = rule;
}

TTableListRegistration::~TTableListRegistration() {
  for (const auto& entry : rules_) RegisteredListRules().erase(entry.first);
}
