// A data file of 20 000 products in the store, opened in its grid window to
// the first paint, against a list window on the same rows and columns with
// the same cell texts, painted once. Each figure is the median of
// alternating runs measured in the same run, printed with its spread:
//   datafile_open_ms      the data-file grid made, opened and painted once
//   datafile_open_ratio   that open against the list window's
#include <QApplication>
#include <boost/json.hpp>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "records/file_grid_rows.h"
#include "shell/file_grid.h"
#include "shell_test_support.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "support/bench_figures.h"
#include "ui/grid/register_cell_texts.h"
#include "ui/lists/list_window.h"
#include "ui/ui_context.h"

namespace json = boost::json;

namespace {

constexpr int kDataFileRows = 20000;

json::array DataFileSeed(const std::string& name) {
  std::ifstream in(std::filesystem::path(TOLVA_SOURCE_DIR) / "dataservice/seed/demo" / (name + ".json"));
  std::stringstream text;
  text << in.rdbuf();
  return json::parse(text.str()).as_array();
}

void MergeDataFileRows(TAllData& tables, LoadData ld, const json::array& rows, std::int64_t fileId = 0) {
  if (!tables.GetObject(ld)) tables.AddTable(ld, fileId);
  std::int64_t stamp = 0;
  TUpdateRecordArray actions;
  tables.GetObject(ld)->MergeRows(json::serialize(rows), stamp, actions, TMergeMode::Insert);
}

// The demo file's products repeated to n rows, numbered anew.
json::array ManyProducts(int n) {
  const json::array seed = DataFileSeed("t2000001");
  json::array rows;
  for (int i = 0; i < n; ++i) {
    json::object row = seed[static_cast<std::size_t>(i) % seed.size()].as_object();
    row["id"] = 2000001 + i;
    json::object& data = row["data"].as_object();
    data["prod_id"] = std::to_string(i + 1);
    data["nazev_prod"] = std::string(data["nazev_prod"].as_string()) + " " + std::to_string(i + 1);
    row["indexint"] = i + 1;
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
  PrepareUiApplication();
  QApplication app(argc, argv);
  SetupUiApplication(app);
  TShellFixture fixture;
  TAllData& tables = fixture.Module().Registry();
  MergeDataFileRows(tables, ldCompany, DataFileSeed("company"));
  MergeDataFileRows(tables, ldFiles, DataFileSeed("files"));
  MergeDataFileRows(tables, ldView, DataFileSeed("view"));
  MergeDataFileRows(tables, ldaou0, DataFileSeed("t2000001_aoulist"), 2000001);
  MergeDataFileRows(tables, ldtable0, ManyProducts(kDataFileRows), 2000001);
  fixture.Module().State().User.Active = true;
  TBasicData* items = tables.GetObject(ldtable0);

  // The list window shows the grid's first view with the same cell texts.
  const std::vector<std::string> fields = {"prod_id", "nazev_prod", "ghs", "adr"};
  items->SetColumnsInfo({TestColumn("prod_id", "Číslo"), TestColumn("nazev_prod", "Název"),
                         TestColumn("ghs", "Piktogramy"), TestColumn("adr", "ADR")});
  TRegisterCellTexts texts(tables, items);
  TvtFormOptions options;
  options.provider = &texts;

  const auto openGrid = [&] {
    TFormPtr<TFileGrid> grid;
    const double ms = MillisOf([&] {
      grid = MakeForm<TFileGrid>(2000001, TFileSlots{ldtable0, ldaou0});
      if (!grid->Open()) std::fprintf(stderr, "the data file did not open\n");
      grid->resize(980, 600);
      grid->show();
      QApplication::processEvents();
      grid->grab();
    });
    grid.reset();
    QApplication::processEvents();
    return ms;
  };
  const auto openList = [&] {
    TFormPtr<TvtForm> list;
    const double ms = MillisOf([&] {
      list = MakeForm<TvtForm>(nullptr, items, options);
      list->resize(980, 600);
      list->show();
      QApplication::processEvents();
      list->grab();
    });
    list.reset();
    QApplication::processEvents();
    return ms;
  };
  TFigureRuns grid;
  const TFigureRuns ratio = AlternateRatios([&] {
    const double ms = openGrid();
    grid.values.push_back(ms);
    return ms;
  }, openList);
  PrintFigure("datafile_open_ms", grid, 1);
  PrintFigure("datafile_open_ratio", ratio);
  return 0;
}
