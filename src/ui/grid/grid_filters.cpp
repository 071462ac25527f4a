// TVgWrap: the table's filter rules applied to the grid, node by node, with
// progress, message processing and cancellation by Esc.
#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <algorithm>

#include "foundation/log.h"
#include "records/filter_rule_check.h"
#include "records/row_fields.h"
#include "store/columns_info.h"
#include "store/result_table.h"
#include "store/visual_data.h"
#include "ui/grid/grid_binder.h"
#include "ui/grid/grid_view.h"

namespace {
// Swallows Esc while a pass runs, so the same key does not close the window.
class TEscWatch : public QObject {
 public:
  TEscWatch() { qApp->installEventFilter(this); }
  ~TEscWatch() override { qApp->removeEventFilter(this); }
  bool pressed = false;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if ((event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
      pressed = true;
      return true;
    }
    return QObject::eventFilter(watched, event);
  }
};
}  // namespace

void TVgWrap::ApplyFilterRules(TVisualData& table) {
  if (!idle_) {
    // A pass is running: the rules are applied once it ended.
    QTimer::singleShot(0, this, [this, &table] { ApplyFilterRules(table); });
    return;
  }
  idle_ = false;
  TAllData& registry = table.Registry();
  const LoadData kind = table.GetLoadData();
  const std::vector<int> order = model_->OrderedRows();
  for (int r : order)
    if (!model_->Hidden(r)) model_->SetRuleFiltered(r, false);

  std::vector<TPreparedFilterRule> rules;
  bool cancelled = false;
  try {
    for (const auto& rule : table.FilterRules)
      if (rule.Active) rules.push_back(PrepareFilterRule(registry, table, rule));
    if (!rules.empty()) {
      std::vector<int> tableColumns;
      for (const auto& f : fields_) tableColumns.push_back(table_ ? table_->FieldIndex(f) : -1);
      // A data file's rules name a column of the table's definitions; the grid
      // shows the view's columns in the view's order: they meet by field name.
      const TColumnsInfo ruleColumns = IsDataFileTable(kind) ? table.ColumnsInfo() : TColumnsInfo{};
      auto gridColumnOf = [&](int column) {
        if (ruleColumns.empty()) return column;
        if (column < 0 || column >= static_cast<int>(ruleColumns.size())) return -1;
        const auto at = std::find(fields_.begin(), fields_.end(), ruleColumns[static_cast<std::size_t>(column)].FieldName);
        return at == fields_.end() ? -1 : static_cast<int>(at - fields_.begin());
      };
      int current = 0;
      TFilterRow row;
      // A field the view does not show is compared as stored.
      auto storedText = [&](int column) {
        if (ruleColumns.empty() || column < 0 || column >= static_cast<int>(ruleColumns.size())) return std::string();
        return RowFieldByID(table, row.ID, ruleColumns[static_cast<std::size_t>(column)].FieldName).value_or(std::string());
      };
      row.ShownText = [&](int column, bool) {
        const int shown = gridColumnOf(column);
        if (shown < 0) return storedText(column);
        return shown < ColumnCount() ? std::string(model_->CellText(current, shown)) : std::string();
      };
      row.RawText = [&](int column) {
        const int shown = gridColumnOf(column);
        if (shown < 0) return storedText(column);
        if (shown >= static_cast<int>(tableColumns.size()) || tableColumns[shown] < 0) return std::string();
        return std::string(table_->GetU(current, tableColumns[static_cast<std::size_t>(shown)]));
      };
      const int count = static_cast<int>(order.size());
      int step = count / 20;
      if (step < 10) step = count;
      TEscWatch esc;
      for (int i = 0; i < count; ++i) {
        current = order[static_cast<std::size_t>(i)];
        if (!model_->Hidden(current) && !model_->Deleted(current)) {
          row.ID = model_->RowID(current);
          bool pass = true;
          for (const auto& rule : rules)
            if (!EvaluateFilterRule(registry, kind, rule, row)) {
              pass = false;
              break;
            }
          model_->SetRuleFiltered(current, !pass);
        }
        if ((i + 1) % step == 0) {
          if (table.FilterProgress) table.FilterProgress(i, count);
          QCoreApplication::processEvents();
          if (esc.pressed) {
            cancelled = true;
            break;
          }
        }
      }
    }
  } catch (const std::exception& e) {
    TTolvaLog::Write(TLogLevel::Error, "TVgWrap", std::string(".ApplyFilterRules: ") + e.what());
  }
  model_->ApplyVisibility();
  tree_->viewport()->update();
  idle_ = true;
  if (cancelled) {
    table.ClearFilters();
    return;
  }
  ReportCounts();
  RunDeferred();
}
