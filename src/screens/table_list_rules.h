// What a table kind's list window and a copy of its row need beyond the
// program's usual: list options the kind adds or goes without, and the field
// that names a copied row. The screen owning the kind registers them through
// TScreenRules (screen_rules.cpp); they hold while the registration lives.
// Qt-free; main thread.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "store/load_data.h"

struct TTableListRules {
  std::uint32_t addOptions = 0;   // list options (eo…) beyond the usual ones
  std::uint32_t dropOptions = 0;  // usual list options the kind goes without
  std::string copyNameField;      // names a copied row; empty: the copy dialog's own choice
};
using TTableListRuleSet = std::map<LoadData, TTableListRules>;

// The rules registered for kind; null when its screen gave none.
const TTableListRules* TableListRulesOf(LoadData kind);

// While it lives, the kinds of the set have these rules (a kind registered
// before is replaced); afterwards they have none.
class TTableListRegistration {
 public:
  explicit TTableListRegistration(TTableListRuleSet rules);
  ~TTableListRegistration();
  TTableListRegistration(const TTableListRegistration&) = delete;
  TTableListRegistration& operator=(const TTableListRegistration&) = delete;

 private:
  TTableListRuleSet rules_;
};
