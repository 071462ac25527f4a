// HTML to PDF: the page text prepared (information paragraph out, downloaded
// images inlined), page number formats, and law pages printed through the web
// engine and read back with poppler: text, numbered pages, footer, images.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QProcess>
#include <QEventLoop>
#include <QRegularExpression>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <fstream>

#include "htmlpdf/html2pdf.h"
#include "htmlpdf/html_to_pdf.h"
#include "platform/window_messages.h"
#include "support/temp_dir.h"

namespace {

QApplication& WebApplication() {
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) return *app;
  // The engine's sandbox cannot start as root (the CI user); no GPU on the test machines.
  qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  static int argc = 1;
  static char name[] = "tolva-test";
  static char* argv[] = {name, nullptr};
  // Never destroyed: the engine's own clean-up at exit needs the application still there.
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

QString Tool(const char* tool, const QStringList& arguments) {
  QProcess run;
  run.start(QLatin1String(tool), arguments);
  run.waitForFinished(60000);
  return QString::fromUtf8(run.readAllStandardOutput());
}

int PageCount(const std::string& pdf) {
  const QString info = Tool("pdfinfo", {QString::fromStdString(pdf)});
  return QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info).captured(1).toInt();
}

// A small red picture as JPEG bytes.
std::string JpegBytes() {
  QImage image(40, 30, QImage::Format_RGB32);
  image.fill(Qt::red);
  QByteArray bytes;
  QBuffer out(&bytes);
  out.open(QIODevice::WriteOnly);
  image.save(&out, "JPG");
  return bytes.toStdString();
}

// A law text long enough for several pages, with an information paragraph and a web image.
std::string LawPage(bool withInfo, bool withImage) {
  std::string html = "<html><head><meta charset=\"utf-8\"></head><body><h1>Zákon o chemických látkách</h1>";
  if (withInfo) html += "<p class=\"info finfo\">Informace o předpisu: účinnost od 1.1.2027</p>";
  if (withImage) html += "<img src=\"https://zakony.example/obr1.jpg\" width=\"40\" height=\"30\">";
  for (int i = 1; i <= 120; ++i)
    html += "<p>§ " + std::to_string(i) + " Nebezpečné chemické látky se skladují odděleně.</p>";
  return html + "</body></html>";
}

TEST(HtmlToPdfText, InfoParagraphAndImages) {
  const TDownloadedImages images = {{"http://a.example/x.png", "PIC"}, {"http://a.example/empty.png", ""}};
  const std::string uri = "data:image/jpg;base64,UElD";
  struct TCase {
    const char* html;
    std::string expected;
  } cases[] = {
      {"<p>a</p><p class=\"finfo\">info</p><p>b</p>", "<p>a</p><p>b</p>"},
      {"<P CLASS='x finfo'>info</P>rest<p class=finfo>second</p>", "rest<p class=finfo>second</p>"},
      {"<pre class=\"finfo\">kept</pre><p class=\"finfox\">kept</p>",
       "<pre class=\"finfo\">kept</pre><p class=\"finfox\">kept</p>"},
      {"<p class=\"finfo\">never closed", "never closed"},
      {"<img width=\"5\" src=\"http://a.example/x.png\" height=\"6\">",
       "<img width=\"5\" src=\"" + uri + "\" height=\"6\">"},
      {"<IMG SRC=http://a.example/x.png>", "<IMG SRC=" + uri + ">"},
      // Not downloaded, downloaded empty, or not from the web: the address stays.
      {"<img src=\"http://a.example/y.png\"><img src=\"http://a.example/empty.png\"><img src=\"x.png\">",
       "<img src=\"http://a.example/y.png\"><img src=\"http://a.example/empty.png\"><img src=\"x.png\">"},
      {"<p>no tags to change</p><imgx src=\"http://a.example/x.png\">",
       "<p>no tags to change</p><imgx src=\"http://a.example/x.png\">"},
  };
  for (const TCase& c : cases) EXPECT_EQ(PrepareHtmlForPdf(c.html, images), c.expected) << c.html;
}

TEST(HtmlToPdfText, PageNumberFormats) {
  struct TCase {
    const char* format;
    const char* expected;
  } cases[] = {{"", "Page 1/3"}, {"%d/%d", "1/3"}, {"strana %d z %d", "strana 1 z 3"},
               // The format is text: printf's other conversions stay as they are.
               {"%s %n %d %d %d", "%s %n 1 3 %d"}};
  for (const TCase& c : cases) EXPECT_EQ(FormatPageNumber(c.format, 1, 3), c.expected) << c.format;
}

