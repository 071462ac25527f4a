// HTML to PDF of a law page: the page is loaded from a private temporary file
// into a hidden view with the document's own scripts off, then printed.
#include "htmlpdf/html_to_pdf.h"

#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <fstream>

#include "foundation/thread_progress.h"
#include "foundation/tolva_exception.h"
#include "htmlpdf/html2pdf.h"
#include "platform/window_messages.h"

namespace {

constexpr int kPageLoadTimeoutMs = 60000;

class THtmlPdfProgress {
 public:
  explicit THtmlPdfProgress(const TWindowHandle& window) : window_(window) {}
  // The end record goes out on every path.
  ~THtmlPdfProgress() { Send(100, 2); }
  THtmlPdfProgress(const THtmlPdfProgress&) = delete;
  THtmlPdfProgress& operator=(const THtmlPdfProgress&) = delete;
  void Send(int percent, std::uint8_t kind = 1) const {
    SendProgress({}, kind, percent, 1, WM_TASK_PROGRESS, window_, 100);
  }

 private:
  const TWindowHandle& window_;
};

// Loads the file into the page and waits; false when it did not load.
bool LoadPageFile(QWebEnginePage& page, const QString& file) {
  bool loaded = false, done = false;
  QEventLoop loop;
  QObject::connect(&page, &QWebEnginePage::loadFinished, &loop, [&](bool ok) {
    loaded = ok;
    done = true;
    loop.quit();
  });
  page.load(QUrl::fromLocalFile(file));
  QTimer::singleShot(kPageLoadTimeoutMs, &loop, &QEventLoop::quit);
  if (!done) loop.exec();
  return loaded;
}

}  // namespace

std::string HtmlToPdf(QWidget* host, const THtmlToPdfCall& call, const TWindowHandle& progressWindow) {
  THtmlPdfProgress progress(progressWindow);
  const std::string html = PrepareHtmlForPdf(call.html, call.images);
  progress.Send(10);
  QTemporaryDir folder;  // private to the user (0700), removed with its file
  const QString file = folder.filePath(QStringLiteral("page.html"));
  {
    std::ofstream out(file.toStdString(), std::ios::binary);
    out << html;
    if (!folder.isValid() || !out) throw ETolvaException(TError::Err_report_create, {"HTML to PDF", "temporary file"});
  }
  progress.Send(10, 0);
  QWebEngineView view(host);
  view.setAttribute(Qt::WA_DontShowOnScreen);
  // The law text is data: its own scripts do not run, and it reads no other local file.
  QWebEngineSettings* settings = view.page()->settings();
  settings->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
  settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
  settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
  view.show();
  progress.Send(30);
  if (!LoadPageFile(*view.page(), file))
    throw ETolvaException(TError::Err_report_create, {"HTML to PDF", "the page did not load"});
  progress.Send(40);
  THtml2Pdf printer(view);
  printer.MarginLeft = printer.MarginTop = printer.MarginRight = printer.MarginBottom = 1.0;
  printer.ScaleToFit = true;
  printer.PrintPageNumber = true;
  printer.PageNumberText = "%d/%d";
  printer.FooterText = call.footerText;
  printer.SetLandscape(call.landscape);
  const QByteArray pdf = printer.Execute();
  progress.Send(70);
  if (call.targetFile.empty()) return pdf.toStdString();
  QFile target(QString::fromStdString(call.targetFile));
  if (!target.open(QIODevice::WriteOnly) || target.write(pdf) != pdf.size() || !target.flush()) {
    target.remove();
    throw ETolvaException(TError::Err_report_create, {call.targetFile, target.errorString().toStdString()});
  }
  return call.targetFile;
}
