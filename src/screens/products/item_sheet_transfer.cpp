// A product bound to a safety data sheet takes over the sheet's values the
// user ticks: the sheet's filled fields are offered with their captions and
// shown texts; ticking every row starts the sheet-related fields afresh.
#include <QString>
#include <algorithm>
#include <boost/json.hpp>
#include <string>

#include "foundation/json_writing.h"
#include "foundation/text_conversion.h"
#include "foundation/text_editing.h"
#include "foundation/tolva_exception.h"
#include "records/hghs_info.h"
#include "records/item_info.h"
#include "records/msds_key_values.h"
#include "records/sheet_transfer.h"
#include "screens/classification/classification_overview_box.h"
#include "screens/products/item_form.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "ui/check_list_picker.h"
#include "ui/controls/edit_btn.h"
#include "ui/editor/editor_field.h"

namespace {

// A string is returned bare, since serialize would put it in quotes; another value becomes its
// JSON text, so [1,2] stays [1,2].
std::string StoredText(const boost::json::value& value) {
  return value.is_string() ? std::string(value.as_string()) : boost::json::serialize(value);
}

}  // namespace

void TItemForm::TransferFromSheet(const std::string& sheetValue) {
  const std::int64_t sheet = UTF8ToInt64Def(StripBrackets(TrimUTF8(sheetValue)), 0);
  if (sheet <= 0 || !table_) return;
  TAllData& registry = table_->Registry();
  // Decides whether the sheet's product name is offered: only for a new record, whose ID is -1.
  const TProductName name = recordId_ == -1 ? TProductName::With : TProductName::Without;
  if (!MSDSKeyValueTable(registry, name, sheet)) return;
  const std::vector<TSheetValue> rows = SheetTransferRows(registry);
  TCheckListPick pick;
  pick.windowName = QStringLiteral("SheetTransferForm");
  pick.listName = QStringLiteral("lst_transfer");
  pick.title = Text("sheettransfer", "Převzít údaje z bezpečnostního listu");
  for (const TSheetValue& row : rows)
    pick.choices.push_back({std::to_string(row.id), UTF8ToStr(row.caption + ": " + row.text)});
  const auto ticked = PickChecked(this, pick, this);
  // Cancelling or ticking nothing leaves the editor as it is; no field has been written up to
  // here.
  if (!ticked || ticked->empty()) return;
  std::vector<std::int64_t> picked;
  for (const std::string& id : *ticked) picked.push_back(UTF8ToInt64Def(id, 0));
  const TSheetTransfer transfer = SheetTransferOf(registry, rows, picked);
  // The deferred part of the form is loaded first, before the fields are looked up and written.
  if (!deferredDone_) DeferredLoad();
  if (transfer.fromEmptySheet)
    if (TEditorField* card = FieldOf("bkneed")) card->Write("0");
  // The empty sheet's values come first and are not marked; the picked ones are.
  const std::size_t firstPicked = transfer.values.size() - picked.size();
  // SheetTransferOf is expected to put one value for each ticked row at the end. With 10 values
  // and 3 ticks firstPicked is 7, so indexes 7 to 9 are marked as modified.
  for (std::size_t i = 0; i < transfer.values.size(); ++i) {
    const auto& [key, value] = transfer.values[i];
    const bool isPicked = i >= firstPicked;
    if (key == "items") {
      if (!isPicked) continue;
      // Held while the components and their tabs are rebuilt. A load error is caught inside, so
      // the flag is reset below even then.
      tabChanging_ = true;
      components_.clear();
      try {
        LoadItemInfoRecords(registry, components_, StoredText(value), 3, TDuplicates::Keep,
                            registry.State().GetLanguage());
      } catch (ETolvaException& e) {
        e.ShowError();
      }
      RebuildPageTabs(true);
      SetHmLabelCaption();
      LoadHTMLText(0);
      tabChanging_ = false;
      // The composition has no single control to mark, so the first row's cell of each column
      // stands for it.
      for (int c = 0; c < kComponentColumns; ++c) MarkModified(ComponentEdit(c, 1), true);
      continue;
    }
    TEditorField* field = FieldOf(key);
    if (!field) continue;
    field->Write(StoredText(value));
    field->FollowShownItem();
    if (isPicked) MarkModified(field->Control(), true);
    // Ticked hazards decide the safety card and replace the "0" written above for an empty sheet.
    if (key == "h" && isPicked)
      if (TEditorField* card = FieldOf("bkneed")) {
        THGHSInfo hazards;
        LoadHGHSInfo(registry, hazards, StoredText(value), registry.State().GetLanguage(), THazardTexts::Skip);
        card->Write(NeedsSafetyCard(registry, hazards) ? "1" : "0");
        MarkModified(card->Control(), true);
      }
  }
  SetModified(true);
  // Reads the fields again, so it has to follow the loop that writes them.
  if (deferredDone_) ShowTransportData();
  RefreshClassificationOverview(*this);
}
