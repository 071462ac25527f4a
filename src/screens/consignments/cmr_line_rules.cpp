/*
 * Keeps a consignment-note line consistent while it is edited. Before the editor shows,
 * SetUpCMRLine prepares the fields and gives the product field its own list handling; picking a
 * product runs TakeCMRProduct, which loads the item and fills the line from it. A change to total,
 * pieces, packaging or unit goes through the changed hook to FollowCMRAmount, which reads the
 * controls, lets CMRAmounts calculate and writes the dependent field back. A flag shared by the
 * hook's copies stops that write from starting another calculation. The remaining hooks supply the
 * duplicate check and store a blank "podlimit" as null.
 */
#include "screens/consignments/cmr_line_rules.h"

#include <QComboBox>
#include <QFont>
#include <algorithm>
#include <iterator>
#include <memory>
#include <string>

#include "foundation/text_conversion.h"
#include "foundation/typed_number.h"
#include "records/cmr_item.h"
#include "records/editor_queries.h"
#include "records/lookup_texts.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/column_queries.h"
#include "store/columns_info.h"
#include "store/json_data.h"
#include "ui/control_registry.h"
#include "ui/controls/edit_btn.h"
#include "ui/controls/list_combo.h"
#include "ui/editor/editor_field.h"
#include "ui/editor/record_editor.h"
#include "ui/lists/edit_list_window.h"
#include "ui/lists/lookup_list.h"
#include "ui/window_services.h"

