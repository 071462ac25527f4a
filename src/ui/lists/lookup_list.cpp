// Lookup lists of pick edits, served by the edit-form pool.
#include "ui/lists/lookup_list.h"

#include <QApplication>
#include <QWidget>

#include "records/lookup_texts.h"
#include "store/account_routines.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/column_queries.h"
#include "store/result_table.h"
#include "ui/control_registry.h"
#include "ui/controls/edit_btn.h"
#include "ui/lists/edit_form_pool.h"
#include "ui/controls/label_panel.h"
#include "ui/ui_context.h"
#include "ui/window_services.h"
#include "ui/window_helpers.h"

namespace {

// Options of the editable list.
constexpr std::uint32_t loEditPanel = 0x1, loFullPopup = 0x2, loHistory = 0x4, loDelete = 0x10, loNoCopy = 0x100,
                        loShowFile = 0x200, loNoEditPanel = 0x400, loFilterA = 0x2000, loFilterB = 0x4000;
// PoolShowModal's result is compared with this value; any other result leaves the edit as it was.
constexpr int kPickConfirmed = 1;
constexpr int kPickNotConfirmed = 2;

// Only a TEditBtn has a label to read here; for other controls the caption is empty. Line breaks
// in the label become spaces, so the text fits a one-line title.
QString ControlCaption(QWidget* control) {
  if (auto* edit = qobject_cast<TEditBtn*>(control)) return edit->LabelText().replace('\n', ' ');
  return {};
}

}  // namespace

// Both results hold loFullPopup and loHistory (0x2 + 0x4 = 6). A non-zero RequiredRights adds
// loEditPanel, which gives 7.
std::uint32_t LookupListOptions(const tState& state, LoadData table) {
  return RequiredRights(state, table) ? 7u : 6u;
}

// Starts from the rights-based options and the entry's own editor flags. With a lookup key just
// the editor flags of two tables change; the per-table option rules apply without a key. The
// entry's additions and removals come last and so override both.
TLookupListSetup LookupListSetup(const tState& state, const TControlData& entry, bool tableHasFixedFilter) {
  TLookupListSetup s;
  s.options = LookupListOptions(state, entry.LookupTable);
  s.editorFlags = entry.EditorFlags;
  const LoadData t = entry.LookupTable;
  if (!entry.LookupKey.empty()) {
    if (t == ldLang) s.editorFlags |= 0x200;
    if (t == ldDistributor) s.editorFlags |= 0x210;
  } else {
    switch (t) {
      case ldClass:
      case ldGHSHP: s.options &= ~loDelete; break;
      case ldMSDS:
      // 0x4200 is loFilterB (0x4000) with loShowFile (0x200).
      case ldAddon: s.options |= 0x4200; break;
      case ldMSDSI: s.options |= loShowFile; break;
      case ldClassI: s.options |= loFilterA; break;
      // A base of 7 becomes 0x2005: the full popup goes, the edit panel and history stay,
      // loFilterA is added.
      case ldMSDSMixture: s.options = (s.options & ~loFullPopup) | loFilterA; break;
      case ldTemplate: s.options |= loNoCopy; break;
      case ldTemp:
      case ldFiles: s.options = (s.options & ~loHistory) | loNoEditPanel; break;
      // 0x128 holds loNoCopy (0x100) and the bits 0x20 and 0x8, which have no constant above.
      case ldModule: s.options |= 0x128; break;
      case ldDistributor:
        if (tableHasFixedFilter) s.editorFlags |= 0x200;
        s.options |= loFilterB;
        break;
      case ldEccs:
      case ldProducer: s.options |= loFilterB; break;
      default: break;
    }
  }
  s.options |= entry.ListOptionsAdd;
  // Removal follows addition, so a bit named in both ends up cleared.
  s.options &= ~static_cast<std::uint32_t>(entry.ListOptionsRemove);
  (void)loEditPanel;
  return s;
}

