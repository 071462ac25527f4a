// The product editor's place in the program: the table kinds it edits
// (safety data sheets and the items of data files), registered in the
// editor registry for as long as the returned object lives. Main thread.
#pragma once

#include <memory>
#include <vector>

#include "screens/table_list_rules.h"
#include "ui/editor/editor_registry.h"

std::vector<std::unique_ptr<TEditorRegistration>> RegisterProductEditor(TEditorRegistry& registry);
// The list and copy rules of the safety data sheets.
TTableListRuleSet ProductListRules();
