#include "screens/registers/register_product_list.h"

#include <QWidget>
#include <algorithm>
#include <string>

#include "ui/grid/grid_binder.h"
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
