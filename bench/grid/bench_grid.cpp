// List grid figures on 100 000 product rows, each against a baseline measured
// in the same run:
//   grid_open_100k_ms       a list window made and painted once (offscreen)
//   grid_sort_time_ratio    sort by the name column / std::stable_sort of the
//                           row numbers with the same collation keys
//   grid_search_time_ratio  one keystroke narrowing all rows / a plain
//                           substring scan of the same folded texts
//   grid_100k_rss_mb        resident memory with the window open and filled
#include <QApplication>
#include <QCollator>
#include <QLocale>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "grid_fixture.h"
#include "ui/grid/grid_binder.h"
#include "ui/grid/grid_text_filler.h"
#include "ui/grid/grid_view.h"
#include "ui/lists/list_window.h"
#include "ui/ui_context.h"

namespace {

template <typename F>
double Millis(F&& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double RssMb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
  PrepareUiApplication();
  QApplication app(argc, argv);
  SetupUiApplication(app);
  TGridFixture& fixture = TGridFixture::Get();

  // Open to first paint.
  TvtFormOptions options;
  options.provider = &fixture.Provider();
  TvtForm* form = nullptr;
  const double open = Millis([&] {
    form = MakeForm<TvtForm>(nullptr, fixture.Products(), options);
    form->resize(980, 600);
    form->show();
    QApplication::processEvents();
    form->grab();
  });
  std::printf("grid_open_100k_ms: %.1f\n", open);

  // The texts filled as the background fill does while the user looks.
  TVgWrap* wrap = form->Binder();
  TGridModel* model = wrap->Model();
  TGridTextFiller filler(model, nullptr);
  const double fill = Millis([&] { filler.RunToEnd(); });
  std::fprintf(stderr, "background fill of 100000 rows: %.1f ms\n", fill);

  // Sort by the name column, both directions, against stable_sort on the same keys.
  for (int r : model->OrderedRows()) model->SortKey(r, fcName, soString);
  std::vector<int> start = model->OrderedRows();
  std::vector<QCollatorSortKey> keys;
  keys.reserve(start.size());
  for (int r = 1; r <= model->TableRowCount(); ++r) keys.push_back(*model->SortKey(r, fcName, soString).collation);
  double ours = 1e18;
  double base = 1e18;
  for (int round = 0; round < 4; ++round) {
    const bool descending = round % 2 == 0;
    ours = std::min(ours, Millis([&] { wrap->SortByColumn(fcName, descending ? Qt::DescendingOrder : Qt::AscendingOrder); }));
    std::vector<int> rows = start;
    base = std::min(base, Millis([&] {
      std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
        const int c = keys[static_cast<std::size_t>(a - 1)].compare(keys[static_cast<std::size_t>(b - 1)]);
        return descending ? c > 0 : c < 0;
      });
    }));
    start = model->OrderedRows();
  }
  std::fprintf(stderr, "sort: ours %.1f ms, stable_sort %.1f ms\n", ours, base);
  std::printf("grid_sort_time_ratio: %.2f\n", ours / base);

  // One keystroke narrowing all rows, against a plain scan of the same folded texts.
  std::vector<std::string> folded;
  folded.reserve(static_cast<std::size_t>(model->TableRowCount()));
  for (int r = 1; r <= model->TableRowCount(); ++r) folded.push_back(model->Haystack(r));
  const std::string text = "zlutoucky";
  double search = 1e18;
  double scan = 1e18;
  std::size_t found = 0;
  for (int round = 0; round < 5; ++round) {
    wrap->Filter("", false, wrap->Model()->SearchColumns());
    wrap->ResetLastFilter();
    search = std::min(search, Millis([&] { wrap->Filter(text, false, wrap->Model()->SearchColumns()); }));
    std::vector<int> hits;
    scan = std::min(scan, Millis([&] {
      for (std::size_t i = 0; i < folded.size(); ++i)
        if (folded[i].find(text) != std::string::npos) hits.push_back(static_cast<int>(i) + 1);
    }));
    found = hits.size();
  }
  std::fprintf(stderr, "search: ours %.2f ms (%d rows), scan %.2f ms (%zu rows)\n", search, model->rowCount(), scan, found);
  std::printf("grid_search_time_ratio: %.2f\n", search / scan);
  QApplication::processEvents();
  std::printf("grid_100k_rss_mb: %.1f\n", RssMb());

  delete form;
  TGridFixture::Free();
  return 0;
}
