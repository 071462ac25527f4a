// A data file of 20 000 products in the store, opened in its grid window to
// the first paint, against a list window on the same rows and columns with
// the same cell texts, painted once. Each figure is the median of
// alternating runs measured in the same run, printed with its spread:
//   datafile_open_ms      the data-file grid made, opened and painted once
//   datafile_open_ratio   that open against the list window's
//   datafile_quick_pdf_ratio  the quick PDF export of a 1 000-product file on
//                         its pictogram view (the list report built from the
//                         grid, laid out, written) against LibreOffice
//                         converting that report's workbook to PDF, its start
//                         included as a user runs it
#include <QApplication>
#include <QHeaderView>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <boost/json.hpp>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "records/file_grid_rows.h"
#include "reporting/preview.h"
#include "reporting/silent_export.h"
#include "shell/file_grid.h"
#include "shell_test_support.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/result_table.h"
#include "support/bench_figures.h"
#include "support/bench_setup.h"
#include "support/libreoffice_pdf.h"
#include "ui/grid/grid_binder.h"
#include "ui/grid/grid_view.h"
#include "ui/grid/register_cell_texts.h"
#include "ui/lists/list_report_table.h"
#include "ui/lists/list_window.h"
#include "workbook/document_pages.h"
#include "workbook/xlsx_writer.h"
#include "ui/ui_context.h"

namespace json = boost::json;

namespace {

constexpr int kDataFileRows = 20000;
constexpr int kQuickPdfRows = 1000;
constexpr std::int64_t kPictogramView = 2000002;  // the demo view with the pictograms

json::array DataFileSeed(const std::string& name, const char* schema = "demo") {
  std::ifstream in(std::filesystem::path(TOLVA_SOURCE_DIR) / "dataservice/seed" / schema / (name + ".json"));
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

// The quick export's document of the grid as it shows: its rows, shown columns and pictures.
std::unique_ptr<reporting::TPreview> QuickReport(TFileGrid& grid, TAllData& tables) {
  TTreeReportRequest request;
  request.language = "CZ";
  request.fillTexts = true;
  const TTreeReportTables report = BuildTreeReportTable(*grid.Binder(), tables, request);
  reporting::TReportServices services;
  services.translate = [](const std::string& key, const std::string&) {
    return key == "page" ? std::string("strana") : std::string("z");
  };
  auto preview = std::make_unique<reporting::TPreview>(services, "CZ", "", nullptr, "Sklad");
  reporting::TGridReport list;
  list.rows = report.rows.get();
  list.sums = report.sums.get();
  const QHeaderView* header = grid.Tree()->header();
  for (int visual = 0; visual < header->count(); ++visual)
    if (const int logical = header->logicalIndex(visual); !header->isSectionHidden(logical))
      list.columns.push_back({header->sectionSize(logical), 0});
  list.title = "Sklad";
  list.pictograms = true;
  preview->CreateGridPreview(list);
  return preview;
}

// The quick PDF export as the button runs it after the document is built; the written file.
std::string WriteQuickPdf(reporting::TPreview& preview, const std::string& folder) {
  std::string path;
  if (!reporting::ExportPreviewToFolder(preview, folder, "quick")) return path;
  reporting::ExportPreviewAs(preview, TPreviewOutput::pfPdf, {},
                             [&path](const reporting::TSilentExportResult& result) { path = result.path; });
  return path;
}

// datafile_quick_pdf_ratio; false when a side failed.
bool QuickPdfFigure(TAllData& tables) {
  tables.DropTable(ldtable0);
  MergeDataFileRows(tables, ldtable0, ManyProducts(kQuickPdfRows), 2000001);
  // The pictures of the pictogram and ADR columns come from the shared tables.
  for (const auto& [table, file] : {std::pair{ldHGHS, "hghs"}, std::pair{ldClass, "class"}, std::pair{ldAdr, "adr"}})
    MergeDataFileRows(tables, table, DataFileSeed(file, "tolva"));
  tables.State().AppSetting.GHSSymbol = true;
  tables.State().AppSetting.ADRSymbol = true;
  TFormPtr<TFileGrid> grid = MakeForm<TFileGrid>(2000001, TFileSlots{ldtable0, ldaou0});
  if (!grid->Open()) return false;
  grid->SelectView(kPictogramView);
  grid->resize(980, 600);
  grid->show();
  QApplication::processEvents();
  QTemporaryDir dir;
  const QString xlsx = dir.filePath("quick.xlsx");
  {
    std::unique_ptr<reporting::TPreview> report = QuickReport(*grid, tables);
    workbook::writeXlsxFile(report->GetOutputWorkbook(), xlsx.toStdString());
    const workbook::Workbook& book = report->GetOutputWorkbook();
    std::printf("# %d products, %d pages, %zu pictures\n", kQuickPdfRows,
                workbook::DocumentPages(book, {}).pageCount(), book.sheet(1).pictures().size());
  }
  const QString soffice = QStandardPaths::findExecutable("soffice");
  if (soffice.isEmpty()) {
    std::printf("datafile_quick_pdf_ratio: not available (no soffice)\n");
    return true;
  }
  bool written = true;
  const auto ours = [&] {
    return Seconds([&] {
      std::unique_ptr<reporting::TPreview> report = QuickReport(*grid, tables);
      written = !WriteQuickPdf(*report, dir.filePath("ours").toStdString()).empty() && written;
    });
  };
  const auto theirs = [&] {
    return Seconds([&] { written = LibreOfficeToPdf(soffice, xlsx, dir.filePath("lo")) && written; });
  };
  TFigureRuns seconds;
  const TFigureRuns ratio = AlternateRatios([&] {
    const double s = ours();
    seconds.values.push_back(s);
    return s;
  }, theirs);
  if (!written) return false;
  PrintFigure("datafile_quick_pdf_seconds", seconds);
  PrintFigure("datafile_quick_pdf_ratio", ratio);
  return true;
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
  if (!QuickPdfFigure(tables)) {
    std::fprintf(stderr, "the quick PDF export failed\n");
    return 1;
  }
  return 0;
}
