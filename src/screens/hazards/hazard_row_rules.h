// The rules of hazard rows in the record editor: a hazard class row
// (ldClassI) whose M factor and H statements follow the class, a hazard row
// (ldHGHS) whose pictogram narrows the statement lookup, and an accident row
// (ldAccident) whose lists pick one item.
#pragma once

#include "ui/editor/editor_registry.h"

TEditorHooks HazardClassRowRules();
TEditorHooks HazardRowRules();
TEditorHooks AccidentRowRules();
