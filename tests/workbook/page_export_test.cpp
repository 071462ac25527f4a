// Exports read back: PDFs through poppler (page count, text of cells, header and
// footer fields, bookmarks, embedded fonts), page images against reference images,
// the hooks for watermark and progress, parallel exports and the text export.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <future>

#include "foundation/tolva_exception.h"
#include "support/gui_application.h"
#include "workbook/pdf_tools.h"
#include "workbook/page_image.h"
#include "workbook/pdf_export.h"
#include "workbook/sample_documents.h"
#include "workbook/text_export.h"

using namespace workbook;

namespace {

class PageExport : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::GuiApplication();
    ASSERT_TRUE(dir_.isValid());
  }
  std::string path(const char* name) const { return dir_.filePath(QString::fromUtf8(name)).toStdString(); }

  static std::string run(const QString& program, QStringList args) { return pdf_tools::run(program, args); }
  static std::string pdfText(const std::string& file, int page = 0) { return pdf_tools::text(file, page); }
  static int pdfPages(const std::string& file) { return pdf_tools::pages(file); }

  QTemporaryDir dir_;
};

// Sheets of a small document with Czech texts, a hidden sheet and header fields.
Workbook twoSheets() {
  Workbook book = samples::productList(120);
  Sheet& second = book.addSheet("Druhý list");
  second.setText(1, 1, "Příliš žluťoučký kůň úpěl ďábelské ódy");
  second.setNumber(2, 1, 1234567.891);
  Style money;
  money.numberFormat = "#,##0.00 \"Kč\"";
  second.setStyle(2, 1, money);
  second.setColumnWidth(1, 50);
  second.headerFooter().oddFooter = "&LList &A&RStrana &P z &N";
  Sheet& hidden = book.addSheet("Skrytý");
  hidden.setText(1, 1, "tajné");
  hidden.setVisibility(SheetVisibility::Hidden);
  return book;
}

}  // namespace

TEST_F(PageExport, PdfHoldsEveryCellHeaderFooterBookmarksAndEmbeddedFonts) {
  Workbook book = twoSheets();
  const DocumentPages doc(book, {});
  const int listPages = doc.pagesOf(1).pageCount();
  ASSERT_GE(listPages, 3);
  std::vector<std::pair<int, int>> progress;
  int watermarked = 0;
  PdfExportOptions options;
  options.progress = [&](int page, int count) { progress.emplace_back(page, count); };
  options.afterPage = [&](QPainter& p, const QRectF& page, int) {
    ++watermarked;
    p.setPen(QColor(200, 0, 0, 60));
    p.drawLine(page.topLeft(), page.bottomRight());
  };
  const std::string file = path("doc.pdf");
  exportPdfFile(book, file, options);

  EXPECT_EQ(pdfPages(file), listPages + 1);
  EXPECT_EQ(watermarked, listPages + 1);
  ASSERT_EQ(progress.size(), static_cast<std::size_t>(listPages + 1));
  EXPECT_EQ(progress.back(), std::pair(listPages + 1, listPages + 1));

  // Every data row of the list is on some page; the header row repeats on each page.
  const std::string all = pdfText(file);
  for (const char* cas : samples::kCas) {
    std::size_t n = 0;
    for (auto at = all.find(cas); at != std::string::npos; at = all.find(cas, at + 1)) ++n;
    EXPECT_EQ(n, 10u) << cas;
  }
  EXPECT_NE(all.find("Hydroxid sodný – roztok 50 %"), std::string::npos);
  EXPECT_NE(all.find("7664-93-9"), std::string::npos);
  EXPECT_NE(all.find("1 251,75"), std::string::npos);  // 1234.5 + 17.25 in Czech form
  EXPECT_NE(all.find("2.2.2026"), std::string::npos);
  for (int page = 1; page <= listPages; ++page) {
    const std::string text = pdfText(file, page);
    EXPECT_NE(text.find("Název výrobku"), std::string::npos) << "page " << page;
    EXPECT_NE(text.find("Seznam chemických výrobků"), std::string::npos) << "page " << page;
    // Pages count through the whole document.
    EXPECT_NE(text.find("Strana " + std::to_string(page) + " z " + std::to_string(listPages + 1)), std::string::npos)
        << "page " << page;
  }
  const std::string last = pdfText(file, listPages + 1);
  EXPECT_NE(last.find("Příliš žluťoučký kůň úpěl ďábelské ódy"), std::string::npos);
  EXPECT_NE(last.find("1 234 567,89 Kč"), std::string::npos);
  EXPECT_NE(last.find("List Druhý list"), std::string::npos);
  EXPECT_NE(last.find("Strana " + std::to_string(listPages + 1) + " z " + std::to_string(listPages + 1)),
            std::string::npos);
  EXPECT_EQ(all.find("tajné"), std::string::npos);  // hidden sheets are not printed

  // Every font is embedded (a subset).
  const std::string fonts = run("pdffonts", {QString::fromStdString(file)});
  std::size_t lines = 0;
  for (std::size_t at = fonts.find('\n', fonts.find("-----")); at != std::string::npos && at + 1 < fonts.size();
       at = fonts.find('\n', at + 1)) {
    const std::string line = fonts.substr(at + 1, fonts.find('\n', at + 1) - at - 1);
    if (line.empty()) continue;
    ++lines;
    EXPECT_NE(line.find(" yes "), std::string::npos) << line;
  }
  EXPECT_GE(lines, 1u);
  EXPECT_NE(fonts.find("Carlito"), std::string::npos) << fonts;

  // One bookmark per printed sheet, pointing at its first page.
  const std::string xml = run("pdftohtml", {"-xml", "-i", "-stdout", "-q", QString::fromStdString(file)});
  EXPECT_NE(xml.find("<item page=\"1\">Seznam výrobků</item>"), std::string::npos) << xml.substr(0, 400);
  EXPECT_NE(xml.find("<item page=\"" + std::to_string(listPages + 1) + "\">Druhý list</item>"), std::string::npos);
  EXPECT_EQ(xml.find(">Skrytý<"), std::string::npos);
}

