// The export threads: one run each, ending in exactly one final callback.
#include "reporting/export_threads.h"

#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <cmath>
#include <filesystem>

#include "foundation/log.h"
#include "foundation/tolva_exception.h"
#include "reporting/html_exporter.h"
#include "workbook/pdf_export.h"
#include "workbook/printer_export.h"
#include "workbook/text_export.h"
#include "workbook/workbook.h"
#include "workbook/xlsx_writer.h"

namespace reporting {
namespace {

// Thrown from a progress step to end a cancelled export.
struct TExportCancelled {};

// Only the folder of fileName is used. For "out/report.pdf", prefix "A_" and sheet "One" with
// ".pdf" the path is "out/A_One.pdf".
std::string SheetFile(const TPreviewOptions& options, const std::string& sheetName, const char* extension) {
  const std::filesystem::path folder = std::filesystem::path(options.fileName).parent_path();
  return (folder / (options.sheetFilePrefix + sheetName + extension)).string();
}

// The watermark over the whole page; a picture that cannot be loaded leaves the export without one.
std::function<void(QPainter&, const QRectF&, int)> WatermarkPainter(const std::string& file) {
  // An empty function stands for no watermark.
  if (file.empty()) return {};
  QImage picture;
  if (!picture.load(QString::fromStdString(file))) {
    TTolvaLog::Write(TLogLevel::Warning, "TPdfThread", "watermark not loaded: " + file);
    return {};
  }
  // The picture is captured by value because the painter is called long after this function has
  // returned.
  return [picture](QPainter& painter, const QRectF& page, int) { painter.drawImage(page, picture); };
}

}  // namespace

// The active sheet is set once all sheets are in the copy, since its index refers to them; a
// workbook without sheets has none to activate.
std::shared_ptr<workbook::Workbook> CopyWorkbook(const workbook::Workbook& book) {
  auto copy = std::make_shared<workbook::Workbook>();
  for (int s = 1; s <= book.sheetCount(); ++s) copy->copySheet(book.sheet(s), 0, book.sheet(s).name());
  if (copy->sheetCount() > 0) copy->setActiveSheet(book.activeSheetIndex());
  copy->properties() = book.properties();
  return copy;
}

std::string PageProgressText(const TPreviewOptions& options, int page, int total) {
  return options.pageWord + " " + std::to_string(page) + " " + options.ofWord + " " + std::to_string(total);
}

int PagePercent(int page, int total) {
  // Without pages there is nothing to divide by, and the work counts as done.
  if (total <= 0) return 100;
  // Multiplying by 100.0 keeps the fraction for rounding: page 2 of 3 gives 67, page 1 of 8 gives
  // 13.
  return static_cast<int>(std::lround(page * 100.0 / total));
}

TProgressThread::TProgressThread(std::shared_ptr<workbook::Workbook> book, TPreviewOptions options,
                                 TFinalCallback final, TProgressCallback progress, TDispatcher dispatch)
    : book_(std::move(book)),
      ownOptions_(std::move(options)),
      final_(std::move(final)),
      progress_(std::move(progress)),
      dispatch_(std::move(dispatch)) {
  // The first report goes out from the constructor, before Start, so the owner's callback and
  // dispatcher must be ready when the object is created.
  if (progress_) Progress(1, ownOptions_.pageWord + " 1 " + ownOptions_.ofWord + " ...");
}

TProgressThread::~TProgressThread() {
  if (thread_.joinable()) {
    cancelled_ = true;
    thread_.join();
  }
}

void TProgressThread::Start() {
  // A finished thread stays joinable until Wait, so a second Start before that does nothing.
  if (thread_.joinable()) return;
  // Set before the thread exists, so Running() is true as soon as Start returns and a quick Run
  // cannot have its false overwritten.
  running_ = true;
  thread_ = std::thread([this] { Run(); });
}

void TProgressThread::Wait() {
  if (thread_.joinable()) thread_.join();
}

void TProgressThread::Dispatch(std::function<void()> call) {
  if (dispatch_)
    dispatch_(std::move(call));
  else
    call();
}

void TProgressThread::Progress(int percent, const std::string& text) {
  if (!progress_) return;
  // The call carries its own copies of callback and text, so a dispatcher may queue it and run it
  // after this object is gone.
  Dispatch([progress = progress_, percent, text] { progress(percent, text); });
}

// Cancel only sets a flag. This turns it into an exception that leaves Execute, from inside a
// progress callback too, and is caught in Run.
void TProgressThread::CheckCancelled() const {
  if (cancelled_) throw TExportCancelled{};
}

// Brings each way out of Execute down to success and message, removes the files of a run that did
// not succeed, and only then reports. No exception of Execute may leave this function, as that
// would end the whole program.
void TProgressThread::Run() {
  bool success = true;
  std::string message;
  try {
    // A Cancel given before the thread got going ends the run before any file is touched.
    CheckCancelled();
    Execute();
  } catch (const TExportCancelled&) {
    success = false;
  } catch (ETolvaException& e) {
    e.LogError();
    success = false;
    message = e.what();
  } catch (const std::exception& e) {
    TTolvaLog::Write(TLogLevel::Error, "TProgressThread", e.what());
    success = false;
    message = e.what();
  } catch (...) {
    TTolvaLog::Write(TLogLevel::Error, "TProgressThread", "Unexpected error");
    success = false;
    message = "Unexpected error: unknown";
  }
  // The flag decides over the outcome: a Cancel that comes after the last check, or together with
  // an error, still reports cancelMessage, and even finished files are removed.
  if (cancelled_) {
    success = false;
    message = ownOptions_.cancelMessage;
  }
  if (!success) {
    // A cancelled or failed export leaves none of its files behind.
    for (const std::string& path : written_) {
      // Paths are noted before they are written, so a file may not exist yet. A failed removal
      // does not change the reported result.
      std::error_code ignored;
      std::filesystem::remove(path, ignored);
    }
  } else {
    // On success the message is the chosen file name, also when one file per sheet was written.
    message = ownOptions_.fileName;
  }
  // Cleared before the final callback, so the callback already sees Running() as false.
  running_ = false;
  if (final_) Dispatch([final = final_, success, message] { final(success, message); });
}

void TPdfThread::Execute() {
  const TPreviewOptions& o = Options();
  workbook::PdfExportOptions pdf;
  pdf.bookmarkText = "BookMark";
  pdf.title = o.title;
  pdf.render.locale = o.numberLocale;
  pdf.afterPage = WatermarkPainter(o.watermarkFile);
  // Called by the PDF export as it goes through the pages; checking first lets a Cancel stop the
  // export here instead of reporting another page.
  pdf.progress = [this, &o](int page, int total) {
    CheckCancelled();
    Progress(PagePercent(page, total), PageProgressText(o, page, total));
  };
  if (!o.oneFilePerSheet) {
    // Noted before writing, so that a half-written file is removed as well.
    Wrote(o.fileName);
    workbook::exportPdfFile(Book(), o.fileName, pdf);
    return;
  }
  // Sheets are activated in turn below; this guard makes the first one active again at the end,
  // also when a cancel or an error leaves the loop.
  const TFirstSheetAfter first(Book());
  for (int s = 1; s <= Book().sheetCount(); ++s) {
    CheckCancelled();
    // The export takes the active sheet, so each sheet must be activated before its file is
    // written.
    Book().setActiveSheet(s);
    pdf.sheets.choice = workbook::SheetChoice::Active;
    const std::string path = SheetFile(o, Book().sheet(s).name(), ".pdf");
    Wrote(path);
    workbook::exportPdfFile(Book(), path, pdf);
  }
}

TPrintingThread::TPrintingThread(std::shared_ptr<workbook::Workbook> book, int lastSheet, int firstSheet,
                                 TPrinterTarget target, TPreviewOptions options, TFinalCallback final,
                                 TProgressCallback progress, TDispatcher dispatch)
    : TProgressThread(std::move(book), std::move(options), std::move(final), std::move(progress),
                      std::move(dispatch)),
      firstSheet_(firstSheet),
      lastSheet_(lastSheet),
      target_(std::move(target)) {}

void TPrintingThread::Execute() {
  const TPreviewOptions& o = Options();
  const TFirstSheetAfter first(Book());
  QPrinter printer(QPrinter::HighResolution);
  // An output file goes before a printer name. With neither set, the printer keeps Qt's default.
  if (!target_.outputFile.empty()) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(target_.outputFile));
    Wrote(target_.outputFile);
  } else if (!target_.printerName.empty()) {
    printer.setPrinterName(QString::fromStdString(target_.printerName));
  }
  // A copy count of 0 or less prints one copy.
  printer.setCopyCount(std::max(1, target_.copies));
  workbook::PrintOptions print;
  print.documentName = o.title.empty() ? std::string("Tolva") : o.title;
  print.render.locale = o.numberLocale;
  print.progress = [this, &o](int page, int total) {
    CheckCancelled();
    Progress(PagePercent(page, total), PageProgressText(o, page, total));
  };
  // A negative last sheet leaves the sheet choice at its default. Otherwise the range is cut to
  // the sheets there are: 0 to 9 in a workbook of 5 becomes 1 to 5.
  if (lastSheet_ >= 0) {
    print.sheets.choice = workbook::SheetChoice::Range;
    print.sheets.firstSheet = std::max(1, firstSheet_);
    print.sheets.lastSheet = std::min(lastSheet_, Book().sheetCount());
  }
  workbook::printWorkbook(Book(), printer, print);
}

