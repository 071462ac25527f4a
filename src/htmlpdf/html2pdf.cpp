// HTML to PDF through the web engine's printing; page numbers and the footer
// are a second PDF of text only, laid over each printed page with qpdf, so
// they stay vector text whatever the engine did with the page.
#include "htmlpdf/html2pdf.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <QBuffer>
#include <QEventLoop>
#include <QFontMetricsF>
#include <QPainter>
#include <QPageLayout>
#include <QPdfWriter>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <exception>
#include <memory>
#include <optional>

#include "foundation/tolva_exception.h"

namespace {

// Margins are held in centimetres, while paper sizes and PDF coordinates are in points: 1 cm is
// about 28.35 points.
constexpr double kPointsPerCm = 72.0 / 2.54;
constexpr double kCssPixelsPerPoint = 96.0 / 72.0;
// Limits each single wait, not the whole job; Execute goes through three of them, one to measure,
// one to set the zoom and one to print.
constexpr int kEngineTimeoutMs = 60000;
constexpr double kNumberFontPoints = 9;
constexpr double kFooterFontPoints = 6;
// The numbers' face: a sans face every installation has.
const char* const kPageTextFamily = "DejaVu Sans";

// An answer that comes after the wait gave up lands here, not on a stack that is gone.
template <typename T>
struct TEngineAnswer {
  // Stays default-constructed when no answer comes in time. Callers therefore see an invalid
  // QVariant or an empty QByteArray and treat it as no result.
  T value;
  bool done = false;
  // Set only while WaitForAnswer is inside its loop, so an answer that comes earlier or later just
  // stores its value.
  QEventLoop* loop = nullptr;
  void Set(const T& v) {
    value = v;
    done = true;
    if (loop) loop->quit();
  }
};

template <typename T>
T WaitForAnswer(const std::shared_ptr<TEngineAnswer<T>>& answer) {
  // An answer given during the call itself has already missed its chance to quit a loop; waiting
  // then would last the full timeout.
  if (!answer->done) {
    QEventLoop loop;
    answer->loop = &loop;
    // The loop is also the timer's context object, so a timer still pending when the loop is
    // destroyed does not fire.
    QTimer::singleShot(kEngineTimeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    answer->loop = nullptr;
  }
  return answer->value;
}

// Runs a script in the program's own world (the document's scripts stay off) and waits for its value.
QVariant RunPageScript(QWebEnginePage& page, const QString& script) {
  // The callback holds its own share of the answer, which keeps it alive after this function has
  // returned on a timeout.
  auto answer = std::make_shared<TEngineAnswer<QVariant>>();
  page.runJavaScript(script, QWebEngineScript::ApplicationWorld, [answer](const QVariant& value) { answer->Set(value); });
  return WaitForAnswer(answer);
}

}  // namespace

std::string FormatPageNumber(const std::string& format, int page, int count) {
  // Filled by hand: the format is a setting, never a printf format.
  const std::string text = format.empty() ? std::string("Page %d/%d") : format;
  std::string out;
  int inserted = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    // The first "%d" takes the page and the second the count: "%d/%d" with 3 and 12 gives "3/12".
    // A third one stays in the text as it is, and so does any other percent sign.
    if (text.compare(at, 2, "%d") == 0 && inserted < 2) {
      out += std::to_string(inserted++ == 0 ? page : count);
      ++at;
    } else {
      out += text[at];
    }
  }
  return out;
}

// Only the reference is kept, so the view must outlive this object.
THtml2Pdf::THtml2Pdf(QWebEngineView& viewer) : viewer_(viewer) {}

void THtml2Pdf::SetLandscape(bool landscape) { landscape_ = landscape; }

void THtml2Pdf::SetPaperSize(QPageSize::PageSizeId size) { paper_ = size; }