class HtmlToPdfTest : public ::testing::Test {
 protected:
  void SetUp() override { WebApplication(); }
  testing_support::TempDir dir_;
};

TEST_F(HtmlToPdfTest, LawPageWithAndWithoutInfoAndImages) {
  for (const bool withExtras : {false, true}) {
    THtmlToPdfCall call;
    call.html = LawPage(withExtras, withExtras);
    if (withExtras) call.images = {{"https://zakony.example/obr1.jpg", JpegBytes()}};
    call.targetFile = dir_ / (withExtras ? "extras.pdf" : "plain.pdf");
    call.footerText = "Tolva - evidence chemických látek";
    ASSERT_EQ(HtmlToPdf(nullptr, call, TWindowHandle()), call.targetFile);
    const int pages = PageCount(call.targetFile);
    ASSERT_GT(pages, 1) << withExtras;
    const QString text = Tool("pdftotext", {QString::fromStdString(call.targetFile), QStringLiteral("-")});
    EXPECT_TRUE(text.contains(QStringLiteral("Zákon o chemických látkách")));
    EXPECT_TRUE(text.contains(QStringLiteral("§ 120 Nebezpečné")));
    EXPECT_FALSE(text.contains(QStringLiteral("Informace o předpisu")));
    // Every page carries its number over the count, and the footer.
    for (int page = 1; page <= pages; ++page)
      EXPECT_TRUE(text.contains(QStringLiteral("%1/%2").arg(page).arg(pages))) << page;
    EXPECT_EQ(text.count(QStringLiteral("Tolva - evidence chemických látek")), pages);
    const QString images = Tool("pdfimages", {QStringLiteral("-list"), QString::fromStdString(call.targetFile)});
    EXPECT_EQ(images.count(QStringLiteral("image")) > 0, withExtras) << images.toStdString();
  }
}

TEST_F(HtmlToPdfTest, BytesWithoutTargetAndLandscape) {
  THtmlToPdfCall call;
  call.html = "<html><body><p>Krátký text</p></body></html>";
  call.landscape = true;
  const std::string pdf = HtmlToPdf(nullptr, call, TWindowHandle());
  ASSERT_EQ(pdf.substr(0, 5), "%PDF-");
  const std::string file = dir_ / "landscape.pdf";
  std::ofstream(file, std::ios::binary) << pdf;
  const QString info = Tool("pdfinfo", {QString::fromStdString(file)});
  const QRegularExpressionMatch size = QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+)")).match(info);
  ASSERT_TRUE(size.hasMatch()) << info.toStdString();
  EXPECT_GT(size.captured(1).toDouble(), size.captured(2).toDouble());
  EXPECT_EQ(PageCount(file), 1);
  EXPECT_TRUE(Tool("pdftotext", {QString::fromStdString(file), QStringLiteral("-")}).contains(QStringLiteral("1/1")));
}

// A wide table ends in "KONEC": a document wider than the printable width is
// shrunk to it when asked, cut at it otherwise; a narrow one is not enlarged.
TEST_F(HtmlToPdfTest, ScaleToFitShrinksWideDocumentsOnly) {
  QWebEngineView view;
  view.setAttribute(Qt::WA_DontShowOnScreen);
  view.show();
  const auto load = [&view](const QString& html) {
    QEventLoop loop;
    QObject::connect(view.page(), &QWebEnginePage::loadFinished, &loop, &QEventLoop::quit);
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    view.setHtml(html);
    loop.exec();
  };
  const auto printed = [this, &view](bool scale, const char* name) {
    THtml2Pdf printer(view);
    printer.ScaleToFit = scale;
    printer.PrintPageNumber = false;
    const QByteArray pdf = printer.Execute();
    const std::string file = dir_ / name;
    std::ofstream(file, std::ios::binary) << pdf.toStdString();
    return Tool("pdftotext", {QStringLiteral("-layout"), QString::fromStdString(file), QStringLiteral("-")});
  };
  load(QStringLiteral("<html><body style='margin:0'><table style='width:3000px'><tr><td>ZACATEK</td>"
                      "<td style='text-align:right'>KONEC</td></tr></table></body></html>"));
  EXPECT_TRUE(printed(true, "fit.pdf").contains(QStringLiteral("KONEC")));
  EXPECT_FALSE(printed(false, "cut.pdf").contains(QStringLiteral("KONEC")));
  // A narrow line keeps its size: it does not spread over the page.
  load(QStringLiteral("<html><body style='margin:0'><p style='font-size:12pt'>ab</p></body></html>"));
  const QString narrow = printed(true, "narrow.pdf");
  EXPECT_TRUE(narrow.contains(QStringLiteral("ab"))) << narrow.toStdString();
}

}  // namespace