TEST_F(PageExport, ActiveSheetAloneAndEmptyDocument) {
  Workbook book = twoSheets();
  book.setActiveSheet(2);
  PdfExportOptions options;
  options.sheets.choice = SheetChoice::Active;
  const std::string file = path("active.pdf");
  exportPdfFile(book, file, options);
  EXPECT_EQ(pdfPages(file), 1);

  Workbook empty;
  empty.addSheet("Prázdný");
  std::vector<std::pair<int, int>> progress;
  options.sheets = {};
  options.progress = [&](int page, int count) { progress.emplace_back(page, count); };
  exportPdfFile(empty, path("empty.pdf"), options);
  EXPECT_EQ(pdfPages(path("empty.pdf")), 1);
  EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{0, 0}}));

  // A folder that does not exist: an error, and no file.
  try {
    exportPdfFile(book, path("missing/out.pdf"), {});
    ADD_FAILURE() << "no error";
  } catch (const ETolvaException& e) {
    EXPECT_EQ(e.Code(), static_cast<int>(TError::Err_report_create));
  }
  EXPECT_FALSE(QFile::exists(QString::fromStdString(path("missing/out.pdf"))));
}

// Documents of different workbooks are exported on worker threads at once, and each
// comes out as it does alone.
TEST_F(PageExport, ParallelExportsOnWorkerThreads) {
  const auto exportOne = [this](int k) {
    Workbook book = k % 2 ? samples::productList(60 + 10 * k) : samples::wideReport(40 + 10 * k);
    const std::string file = path(("parallel" + std::to_string(k) + ".pdf").c_str());
    exportPdfFile(book, file, {});
    return std::pair(file, DocumentPages(book, {}).pageCount());
  };
  std::vector<std::future<std::pair<std::string, int>>> runs;
  for (int k = 0; k < 4; ++k) runs.push_back(std::async(std::launch::async, exportOne, k));
  for (auto& r : runs) {
    auto [file, pages] = r.get();
    EXPECT_EQ(pdfPages(file), pages) << file;
    EXPECT_NE(pdfText(file, 1).find("Strana 1 z"), std::string::npos) << file;
  }
}

