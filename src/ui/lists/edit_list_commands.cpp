// The editable list's row commands that need no dialog: opening a row's
// file and painting obsolete rows.
#include <QColor>
#include <QFont>
#include <QModelIndex>

#include "foundation/text_conversion.h"
#include "foundation/text_editing.h"
#include "records/row_fields.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/result_table.h"
#include "ui/lists/attached_file.h"
#include "ui/theme/color_utils.h"
#include "ui/lists/edit_list_window.h"
#include "ui/grid/grid_binder.h"
#include "ui/grid/grid_model.h"
#include "ui/theme/theme_sheet.h"

void TvtEditForm::ShowFile() {
  TActiveNode& node = ActiveNodeToSet();
  node.GetFocused(*Binder());
  node.Capture(*Binder());
  const std::int64_t rowId = node.RowID;
  if (rowId < 0) return;
  const LoadData kind = data_->GetLoadData();
  // The customer's code stands for the file's account except for sheet files, which take the
  // schema of the sheet they belong to; if the sheet table is not registered, the customer's code
  // stays.
  std::string schema = data_->State().CustomerCode;
  std::int64_t firstId = rowId;
  if (kind == ldMSDSI) {
    // Sheet files belong to the sheet the list was opened for.
    if (OwnerID() != 0) firstId = OwnerID();
    if (TBasicData* sheets = data_->Registry().GetObject(ldMSDS)) schema = sheets->GetSchemaOfID(firstId);
  }
  ShowVtFile(this, kind, {}, schema, 0, firstId, rowId);
}

// Code lists mark an obsolete row with 1 in field o, legislation with 0 in field valid. Other
// tables, negative IDs and rows without a readable value count as current.
bool TvtEditForm::IsObsoleteRow(std::int64_t id) const {
  const LoadData kind = data_->GetLoadData();
  const bool codeList = kind == ldAdr || kind == ldClass || kind == ldGHSHP;
  if ((!codeList && kind != ldLegislativa) || id < 0) return false;
  // By the grid's ID (language tables number their rows apart from it).
  const std::optional<std::int64_t> value = RowIntegerField(*data_, id, codeList ? "o" : "valid");
  if (!value) return false;
  return codeList ? *value == 1 : *value == 0;
}

void TvtEditForm::PaintRowText(const QModelIndex& index, QFont& font, QColor& color) {
  const LoadData kind = data_->GetLoadData();
  if (kind != ldAdr && kind != ldClass && kind != ldGHSHP && kind != ldLegislativa) return;
  TGridModel* model = Binder()->Model();
  const int tableRow = index.data(TGridModel::TableRowRole).toInt();
  // Table rows count from 1, and an index without this role gives 0 through toInt, so such an
  // index keeps its normal look.
  if (tableRow < 1 || !IsObsoleteRow(model->RowID(tableRow))) return;
  color = ToQColor(CurrentTheme().ButtonDisabled);
  font.setBold(true);
  font.setStrikeOut(true);
  // In check mode the row's check box is disabled as well, as a side effect of painting its text.
  if (IsCheckMode()) model->SetCheckDisabled(tableRow, true);
}
