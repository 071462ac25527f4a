// The record editor's fields that follow other fields: a hazard class row's
// M factor and H statements, the pictogram that narrows a hazard row's
// statement lookup, a consignment-note line filled from the chosen product,
// and the mail types of an info mail.
#include <QComboBox>
#include <QLineEdit>
#include <boost/json.hpp>

#include "foundation/json_list_texts.h"
#include "foundation/text_conversion.h"
#include "records/cmr_item.h"
#include "records/editor_queries.h"
#include "records/hghs_info.h"
#include "records/lookup_texts.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/column_queries.h"
#include "store/columns_info.h"
#include "store/result_table.h"
#include "store/visual_data.h"
#include "ui/control_registry.h"
#include "ui/controls/edit_btn.h"
#include "ui/editor/edit_setup.h"
#include "ui/editor/editor_field.h"
#include "ui/controls/list_combo.h"
#include "ui/lists/lookup_list.h"
#include "ui/editor/record_editor.h"
#include "ui/window_services.h"

namespace json = boost::json;

namespace {

// "[12]" -> "12": the stored value of a one-row lookup without its brackets.
std::string WithoutBrackets(std::string value) {
  // Every bracket and quote is dropped wherever it stands, so ["1A"] gives 1A. A value with
  // several rows keeps its commas, [12,13] becoming 12,13, so the result is one key only for a
  // one-row lookup.
  value.erase(std::remove_if(value.begin(), value.end(), [](char c) { return c == '[' || c == ']' || c == '"'; }),
              value.end());
  return value;
}

// The visible H codes of a hazard class.
std::vector<std::string> ClassHCodes(TAllData& registry, const std::string& classCode) {
  // Without a class there is nothing to query; the empty list tells the callers that no statement
  // can be offered.
  if (classCode.empty()) return {};
  THGHSInfo list;
  LoadHGHSInfo(registry, list, classCode, registry.State().GetLanguage(), false);
  std::vector<std::string> codes;
  // Duplicates are dropped but the order of first appearance is kept, because the callers take the
  // first code as the default: H314, H318, H314 becomes H314, H318.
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

// The consignment-note product list shows only the columns a line needs.
constexpr const char* kCMRProductColumns[] = {"prod_id", "nazev_prod", "un", "jn", "baleni", "mnozstvi", "hustota"};

}  // namespace

// --- lookups

void TvtEditDetailForm::OnJSONValueChange(QWidget* control) {
  OnChange(control);
  // On to the next control that takes input.
  const auto at = std::find(controls_.begin(), controls_.end(), control);
  // A control that is not among the editor's controls leaves the iterator at the end, so the loop
  // is skipped and the focus stays put; stepping past the end would be undefined.
  for (auto it = at == controls_.end() ? at : at + 1; it != controls_.end(); ++it)
    if ((*it)->isVisible() && (*it)->isEnabled() && (*it)->focusPolicy() != Qt::NoFocus) {
      FocusControl(*it);
      break;
    }
  if (TableKind() == ldClassI) SetClassIControls(control);
}

// --- hazard class rows

void TvtEditDetailForm::SetClassIControls(QWidget* control) {
  if (!control || !table_) return;
  TControlData* entry = EntryOf(control);
  auto* h = qobject_cast<TEditBtn*>(ControlOf("h"));
  // Stores the first code both as a one-element JSON array and as the shown text: from H314 and
  // H318 the value becomes ["H314"] and the field shows H314. The list must not be empty and h
  // must exist; both callers check this first.
  auto setFirstCode = [this, h](const std::vector<std::string>& codes) {
    TControlData* hEntry = EntryOf(h);
    hEntry->Value = json::serialize(json::array{json::string(codes.front())});
    h->setText(UTF8ToStr(codes.front()));
    if (!building_) MarkModified(h, true);
  };
  TAllData& registry = table_->Registry();
  if (entry->FieldName == "cl") {
    const std::string classCode = WithoutBrackets(entry->Value);
    QWidget* m = ControlOf("m");
    // A newly picked class makes the old M factor and statement meaningless, so they go back to 0
    // and an empty list. While the form is being built the values come from the record and must
    // stay.
    if (!building_) {
      if (m) SetControlText(m, QStringLiteral("0"));
      if (h) {
        h->setText({});
        EntryOf(h)->Value = "[]";
      }
    }
    if (m) m->setEnabled(ClassTakesMFactor(registry, classCode));
    if (!h) return;
    const std::vector<std::string> codes = ClassHCodes(registry, classCode);
    // With a single code there is nothing to choose, so the field is locked; the code itself is
    // still filled in below.
    h->setEnabled(codes.size() > 1);
    if (codes.empty()) return;
    if (h->isEnabled()) {
      TControlData* hEntry = EntryOf(h);
      hEntry->LookupTable = ldGHSHP;
      hEntry->ListOptionsAdd |= 0x0080;
      hEntry->OnPick = [this](QObject*) { HClassIEvent(); };
      // Kept in the form because HClassIEvent runs later, when the lookup calls OnPick and this
      // local list is gone.
      classHCodes_ = codes;
      SetupEditBtn(h, ekPick, 0);
    }
    if (!building_) setFirstCode(codes);
    return;
  }
  // The user cleared the statement: the class's first one comes back.
  if (entry->FieldName == "h" && entry->ResultCode == 3 && h) {
    // The statement's own entry does not tell its class, so the class is read from the field cl.
    // If that is missing or has no codes, the statement stays cleared.
    QWidget* cl = ControlOf("cl");
    const std::vector<std::string> codes = cl ? ClassHCodes(registry, WithoutBrackets(EntryOf(cl)->Value))
                                              : std::vector<std::string>{};
    if (!codes.empty()) setFirstCode(codes);
  }
}

// Narrows the statement lookup to the current class: it takes the table's latest grid, collects
// the ids of the rows whose code is not in classHCodes_ and hides them. With H314 and H318
// allowed, a row with H315 is hidden.
void TvtEditDetailForm::HClassIEvent() {
  QWidget* h = ControlOf("h");
  if (!h || !table_) return;
  auto* statements = dynamic_cast<TVisualData*>(table_->Registry().GetObject(ldGHSHP));
  TGridBinding* grid = statements ? statements->GetLastWrap() : nullptr;
  if (!grid) return;
  const std::vector<std::string>& allowed = classHCodes_;
  std::vector<std::int64_t> hidden;
  for (const TStatementRow& row : StatementRows(*statements))
    if (std::find(allowed.begin(), allowed.end(), row.code) == allowed.end()) hidden.push_back(row.id);
  if (!hidden.empty()) grid->HideIDs(hidden);
}

// --- hazard rows: the pictogram narrows the statement lookup

void TvtEditDetailForm::HandOverGHSType(QWidget* combo) {
  auto* ghs = qobject_cast<TEditBtn*>(ControlOf("ghs"));
  if (!ghs) return;
  const QString filter = ControlText(combo).trimmed();
  EntryOf(ghs)->Text = filter.toStdString();
  // A statement chosen under another pictogram no longer fits, so it is cleared; during building
  // the record's own statement is kept.
  if (!building_) {
    EntryOf(ghs)->Value.clear();
    ghs->setText({});
  }
  // The statement can be picked only once a pictogram gives the filter.
  ghs->setEnabled(!filter.isEmpty());
}

// --- consignment-note lines

void TvtEditDetailForm::OnCMRProdIdJSONChange(QWidget* control) {
  if (!control || !table_) return;
  TControlData* entry = EntryOf(control);
  std::int64_t id = 0;
  // A value that does not parse as one row id ends here, before any field of the line is touched.
  if (!TryTextToInt64(WithoutBrackets(entry->Value), id)) return;
  TAllData& registry = table_->Registry();
  TCMRItems items;
  const int index = LoadCMRItem(registry, items, entry->LookupTable, nullptr, registry.State().GetLanguage(), id);
  if (index < 0) return;
  const TCMRItem& item = items[static_cast<std::size_t>(index)];
  const TADRInfo& adr = item.ADR;
  SetControlText(control, UTF8ToStr(item.ProductID));
  // Fields the form does not have are skipped, so the list below may name more than a given form
  // shows.
  auto set = [this](const char* field, const QString& text) {
    if (QWidget* c = ControlOf(field)) SetControlText(c, text);
  };
  set("nazev_prod", UTF8ToStr(item.Name));
  if (QWidget* storage = ControlOf("zpusob_skladovani")) {
    // The entry keeps the id list that is stored, while the control shows the texts resolved from
    // it in the current language; both have to be set together.
    EntryOf(storage)->Value = item.Packaging;
    SetControlText(storage, UTF8ToStr(ResolveIdListText(registry, item.Packaging, "zpusob_skladovani", ldStorage,
                                                registry.State().GetLanguage())));
  }
  set("baleni", UTF8ToStr(FloatToUTF8(item.Content)));
  if (auto* unit = qobject_cast<TListCombo*>(ControlOf("jn"))) {
    // The unit must match an entry's text exactly. If none does, findText gives -1 and the current
    // choice stays, where setting index -1 would clear it.
    const int at = unit->Combo()->findText(UTF8ToStr(item.Unit));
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
  // Changes are reported only after all values are in place, so whatever reacts to one field finds
  // the rest of the line already filled.
  for (const char* field : {"un", "cbz", "obsk", "tunel", "adrname", "podlimit", "baleni", "zpusob_skladovani",
                            "nazev_prod", "hustota", "lq1"})
    if (QWidget* c = ControlOf(field)) OnChange(c);
  OnChange(control);
  update();
  // A product without packaging sends the user to the storage field to choose it; otherwise that
  // field is already filled and the focus goes on to statno.
  FocusControl(ControlOf(item.Packaging.empty() || item.Packaging == "[]" ? "zpusob_skladovani" : "statno"));
}

// --- per-table set-up of these fields (part of AfterCreate)

void TvtEditDetailForm::SetUpFollowingFields() {
  if (!table_) return;
  TAllData& registry = table_->Registry();
  switch (TableKind()) {
    case ldClassI:
      if (QWidget* cl = ControlOf("cl")) {
        EntryOf(cl)->LookupTable = ldClass;
        EntryOf(cl)->ListOptionsAdd |= 0x0080;
        // The routine for a picked class also serves the set-up, so m and h are enabled to suit
        // the class the record already holds.
        SetClassIControls(cl);
      }
      break;
    case ldHGHS:
      if (auto* type = qobject_cast<TListCombo*>(ControlOf("ghstyp"))) {
        EntryOf(type)->LookupTable = ldGHSHP;
        HandOverGHSType(type);
      }
      break;
    case ldCMR:
      if (auto* product = qobject_cast<TEditBtn*>(ControlOf("prod_id"))) {
        TControlData* entry = EntryOf(product);
        entry->LookupTable = TableIdByName(registry, "prod_id");
        entry->OnPick = [](QObject* list) { WindowServices().CMRProductList(list); };
        entry->OnValueChanged = [this](QObject* sender) {
          if (auto* w = qobject_cast<QWidget*>(sender)) OnCMRProdIdJSONChange(w);
        };
        // The product list shows only what a line needs, and only while it is open:
        // the data file's own list keeps its columns.
        disconnect(product, &TEditBtn::ButtonClicked, nullptr, nullptr);
        // Connected after the disconnect above, which drops every slot on this signal and would
        // take this one along; the button then opens just this list.
        connect(product, &TEditBtn::ButtonClicked, this, [this, product] {
          TBasicData* products = table_->Registry().GetObject(EntryOf(product)->LookupTable);
          if (!products) return;
          // A full copy, so that the loop changes only the narrowed set and the original can be
          // put back once OpenLookupList returns.
          const TColumnsInfo kept = products->ColumnsInfo();
          TColumnsInfo narrowed = kept;
          // Visibility is set both ways: a column named in the list is shown even if it was hidden
          // before, and the others are hidden.
          for (TColumnInfo& c : narrowed)
            c.Visible = std::find_if(std::begin(kCMRProductColumns), std::end(kCMRProductColumns),
                                     [&c](const char* f) { return c.FieldName == f; }) != std::end(kCMRProductColumns);
          SetColumnsTitle(narrowed, LabelOf(product).toStdString());
          products->SetColumnsInfo(narrowed);
          OpenLookupList(product);
          products->SetColumnsInfo(kept);
        });
      }
      // Short fields get one width so that the line's values read as a column.
      for (QWidget* c : controls_) {
        if (FieldOf(c)->PerLanguage()) continue;
        // Widths below 300 all become 180, so fields of 120 and 290 line up, while one of 320
        // keeps its width.
        if (auto* edit = qobject_cast<TEditBtn*>(c); edit && InputWidthOf(c) < 300) SetInputWidth(c, 180);
        else if (auto* combo = qobject_cast<TListCombo*>(c); combo && combo->Combo()->width() < 300)
          SetInputWidth(c, 180);
      }
      break;
    default:
      break;
  }
}
