// A sheet's composition made of other sheets: the mixture work table lists
// sheets with their content in the product, and its change replaces the
// components the previous list contributed by those of the new one.
#include <QGridLayout>
#include <QGroupBox>
#include <QPointer>
#include <QPushButton>
#include <algorithm>
#include <boost/json.hpp>

#include "foundation/json_writing.h"
#include "foundation/text_conversion.h"
#include "foundation/text_editing.h"
#include "records/item_amounts.h"
#include "screens/products/item_form.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/json_data.h"
#include "store/result_table.h"
#include "ui/control_registry.h"
#include "ui/controls/edit_btn.h"
#include "ui/dialogs/message_dialogs.h"
#include "ui/editor/record_editor.h"
#include "ui/lists/edit_form_pool.h"
#include "ui/lists/lookup_list.h"
#include "ui/window_services.h"

namespace json = boost::json;

namespace {

struct TMixtureShare {
  std::int64_t sheet = 0;
  double content = 0;
};

// Reads the work table's rows into shares; a missing table or a failed select gives an empty list.
std::vector<TMixtureShare> MixtureShares(TBasicData* work) {
  std::vector<TMixtureShare> shares;
  if (!work) return shares;
  auto rows = work->Select({}, {}, {"bl", "content"}, 0, "");
  for (int r = 1; rows && r <= rows->RowCount(); ++r) {
    // The sheet is held as a one-element array, so "[12]" becomes 12. Text that does not read
    // gives 0, and the row is left out of the saved mixture and of the components.
    const std::int64_t sheet = UTF8ToInt64Def(StripBrackets(rows->GetU(r, 0)), 0);
    if (sheet > 0) shares.push_back({sheet, rows->GetFloat(r, 1)});
  }
  // Highest content first, as the record keeps them.
  std::stable_sort(shares.begin(), shares.end(),
                   [](const TMixtureShare& a, const TMixtureShare& b) { return a.content > b.content; });
  return shares;
}

}  // namespace

// The control entry filled here is what EditMixture later hands to LookupListSetup, so the button
// must exist before the list can open. The box must already have a grid layout, as the cast does
// not check it.
void TItemForm::BuildMixtureButton(QGroupBox* box) {
  if (!isMSDS_) return;
  auto* grid = static_cast<QGridLayout*>(box->layout());
  mixtureButton_ = new QPushButton(Text("btn_mixture", "Směs ze směsí…"), box);
  mixtureButton_->setObjectName(QStringLiteral("btn_mixture"));
  mixtureButton_->setToolTip(Text("btn_mixture", "", "h"));
  grid->addWidget(mixtureButton_, 0, kComponentColumns, 1, 1, Qt::AlignRight);
  TControlData* entry = AllControls().GetObject(mixtureButton_);
  entry->Form = this;
  entry->LookupTable = ldMSDSMixture;
  connect(mixtureButton_, &QPushButton::clicked, this, [this] { EditMixture(); });
}

// The list edits the work table's rows in place: Ok makes them the mixture and the components follow;
// Cancel, Escape or the close box put the rows back as they were and change nothing.
void TItemForm::EditMixture() {
  TBasicData* work = MixtureTable();
  if (!work || !canEdit_) return;
  // Must run before the list opens: it records what the present rows contribute and sets the
  // entry's EditorFlags before LookupListSetup receives that entry.
  BeforeMixtureChange();
  const json::array before = MixtureRows();
  const TLookupListSetup setup =
      LookupListSetup(table_->State(), *AllControls().GetObject(mixtureButton_), false);
  TOwnedListForm list = WindowServices().MakeListForm(work, setup.options, setup.editorFlags, nullptr);
  // The modal list runs its own event loop, in which this editor may be destroyed; after that no
  // member may be touched. A list that could not be made counts as cancelled.
  QPointer<TItemForm> alive(this);
  const int result = list ? list.form->PoolShowModal() : mrCancel;
  if (!alive) return;
  if (result == mrOk) {
    MixtureChange();
    return;
  }
  FillMixtureTable(before);
  AllControls().GetObject(mixtureButton_)->EditorFlags = 0;
}

TBasicData* TItemForm::MixtureTable() const { return table_->Registry().GetObject(ldMSDSMixture); }

// Loads the first record's "blitems" into the work table. The table belongs to the registry rather
// than to this form, so missing or unreadable text still empties it and leaves no rows of another
// product.
void TItemForm::InitMixture() {
  if (!isMSDS_ || !MixtureTable()) return;
  boost::system::error_code ec;
  const json::value items = json::parse(JsonMemberText(data_->Records[0].Document, "blitems"), ec);
  FillMixtureTable(!ec && items.is_array() ? items.as_array() : json::array());
}