// Lays the view out at the printable width and asks the document how wide it really is. A4 with 1
// cm margins leaves about 538.3 points, which is 718 CSS pixels; a document 1436 pixels wide then
// gets the scale 0.5.
double THtml2Pdf::ScaleForWidth(double printableWidthPoints) {
  const int widthPixels = static_cast<int>(printableWidthPoints * kCssPixelsPerPoint + 0.5);
  // The resize must come before the measurement, since scrollWidth depends on the width of the
  // view. The height is kept, with 600 for a view that has none.
  viewer_.resize(widthPixels, viewer_.height() > 0 ? viewer_.height() : 600);
  const QVariant measured = RunPageScript(
      *viewer_.page(),
      QStringLiteral("Math.max(document.documentElement.scrollWidth, document.body ? document.body.scrollWidth : 0)"));
  const double documentWidth = measured.toDouble();
  // A document that fits is not enlarged. A measurement that failed reads as 0 and also ends here
  // with the scale 1.
  if (!ScaleToFit || widthPixels <= 0 || documentWidth <= widthPixels) return 1.0;
  return widthPixels / documentWidth;
}

QByteArray THtml2Pdf::Print(double scale) {
  // Waiting for this script makes sure the zoom is set before printing starts. The fixed format
  // with four decimals always writes a "." and no exponent, as CSS expects.
  RunPageScript(*viewer_.page(), QStringLiteral("document.documentElement.style.zoom = '%1'; true")
                                     .arg(QString::number(scale, 'f', 4)));
  const QPageLayout layout(QPageSize(paper_), landscape_ ? QPageLayout::Landscape : QPageLayout::Portrait,
                           QMarginsF(MarginLeft * 10, MarginTop * 10, MarginRight * 10, MarginBottom * 10),
                           QPageLayout::Millimeter);
  // The bytes stay empty when the engine fails or the wait runs out; Execute turns that into an
  // exception.
  auto answer = std::make_shared<TEngineAnswer<QByteArray>>();
  viewer_.page()->printToPdf([answer](const QByteArray& bytes) { answer->Set(bytes); }, layout);
  return WaitForAnswer(answer);
}

QByteArray THtml2Pdf::Execute() {
  QPageSize size(paper_);
  QSizeF paper = size.size(QPageSize::Point);
  // The margins must be taken from the side that will be the width: A4 in landscape turns from 595
  // by 842 points into 842 by 595.
  if (landscape_ != (paper.width() > paper.height())) paper.transpose();
  const double printableWidth = paper.width() - (MarginLeft + MarginRight) * kPointsPerCm;
  const QByteArray printed = Print(ScaleForWidth(printableWidth));
  if (printed.isEmpty()) throw ETolvaException(TError::Err_report_create, {"HTML to PDF: the page printed nothing"});
  // With neither a number nor a footer to draw, the engine's PDF is returned unchanged and the
  // qpdf pass is left out.
  if (!PrintPageNumber && FooterText.empty()) return printed;
  return NumberPages(printed);
}

namespace {

// One page of text per printed page, each page the size of its printed page.
QByteArray PageTextOverlay(const std::vector<QSizeF>& pages, const THtml2Pdf& settings) {
  QByteArray bytes;
  QBuffer out(&bytes);
  out.open(QIODevice::WriteOnly);
  QPdfWriter writer(&out);
  writer.setResolution(72);  // one unit is one point
  writer.setPageMargins(QMarginsF(0, 0, 0, 0));
  QPainter painter;
  const double left = settings.MarginLeft * kPointsPerCm;
  const double right = settings.MarginRight * kPointsPerCm;
  const double bottom = settings.MarginBottom * kPointsPerCm;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    // A page size applies to the page started next, so it is set before begin opens the first page
    // and before each newPage.
    writer.setPageSize(QPageSize(pages[i], QPageSize::Point));
    if (i == 0) {
      // The empty result tells NumberPages that no overlay could be made.
      if (!painter.begin(&writer)) return {};
    } else {
      writer.newPage();
    }
    // Baseline 9 points below the bottom margin's edge, measured from the page's bottom.
    const double baseline = pages[i].height() - (bottom - 9);
    if (settings.PrintPageNumber) {
      QFont font(QString::fromLatin1(kPageTextFamily));
      font.setPointSizeF(kNumberFontPoints);
      painter.setFont(font);
      const QString text = QString::fromStdString(
          FormatPageNumber(settings.PageNumberText, static_cast<int>(i) + 1, static_cast<int>(pages.size())));
      // The text is measured for the writer's own resolution, so its width is in points like the
      // page. A text 20 points wide in a printable width of 538.3 starts 259.15 points right of
      // the left margin.
      const double width = QFontMetricsF(font, &writer).horizontalAdvance(text);
      const double printable = pages[i].width() - left - right;
      painter.drawText(QPointF(left + (printable - width) / 2, baseline), text);
    }
    if (!settings.FooterText.empty()) {
      QFont font(QString::fromLatin1(kPageTextFamily));
      font.setPointSizeF(kFooterFontPoints);
      painter.setFont(font);
      painter.drawText(QPointF(left, baseline), QString::fromStdString(settings.FooterText));
    }
  }
  // Ending the painter completes the PDF in bytes; before that the document is unfinished.
  painter.end();
  return bytes;
}

