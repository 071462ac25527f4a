/*
 * Settles which row of a grid is meant and then copies what is worth showing of it out of the
 * grid. GetFocused only sets Node; Capture reads the rest through TVgWrap, so Node, ColumnIndex
 * and TableObject must be set before it runs.
 */
#include "ui/grid/active_node.h"

#include <QHeaderView>

#include "foundation/text_conversion.h"
#include "records/row_fields.h"
#include "store/basic_data.h"
#include "store/result_table.h"
#include "ui/grid/grid_binder.h"
#include "ui/grid/grid_view.h"

namespace {
constexpr int kDescriptionLength = 40;
}

void TActiveNode::GetFocused(const TVgWrap& wrap) {
  const TGridModel* model = wrap.Model();
  Node = wrap.FocusedRow();
  if (Node < 1 && model->rowCount() > 0) Node = model->TableRowOf(0);
  if (Node < 1 && model->TableRowCount() > 0) Node = 1;
}

void TActiveNode::Capture(const TVgWrap& wrap) {
  ColumnCaption.clear();
  ShownText.clear();
  Description.clear();
  if (Node < 1 || Node > wrap.Model()->TableRowCount()) {
    RowID = -1;
    return;
  }
  if (ColumnIndex < 0 || ColumnIndex >= wrap.ColumnCount()) ColumnIndex = 0;
  if (wrap.ColumnCount() > 0) ColumnCaption = wrap.Captions()[static_cast<std::size_t>(ColumnIndex)];
  RowID = wrap.RowID(Node);
  // A text that is not cached yet is not worked out just for this; ShownText then stays empty.
  if (wrap.Model()->HasCachedTexts(Node)) ShownText = wrap.GetCellText(Node, ColumnIndex);
  if (TableObject) {
    if (const auto product = ItemProductOf(*TableObject, RowID)) {
      Description = UTF8ToStr(product->id) + QStringLiteral(" - ") + UTF8ToStr(product->name);
      // A text of 50 characters becomes its first 40 plus the four of the ending, 44 in all.
      if (Description.size() > kDescriptionLength) Description = Description.left(kDescriptionLength) + QStringLiteral(" ...");
    }
  }
  if (Description.isEmpty()) {
    for (int c = 0; c < wrap.ColumnCount(); ++c) {
      const QString text = wrap.GetCellText(Node, c);
      if (text.isEmpty()) continue;
      Description = wrap.Captions()[static_cast<std::size_t>(c)] + QStringLiteral(": ") + text;
      break;
    }
  }
  // Fixed columns are counted by place on screen, hence the visual index.
  const int visual = wrap.Tree()->header()->visualIndex(ColumnIndex);
  ColumnFixed = visual >= 0 && visual < wrap.Tree()->FixedCount();
}
