#include "screens/registers/register_product_list.h"

#include <QMouseEvent>
#include <QWidget>
#include <algorithm>
#include <string>

#include "ui/grid/grid_binder.h"
#include "ui/grid/grid_model.h"
#include "ui/grid/grid_view.h"

TFormPtr<TvtEditForm> EmbedRegisterProductList(QWidget* host, TBasicData* table,
                                               std::initializer_list<const char*> columns) {
  if (!table) return {};
  TFormPtr<TvtEditForm> list =
      TvtEditForm::CreateEmbedded(host, table, nullptr, 0, eoCheckMode | eoMultiCheck | eoNoEditStrip | eoNoCopy | eoNoExport);
  if (!list || !list->CreateOK()) return list;
  list->ShowInPanel(host);
  for (const char* name : {"btn_export", "btn_exportfast", "btn_add", "btn_edit", "btn_del", "btn_filter"})
    if (QWidget* button = list->findChild<QWidget*>(QLatin1String(name))) button->hide();
  const std::vector<std::string>& fields = list->Binder()->FieldNames();
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const bool shown = std::any_of(columns.begin(), columns.end(), [&](const char* c) { return fields[i] == c; });
    list->Tree()->setColumnHidden(static_cast<int>(i), !shown);
  }
  return list;
}

void CheckRegisterProduct(TvtEditForm* list, std::int64_t productId,
                          const std::function<bool(std::int64_t)>& checkable) {
  TVgWrap* binder = list ? list->Binder() : nullptr;
  if (!binder) return;
  const int row = binder->NodeOfID(productId);
  if (row >= 0 && checkable(productId)) {
    binder->RequestCheck(row, Qt::Checked);
    binder->SelectNode(row);
  } else if (binder->RowCount() > 0) {
    binder->SelectIndex(0);
  }
  list->UpdateCheckState();
}

bool StruckRowReasonAt(TvtEditForm* list, QObject* watched, QEvent* event,
                       const std::function<bool(std::int64_t)>& checkable,
                       const std::function<QString()>& reason, QString& shown) {
  if (!list || watched != list->Tree()->viewport() || event->type() != QEvent::MouseMove) return false;
  const QModelIndex index = list->Tree()->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
  const int tableRow = index.isValid() ? index.data(TGridModel::TableRowRole).toInt() : 0;
  const bool struck = tableRow > 0 && !checkable(list->Binder()->Model()->RowID(tableRow));
  shown = struck ? reason() : QString();
  return true;
}
