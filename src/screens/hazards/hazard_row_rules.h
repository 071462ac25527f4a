// The rules of hazard rows in the record editor: a hazard class row
// (ldClassI) whose M factor and H statements follow the class, a hazard row
// (ldHGHS) whose pictogram narrows the statement lookup, and an accident row
// (ldAccident) whose lists pick one item.
#pragma once

#include "screens/table_list_rules.h"
#include "ui/editor/editor_registry.h"

TEditorHooks HazardClassRowRules();
TEditorHooks HazardRowRules();
TEditorHooks AccidentRowRules();
// The list and copy rules of the hazard classes and the accidents.
TTableListRuleSet HazardListRules();
