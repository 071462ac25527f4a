// PDF pages are drawn into memory first: the bookmarks are appended to the finished
// file, and the target file is replaced only by a complete document.
#include "workbook/pdf_export.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <chrono>

#include "foundation/text_conversion.h"
#include "foundation/tolva_exception.h"
#include "platform/heap_limits.h"
#include "workbook/pdf_outline.h"
#include "workbook/workbook.h"

namespace workbook {
namespace {

QByteArray renderPdf(const Workbook& book, const PdfExportOptions& options, std::vector<OutlineItem>& outline) {
  const DocumentPages doc(book, options.sheets);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QPdfWriter writer(&buffer);
  writer.setResolution(options.resolution);
  writer.setCreator(QStringLiteral("Tolva"));
  writer.setTitle(UTF8ToStr(options.title.empty() ? book.properties().title : options.title));
  const int pages = doc.pageCount();
  writer.setPageLayout(doc.pageLayoutOf(0));
  QPainter painter;
  if (!painter.begin(&writer)) throw ETolvaException(TError::Err_report_create, {"The PDF cannot be started"});
  const double unit = options.resolution / 72.0;
  const auto started = std::chrono::steady_clock::now();
  PageDrawCache cache(true);
  for (int i = 0; i < pages; ++i) {
    if (i > 0 && std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() >
                     options.timeLimitSeconds)
      throw ETolvaException(TError::Err_report_create,
                            {"The PDF export was stopped after " + std::to_string(i) + " of " + std::to_string(pages) +
                             " pages: it took longer than " +
                             std::to_string(static_cast<long long>(options.timeLimitSeconds)) + " s"});
    if (i > 0) {
      writer.setPageLayout(doc.pageLayoutOf(i));
      if (!writer.newPage()) throw ETolvaException(TError::Err_report_create, {"A PDF page cannot be added"});
    }
    painter.save();
    painter.scale(unit, unit);
    doc.draw(painter, i, options.fields, options.render, &cache);
    if (options.afterPage) {
      const PaperSize paper = doc.paperOf(i);
      painter.save();
      options.afterPage(painter, QRectF(0, 0, paper.width, paper.height), i + 1);
      painter.restore();
    }
    painter.restore();
    if (options.progress) options.progress(i + 1, pages);
  }
  if (pages == 0 && options.progress) options.progress(0, 0);
  painter.end();
  buffer.close();
  if (options.bookmarks && !options.bookmarkText.empty()) outline.push_back({UTF8ToStr(options.bookmarkText), 0});
  if (options.bookmarks)
    for (int sheet : doc.sheets())
      if (int first = doc.firstPageOf(sheet); first >= 0) outline.push_back({UTF8ToStr(book.sheet(sheet).name()), first});
  return bytes;
}

}  // namespace

void exportPdf(const Workbook& book, QIODevice& device, const PdfExportOptions& options) {
  const TFreedMemoryKept keptWhileWriting;
  std::vector<OutlineItem> outline;
  QByteArray pdf = renderPdf(book, options, outline);
  if (!outline.empty()) pdf = addPdfOutline(pdf, outline);
  if (device.write(pdf) != pdf.size())
    throw ETolvaException(TError::Err_report_create, {"PDF", device.errorString().toStdString()});
}

void exportPdfFile(const Workbook& book, const std::string& path, const PdfExportOptions& options) {
  std::vector<OutlineItem> outline;
  QByteArray pdf = renderPdf(book, options, outline);
  if (!outline.empty()) pdf = addPdfOutline(pdf, outline);
  QSaveFile file(UTF8ToStr(path));
  if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size() || !file.commit())
    throw ETolvaException(TError::Err_report_create, {path, file.errorString().toStdString()});
}

}  // namespace workbook
