// List grid figures on 100 000 product rows, each the median of alternating
// runs against a baseline measured in the same run, printed with its spread:
//   grid_open_100k_ms       a list window made and painted once (offscreen)
//   grid_open_time_ratio    that open against the same rows selected from the
//                           store into a minimal table model (a vector of
//                           texts) shown in a QTableView, painted once
//   grid_sort_time_ratio    sort by the name column / std::stable_sort of the
//                           row numbers with the same collation keys
//   grid_search_time_ratio  one keystroke narrowing all rows / a plain
//                           substring scan of the same folded texts
//   grid_100k_rss_mb        resident memory with the window open, filled,
//                           sorted and searched, measured before the
//                           baselines build their own keys and texts
#include <memory>
#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QLocale>
#include <QTableView>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/text_conversion.h"
#include "grid_fixture.h"
#include "store/basic_data.h"
#include "store/query_builder.h"
#include "store/sqlite_store.h"
#include "support/bench_figures.h"
#include "ui/grid/grid_binder.h"
#include "ui/grid/grid_text_filler.h"
#include "ui/grid/grid_view.h"
#include "ui/lists/list_window.h"
#include "ui/ui_context.h"

namespace {

double RssMb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  }
  return 0;
}

// The baseline's model: every cell text of the rows in one vector.
class TPlainModel : public QAbstractTableModel {
 public:
  TPlainModel(std::vector<QString> captions, std::vector<QString> texts)
      : captions_(std::move(captions)), texts_(std::move(texts)) {}
  int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() || captions_.empty() ? 0 : static_cast<int>(texts_.size() / captions_.size());
  }
  int columnCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : static_cast<int>(captions_.size());
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole) return {};
    return texts_[static_cast<std::size_t>(index.row()) * captions_.size() + static_cast<std::size_t>(index.column())];
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Horizontal) return captions_[static_cast<std::size_t>(section)];
    return section + 1;
  }

 private:
  std::vector<QString> captions_;
  std::vector<QString> texts_;
};

