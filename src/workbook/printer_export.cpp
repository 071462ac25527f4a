// Printing: the printer's own margins are cleared so that the sheet's margins alone
// place the cells, as in the PDF.
#include "workbook/printer_export.h"

#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include "foundation/text_conversion.h"
#include "foundation/tolva_exception.h"

namespace workbook {

// Sends a workbook's pages to a printer through one painter. The overload taking a name resolves
// and checks the printer, then hands over to the overload taking a QPrinter, which lays out the
// pages, draws them in turn with a shared cache and reports progress after each.
std::string defaultPrinterName() { return StrToUTF8(QPrinterInfo::defaultPrinterName()); }

void printWorkbook(const Workbook& book, QPrinter& printer, const PrintOptions& options) {
  const DocumentPages doc(book, options.sheets);
  const int pages = doc.pageCount();
  printer.setDocName(UTF8ToStr(options.documentName));
  printer.setFullPage(true);
  // The first page's paper must be set before the painter begins, since begin opens that page.
  if (pages > 0) printer.setPageLayout(doc.pageLayoutOf(0));
  QPainter painter;
  if (!painter.begin(&printer))
    throw ETolvaException(TError::Err_report_create, {"The print job cannot start", StrToUTF8(printer.printerName())});
  PageDrawCache cache;
  for (int i = 0; i < pages; ++i) {
    if (i > 0) {
      // A layout takes effect with the next page, so it is set before newPage.
      printer.setPageLayout(doc.pageLayoutOf(i));
      if (!printer.newPage()) {
        painter.end();
        throw ETolvaException(TError::Err_report_create, {"A page cannot be printed", StrToUTF8(printer.printerName())});
      }
    }
    painter.save();
    // The printer's resolution in its own units, the page drawn in points.
    const double unit = printer.resolution() / 72.0;
    painter.scale(unit, unit);
    doc.draw(painter, i, options.fields, options.render, &cache);
    painter.restore();
    if (options.progress) options.progress(i + 1, pages);
  }
  if (!painter.end())
    throw ETolvaException(TError::Err_report_create, {"The print job failed", StrToUTF8(printer.printerName())});
}

void printWorkbook(const Workbook& book, const std::string& printerName, const PrintOptions& options) {
  QPrinter printer(QPrinter::HighResolution);
  const QString name = printerName.empty() ? QPrinterInfo::defaultPrinterName() : UTF8ToStr(printerName);
  if (name.isEmpty() || QPrinterInfo::printerInfo(name).isNull())
    throw ETolvaException(TError::Err_report_create, {"No printer " + (printerName.empty() ? std::string("(default)") : printerName)});
  printer.setPrinterName(name);
  printWorkbook(book, printer, options);
}

}  // namespace workbook