// The overlay's page size and the rectangle it is placed into both come from this box, so the
// texts land at their drawn size.
QPDFObjectHandle::Rectangle PageBox(QPDFPageObjectHelper& page) {
  return page.getMediaBox().getArrayAsRectangle();
}

}  // namespace

QByteArray THtml2Pdf::NumberPages(const QByteArray& pdf) const {
  try {
    QPDF document;
    // qpdf reads from this memory without copying it, so pdf must stay unchanged until the
    // document has been written. The same holds for overlayBytes below.
    document.processMemoryFile("printed page", pdf.constData(), static_cast<size_t>(pdf.size()));
    std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(document).getAllPages();
    std::vector<QSizeF> sizes;
    for (QPDFPageObjectHelper& page : pages) {
      const QPDFObjectHandle::Rectangle box = PageBox(page);
      // The size is the difference of the corners, because a media box need not start at 0,0.
      sizes.emplace_back(box.urx - box.llx, box.ury - box.lly);
    }
    const QByteArray overlayBytes = PageTextOverlay(sizes, *this);
    if (overlayBytes.isEmpty()) throw ETolvaException(TError::Err_report_create, {"HTML to PDF: page numbers"});
    QPDF overlay;
    overlay.processMemoryFile("page texts", overlayBytes.constData(), static_cast<size_t>(overlayBytes.size()));
    std::vector<QPDFPageObjectHelper> texts = QPDFPageDocumentHelper(overlay).getAllPages();
    for (std::size_t i = 0; i < pages.size() && i < texts.size(); ++i) {
      // The copied form may still draw its stream data from overlay, which therefore has to live
      // until the writer has run.
      QPDFObjectHandle form = document.copyForeignObject(texts[i].getFormXObjectForPage());
      // Passing true gives the page its own copy of resources it shares with others, so the name
      // added below does not appear on other pages.
      QPDFObjectHandle resources = pages[i].getAttribute("/Resources", true);
      int suffix = 1;
      // The name must not meet one the engine already used on this page, or the printed content
      // would draw the overlay instead of its own object.
      const std::string name = resources.getUniqueResourceName("/Fx", suffix);
      const std::string placed = pages[i].placeFormXObject(form, name, PageBox(pages[i]));
      if (placed.empty()) continue;
      // Makes sure an /XObject dictionary exists before the form is entered; entries already there
      // are kept.
      resources.mergeResources(QPDFObjectHandle::parse("<< /XObject << >> >>"));
      resources.getKey("/XObject").replaceKey(name, form);
      // The printed content keeps its own graphics state; the texts go on top.
      pages[i].addPageContents(document.newStream("q\n"), true);
      // The leading newline keeps "Q" apart from the last token of the printed content.
      pages[i].addPageContents(document.newStream("\nQ\n" + placed), false);
    }
    QPDFWriter writer(document);
    writer.setOutputMemory();
    writer.write();
    const std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
    // Copies the bytes, since the buffer is released when this function returns.
    return QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()), static_cast<qsizetype>(buffer->getSize()));
  } catch (const ETolvaException&) {
    throw;
  } catch (const std::exception& e) {
    // Errors raised by qpdf leave as ETolvaException too, so callers of Execute have one type to
    // catch.
    throw ETolvaException(TError::Err_report_create, {"HTML to PDF", e.what()});
  }
}