namespace {

// The product list shows only the columns a line needs.
constexpr const char* kCMRProductColumns[] = {"prod_id", "nazev_prod", "un", "jn", "baleni", "mnozstvi", "hustota"};
// Short fields get one width so that the line's values read as a column.
constexpr int kCMRShortWidth = 180;
// Controls at least this wide keep their width; narrower ones are set to the short width.
constexpr int kCMRWideWidth = 300;

// "[12]" -> "12".
std::string CMRLookupWithoutBrackets(std::string value) {
  // Quotes are removed as well, so ["12"] also becomes 12.
  value.erase(std::remove_if(value.begin(), value.end(), [](char c) { return c == '[' || c == ']' || c == '"'; }),
              value.end());
  return value;
}

// A missing control and text that is not a number both count as 0.
double CMRNumberIn(const TvtEditDetailForm& editor, const char* field) {
  QWidget* c = editor.ControlOf(field);
  return c ? ReadTypedNumber(TvtEditDetailForm::ControlText(c).toStdString()).value_or(0) : 0.0;
}

// The total or the pieces changed: the other one follows.
void FollowCMRAmount(TvtEditDetailForm& editor, QWidget* control) {
  QWidget* packaging = editor.ControlOf("baleni");
  // Without a packaging size there is nothing to convert with, so both amounts stay as typed.
  if (!packaging || TvtEditDetailForm::ControlText(packaging).trimmed().isEmpty()) return;
  QWidget* unit = editor.ControlOf("jn");
  const TCMRChanged changed =
      TvtEditDetailForm::EntryOf(control)->FieldName == "mnozstvi" ? TCMRChanged::Total : TCMRChanged::Pieces;
  // Only "mnozstvi" counts as the total. A change of packaging or unit is handled like a change of
  // pieces: the pieces stay and the total is recalculated.
  const TCMRAmounts a = CMRAmounts(changed, CMRNumberIn(editor, "baleni"),
                                   unit ? TvtEditDetailForm::ControlText(unit) : QString(),
                                   CMRNumberIn(editor, "mnozstvi"), CMRNumberIn(editor, "ammount"));
  if (changed == TCMRChanged::Total) {
    // CMRAmounts divides by 1 when the packaging is 0; the field is set to the same 1 so that the
    // shown numbers agree.
    if (CMRNumberIn(editor, "baleni") == 0) TvtEditDetailForm::SetControlText(packaging, QStringLiteral("1"));
    if (QWidget* c = editor.ControlOf("ammount")) TvtEditDetailForm::SetControlText(c, UTF8ToStr(FloatToUTF8(a.pieces)));
  } else if (QWidget* c = editor.ControlOf("mnozstvi")) {
    TvtEditDetailForm::SetControlText(c, UTF8ToStr(FloatToUTF8(a.total)));
  }
}

// The line takes the chosen product's data.
void TakeCMRProduct(TvtEditDetailForm& editor, QWidget* control) {
  if (!control || !editor.Table()) return;
  TControlData* entry = TvtEditDetailForm::EntryOf(control);
  std::int64_t id = 0;
  if (!TryTextToInt64(CMRLookupWithoutBrackets(entry->Value), id)) return;
  TAllData& registry = editor.Table()->Registry();
  TCMRItems items;
  const int index = LoadCMRItem(registry, items, entry->LookupTable, nullptr, registry.State().GetLanguage(), id);
  // No item was found for the id; the line keeps its present values because nothing has been
  // written yet.
  if (index < 0) return;
  const TCMRItem& item = items[static_cast<std::size_t>(index)];
  const TADRInfo& adr = item.ADR;
  TvtEditDetailForm::SetControlText(control, UTF8ToStr(item.ProductID));
  auto set = [&editor](const char* field, const QString& text) {
    if (QWidget* c = editor.ControlOf(field)) TvtEditDetailForm::SetControlText(c, text);
  };
  set("nazev_prod", UTF8ToStr(item.Name));
  if (QWidget* storage = editor.ControlOf("zpusob_skladovani")) {
    // The entry keeps the id list while the control shows the resolved texts, so both have to be
    // set together.
    TvtEditDetailForm::EntryOf(storage)->Value = item.Packaging;
    TvtEditDetailForm::SetControlText(
        storage, UTF8ToStr(ResolveIdListText(registry, item.Packaging, "zpusob_skladovani", ldStorage,
                                             registry.State().GetLanguage())));
  }
  set("baleni", UTF8ToStr(FloatToUTF8(item.Content)));
  if (auto* unit = qobject_cast<TListCombo*>(editor.ControlOf("jn"))) {
    const int at = unit->Combo()->findText(UTF8ToStr(item.Unit));
    // findText gives -1 for a unit the combo does not offer; the current choice then stays.
    if (at >= 0) unit->Combo()->setCurrentIndex(at);
  }
  set("hustota", UTF8ToStr(FloatToUTF8(item.Density)));
  set("un", adr.UN);
  set("cbz", adr.cbz);
  set("obsk", adr.ObSkupina);
  set("tunel", adr.Tunel);
  set("adrname", adr.ADRName);
  set("podlimit", adr.PLimitKat);
  set("adrid", UTF8ToStr(adr.id));
  set("lq1", adr.lq1);
  // Changes are reported only after the texts are in place, so code reacting to one field, such as
  // the packaging, already finds the new unit and the other product values.
  for (const char* field : {"un", "cbz", "obsk", "tunel", "adrname", "podlimit", "baleni", "zpusob_skladovani",
                            "nazev_prod", "hustota", "lq1"})
    if (QWidget* c = editor.ControlOf(field)) editor.OnChange(c);
  editor.OnChange(control);
  editor.update();
  // The cursor goes to the next thing to fill in: the storage field if the product brought none,
  // otherwise "statno". An empty list can arrive as "" or as "[]".
  editor.FocusControl(
      editor.ControlOf(item.Packaging.empty() || item.Packaging == "[]" ? "zpusob_skladovani" : "statno"));
}

void SetUpCMRProduct(TvtEditDetailForm& editor, TEditBtn* product) {
  TControlData* entry = TvtEditDetailForm::EntryOf(product);
  entry->ListOptionsAdd |= eoSingleCheck;
  entry->ListOptionsRemove |= eoHistory;
  entry->LookupTable = TableIdByName(editor.Table()->Registry(), "prod_id");
  entry->OnPick = [](QObject* list) { WindowServices().CMRProductList(list); };
  // The callback is kept in the entry and may outlive the editor; the QPointer turns null then and
  // the callback does nothing.
  QPointer<TvtEditDetailForm> owner(&editor);
  entry->OnValueChanged = [owner](QObject* sender) {
    if (auto* w = qobject_cast<QWidget*>(sender); w && owner) TakeCMRProduct(*owner, w);
  };
  // The product list shows only what a line needs, and only while it is open:
  // the data file's own list keeps its columns.
  QObject::disconnect(product, &TEditBtn::ButtonClicked, nullptr, nullptr);
  // Must follow the disconnect above, which removes every receiver of ButtonClicked and would take
  // this one with it.
  QObject::connect(product, &TEditBtn::ButtonClicked, &editor, [&editor, product] {
    TBasicData* products = editor.Table()->Registry().GetObject(TvtEditDetailForm::EntryOf(product)->LookupTable);
    if (!products) return;
    // A full copy, since the narrowed set replaces the table's own columns until the list returns.
    const TColumnsInfo kept = products->ColumnsInfo();
    TColumnsInfo narrowed = kept;
    // Visibility is overwritten both ways: listed columns are shown even if the user had hidden
    // them, the others are hidden.
    for (TColumnInfo& c : narrowed)
      c.Visible = std::find_if(std::begin(kCMRProductColumns), std::end(kCMRProductColumns),
                               [&c](const char* f) { return c.FieldName == f; }) != std::end(kCMRProductColumns);
    SetColumnsTitle(narrowed, TvtEditDetailForm::LabelOf(product).toStdString());
    products->SetColumnsInfo(narrowed);
    OpenLookupList(product);
    // Puts back the columns exactly as they were, including the title changed above.
    products->SetColumnsInfo(kept);
  });
}

void SetUpCMRLine(TvtEditDetailForm& editor) {
  // SetUpCMRProduct uses the table without checking it, so this test has to come first.
  if (!editor.Table()) return;
  // A new line, or one without a stored value, starts with a blank field, which beforeSave then
  // stores as null.
  if (QWidget* c = editor.ControlOf("podlimit"); c && (editor.IsNew() || editor.GetValue("podlimit").empty()))
    TvtEditDetailForm::SetControlText(c, {});
  if (QWidget* c = editor.ControlOf("ammount")) {
    QFont f = c->font();
    f.setBold(true);
    c->setFont(f);
  }
  if (auto* product = qobject_cast<TEditBtn*>(editor.ControlOf("prod_id"))) SetUpCMRProduct(editor, product);
  for (QWidget* c : editor.Controls()) {
    // Fields kept per language are left at their own width.
    if (editor.FieldOf(c)->PerLanguage()) continue;
    // With these constants a width of 120 or 250 becomes 180, while 300 stays.
    if (qobject_cast<TEditBtn*>(c) && editor.InputWidthOf(c) < kCMRWideWidth) editor.SetInputWidth(c, kCMRShortWidth);
    else if (auto* combo = qobject_cast<TListCombo*>(c); combo && combo->Combo()->width() < kCMRWideWidth)
      editor.SetInputWidth(c, kCMRShortWidth);
  }
}

}  // namespace