// Turns each pair into a row numbered from 1: [12, 30.5] becomes id 1 with bl [12] and content
// 30.5. A pair without a numeric sheet is skipped and takes no number; a missing or non-numeric
// content becomes 0.
void TItemForm::FillMixtureTable(const json::array& pairs) {
  TBasicData* work = MixtureTable();
  if (!work) return;
  json::array rows;
  std::int64_t id = 0;
  for (const json::value& pair : pairs) {
    const json::array* p = pair.if_array();
    if (!p || p->empty() || !p->at(0).is_number()) continue;
    const double content = p->size() > 1 && p->at(1).is_number() ? p->at(1).to_number<double>() : 0.0;
    rows.push_back(json::object{{"id", ++id},
                                {"data", json::object{{"bl", json::array{p->at(0)}}, {"content", content}}},
                                {"lang", "A"}, {"lastmodifieddate", 0}, {"state", 1}});
  }
  // Emptied even when no pair was accepted, and before the insert, because the new ids start at 1
  // again.
  work->EmptyTable();
  std::int64_t stamp = 0;
  TUpdateRecordArray actions;
  if (!rows.empty()) work->MergeRows(json::serialize(rows), stamp, actions, TMergeMode::Insert);
}

// Serves the save, the snapshot for Cancel and the component calculation alike. Rows of sheet 5 at
// 10 and sheet 7 at 60 give [[7,60],[5,10]].
json::array TItemForm::MixtureRows() const {
  json::array list;
  for (const TMixtureShare& s : MixtureShares(MixtureTable())) list.push_back(json::array{s.sheet, s.content});
  return list;
}

// Works out the components from the work table's current rows and leaves components_ untouched, so
// it can be called before and after a change to compare the two.
TItemInfoRecords TItemForm::MixtureComponentsNow() const {
  return ParseItemInfos(table_->Registry(), json::serialize(MixtureRows()));
}

void TItemForm::BeforeMixtureChange() {
  // The change works on components_, and WriteControls saves them only once deferredDone_ is set.
  if (!deferredDone_) DeferredLoad();
  mixtureComponents_ = MixtureComponentsNow();
  TControlData* entry = AllControls().GetObject(mixtureButton_);
  entry->EditorFlags = schema_ == "tolva" ? EditorFlag::efMixture : 0;
}

// Relies on BeforeMixtureChange having stored the old contribution while the table still held the
// old rows.
void TItemForm::MixtureChange() {
  const TItemInfoRecords now = MixtureComponentsNow();
  AllControls().GetObject(mixtureButton_)->EditorFlags = 0;
  const bool anyNew = std::any_of(now.begin(), now.end(), [](const TItemInfoRecord& c) { return c.ID > 0; });
  // An emptied list still takes away what the removed sheets brought.
  if (!anyNew && mixtureComponents_.empty()) return;
  tabChanging_ = true;
  // Brings what was typed on the shown page into components_ first; otherwise the subtraction
  // would start from outdated amounts.
  SaveItems(-1, -1);
  // Takes out only the old mixture's part: a component at 30 of which 20 came from the sheets
  // keeps 10.
  SubtractItemInfos(components_, mixtureComponents_);
  for (const TItemInfoRecord& old : mixtureComponents_) {
    const int at = IndexOfItemInfo(components_, old.ID);
    // A component the new list brings again stays, even at zero, since AddItemInfos follows with
    // its new amount.
    if (at < 0 || IndexOfItemInfo(now, old.ID) >= 0) continue;
    const TItemInfoRecord& left = components_[static_cast<std::size_t>(at)];
    // An amount left over was not the mixture's, so the component stays. The small limit absorbs
    // floating-point remainders: 0.1 + 0.2 - 0.3 leaves about 5.6e-17, not 0.
    if (left.Upper > 1e-9 || left.Lower > 1e-9) continue;
    // Copied because left refers into components_, which the deletion changes.
    const std::string cas = left.CAS;
    DeleteItemInfo(components_, old.ID);
    ComponentLimitsChanged(cas, false);
  }
  for (const TItemInfoRecord& c : now)
    if (IndexOfItemInfo(components_, c.ID) < 0) ComponentLimitsChanged(c.CAS, true);
  AddItemInfos(components_, now);
  // The new contribution becomes the one to subtract at the next change.
  mixtureComponents_ = now;
  RebuildPageTabs(true);
  SetHmLabelCaption();
  LoadHTMLText(0);
  SetModified(true);
  tabChanging_ = false;
  for (int c = 0; c < kComponentColumns; ++c) MarkModified(ComponentEdit(c, 1), true);
}
