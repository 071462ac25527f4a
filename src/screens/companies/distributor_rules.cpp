/*
 * Builds the distributor's hooks on top of the company register's, so the beforeShow hook from
 * there stays in place and only upload and unique are set here.
 */
#include "screens/companies/distributor_rules.h"

#include "screens/companies/company_register_rules.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/json_data.h"
#include "ui/control_registry.h"
#include "ui/editor/record_editor.h"

TEditorHooks DistributorRules() {
  TEditorHooks hooks = CompanyRegisterRules(ldDistributor);
  TUploadRule logo;
  logo.filter = QStringLiteral("Logo (PNG RGBA) (*.png)");
  // Reads the record ID and customer code when the upload is filled, not when the hooks are made.
  logo.fillUpload = [](TvtEditDetailForm& editor, TUPloadFileRecord& entry) {
    entry.comp = static_cast<std::int32_t>(editor.Data()->ID);
    entry.lic = editor.Table()->State().CustomerCode;
  };
  hooks.upload = logo;
  hooks.unique = [](const TvtEditDetailForm& editor) {
    // A field the editor does not show adds no condition, which makes the check broader.
    TUniqueRule rule;
    if (QWidget* n = editor.ControlOf("n"))
      rule.conditions.push_back({"n", TvtEditDetailForm::ControlText(n).trimmed().toStdString(), TUniqueMatch::Numeric});
    if (QWidget* d = editor.ControlOf("dtyp"))
      rule.conditions.push_back({"dtyp", TvtEditDetailForm::EntryOf(d)->Value, TUniqueMatch::Numeric});
    return rule;
  };
  return hooks;
}
