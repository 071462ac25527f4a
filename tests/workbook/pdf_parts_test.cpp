// A PDF drawn in runs of pages on several threads and joined: the same pages, text,
// bookmarks and progress as drawn on one; a stop on any thread ends them all;
// parts that are no PDF of ours are refused.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <atomic>

#include "foundation/tolva_exception.h"
#include "support/gui_application.h"
#include "workbook/pdf_export.h"
#include "workbook/pdf_join.h"
#include "workbook/pdf_tools.h"
#include "workbook/sample_documents.h"

using namespace workbook;

namespace {

// Each test gets a fixture of its own and so an empty directory, removed with it; files of one
// name in two tests never meet.
class PdfParts : public ::testing::Test {
 protected:
  // Laying out and drawing text in Qt needs a QGuiApplication, so it comes before any export. A
  // failed assert here keeps the test body from running.
  void SetUp() override {
    testing_support::GuiApplication();
    ASSERT_TRUE(dir_.isValid());
  }
  std::string path(const QString& name) const { return dir_.filePath(name).toStdString(); }

  // The pages as grey pictures.
  std::vector<QByteArray> pictures(const std::string& file, const QString& prefix) const {
    // pdftoppm writes one file a page and pads the page numbers to equal width, so sorting by name
    // gives page order. The pattern takes in any picture whose name starts with the prefix, so
    // callers pass one that no earlier picture begins with.
    pdf_tools::run("pdftoppm", {"-r", "60", "-gray", QString::fromStdString(file), dir_.filePath(prefix)});
    std::vector<QByteArray> out;
    for (const QFileInfo& f : QDir(dir_.path()).entryInfoList({prefix + "*.pgm"}, QDir::Files, QDir::Name)) {
      QFile picture(f.filePath());
      // A picture that cannot be opened is left out, which shows as a wrong count in the callers'
      // size checks.
      if (picture.open(QIODevice::ReadOnly)) out.push_back(picture.readAll());
    }
    return out;
  }

  QTemporaryDir dir_;
};

// A list over two sheets with page fields in the footer and a second sheet of its own.
Workbook listOfTwoSheets() {
  Workbook book = samples::productList(260);
  Sheet& second = book.addSheet("Druhý list");
  second.setText(1, 1, "Příliš žluťoučký kůň úpěl ďábelské ódy");
  // The page number and count make the footer depend on the whole document: a part counting from
  // its own first page would give other text.
  second.headerFooter().oddFooter = "&LList &A&RStrana &P z &N";
  return book;
}

// Belongs to no exception hierarchy, so catching it proves that the thrown object itself reached
// the caller, also from a worker.
struct Cancelled {};

struct Exported {
  std::string file;
  std::vector<std::pair<int, int>> progress;
  int hooks = 0;
};

Exported exportInParts(const Workbook& book, const std::string& file, int parts) {
  Exported out{file, {}, 0};
  // Atomic because the hook may run on several threads at once; shared so that the counter lives
  // as long as any copy of the hook.
  auto hooks = std::make_shared<std::atomic<int>>(0);
  PdfExportOptions options;
  options.parts = parts;
  options.bookmarkText = "Začátek";
  // Appends to a plain vector without a lock, so it relies on progress being reported from one
  // thread at a time.
  options.progress = [&out](int page, int count) { out.progress.emplace_back(page, count); };
  options.afterPage = [hooks](QPainter& p, const QRectF& page, int) {
    ++*hooks;
    // The translucent diagonal leaves a mark of the hook on the page, so the picture comparison
    // covers it too.
    p.setPen(QColor(200, 0, 0, 60));
    p.drawLine(page.topLeft(), page.bottomRight());
  };
  exportPdfFile(book, file, options);
  out.hooks = hooks->load();
  return out;
}

QByteArray smallPdf(const QString& text) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QPdfWriter writer(&buffer);
  QPainter painter(&writer);
  painter.drawText(QPointF(100, 100), text);
  // Ending the painter makes the writer put out the cross-reference table and trailer; before that
  // the bytes are no complete PDF.
  painter.end();
  return bytes;
}

}  // namespace

