// PDF export of a workbook through QPdfWriter: the chosen sheets page by page with
// embedded fonts, one bookmark per sheet, a hook that draws over each finished page
// (a watermark) and progress per page. Runs on any thread, exports of different
// workbooks in parallel; the workbook must not change while it is exported.
#pragma once

#include <QRectF>
#include <functional>
#include <string>

#include "workbook/document_pages.h"

class QIODevice;
class QPainter;

namespace workbook {

struct PdfExportOptions {
  SheetSelection sheets;
  RenderOptions render;
  PageFields fields;  // file name and date for the header and footer fields
  std::string title;  // document properties; empty: the workbook's own
  std::string author;
  bool bookmarks = true;  // one per sheet, named after it
  std::string bookmarkText;  // with bookmarks: a first entry of this text on page 1
  int resolution = 1200;  // dots per inch of the drawing
  // An export that runs longer stops with an error instead of seeming to hang.
  double timeLimitSeconds = 600;
  // Runs of pages drawn side by side, each on a thread of its own; 0: as many as the
  // process has cores, up to 4, for documents long enough to gain from it.
  int parts = 0;
  // Called after each page's cells, header and footer: the painter's unit is the
  // point, `page` the paper (origin 0,0), pageNumber counts the document from 1.
  // With several parts, copies of it run on several threads at once.
  std::function<void(QPainter& painter, const QRectF& page, int pageNumber)> afterPage;
  // Called on the exporting thread with each finished page's number (from 1, in
  // order) and the page count; once with (0, 0) for a document without pages.
  std::function<void(int page, int pageCount)> progress;
};

// Writes the PDF to an open device. A document without pages gives one blank page.
// Throws ETolvaException(Err_report_create) when the PDF cannot be produced, a sheet
// would print more than kMaxSheetPages pages or the time limit runs out.
void exportPdf(const Workbook& book, QIODevice& device, const PdfExportOptions& options = {});

// Writes the PDF to a file, replacing it only when the export succeeded.
// Throws ETolvaException(Err_report_create) with the path when it cannot be written.
void exportPdfFile(const Workbook& book, const std::string& path, const PdfExportOptions& options = {});

}  // namespace workbook
