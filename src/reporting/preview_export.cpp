// Export of a built document on the calling thread: workbook, PDF, HTML,
// tab-separated text or the default printer.
#include <QImage>
#include <QPainter>

#include "foundation/log.h"
#include "foundation/tolva_exception.h"
#include "reporting/preview.h"
#include "workbook/html_export.h"
#include "workbook/pdf_export.h"
#include "workbook/printer_export.h"
#include "workbook/text_export.h"
#include "workbook/xlsx_writer.h"

namespace reporting {

bool TPreview::ExportTo(const std::string& fileName, TPreviewOutput kind, const TPreviewOptions& options) {
  // A kind outside the enum's range writes nothing and still counts as success. Of the cases below
  // only the text kinds turn an exception into false; from the others it passes to the caller.
  if (static_cast<int>(kind) > static_cast<int>(TPreviewOutput::pfPrinter) || static_cast<int>(kind) < 0) return true;
  switch (kind) {
    case TPreviewOutput::pfExcel:
      workbook::writeXlsxFile(output_, fileName);
      return true;
    case TPreviewOutput::pfPdf: {
      workbook::PdfExportOptions pdf;
      pdf.bookmarkText = "BookMark";
      pdf.title = Title;
      pdf.render.locale = options.numberLocale;
      pdf.progress = options.pdfPageDone;
      if (!options.watermarkFile.empty()) {
        // The watermark of this export's own options, drawn over every page.
        QImage watermark;
        // Loaded before the export begins, so an unreadable watermark throws before any PDF is
        // written.
        if (!watermark.load(QString::fromStdString(options.watermarkFile)))
          throw ETolvaException(TError::Err_Unable_Read_File, {options.watermarkFile});
        // The image is captured by value because the callback outlives this block; QImage shares
        // its pixels, so the copy is cheap.
        pdf.afterPage = [watermark](QPainter& painter, const QRectF& page, int) {
          // The image is fitted into 80 % of the page and centred. An 800 x 200 image on a 500 x
          // 800 page must fit 400 x 640, becomes 400 x 100, and starts at (50, 350).
          const QSizeF size = QSizeF(watermark.size()).scaled(page.size() * 0.8, Qt::KeepAspectRatio);
          const QRectF box(page.center() - QPointF(size.width() / 2, size.height() / 2), size);
          painter.drawImage(box, watermark);
        };
      }
      workbook::exportPdfFile(output_, fileName, pdf);
      return true;
    }
    case TPreviewOutput::pfHTML: {
      workbook::HtmlExportOptions html;
      html.title = Title;
      html.locale = options.numberLocale;
      workbook::exportHtmlFile(output_, fileName, html);
      return true;
    }
    case TPreviewOutput::pfPrinter:
    {
      workbook::PrintOptions print;
      print.render.locale = options.numberLocale;
      // The file name plays no part in printing.
      workbook::printWorkbook(output_, std::string(), print);
      return true;
    }
    case TPreviewOutput::pfXML:
    case TPreviewOutput::pfJson:
    case TPreviewOutput::pfTxt:
      // Every text kind is the same tab-separated text; a failure leaves no file.
      try {
        // Takes the active sheet alone, where the other kinds pass the whole workbook.
        workbook::writeTabSeparatedText(output_.activeSheet(), fileName);
        return true;
      } catch (const std::exception& e) {
        TTolvaLog::Write(TLogLevel::Warning, "TPreview", std::string("text export: ") + e.what());
        return false;
      }
  }
  return false;
}

// Carries over only the number locale; the watermark and the page callback stay at the defaults of
// TPreviewOptions.
bool TPreview::ExportToFile(const std::string& fileName, TPreviewOutput kind) {
  TPreviewOptions options;
  options.numberLocale = ExportOptions.numberLocale;
  return ExportTo(fileName, kind, options);
}

}  // namespace reporting