TEST_F(PdfParts, PagesDrawnInPartsEqualPagesDrawnOnOneThread) {
  const Workbook book = listOfTwoSheets();
  const int pages = DocumentPages(book, {}).pageCount();
  // With six pages or more, two and three parts can hold several pages each; the last case below
  // asks for as many parts as pages.
  ASSERT_GE(pages, 6);
  const Exported one = exportInParts(book, path("one.pdf"), 1);
  const std::string oneText = pdf_tools::text(one.file);
  const auto onePictures = pictures(one.file, "one");
  const std::string oneMarks = pdf_tools::run("pdftohtml", {"-xml", "-i", "-stdout", "-q", QString::fromStdString(one.file)});
  ASSERT_EQ(static_cast<int>(onePictures.size()), pages);
  std::vector<std::pair<int, int>> inOrder;
  for (int p = 1; p <= pages; ++p) inOrder.emplace_back(p, pages);
  for (int parts : {2, 3, pages}) {
    const QString name = QStringLiteral("parts%1").arg(parts);
    const Exported split = exportInParts(book, path(name + ".pdf"), parts);
    EXPECT_EQ(pdf_tools::pages(split.file), pages) << parts << " parts";
    EXPECT_EQ(pdf_tools::text(split.file), oneText) << parts << " parts";
    const auto splitPictures = pictures(split.file, name);
    ASSERT_EQ(splitPictures.size(), onePictures.size()) << parts << " parts";
    for (std::size_t p = 0; p < onePictures.size(); ++p)
      EXPECT_TRUE(splitPictures[p] == onePictures[p]) << parts << " parts, page " << p + 1;
    // Bookmarks point at the same pages: the outline follows the joined page tree.
    EXPECT_EQ(pdf_tools::run("pdftohtml", {"-xml", "-i", "-stdout", "-q", QString::fromStdString(split.file)}),
              oneMarks)
        << parts << " parts";
    // Parts may finish in any order, yet progress must read (1, n), (2, n) up to (n, n), as on one
    // thread.
    EXPECT_EQ(split.progress, inOrder) << parts << " parts";
    EXPECT_EQ(split.hooks, pages) << parts << " parts";
    // Every part embeds its fonts.
    const std::string fonts = pdf_tools::run("pdffonts", {QString::fromStdString(split.file)});
    // Skips pdffonts' heading: the search starts at the line end after the dashes, and each line
    // below describes one font.
    for (std::size_t at = fonts.find('\n', fonts.find("-----")); at != std::string::npos && at + 1 < fonts.size();
         at = fonts.find('\n', at + 1)) {
      // The line lies between two line ends: with these at 80 and 120 it is 39 characters from 81.
      // Without a second one the length is huge and substr stops at the end of the text.
      const std::string line = fonts.substr(at + 1, fonts.find('\n', at + 1) - at - 1);
      if (!line.empty()) {
        EXPECT_NE(line.find(" yes "), std::string::npos) << line;
      }
    }
  }
  EXPECT_EQ(one.progress, inOrder);
}

// A stop on the exporting thread (a cancel from the progress) or on a worker (a hook
// that throws on the last page, the time limit) ends every part, and no file is written.
TEST_F(PdfParts, AStopOnAnyThreadEndsTheExport) {
  const Workbook book = listOfTwoSheets();
  const int pages = DocumentPages(book, {}).pageCount();
  enum class Stop { Progress, LastPageHook, TimeLimit };
  struct Case {
    const char* name;
    Stop stop;
    const char* expected;
  } cases[] = {{"cancelled on page 2", Stop::Progress, "cancelled"},
               {"hook throws on the last page", Stop::LastPageHook, "cancelled"},
               {"time limit", Stop::TimeLimit, "error"}};
  for (const auto& c : cases) {
    PdfExportOptions options;
    options.parts = 3;
    // Zero seconds leave no time for drawing, so the stop needs no slow document.
    if (c.stop == Stop::TimeLimit) options.timeLimitSeconds = 0;
    if (c.stop == Stop::Progress)
      options.progress = [](int page, int) {
        if (page == 2) throw Cancelled{};
      };
    if (c.stop == Stop::LastPageHook)
      options.afterPage = [pages](QPainter&, const QRectF&, int page) {
        if (page == pages) throw Cancelled{};
      };
    // All cases share this path, so a file left behind by one would also fail the next.
    const std::string file = path(QStringLiteral("stopped.pdf"));
    // Stays as it is when the export returns normally, and so matches no expected outcome.
    std::string stopped = "no stop";
    try {
      exportPdfFile(book, file, options);
    } catch (const Cancelled&) {
      stopped = "cancelled";
    } catch (const ETolvaException& e) {
      stopped = e.Code() == static_cast<int>(TError::Err_report_create) ? "error" : "other error";
    }
    EXPECT_EQ(stopped, c.expected) << c.name;
    EXPECT_FALSE(QFile::exists(QString::fromStdString(file))) << c.name;
  }
}

TEST_F(PdfParts, JoinedPartsHoldTheirPagesAndBadPartsAreRefused) {
  const QByteArray a = smallPdf("první"), b = smallPdf("druhá");
  // The same part given twice holds identical objects, and each copy must still give a page of its
  // own, here pages 1 and 3.
  const QByteArray joined = joinPdfParts({a, b, a});
  QFile file(QString::fromStdString(path(QStringLiteral("joined.pdf"))));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(joined);
  // Closing flushes the buffered bytes to disk, where the poppler tools read them.
  file.close();
  EXPECT_EQ(pdf_tools::pages(file.fileName().toStdString()), 3);
  for (int page = 1; page <= 3; ++page)
    EXPECT_NE(pdf_tools::text(file.fileName().toStdString(), page).find(page == 2 ? "druhá" : "první"),
              std::string::npos)
        << "page " << page;

  // Keeps the ending but drops the second half before it. In a file of 10000 bytes with its table
  // at 9000, startxref would still say 9000 while the data now ends soon after 5000.
  const QByteArray cut = a.left(a.size() / 2) + a.mid(a.lastIndexOf("startxref"));
  QByteArray noRoot = a;
  // The new name has the same length, so all offsets stay right and just the reference to the
  // catalogue is gone.
  noRoot.replace("/Root", "/Roof");
  struct Case {
    const char* name;
    QByteArray part;
  } cases[] = {{"empty", {}}, {"no PDF", "Dobrý den"}, {"cut in the middle", cut}, {"no catalogue", noRoot}};
  for (const auto& c : cases) {
    try {
      // The good part comes first, so the refusal must come from the second one.
      joinPdfParts({a, c.part});
      ADD_FAILURE() << c.name << ": no error";
    } catch (const ETolvaException& e) {
      EXPECT_EQ(e.Code(), static_cast<int>(TError::Err_report_create)) << c.name;
    }
  }
}