// Runs the whole lookup: narrow the table's columns, take a list from the pool, run it modally,
// write the pick back, then restore the columns. The table object is shared, so a new exit after
// the columns were changed must restore them too.
void OpenLookupList(QWidget* control) {
  if (!control) return;
  TControlData* entry = AllControls().GetObject(control);
  if (entry->OnBeforeLookup) {
    // Preset to accepted, so a handler that does nothing lets the lookup go on; it stops the
    // lookup by setting 0.
    entry->Accepted = 1;
    entry->OnBeforeLookup(control);
    if (entry->Accepted == 0) return;
  }
  TAllData* tables = UiTables();
  if (entry->LookupTable == ldNone || !tables) return;
  TBasicData* table = tables->GetObject(entry->LookupTable);
  if (!table) return;
  const std::string language = tables->State().GetLanguage();

  // The lookup key narrows the list through the table's column definitions.
  TColumnsInfo cols = table->ColumnsInfo();
  // Copied before the narrowing below; both later exits put this copy back into the table.
  const TColumnsInfo originalCols = cols;
  bool hasFilter = !GetColumnsFilterFields(cols).empty();
  if (!entry->LookupKey.empty()) {
    const std::string& key = entry->LookupKey;
    // Shows the column the key names and hides its partner: with key "pel" the column "pel" is
    // visible and "npk" is not.
    auto showOne = [&](const char* a, const char* b) {
      for (TColumnInfo& c : cols) {
        if (c.FieldName == a) c.Visible = key == a;
        if (c.FieldName == b) c.Visible = key == b;
      }
      SetColumnsTitle(cols, ControlCaption(control).toStdString());
    };
    // The key's meaning depends on the table. It names a column for the first two tables, a field
    // that must be "1" for ldLang, and a value of the field typ for the rest. For ldDistributor
    // the columns stay as they are.
    if (entry->LookupTable == ldPelNpk) showOne("pel", "npk");
    else if (entry->LookupTable == ldPelNpkEU) showOne("stel", "oel");
    else if (entry->LookupTable == ldLang) SetColumnsFilter(cols, {key}, {"1"});
    else if (entry->LookupTable != ldDistributor) {
      SetColumnsFilter(cols, {"typ"}, {key});
      const QString caption = ControlCaption(control);
      SetColumnsTitle(cols, (caption.isEmpty() ? QString() : caption).toStdString());
    }
    table->SetColumnsInfo(cols);
    hasFilter = true;
  }
  const bool svhcTitle = entry->LookupKey.empty() && entry->LookupTable == ldSVHC && (entry->EditorFlags & 0x100);
  if (svhcTitle) {
    SetColumnsTitle(cols, "svhc");
    table->SetColumnsInfo(cols);
  }
  // True on exactly the paths that called SetColumnsInfo above, so the restore runs just when it
  // is needed.
  const bool colsChanged = !entry->LookupKey.empty() || svhcTitle;
  const TLookupListSetup setup = LookupListSetup(tables->State(), *entry, hasFilter);
  // Rows for the entry's present value. The list receives a bare pointer, while ownership stays
  // here until the function ends, after the modal run.
  std::unique_ptr<TSQLTolvaTableDB> chosen =
      LookupTableFor(*tables, entry->Value, entry->LookupKey, language, TLookupKey::With, entry->LookupTable);

  // A pooled list that is already showing cannot serve a second lookup.
  TVTFormList& pool = FormPool();
  IPooledListForm* list = pool.GetForm(control->window(), table, setup.options, setup.editorFlags, chosen.get());
  TOwnedListForm own;
  if (list && list->PoolWindow() && (list->PoolWindow()->isVisible() || !list->PoolWindow()->isEnabled())) {
    own = WindowServices().MakeListForm(table, setup.options, setup.editorFlags, chosen.get());
    list = own.form;
  }
  if (!list) {
    if (colsChanged) table->SetColumnsInfo(originalCols);
    return;
  }
  if (svhcTitle)
    if (auto* top = list->PoolWindow()->findChild<TLabelPanel*>(QStringLiteral("PanelTop")))
      top->setText(ControlCaption(control));
  // The list window itself: its callback arranges the list before it shows.
  if (entry->OnPick) entry->OnPick(list->PoolWindow());
  // Set before the modal run, so a list that cannot pick, or is closed without confirming, leaves
  // this code in the entry.
  entry->ResultCode = kPickNotConfirmed;
  if (list->PoolCanPick()) {
    const int result = list->PoolShowModal();
    if (result == kPickConfirmed) {
      entry->ResultCode = result;
      // Qt stacks override cursors, so this call needs the matching restore below; an early return
      // in between would leave the wait cursor on.
      QApplication::setOverrideCursor(Qt::WaitCursor);
      // Without rows the value and text stay as they were, yet OnValueChanged still runs.
      if (std::unique_ptr<TSQLTolvaTableDB> rows = list->PoolChosenRows()) {
        // The value is stored first because the display text is resolved from it; OnValueChanged
        // comes after both and sees the new state.
        entry->Value = PickedRowKeys(*tables, *rows, entry->LookupTable);
        if (auto* edit = qobject_cast<TEditBtn*>(control))
          edit->setText(QString::fromStdString(
              ResolveIdListText(*tables, entry->Value, entry->FieldName, entry->LookupTable, language)));
      }
      if (entry->OnValueChanged) entry->OnValueChanged(control);
      QApplication::restoreOverrideCursor();
    }
  }
  // A list made for this lookup alone goes with own; a pooled one goes back.
  if (!own) pool.Release(list->PoolWindow());
  if (colsChanged) table->SetColumnsInfo(originalCols);
}
