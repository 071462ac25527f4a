/*
 * Embeds a product table's list in a panel, with chosen columns and check boxes, and hands back
 * the rows the user checked. EmbedStruckProductList builds on EmbedRegisterProductList and adds a
 * predicate on the product ID. CheckRegisterProduct and StruckRowReasonAt take such a predicate
 * too, so giving them the same one keeps paint, check boxes and hover text in agreement.
 */
#include "screens/registers/register_product_list.h"

#include <QMouseEvent>
#include <QWidget>
#include <algorithm>
#include <string>

#include "foundation/tolva_exception.h"
#include "store/result_table.h"
#include "ui/grid/grid_binder.h"
#include "ui/grid/grid_delegate.h"
#include "ui/grid/grid_model.h"
#include "ui/grid/grid_view.h"
#include "ui/theme/color_utils.h"
#include "ui/theme/theme_sheet.h"

namespace {
// Rows of the product list a register window shows at the least.
constexpr int kProductListLines = 20;
}  // namespace

QWidget* NewProductListHost(QWidget* parent) {
  auto* host = new QWidget(parent);
  host->setObjectName(QStringLiteral("pnl_items"));
  // Counted in text lines of the host's own font: at a line height of 16 pixels the minimum is 20
  // * 16 = 320.
  host->setMinimumHeight(kProductListLines * host->fontMetrics().height());
  return host;
}

TFormPtr<TvtEditForm> EmbedRegisterProductList(QWidget* host, TBasicData* table,
                                               std::initializer_list<const char*> columns) {
  if (!table) return {};
  TFormPtr<TvtEditForm> list =
      TvtEditForm::CreateEmbedded(host, table, nullptr, 0, eoCheckMode | eoMultiCheck | eoNoEditStrip | eoNoCopy | eoNoExport);
  // A list that failed to create is returned as it is, so callers test both the pointer and
  // CreateOK().
  if (!list || !list->CreateOK()) return list;
  list->ShowInPanel(host);
  for (const char* name : {"btn_export", "btn_exportfast", "btn_add", "btn_edit", "btn_del", "btn_filter"})
    if (QWidget* button = list->findChild<QWidget*>(QLatin1String(name))) button->hide();
  const std::vector<std::string>& fields = list->Binder()->FieldNames();
  for (std::size_t i = 0; i < fields.size(); ++i) {
    // Names must match exactly, and the position in FieldNames() serves as the tree's column
    // number.
    const bool shown = std::any_of(columns.begin(), columns.end(), [&](const char* c) { return fields[i] == c; });
    list->Tree()->setColumnHidden(static_cast<int>(i), !shown);
  }
  return list;
}

TFormPtr<TvtEditForm> EmbedStruckProductList(QWidget* host, TBasicData* table,
                                             std::initializer_list<const char*> columns,
                                             std::function<bool(std::int64_t)> checkable, QObject* hoverWatcher) {
  TFormPtr<TvtEditForm> list = EmbedRegisterProductList(host, table, columns);
  if (!list || !list->CreateOK()) return list;
  TGridModel* model = list->Binder()->Model();
  // The painter outlives this call, so it holds its own copy of checkable.
  list->Tree()->Delegate()->PaintText = [checkable, model](const QModelIndex& index, QFont& font, QColor& color) {
    const int tableRow = index.data(TGridModel::TableRowRole).toInt();
    // Table rows count from 1; an index without a table row reads as 0 and keeps its normal look.
    if (tableRow < 1 || checkable(model->RowID(tableRow))) return;
    color = ToQColor(CurrentTheme().ButtonDisabled);
    font.setBold(true);
    font.setStrikeOut(true);
    model->SetCheckDisabled(tableRow, true);
  };
  // The check boxes of rows not yet painted are refused too.
  for (int row = 1; row <= model->TableRowCount(); ++row)
    if (!checkable(model->RowID(row))) model->SetCheckDisabled(row, true);
  // Without tracking, Qt reports mouse moves only while a button is held down.
  list->Tree()->viewport()->setMouseTracking(true);
  // The filter sits on the viewport because StruckRowReasonAt accepts events of that widget only.
  list->Tree()->viewport()->installEventFilter(hoverWatcher);
  return list;
}

std::unique_ptr<TSQLTolvaTableDB> CheckedProductsOrSay(TvtEditForm* list) {
  std::unique_ptr<TSQLTolvaTableDB> checked = list ? list->VTGetValues() : nullptr;
  if (checked && checked->RowCount() > 0) return checked;
  ETolvaException(TError::Err_no_report_data).ShowError();
  return nullptr;
}

bool TProductVerdicts::operator()(std::int64_t productId) {
  if (productId <= 0) return true;
  const auto known = known_.find(productId);
  if (known != known_.end()) return known->second;
  // The answer is stored only after the test returns, so a test that throws is asked again next
  // time.
  return known_[productId] = test_(productId);
}

void CheckRegisterProduct(TvtEditForm* list, std::int64_t productId,
                          const std::function<bool(std::int64_t)>& checkable) {
  TVgWrap* binder = list ? list->Binder() : nullptr;
  if (!binder) return;
  const int row = binder->NodeOfID(productId);
  // A product that is listed but refused takes the same way as one not found: the first row is
  // focused and nothing is checked.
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
  // Empty space below the rows gives 0, which clears the text.
  const int tableRow = index.isValid() ? index.data(TGridModel::TableRowRole).toInt() : 0;
  const bool struck = tableRow > 0 && !checkable(list->Binder()->Model()->RowID(tableRow));
  shown = struck ? reason() : QString();
  return true;
}
