/*
 * Keeps dependent fields of hazard and accident rows in step while they are edited. The beforeShow
 * hooks set up the lookups and bring the dependent fields in line with the loaded values; the
 * picked hooks run the same functions again after a choice. Inside them editor.Building() decides
 * whether stored values are kept or reset. What the hooks set is held in each control's
 * TControlData entry, so they have no state of their own.
 */
#include "screens/hazards/hazard_row_rules.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <boost/json.hpp>

#include "foundation/text_conversion.h"
#include "records/editor_queries.h"
#include "records/hghs_info.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/visual_data.h"
#include "ui/control_registry.h"
#include "ui/controls/edit_btn.h"
#include "ui/controls/list_combo.h"
#include "ui/editor/edit_setup.h"
#include "ui/editor/record_editor.h"
#include "ui/lists/edit_list_window.h"
#include "ui/lists/edit_list_options.h"

namespace json = boost::json;

namespace {

// "[12]" -> "12": the stored value of a one-row lookup without its brackets.
std::string HazardLookupWithoutBrackets(std::string value) {
  // Quotes go as well, so ["2.6"] becomes 2.6. Commas stay, so the result is a usable code only
  // when the lookup holds one value.
  value.erase(std::remove_if(value.begin(), value.end(), [](char c) { return c == '[' || c == ']' || c == '"'; }),
              value.end());
  return value;
}

// The visible H codes of a hazard class.
std::vector<std::string> ClassHCodes(TAllData& registry, const std::string& classCode) {
  if (classCode.empty()) return {};
  THGHSInfo list;
  // Only the codes are needed here, so loading the statement texts is skipped.
  LoadHGHSInfo(registry, list, classCode, registry.State().GetLanguage(), THazardTexts::Skip);
  std::vector<std::string> codes;
  // Repeats are dropped but the order is kept: the first code is the one a row gets by default,
  // and the number of distinct codes decides whether there is a choice at all.
  for (const std::string& h : HGHSVisibleHCodes(list))
    if (std::find(codes.begin(), codes.end(), h) == codes.end()) codes.push_back(h);
  return codes;
}

// Whether the class takes an M factor: it is listed in "m" of the info row "eccsinfoclass".
bool ClassTakesMFactor(TAllData& registry, const std::string& classCode) {
  if (classCode.empty()) return false;
  const std::vector<std::string> classes = MFactorClasses(registry);
  return std::find(classes.begin(), classes.end(), classCode) != classes.end();
}

// The opened H statement list of a class row shows only the class's statements.
void HideOtherStatements(TvtEditDetailForm& editor, const std::vector<std::string>& allowed) {
  // Runs from the statement field's OnPick and works on the table's last grid binding. Without the
  // field, the table or a grid it does nothing and the list stays complete.
  if (!editor.ControlOf("h") || !editor.Table()) return;
  auto* statements = dynamic_cast<TVisualData*>(editor.Table()->Registry().GetObject(ldGHSHP));
  TGridBinding* grid = statements ? statements->GetLastWrap() : nullptr;
  if (!grid) return;
  std::vector<std::int64_t> hidden;
  // The grid takes the rows to hide, so the allowed codes are turned round: with only H225
  // allowed, the ids of all other statements are collected.
  for (const TStatementRow& row : StatementRows(*statements))
    if (std::find(allowed.begin(), allowed.end(), row.code) == allowed.end()) hidden.push_back(row.id);
  if (!hidden.empty()) grid->HideIDs(hidden);
}

// The class decides the M factor and the statements; a cleared statement gets the class's first back.
void FollowHazardClass(TvtEditDetailForm& editor, QWidget* control) {
  // Reached with cl before the form is shown and with any control after a pick; fields other than
  // cl and h pass through without effect.
  if (!control || !editor.Table()) return;
  TControlData* entry = TvtEditDetailForm::EntryOf(control);
  auto* h = qobject_cast<TEditBtn*>(editor.ControlOf("h"));
  // Needs a statement control and at least one code, which both callers test first. The value is
  // stored as a JSON array, the text is plain: H225 is kept as ["H225"] and shown as H225.
  auto setFirstCode = [&editor, h](const std::vector<std::string>& codes) {
    TControlData* hEntry = TvtEditDetailForm::EntryOf(h);
    hEntry->Value = json::serialize(json::array{json::string(codes.front())});
    h->setText(UTF8ToStr(codes.front()));
    // Filling the field while the form is being built must not count as a change by the user.
    if (!editor.Building()) editor.MarkModified(h, true);
  };
  TAllData& registry = editor.Table()->Registry();
  if (entry->FieldName == "cl") {
    const std::string classCode = HazardLookupWithoutBrackets(entry->Value);
    QWidget* m = editor.ControlOf("m");
    // After a change of class the old factor and statement no longer belong to it, so both are
    // reset before the new codes are read. A class without codes thus leaves the statement empty.
    // While building, the stored values stay.
    if (!editor.Building()) {
      if (m) TvtEditDetailForm::SetControlText(m, QStringLiteral("0"));
      if (h) {
        h->setText({});
        TvtEditDetailForm::EntryOf(h)->Value = "[]";
      }
    }
    if (m) m->setEnabled(ClassTakesMFactor(registry, classCode));
    if (!h) return;
    const std::vector<std::string> codes = ClassHCodes(registry, classCode);
    // With one code there is nothing to choose, so the field is locked; it still receives that
    // code below.
    h->setEnabled(codes.size() > 1);
    if (codes.empty()) return;
    if (h->isEnabled()) {
      TControlData* hEntry = TvtEditDetailForm::EntryOf(h);
      hEntry->LookupTable = ldGHSHP;
      hEntry->ListOptionsAdd |= eoSingleCheck;
      // The callback is kept for a later pick, so it guards the editor with a QPointer and holds
      // its own copy of the codes.
      QPointer<TvtEditDetailForm> owner(&editor);
      hEntry->OnPick = [owner, codes](QObject*) {
        if (owner) HideOtherStatements(*owner, codes);
      };
      SetupEditBtn(h, ekPick, 0);
    }
    if (!editor.Building()) setFirstCode(codes);
    return;
  }
  if (entry->FieldName == "h" && entry->ResultCode == 3 && h) {
    QWidget* cl = editor.ControlOf("cl");
    // The class is read from its control again, because this call came from the statement. If
    // there is no class field or it yields no codes, the statement stays cleared.
    const std::vector<std::string> codes =
        cl ? ClassHCodes(registry, HazardLookupWithoutBrackets(TvtEditDetailForm::EntryOf(cl)->Value))
           : std::vector<std::string>{};
    if (!codes.empty()) setFirstCode(codes);
  }
}

// The pictogram narrows the statement lookup; a statement of another pictogram is dropped.
void HandOverGHSType(TvtEditDetailForm& editor, QWidget* combo) {
  auto* ghs = qobject_cast<TEditBtn*>(editor.ControlOf("ghs"));
  if (!ghs) return;
  const QString filter = TvtEditDetailForm::ControlText(combo).trimmed();
  // The filter travels in the entry's Text, while Value holds the chosen statement. That is why
  // the filter can be set while building without touching the stored choice.
  TvtEditDetailForm::EntryOf(ghs)->Text = filter.toStdString();
  if (!editor.Building()) {
    TvtEditDetailForm::EntryOf(ghs)->Value.clear();
    ghs->setText({});
  }
  // Without a pictogram there is nothing to narrow by, so the statement cannot be picked.
  ghs->setEnabled(!filter.isEmpty());
}

void PickOneItemIn(TvtEditDetailForm& editor, std::initializer_list<const char*> fields) {
  // Fields the editor does not have are skipped, and options already set on the others are kept.
  for (const char* f : fields)
    if (QWidget* c = editor.ControlOf(f)) TvtEditDetailForm::EntryOf(c)->ListOptionsAdd |= eoSingleCheck;
}

}  // namespace

