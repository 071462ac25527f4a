// The small rules of code lists in the record editor: a module's code is
// set once (ldModule), a storage place is its name and its hall (ldStorage),
// a mixture row is its component (ldMSDSMixture), and the fields that sit
// beside an earlier one in transport classes (ldAdr) and hazard statements
// (ldGHSHP).
#pragma once

#include "screens/table_list_rules.h"
#include "ui/editor/editor_registry.h"

TEditorHooks ModuleRules();
TEditorHooks StoragePlaceRules();
TEditorHooks MixtureRowRules();
TEditorHooks TransportClassRules();
TEditorHooks HazardStatementRules();
// The list and copy rules of the hazard statements and the sheet templates.
TTableListRuleSet RegisterListRules();
