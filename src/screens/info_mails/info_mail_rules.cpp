/*
 * Adds two hooks for the mtyp field of an info mail: one prepares its lookup and shows the stored
 * ids as text before the form appears, the other refuses to save while the value is empty. Each
 * finds the control by name and lets the record be when the editor has no such field.
 */
#include "screens/info_mails/info_mail_rules.h"

#include "foundation/text_conversion.h"
#include "foundation/tolva_exception.h"
#include "records/lookup_texts.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "ui/control_registry.h"
#include "ui/controls/edit_btn.h"
#include "ui/editor/record_editor.h"
#include "ui/lists/edit_list_window.h"
#include "ui/window_services.h"

namespace {

constexpr const char* kTypesField = "mtyp";

void SetUpTypes(TvtEditDetailForm& editor) {
  auto* types = qobject_cast<TEditBtn*>(editor.ControlOf(kTypesField));
  if (!types || !editor.Table()) return;
  TControlData* entry = TvtEditDetailForm::EntryOf(types);
  entry->OnBeforeLookup = [](QObject* control) { WindowServices().InfoMailTypes(control); };
  entry->LookupTable = ldInfoMailTyp;
  // Several types at once; the list keeps no history of its own.
  entry->ListOptionsAdd |= eoMultiCheck;
  entry->ListOptionsRemove |= eoHistory;
  // As wide as the mail's first field.
  const auto& controls = editor.Controls();
  // The types may themselves be the first control, and then there is no other width to take over.
  if (!controls.empty() && controls.front() != types) editor.SetInputWidth(types, editor.InputWidthOf(controls.front()));
  TAllData& registry = editor.Table()->Registry();
  // The entry holds ids, so the readable text has to be resolved in the user's language.
  types->setText(UTF8ToStr(
      ResolveIdListText(registry, entry->Value, kTypesField, ldInfoMailTyp, registry.State().GetLanguage())));
}

bool HasTypes(TvtEditDetailForm& editor) {
  QWidget* types = editor.ControlOf(kTypesField);
  // The stored value decides, not the text shown. On failure the message names the field by its
  // label and the focus goes there.
  if (!types || !TvtEditDetailForm::EntryOf(types)->Value.empty()) return true;
  ETolvaException e(TError::Err_value_required, {TvtEditDetailForm::LabelOf(types).toStdString()});
  e.ShowError();
  editor.FocusControl(types);
  return false;
}

}  // namespace

TEditorHooks InfoMailRules() {
  TEditorHooks hooks;
  hooks.beforeShow = SetUpTypes;
  hooks.validate = HasTypes;
  return hooks;
}