TEditorHooks HazardClassRowRules() {
  TEditorHooks hooks;
  hooks.beforeShow = [](TvtEditDetailForm& editor) {
    if (QWidget* cl = editor.ControlOf("cl")) {
      TvtEditDetailForm::EntryOf(cl)->LookupTable = ldClass;
      TvtEditDetailForm::EntryOf(cl)->ListOptionsAdd |= eoSingleCheck;
      // Called directly so that the loaded class decides whether m and h are enabled before the
      // user picks anything.
      FollowHazardClass(editor, cl);
    }
  };
  hooks.picked = FollowHazardClass;
  return hooks;
}

TEditorHooks HazardRowRules() {
  TEditorHooks hooks;
  hooks.beforeShow = [](TvtEditDetailForm& editor) {
    PickOneItemIn(editor, {"h", "class", "ghs"});
    if (auto* type = qobject_cast<TListCombo*>(editor.ControlOf("ghstyp"))) {
      TvtEditDetailForm::EntryOf(type)->LookupTable = ldGHSHP;
      HandOverGHSType(editor, type);
    }
  };
  hooks.picked = [](TvtEditDetailForm& editor, QWidget* control) {
    // The cast comes first, so null and controls other than list combos never reach EntryOf.
    if (qobject_cast<TListCombo*>(control) && TvtEditDetailForm::EntryOf(control)->FieldName == "ghstyp")
      HandOverGHSType(editor, control);
  };
  return hooks;
}

TEditorHooks AccidentRowRules() {
  TEditorHooks hooks;
  hooks.beforeShow = [](TvtEditDetailForm& editor) { PickOneItemIn(editor, {"v1", "class"}); };
  // Accident rows repeat on purpose.
  hooks.unique = [](const TvtEditDetailForm&) {
    TUniqueRule rule;
    rule.check = false;
    return rule;
  };
  return hooks;
}

TTableListRuleSet HazardListRules() {
  // Classes are not deleted from their list.
  return {{ldClass, {0, eoOnlyDelete, {}}}, {ldAccident, {0, 0, "v1"}}};
}