// The sample pages at preview resolution against stored reference images. Set
// TOLVA_UPDATE_REFERENCES=1 to write the references again after a deliberate change.
TEST_F(PageExport, PageImagesMatchTheirReferences) {
  struct Case {
    const char* name;
    Workbook book;
  };
  Case cases[] = {{"list", samples::productList(60)}, {"card", samples::productCard()}, {"report", samples::wideReport(30)}};
  PageFields fields;
  fields.printed = QDateTime(QDate(2026, 12, 14), QTime(8, 0));
  const bool update = qEnvironmentVariableIsSet("TOLVA_UPDATE_REFERENCES");
  for (auto& c : cases) {
    const DocumentPages doc(c.book, {});
    ASSERT_GE(doc.pageCount(), 1) << c.name;
    const QImage image = renderPageImage(doc, 0, 96, fields);
    const QString reference = QStringLiteral(TOLVA_SOURCE_DIR "/tests/workbook/data/page_%1.png").arg(c.name);
    if (update) {
      ASSERT_TRUE(image.save(reference));
      continue;
    }
    QImage expected(reference);
    ASSERT_FALSE(expected.isNull()) << reference.toStdString();
    expected = expected.convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(image.size(), expected.size()) << c.name;
    // Anti-aliasing may differ by a shade; layout faults change whole areas.
    long long differing = 0;
    for (int y = 0; y < image.height(); ++y) {
      const auto* a = reinterpret_cast<const QRgb*>(image.constScanLine(y));
      const auto* b = reinterpret_cast<const QRgb*>(expected.constScanLine(y));
      for (int x = 0; x < image.width(); ++x)
        if (std::abs(qGray(a[x]) - qGray(b[x])) > 48) ++differing;
    }
    EXPECT_LT(differing, image.width() * image.height() / 500) << c.name;
  }
}

// Pages that repeat one wrapped text in one style, in a wide column on the first pages and
// in a narrow one on the last: a text laid out for one width must not be drawn in another.
Workbook repeatedWrappedTexts() {
  Workbook book;
  Sheet& s = book.addSheet("Sklady");
  Style wrapped;
  wrapped.alignment.wrapText = true;
  s.setColumnWidth(1, 8);
  s.setColumnWidth(2, 30);
  s.setColumnWidth(3, 12);
  for (int r = 1; r <= 150; ++r) {
    const int c = r <= 75 ? 2 : 1;
    s.setText(r, c, "Hořlavé kapaliny a páry, kategorie 2");
    s.setStyle(r, c, wrapped);
    s.setText(r, 3, r % 40 == 0 ? "Uchovávejte mimo dosah tepla a otevřeného ohně" : "kg");
    s.setStyle(r, 3, wrapped);
    s.setRowHeight(r, 40);
  }
  return book;
}

