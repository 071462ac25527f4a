// Page rendering figures: a 50-page product list exported to PDF against LibreOffice
// converting the same XLSX (its start included, as a user runs it); pages per second
// of a 500-page PDF; page images per second at preview resolution (96 dpi, A4).
#include <QBuffer>
#include <QDir>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>

#include "support/bench_figures.h"
#include "support/libreoffice_pdf.h"
#include "workbook/page_image.h"
#include "workbook/pdf_export.h"
#include "workbook/sample_documents.h"
#include "workbook/xlsx_writer.h"

using namespace workbook;

namespace {

template <typename F>
double seconds(F&& f) {
  auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A product list of about `pages` pages.
Workbook listOfPages(int pages) {
  int rows = pages * 46;
  for (;;) {
    Workbook book = samples::productList(rows);
    const int n = DocumentPages(book, {}).pageCount();
    if (n == pages) return book;
    rows += (pages - n) * 40 + (n > pages ? -5 : 5);
  }
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
  QGuiApplication app(argc, argv);
  QTemporaryDir dir;

  // 50 pages: ours against LibreOffice.
  Workbook fifty = listOfPages(50);
  const QString xlsx = dir.filePath("list.xlsx");
  writeXlsxFile(fifty, xlsx.toStdString());
  const std::string ourPdf = dir.filePath("ours.pdf").toStdString();

  const QString soffice = QStandardPaths::findExecutable("soffice");
  if (!soffice.isEmpty()) {
    bool converted = true;
    const auto theirs = [&] {
      return seconds([&] { converted = LibreOfficeToPdf(soffice, xlsx, dir.filePath("lo")) && converted; });
    };
    // The warm-up leaves fonts and caches warm, as in a running program.
    const TFigureRuns pdf = AlternateRatios([&] { return seconds([&] { exportPdfFile(fifty, ourPdf); }); }, theirs);
    if (!converted) {
      std::fprintf(stderr, "LibreOffice failed to convert the list\n");
      return 1;
    }
    PrintFigure("pdf_export_time_ratio", pdf, 4);
  } else {
    std::fprintf(stderr, "soffice not found: no pdf_export_time_ratio\n");
    return 1;
  }

  // 500 pages to PDF.
  Workbook big = listOfPages(500);
  const TFigureRuns pages = RepeatRuns([&] {
    QByteArray pdf;
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    return 500 / seconds([&] { exportPdf(big, buffer); });
  });
  PrintFigure("pdf_pages_per_s", pages, 1);

  // Page images at 96 dpi.
  const DocumentPages doc(fifty, {});
  const TFigureRuns images = RepeatRuns([&] {
    int count = 0;
    const double took = seconds([&] {
      for (int i = 0; i < doc.pageCount(); ++i, ++count) renderPageImage(doc, i, 96);
    });
    return count / took;
  });
  PrintFigure("page_images_per_s", images, 1);
  return 0;
}
