// A 10 000-row list report built by the grid document builder from the list
// template, saved as XLSX against saving the finished workbook alone, and
// exported to PDF against LibreOffice converting that XLSX (its start included,
// as a user runs it). Prints the time ratios ours/theirs.
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <charconv>
#include <memory>
#include <chrono>
#include <cstdio>
#include <functional>

#include "reporting/preview.h"
#include "store/result_table.h"
#include "support/bench_setup.h"
#include "workbook/xlsx_writer.h"

using namespace reporting;

namespace {

constexpr int kRows = 10000;

std::unique_ptr<TSQLTolvaTableDB> ListRows() {
  std::vector<std::int64_t> ids;
  std::vector<std::vector<std::optional<std::string>>> rows;
  for (int r = 0; r < kRows; ++r) {
    ids.push_back(r + 1);
    rows.push_back({"Produkt " + std::to_string(r), std::to_string(50 + r % 900) + "-" + std::to_string(r % 97) + "-5",
                    "Sklad " + std::to_string(r % 12), std::to_string(r % 1000) + "," + std::to_string(r % 10),
                    "kg", "H225, H319, H336"});
  }
  return TSQLTolvaTableDB::CreateForRows({"Název", "CAS", "Pracoviště", "Množství", "Jednotka", "H-věty"}, ids, rows);
}

// "name: value" with a decimal point whatever the session's locale.
void PrintFigure(const char* name, double value) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text - 1, value, std::chars_format::fixed, 4).ptr;
  *end = '\0';
  std::printf("%s: %s\n", name, text);
}

TGridReport Grid(const TSQLTolvaTableDB& rows) {
  TGridReport grid;
  grid.rows = &rows;
  grid.columns = {{220, 0}, {90, 0}, {120, 0}, {80, 2}, {50, 1}, {160, 0}};
  grid.title = "Seznam produktů";
  return grid;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
  QGuiApplication app(argc, argv);
  QTemporaryDir dir;
  const auto rows = ListRows();
  TReportServices services;
  services.translate = [](const std::string& key, const std::string&) {
    return key == "page" ? std::string("strana") : std::string("z");
  };
  const std::string xlsx = dir.filePath("list.xlsx").toStdString();
  const std::string pdf = dir.filePath("list.pdf").toStdString();

  // XLSX: building and saving against saving the finished workbook alone.
  const auto buildAndSave = [&] {
    TPreview preview(services, "CZ", "", nullptr, "");
    preview.CreateGridPreview(Grid(*rows));
    preview.ExportToFile(xlsx, TPreviewOutput::pfExcel);
  };
  buildAndSave();  // fonts and caches warm, as in a running program
  const double ours = BestSeconds(3, buildAndSave);
  std::unique_ptr<TPreview> built;
  const double build = BestSeconds(3, [&] {
    built = std::make_unique<TPreview>(services, "CZ", "", nullptr, "");
    built->CreateGridPreview(Grid(*rows));
  });
  TPreview& finished = *built;
  const double save = BestSeconds(3, [&] { workbook::writeXlsxFile(finished.OutputWorkbook(), xlsx); });
  std::fprintf(stderr, "10k rows: built and saved %.3f s, built %.3f s, saved alone %.3f s\n", ours, build, save);
  PrintFigure("list_report_10k_xlsx_ratio", ours / save);

  // PDF: building and exporting against LibreOffice converting the same XLSX.
  finished.ExportToFile(pdf, TPreviewOutput::pfPdf);  // fonts and caches warm, as in a running program
  const double oursPdf = BestSeconds(2, [&] {
    TPreview preview(services, "CZ", "", nullptr, "");
    preview.CreateGridPreview(Grid(*rows));
    preview.ExportToFile(pdf, TPreviewOutput::pfPdf);
  });
  // TOLVA_BENCH_KEEP=folder keeps the PDF for a look at its pages.
  if (const QString keep = qEnvironmentVariable("TOLVA_BENCH_KEEP"); !keep.isEmpty()) {
    QFile::remove(keep + "/list.pdf");
    QFile::copy(QString::fromStdString(pdf), keep + "/list.pdf");
  }
  const QString soffice = QStandardPaths::findExecutable("soffice");
  if (soffice.isEmpty()) {
    std::fprintf(stderr, "soffice not found: no list_report_10k_pdf_ratio\n");
    return 0;
  }
  QTemporaryDir profile;
  const double theirs = Seconds([&] {
    QProcess p;
    p.start(soffice, {"-env:UserInstallation=file://" + profile.path(), "--headless", "--norestore", "--convert-to",
                      "pdf", "--outdir", dir.filePath("lo"), QString::fromStdString(xlsx)});
    p.waitForFinished(600000);
  });
  std::fprintf(stderr, "10k rows to PDF: ours %.3f s, LibreOffice %.3f s\n", oursPdf, theirs);
  PrintFigure("list_report_10k_pdf_ratio", oursPdf / theirs);
  return 0;
}
