// The rules of the registers that keep files, in the record editor: safety
// data sheets of a product (ldMSDSI), add-on files (ldAddon, ldAddonPublic),
// document templates (ldDocTemplate), report templates (ldTemplate) and the
// texts of sheet templates (ldMSDSTemplateText). Each says what file its
// upload takes, where the path shows, whether a new record needs one, what the
// upload carries, and what makes a record a copy of another.
#pragma once

#include "screens/table_list_rules.h"
#include "ui/editor/editor_registry.h"

TEditorHooks SafetySheetFileRules();
TEditorHooks AddonFileRules();
TEditorHooks PublicAddonRules();
TEditorHooks DocumentTemplateRules();
TEditorHooks ReportTemplateRules();
TEditorHooks SheetTemplateTextRules();
// The list and copy rules of the attachments, their categories and the document templates.
TTableListRuleSet DocumentListRules();
