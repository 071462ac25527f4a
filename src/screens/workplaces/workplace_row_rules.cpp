/*
 * Supplies the editor hooks for a workplace's product row. A change to a pieces field enters
 * through the changed hook, which recalculates the dependent amounts and writes them back into the
 * editor's controls. Those writes may raise further changes, so a shared flag lets only the
 * outermost one calculate.
 */
#include "screens/workplaces/workplace_row_rules.h"

#include <memory>
#include <string>

#include "foundation/text_conversion.h"
#include "foundation/tolva_exception.h"
#include "foundation/typed_number.h"
#include "ui/controls/edit_btn.h"
#include "ui/control_registry.h"
#include "ui/editor/record_editor.h"

namespace {

// The workplace names are long: the field gets room for them.
constexpr int kWorkplaceInputWidth = 300;

// A field without a control, or text that is no number, counts as 0.
double NumberIn(const TvtEditDetailForm& editor, const char* field) {
  QWidget* c = editor.ControlOf(field);
  return c ? ReadTypedNumber(TvtEditDetailForm::ControlText(c).toStdString()).value_or(0) : 0.0;
}

void SetNumber(const TvtEditDetailForm& editor, const std::string& field, double value) {
  if (QWidget* c = editor.ControlOf(field)) TvtEditDetailForm::SetControlText(c, UTF8ToStr(FloatToUTF8(value)));
}

// A "…_ks" field (pieces) changed: its amount is the pieces times the package size.
void FollowPieces(TvtEditDetailForm& editor, QWidget* control) {
  const std::string field = TvtEditDetailForm::EntryOf(control)->FieldName;
  if (field != "rsp_ks" && field != "skl_ks" && field != "prmn_ks") return;
  const double size = editor.PackageSize();
  const double pieces = ReadTypedNumber(TvtEditDetailForm::ControlText(control).toStdString()).value_or(0);
  // Cutting the last three characters turns "skl_ks" into "skl": 10 pieces of package size 5 put
  // 50 there.
  SetNumber(editor, field.substr(0, field.size() - 3), pieces * size);
  // New stored pieces also reset the pieces in use to 60 %: 10 stored of size 5 give "prmn_ks" 6
  // and "prmn" 30, replacing what was typed there.
  if (field == "skl_ks") {
    const TAouAmounts a = AouFromStoredPieces(pieces, size);
    SetNumber(editor, "prmn_ks", a.prmnKs);
    SetNumber(editor, "prmn", a.prmn);
  } else if (field == "prmn_ks" && pieces > NumberIn(editor, "skl_ks")) {
    // Shown, not thrown, so the correction below still runs: 12 in use with 10 stored goes back to
    // 10, and "prmn", already written from the 12 above, is calculated again.
    ETolvaException e(TError::Err_aou_skl_prmn);
    e.ShowError();
    SetNumber(editor, "prmn_ks", NumberIn(editor, "skl_ks"));
    SetNumber(editor, "prmn", NumberIn(editor, "skl_ks") * size);
    editor.FocusControl(editor.ControlOf("prmn_ks"));
  }
}

}  // namespace

TAouAmounts AouFromStoredPieces(double storedPieces, double packageSize) {
  TAouAmounts r;
  r.skl = storedPieces * packageSize;
  r.prmnKs = storedPieces * 0.6;
  r.prmn = r.prmnKs * packageSize;
  return r;
}

TEditorHooks WorkplaceRowRules() {
  TEditorHooks hooks;
  // The rows of amounts read better with a little more room.
  hooks.rowSpacing = 6;
  hooks.beforeShow = [](TvtEditDetailForm& editor) {
    if (QWidget* c = editor.ControlOf("aou"); c && qobject_cast<TEditBtn*>(c)) editor.SetInputWidth(c, kWorkplaceInputWidth);
  };
  // Setting the amounts changes fields again: one calculation at a time.
  auto calculating = std::make_shared<bool>(false);
  // The flag is held by shared pointer because the hook outlives this function and its copies must
  // see the same flag.
  hooks.changed = [calculating](TvtEditDetailForm& editor, QWidget* control) {
    if (*calculating) return;
    *calculating = true;
    // Clears the flag on every way out, an exception included; left set, it would stop all later
    // calculations.
    struct Done {
      bool& flag;
      ~Done() { flag = false; }
    } done{*calculating};
    FollowPieces(editor, control);
  };
  return hooks;
}
