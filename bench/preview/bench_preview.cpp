// Opening the preview window of a 500-page list report until its first page
// is shown, against the engine's page image of that page alone from the same
// workbook (its pages laid out, the one page drawn) in the same run. The
// thumbnails fill in afterwards and are not part of either figure. Prints
// preview_first_page_ratio (target at most 3), and the ratio against the
// drawing alone with the layout done beforehand.
#include <QApplication>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>

#include "reporting/preview.h"
#include "reports/preview_form.h"
#include "store/result_table.h"
#include "support/bench_setup.h"
#include "ui/form_ptr.h"
#include "workbook/document_pages.h"
#include "workbook/page_image.h"

namespace {

constexpr int kTargetPages = 500;

void PrintFigure(const char* name, double value) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text - 1, value, std::chars_format::fixed, 4).ptr;
  *end = '\0';
  std::printf("%s: %s\n", name, text);
}

std::unique_ptr<TSQLTolvaTableDB> ListRows(int count) {
  std::vector<std::int64_t> ids;
  std::vector<std::vector<std::optional<std::string>>> rows;
  for (int r = 0; r < count; ++r) {
    ids.push_back(r + 1);
    rows.push_back({"Produkt " + std::to_string(r), std::to_string(50 + r % 900) + "-" + std::to_string(r % 97) + "-5",
                    "Sklad " + std::to_string(r % 12), std::to_string(r % 1000), "kg"});
  }
  return TSQLTolvaTableDB::CreateForRows({"Název", "CAS", "Pracoviště", "Množství", "Jednotka"}, ids, rows);
}

std::unique_ptr<reporting::TPreview> ListReport(int rowCount) {
  reporting::TReportServices services;
  services.translate = [](const std::string& key, const std::string&) {
    return key == "page" ? std::string("strana") : std::string("z");
  };
  const auto rows = ListRows(rowCount);
  auto preview = std::make_unique<reporting::TPreview>(services, "CZ", "", nullptr, "");
  reporting::TGridReport grid;
  grid.rows = rows.get();
  grid.columns = {{220, 0}, {90, 0}, {120, 0}, {80, 2}, {50, 1}};
  grid.title = "Seznam produktů";
  preview->CreateGridPreview(grid);
  return preview;
}

int PageCountOf(reporting::TPreview& preview) {
  return workbook::DocumentPages(preview.GetOutputWorkbook(), {}).pageCount();
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  // Rows for 500 pages: measured on a small report, then scaled.
  const int sampleRows = 2000;
  const int samplePages = std::max(1, PageCountOf(*ListReport(sampleRows)));
  std::unique_ptr<reporting::TPreview> report = ListReport(sampleRows * kTargetPages / samplePages);
  const int pages = PageCountOf(*report);

  // The window made and shown up to its first page; the thumbnails' timer has not run yet.
  const double window = BestSeconds(3, [&] {
    TFormPtr<TPreviewForm> form = MakeForm<TPreviewForm>(nullptr, *report);
    form->show();
    if (form->PageCount() != pages || form->ThumbnailCount() != 0) std::fprintf(stderr, "unexpected window state\n");
  });
  // The engine's page image of the first page from the same workbook: its pages laid out, that page drawn.
  const double engine = BestSeconds(3, [&] {
    const workbook::DocumentPages laidOut(report->GetOutputWorkbook(), {});
    (void)workbook::renderPageImage(laidOut, 0, 96.0);
  });
  const workbook::DocumentPages laidOut(report->GetOutputWorkbook(), {});
  const double drawOnly = BestSeconds(3, [&] { (void)workbook::renderPageImage(laidOut, 0, 96.0); });
  std::fprintf(stderr, "%d pages: window to first page %.4f s, engine page image %.4f s (drawing alone %.4f s)\n",
               pages, window, engine, drawOnly);
  PrintFigure("preview_first_page_ratio", window / engine);
  // Against the drawing alone: what laying out every page before the first costs.
  PrintFigure("preview_first_page_vs_drawing_ratio", window / drawOnly);
  return 0;
}
