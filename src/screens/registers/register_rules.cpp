/*
 * Builds the hook sets that adapt the record editor to single code lists, and the rule set for two
 * list windows. Each function returns a fresh object whose lambdas capture nothing and read the
 * editor they are given.
 */
#include "screens/registers/register_rules.h"

#include <string>

#include "ui/control_registry.h"
#include "ui/editor/record_editor.h"
#include "ui/lists/edit_list_options.h"

namespace {

std::string RegisterFieldText(QWidget* control) {
  return TvtEditDetailForm::ControlText(control).trimmed().toStdString();
}

}  // namespace

TEditorHooks ModuleRules() {
  TEditorHooks hooks;
  hooks.beforeShow = [](TvtEditDetailForm& editor) {
    // The control is open for input in a new record only; an editor without it is left alone.
    if (QWidget* c = editor.ControlOf("m")) c->setEnabled(editor.IsNew());
  };
  return hooks;
}

TEditorHooks StoragePlaceRules() {
  TEditorHooks hooks;
  hooks.unique = [](const TvtEditDetailForm& editor) {
    TUniqueRule rule;
    // Taken by position, so the editor's first control must stay the one compared as "t". The text
    // is trimmed: " A1 " and "A1" count as equal.
    rule.conditions.push_back({"t", RegisterFieldText(editor.Controls().front()), TUniqueMatch::Exact});
    if (QWidget* p = editor.ControlOf("p")) rule.conditions.push_back({"p", RegisterFieldText(p), TUniqueMatch::Exact});
    return rule;
  };
  return hooks;
}

TEditorHooks MixtureRowRules() {
  TEditorHooks hooks;
  hooks.unique = [](const TvtEditDetailForm& editor) {
    TUniqueRule rule;
    // Compares the value kept in the control's registry entry, as a number, and not the text on
    // display.
    if (QWidget* bl = editor.ControlOf("bl"))
      rule.conditions.push_back({"bl", TvtEditDetailForm::EntryOf(bl)->Value, TUniqueMatch::Numeric});
    return rule;
  };
  return hooks;
}

TEditorHooks TransportClassRules() {
  TEditorHooks hooks;
  hooks.besidePartners = {{"o", 3}};
  return hooks;
}

TEditorHooks HazardStatementRules() {
  TEditorHooks hooks;
  hooks.besidePartners = {{"pcn", 0}};
  return hooks;
}

TTableListRuleSet RegisterListRules() {
  // Statements are not deleted from their list.
  return {{ldGHSHP, {0, eoOnlyDelete, {}}}, {ldMSDSTemplateData, {0, 0, "name"}}};
}
