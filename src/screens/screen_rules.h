// TScreenRules: the table kinds' own rules in the record editor and their list
// and copy rules, registered by the screens that own those tables for as long
// as this object lives (the program's run). A new screen adds its
// registration here. Main thread.
#pragma once

#include <memory>
#include <vector>

#include "screens/table_list_rules.h"
#include "ui/editor/editor_registry.h"

class TScreenRules {
 public:
  explicit TScreenRules(TEditorRegistry& registry);
  ~TScreenRules();
  TScreenRules(const TScreenRules&) = delete;
  TScreenRules& operator=(const TScreenRules&) = delete;

 private:
  std::vector<std::unique_ptr<TEditorRegistration>> registrations_;
  std::unique_ptr<TTableListRegistration> listRules_;
};
