// Page rendering figures: a 50-page product list exported to PDF against LibreOffice
// converting the same XLSX (its start included, as a user runs it); pages per second
// of a 500-page PDF; page images per second at preview resolution (96 dpi, A4).
#include <QBuffer>
#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>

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
  exportPdfFile(fifty, ourPdf);  // fonts and caches warm, as in a running program
  double ours = 1e9;
  for (int i = 0; i < 3; ++i) ours = std::min(ours, seconds([&] { exportPdfFile(fifty, ourPdf); }));
  std::fprintf(stderr, "50 pages: ours %.3f s\n", ours);
  const QString soffice = QStandardPaths::findExecutable("soffice");
  if (!soffice.isEmpty()) {
    QTemporaryDir profile;
    const double theirs = seconds([&] {
      QProcess p;
      p.start(soffice, {"-env:UserInstallation=file://" + profile.path(), "--headless", "--norestore", "--convert-to",
                        "pdf", "--outdir", dir.filePath("lo"), xlsx});
      p.waitForFinished(600000);
    });
    std::fprintf(stderr, "50 pages: LibreOffice %.3f s\n", theirs);
    std::printf("pdf_export_time_ratio: %.4f\n", ours / theirs);
  } else {
    std::fprintf(stderr, "soffice not found: no pdf_export_time_ratio\n");
  }

  // 500 pages to PDF.
  Workbook big = listOfPages(500);
  QByteArray pdf;
  const double bigTime = seconds([&] {
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    exportPdf(big, buffer);
  });
  std::fprintf(stderr, "500 pages: %.3f s, %lld bytes\n", bigTime, static_cast<long long>(pdf.size()));
  std::printf("pdf_pages_per_s: %.1f\n", 500 / bigTime);

  // Page images at 96 dpi.
  const DocumentPages doc(fifty, {});
  int images = 0;
  const double imageTime = seconds([&] {
    for (int i = 0; i < doc.pageCount(); ++i, ++images) renderPageImage(doc, i, 96);
  });
  std::printf("page_images_per_s: %.1f\n", images / imageTime);
  return 0;
}
