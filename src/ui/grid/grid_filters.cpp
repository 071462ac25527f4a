// TVgWrap: the table's filter rules applied to the grid, node by node, with
// progress, message processing and cancellation by Esc.
#include <QApplication>
#include <QKeyEvent>
#include <QTimer>

#include "foundation/log.h"
#include "records/filter_rule_check.h"
#include "store/result_table.h"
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
      int current = 0;
      TFilterRow row;
      row.ShownText = [&](int column, bool) {
        return column >= 0 && column < ColumnCount() ? std::string(model_->CellText(current, column)) : std::string();
      };
      row.RawText = [&](int column) {
        if (column < 0 || column >= static_cast<int>(tableColumns.size()) || tableColumns[column] < 0) return std::string();
        return std::string(table_->GetU(current, tableColumns[static_cast<std::size_t>(column)]));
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