void THTMLThread::Execute() {
  const TPreviewOptions& o = Options();
  const int count = Book().sheetCount();
  // The start is shown as one step of twice the sheet count: 4 sheets give 1 of 8, 13 percent. At
  // least one sheet is assumed, so the total is never 0.
  Progress(PagePercent(1, std::max(count, 1) * 2), PageProgressText(o, 1, count));
  THTMLExporter exporter(Book(), o);
  // Every target is known before the first is written: a cancel removes them all.
  if (o.oneFilePerSheet)
    for (int s = 1; s <= count; ++s) Wrote(SheetFile(o, Book().sheet(s).name(), ".html"));
  else
    Wrote(o.fileName);
  // Last check before writing. Export runs as one call without checks of its own, so a later
  // Cancel is noticed only after it, and Run then removes the files.
  CheckCancelled();
  exporter.Export();
  CheckCancelled();
  Progress(100, PageProgressText(o, count, count));
}

void TExcelThread::Execute() {
  const TPreviewOptions& o = Options();
  if (o.oneFilePerSheet) {
    const TFirstSheetAfter first(Book());
    const int count = Book().sheetCount();
    for (int i = 1; i <= count; ++i) {
      CheckCancelled();
      Book().setActiveSheet(i);
      // Whole-number division rounds down: sheet 2 of 3 shows 66. The loop runs only with at least
      // one sheet, so count is not 0 here.
      Progress(i * 100 / count, PageProgressText(o, i, count));
      // Each file gets a workbook of its own holding a copy of just this sheet.
      workbook::Workbook single;
      single.copySheet(Book().sheet(i), 0, Book().sheet(i).name());
      const std::string path = SheetFile(o, Book().sheet(i).name(), ".xlsx");
      Wrote(path);
      workbook::writeXlsxFile(single, path);
    }
    return;
  }
  Wrote(o.fileName);
  // The extension is compared exactly: ".XLSX" is written as text, as the kinds are told apart.
  if (std::filesystem::path(o.fileName).extension() == ".xlsx") {
    Progress(50, o.pageWord + " 1 " + o.ofWord + " 1");
    workbook::writeXlsxFile(Book(), o.fileName);
    return;
  }
  Progress(50, "Page 1 of 1");
  // The text form holds one sheet only, the active one of the copied workbook.
  workbook::writeTabSeparatedText(Book().activeSheet(), o.fileName);
}

}  // namespace reporting
