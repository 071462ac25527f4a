/*
 * Copies the visible part of a list grid into a table for reports. Columns are collected first, in
 * header order, then each visible row contributes its ID and one cell per collected column, so
 * names and cells stay aligned.
 */
#include "ui/list_report_table.h"

#include <QHeaderView>

#include "foundation/text_conversion.h"
#include "store/result_table.h"
#include "ui/grid_binder.h"
#include "ui/grid_view.h"

TTreeReportTables BuildTreeReportTable(const TVgWrap& wrap, bool fillTexts) {
  const TGridModel* model = wrap.Model();
  const QHeaderView* header = wrap.Tree()->header();
  std::vector<int> columns;
  std::vector<std::string> names;
  for (int visual = 0; visual < header->count(); ++visual) {
    const int logical = header->logicalIndex(visual);
    // The header may have more sections than the wrap has columns; skipping those keeps the
    // Captions index in range.
    if (header->isSectionHidden(logical) || logical >= wrap.ColumnCount()) continue;
    columns.push_back(logical);
    names.push_back(StrToUTF8(wrap.Captions()[static_cast<std::size_t>(logical)]));
  }
  std::vector<std::int64_t> ids;
  std::vector<std::vector<std::optional<std::string>>> rows;
  for (int r : model->VisibleRows()) {
    if (fillTexts) model->FillRowTexts(r);
    ids.push_back(model->RowID(r));
    std::vector<std::optional<std::string>> cells;
    for (int c : columns) {
      // The model index needs the position among the visible rows, while CellText and RowID take
      // the table row r.
      const QModelIndex index = model->index(model->VisibleRowOf(r), c);
      const QStringList pictures = model->data(index, TGridModel::PicturesRole).toStringList();
      if (!pictures.isEmpty()) cells.emplace_back("#image" + StrToUTF8(pictures.join(QLatin1Char(';'))));
      else cells.emplace_back(std::string(model->CellText(r, c)));
    }
    rows.push_back(std::move(cells));
  }
  TTreeReportTables out;
  out.rows = TSQLTolvaTableDB::CreateForRows(std::move(names), ids, rows);
  out.sums = TSQLTolvaTableDB::CreateEmpty();
  return out;
}