QImage drawnPage(const DocumentPages& doc, int page, PageDrawCache* cache) {
  const PaperSize paper = doc.paperOf(page);
  QImage image(static_cast<int>(paper.width), static_cast<int>(paper.height), QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  doc.draw(painter, page, {}, {}, cache);
  return image;
}

// A PDF draws its pages with texts laid out on earlier pages: the same pages as drawn alone.
TEST_F(PageExport, PagesDrawnWithKeptLayoutsEqualPagesDrawnAlone) {
  struct Case {
    const char* name;
    Workbook book;
  };
  Case cases[] = {{"repeated wrapped texts", repeatedWrappedTexts()},
                  {"list", samples::productList(200)},
                  {"report", samples::wideReport(120)}};
  for (auto& c : cases) {
    const DocumentPages doc(c.book, {});
    ASSERT_GE(doc.pageCount(), 2) << c.name;
    PageDrawCache cache;
    for (int page = 0; page < doc.pageCount(); ++page)
      EXPECT_TRUE(drawnPage(doc, page, &cache) == drawnPage(doc, page, nullptr)) << c.name << ", page " << page + 1;
  }
}

namespace {

// One text in cells of every alignment and colour, some in fonts of their own,
// underlined, wrapped, running over empty neighbours or cut by full ones.
Workbook alignedTexts() {
  Workbook book;
  Sheet& s = book.addSheet("Zarovnání");
  for (int c = 1; c <= 5; ++c) s.setColumnWidth(c, 8 + 4 * c);  // one style in columns of every width
  const HorizontalAlignment aligns[] = {HorizontalAlignment::Left, HorizontalAlignment::Center,
                                        HorizontalAlignment::Right, HorizontalAlignment::General};
  for (int r = 1; r <= 120; ++r) {
    for (int c = 1; c <= 4; ++c) {
      Style st;
      st.alignment.horizontal = aligns[(r + c) % 4];
      if (r % 3 == 0) st.font.color = Color::rgb(0xC00000);
      if (r % 7 == 0) st.font.bold = true;
      if (r % 11 == 0) st.font.underline = Underline::Single;
      if (r % 13 == 0) st.alignment.wrapText = true;
      s.setText(r, c, c == 4 && r % 5 == 0 ? "Sklad 7 – žíravé látky ve skříni" : "Sklad 7");
      s.setStyle(r, c, st);
    }
    if (r % 2) s.setNumber(r, 5, r * 1.25);
  }
  return book;
}

// The pages of a PDF, each as a grey picture.
std::vector<QByteArray> pdfPictures(const std::string& file, const QString& prefix) {
  std::vector<QByteArray> pictures;
  pdf_tools::run("pdftoppm", {"-r", "100", "-gray", QString::fromStdString(file), prefix});
  const QFileInfo at(prefix);
  for (const QFileInfo& f : QDir(at.path()).entryInfoList({at.fileName() + "*.pgm"}, QDir::Files, QDir::Name)) {
    QFile picture(f.filePath());
    if (picture.open(QIODevice::ReadOnly)) pictures.push_back(picture.readAll());
  }
  return pictures;
}

std::string pdfDrawn(const Workbook& book, const std::string& file, bool textsInRuns) {
  const DocumentPages doc(book, {});
  QPdfWriter writer(QString::fromStdString(file));
  writer.setResolution(1200);
  writer.setPageLayout(doc.pageLayoutOf(0));
  QPainter painter(&writer);
  PageDrawCache cache(textsInRuns);
  for (int i = 0; i < doc.pageCount(); ++i) {
    if (i > 0) writer.newPage();
    painter.save();
    painter.scale(1200 / 72.0, 1200 / 72.0);
    doc.draw(painter, i, {}, {}, &cache);
    painter.restore();
  }
  painter.end();
  return file;
}

}  // namespace

// A PDF gets one-line texts as glyph runs per font and colour: its pages look as
// pages whose texts were drawn one by one, and hold the same text.
TEST_F(PageExport, TextsDrawnInRunsEqualTextsDrawnOneByOne) {
  struct Case {
    const char* name;
    Workbook book;
  };
  Case cases[] = {{"aligned texts", alignedTexts()}, {"list", samples::productList(120)}};
  for (auto& c : cases) {
    const std::string runs = pdfDrawn(c.book, path("runs.pdf"), true);
    const std::string single = pdfDrawn(c.book, path("single.pdf"), false);
    EXPECT_EQ(pdfText(runs), pdfText(single)) << c.name;
    const auto a = pdfPictures(runs, dir_.filePath("runs"));
    const auto b = pdfPictures(single, dir_.filePath("single"));
    ASSERT_GE(a.size(), 2u) << c.name;
    ASSERT_EQ(a.size(), b.size()) << c.name;
    for (std::size_t p = 0; p < a.size(); ++p) EXPECT_TRUE(a[p] == b[p]) << c.name << ", page " << p + 1;
    for (const QString& f : QDir(dir_.path()).entryList({"*.pgm"})) QFile::remove(dir_.filePath(f));
  }
}

namespace {

// An opaque square of one colour, as PNG bytes.
ImageBytes squarePng(QColor colour) {
  QImage image(8, 8, QImage::Format_RGB32);
  image.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return makeImageBytes(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

Picture pictureAt(const ImageBytes& bytes, int row, int heightPixels) {
  Picture p;
  p.bytes = bytes;
  p.row = row;
  p.column = 2;
  p.width = 40;
  p.height = heightPixels;
  return p;
}

// A list of 180 rows of 20 pixels over several pages.
Workbook listRows() {
  Workbook book;
  Sheet& s = book.addSheet("Sklad");
  s.setColumnWidth(2, 12);
  for (int r = 1; r <= 180; ++r) {
    s.setText(r, 1, std::to_string(r));
    s.setRowHeight(r, 15);
  }
  return book;
}

}  // namespace

// Pictures on many rows of many pages, more of them than any small cache holds: the PDF
// holds each picture once however often it is drawn.
TEST_F(PageExport, PdfHoldsEachPictureOnceHoweverManyCellsShowIt) {
  struct Case {
    int pictures, rowsEach;
  } cases[] = {{1, 150}, {40, 4}};
  for (const auto& c : cases) {
    Workbook book = listRows();
    for (int k = 0; k < c.pictures; ++k) {
      const ImageBytes bytes = squarePng(QColor::fromHsv(k * 359 / c.pictures, 200, 200));
      for (int n = 0; n < c.rowsEach; ++n) book.sheet(1).addPicture(pictureAt(bytes, 1 + n * c.pictures + k, 16));
    }
    ASSERT_GE(DocumentPages(book, {}).pageCount(), 3);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    exportPdf(book, out, {});
    EXPECT_EQ(out.data().count("/Subtype /Image"), c.pictures) << c.pictures << " pictures";
  }
}

// A picture anchored on an earlier page shows on the next page as far as it reaches.
TEST_F(PageExport, PicturesReachingOverAPageBreakShowOnTheNextPage) {
  struct Case {
    int rowsBefore, heightRows;  // the anchor before page 2's first row; the picture's height
    bool shown;
  } cases[] = {{1, 3, true}, {3, 4, true}, {3, 3, false}, {5, 2, false}, {-60, 2, false}};
  const Workbook plain = listRows();
  const DocumentPages plainPages(plain, {});
  ASSERT_GE(plainPages.pageCount(), 3);
  const int firstRow = plainPages.pagesOf(1).pages[1].firstRow;
  const QImage plainPage = drawnPage(plainPages, 1, nullptr);
  const ImageBytes bytes = squarePng(Qt::darkGreen);
  for (const auto& c : cases) {
    Workbook book = listRows();
    book.sheet(1).addPicture(pictureAt(bytes, firstRow - c.rowsBefore, c.heightRows * 20));
    const DocumentPages doc(book, {});
    ASSERT_EQ(doc.pagesOf(1).pages[1].firstRow, firstRow);
    PageDrawCache cache;
    EXPECT_EQ(drawnPage(doc, 1, &cache) != plainPage, c.shown) << c.rowsBefore << " rows before, " << c.heightRows;
  }
}

TEST(TextExport, RowsOfTheirOwnLengthBomTabsAndCrLf) {
  Workbook book;
  Sheet& s = book.addSheet("S");
  s.setText(1, 1, "a");
  s.setNumber(1, 2, 1.5);
  s.setText(1, 3, "č");
  s.setDate(2, 1, 46000);
  s.setFormula(2, 3, "1+1", CellValue::fromNumber(2));
  Style framed;
  framed.borders.top.style = BorderStyle::Thin;
  s.setStyle(3, 1, framed);  // a row whose only cell has no value
  s.setRowHeight(4, 30);     // a row without cells ends the sheet
  EXPECT_EQ(tabSeparatedText(s), "\xEF\xBB\xBF" "a\t1.5\t\xC4\x8D\r\n46000\t\t2\r\n\r\n");

  QTemporaryDir dir;
  const std::string file = dir.filePath("out.txt").toStdString();
  writeTabSeparatedText(s, file);
  QFile f(QString::fromStdString(file));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll().toStdString(), tabSeparatedText(s));
  const std::string missing = dir.filePath("no/such/folder.txt").toStdString();
  EXPECT_THROW(writeTabSeparatedText(s, missing), ETolvaException);
  EXPECT_FALSE(QFile::exists(QString::fromStdString(missing)));
}

// A list's first rows hold only its layout (column widths): the text starts
// with the first row that has a value, and an empty sheet gives the mark alone.
TEST(TextExport, LeadingRowsWithoutValuesAreLeftOut) {
  Workbook book;
  Sheet& s = book.addSheet("S");
  Style framed;
  framed.borders.top.style = BorderStyle::Thin;
  s.setStyle(1, 1, framed);
  s.setRowHeight(2, 0);
  s.setText(3, 1, "Název");
  s.setText(4, 1, "Aceton");
  EXPECT_EQ(tabSeparatedText(s), "\xEF\xBB\xBF" "N\xC3\xA1zev\r\nAceton");
  EXPECT_EQ(tabSeparatedText(book.addSheet("Empty")), "\xEF\xBB\xBF");
}