// Packaging is the content of one piece in the given unit. 10 pieces of 500 ml give 10 * 500 *
// 0.001 = 5; back again, 5 / 500 / 0.001 = 10. With 25 kg the factor is 1, so a total of 100 gives
// 4 pieces.
TCMRAmounts CMRAmounts(TCMRChanged changed, double packaging, const QString& unit, double total, double pieces) {
  const QString u = unit.trimmed().toLower();
  // Case and surrounding blanks do not matter. Every unit other than kg and l, an empty one
  // included, is taken as a thousandth.
  const double factor = (u == QLatin1String("kg") || u == QLatin1String("l")) ? 1.0 : 0.001;
  TCMRAmounts r{packaging, total, pieces};
  if (changed == TCMRChanged::Total) {
    // Avoids a division by zero: a total of 40 kg with packaging 0 gives 40 pieces. In the other
    // direction a packaging of 0 simply gives a total of 0.
    if (r.packaging == 0) r.packaging = 1;
    r.pieces = total / r.packaging / factor;
  } else {
    r.total = pieces * r.packaging * factor;
  }
  return r;
}

TEditorHooks CMRLineRules() {
  TEditorHooks hooks;
  hooks.beforeShow = SetUpCMRLine;
  // Setting one amount changes the other field: one calculation at a time.
  auto updating = std::make_shared<bool>(false);
  hooks.changed = [updating](TvtEditDetailForm& editor, QWidget* control) {
    const std::string& field = TvtEditDetailForm::EntryOf(control)->FieldName;
    // Other fields have no part in the calculation and leave the flag alone.
    if (field != "ammount" && field != "baleni" && field != "jn" && field != "mnozstvi") return;
    if (*updating) return;
    *updating = true;
    // Clears the flag on every way out, an exception included; if it stayed set, the amounts would
    // stop following each other.
    struct Done {
      bool& flag;
      ~Done() { flag = false; }
    } done{*updating};
    FollowCMRAmount(editor, control);
  };
  // A product once per note: its number is searched in the stored lines.
  hooks.unique = [](const TvtEditDetailForm& editor) {
    TUniqueRule rule;
    rule.keyField = "rowid";
    // The check relies on the product field being the editor's first control, and on there being
    // at least one control.
    QWidget* first = editor.Controls().front();
    rule.conditions.push_back(
        {TvtEditDetailForm::EntryOf(first)->FieldName, TvtEditDetailForm::EntryOf(first)->Value, TUniqueMatch::Contains});
    return rule;
  };
  // A blank "podlimit" is stored as null instead of empty text; an editor without the field leaves
  // the data as it is.
  hooks.beforeSave = [](TvtEditDetailForm& editor, TJSONData& data) {
    if (QWidget* c = editor.ControlOf("podlimit"); c && TvtEditDetailForm::ControlText(c).trimmed().isEmpty())
      data.SetValue(0, "podlimit", nullptr);
  };
  return hooks;
}