// The baseline open: the list's rows selected from the store by the same
// statement, into the plain model, shown and painted once.
double PlainOpenMs(TBasicData& products) {
  std::vector<std::string> fields;
  std::vector<QString> captions;
  for (const TColumnInfo& c : products.ColumnsInfo()) {
    if (!c.Visible) continue;
    fields.push_back(c.FieldName);
    captions.push_back(UTF8ToStr(c.Caption));
  }
  const std::string sql = BuildSelectStatement(products.QueryTarget(), {{}, {}, fields, 0, ""});
  std::unique_ptr<QTableView> view;
  std::unique_ptr<TPlainModel> model;
  const double ms = MillisOf([&] {
    std::vector<QString> texts;
    auto statement = products.Store().Prepare(sql);
    const int columns = statement.ColumnCount();
    while (statement.Step()) {
      // The statement's columns are the fields (an ID column may come first).
      for (int c = columns - static_cast<int>(fields.size()); c < columns; ++c)
        texts.push_back(UTF8ToStr(statement.ColumnText(c)));
    }
    model = std::make_unique<TPlainModel>(captions, std::move(texts));
    view = std::make_unique<QTableView>();
    view->setModel(model.get());
    view->resize(980, 600);
    view->show();
    QApplication::processEvents();
    view->grab();
  });
  view.reset();
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
  PrepareUiApplication();
  QApplication app(argc, argv);
  SetupUiApplication(app);
  TGridFixture& fixture = TGridFixture::Get();

  TvtFormOptions options;
  options.provider = &fixture.Provider();
  // Open to first paint.
  const auto open = [&](TFormPtr<TvtForm>& form) {
    return MillisOf([&] {
      form = MakeForm<TvtForm>(nullptr, fixture.Products(), options);
      form->resize(980, 600);
      form->show();
      QApplication::processEvents();
      form->grab();
    });
  };

  // The window the user looks at: filled, sorted, searched, and its memory.
  TFormPtr<TvtForm> form;
  std::fprintf(stderr, "first open: %.1f ms\n", open(form));
  TVgWrap* wrap = form->Binder();
  TGridModel* model = wrap->Model();
  // The texts filled as the background fill does while the user looks.
  TGridTextFiller filler(model, nullptr);
  const double fill = MillisOf([&] { filler.RunToEnd(); });
  std::fprintf(stderr, "background fill of 100000 rows: %.1f ms\n", fill);
  // The window's memory once used; the baselines' copies below are not the
  // window's, and memory they free stays with the process.
  wrap->SortByColumn(fcName, Qt::DescendingOrder);
  wrap->Filter("zlutoucky", false, wrap->Model()->SearchColumns());
  wrap->Filter("", false, wrap->Model()->SearchColumns());
  wrap->ResetLastFilter();
  QApplication::processEvents();
  TFigureRuns rss;
  rss.values.push_back(RssMb());
  PrintFigure("grid_100k_rss_mb", rss, 1);

  // Sort by the name column, both directions, against stable_sort on the same keys.
  for (int r : model->OrderedRows()) model->SortKey(r, fcName, soString);
  std::vector<int> start = model->OrderedRows();
  std::vector<std::string> keys;
  keys.reserve(start.size());
  for (int r = 1; r <= model->TableRowCount(); ++r) keys.push_back(*model->SortKey(r, fcName, soString).collation);
  TFigureRuns sort;
  for (int round = 0; round <= kFigureRuns; ++round) {
    const bool descending = round % 2 == 0;
    const double ours = MillisOf([&] { wrap->SortByColumn(fcName, descending ? Qt::DescendingOrder : Qt::AscendingOrder); });
    std::vector<int> rows = start;
    const double base = MillisOf([&] {
      std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
        const int c = keys[static_cast<std::size_t>(a - 1)].compare(keys[static_cast<std::size_t>(b - 1)]);
        return descending ? c > 0 : c < 0;
      });
    });
    start = model->OrderedRows();
    if (round > 0) sort.values.push_back(ours / base);  // the first pair warms up
  }
  PrintFigure("grid_sort_time_ratio", sort, 2);

  // One keystroke narrowing all rows, against a plain scan of the same folded texts.
  std::vector<std::string> folded;
  folded.reserve(static_cast<std::size_t>(model->TableRowCount()));
  for (int r = 1; r <= model->TableRowCount(); ++r) folded.emplace_back(model->Haystack(r));
  const std::string text = "zlutoucky";
  std::size_t found = 0;
  const TFigureRuns search = AlternateRatios(
      [&] {
        wrap->Filter("", false, wrap->Model()->SearchColumns());
        wrap->ResetLastFilter();
        return MillisOf([&] { wrap->Filter(text, false, wrap->Model()->SearchColumns()); });
      },
      [&] {
        std::vector<int> hits;
        const double ms = MillisOf([&] {
          for (std::size_t i = 0; i < folded.size(); ++i)
            if (folded[i].find(text) != std::string::npos) hits.push_back(static_cast<int>(i) + 1);
        });
        found = hits.size();
        return ms;
      });
  std::fprintf(stderr, "search: %d rows shown, the scan found %zu\n", model->rowCount(), found);
  PrintFigure("grid_search_time_ratio", search, 2);
  folded.clear();
  folded.shrink_to_fit();
  form.reset();

  // Open to first paint, against the plain model and view.
  TFigureRuns openMs;
  const TFigureRuns openRatio = AlternateRatios(
      [&] {
        TFormPtr<TvtForm> opened;
        const double ms = open(opened);
        opened.reset();
        openMs.values.push_back(ms);
        return ms;
      },
      [&] { return PlainOpenMs(*fixture.Products()); });
  openMs.values.erase(openMs.values.begin());  // the warm-up
  PrintFigure("grid_open_100k_ms", openMs, 1);
  PrintFigure("grid_open_time_ratio", openRatio, 2);

  TGridFixture::Free();
  return 0;
}
