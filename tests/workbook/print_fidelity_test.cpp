// Workbooks printed as office programs print them: print areas and sheets cut to
// their used cells, no empty pages, a guard on runaway exports, column widths in the
// default font, texts running on over empty cells, pictures whole, searchable PDF
// text, page numbers through the document, the package's own colour palette and
// packages whose entry names use backslashes.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <algorithm>

#include "foundation/tolva_exception.h"
#include "support/gui_application.h"
#include "workbook/document_pages.h"
#include "workbook/number_format.h"
#include "workbook/page_image.h"
#include "workbook/page_layout.h"
#include "workbook/pdf_export.h"
#include "workbook/pdf_tools.h"
#include "workbook/workbook.h"
#include "workbook/xlsx_reader.h"
#include "workbook/xlsx_test_support.h"

using namespace workbook;

namespace {

class PrintFidelity : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::GuiApplication();
    ASSERT_TRUE(dir_.isValid());
  }
  std::string path(const std::string& name) const { return dir_.filePath(QString::fromStdString(name)).toStdString(); }
  std::string exported(const Workbook& book, const std::string& name, const PdfExportOptions& options = {}) {
    const std::string file = path(name);
    exportPdfFile(book, file, options);
    return file;
  }
  QTemporaryDir dir_;
};

// Dark pixels of a page image inside a rectangle given in points.
int darkPixels(const QImage& page, double dpi, const QRectF& points) {
  const double k = dpi / 72;
  int n = 0;
  for (int y = static_cast<int>(points.top() * k); y < static_cast<int>(points.bottom() * k); ++y)
    for (int x = static_cast<int>(points.left() * k); x < static_cast<int>(points.right() * k); ++x)
      if (x >= 0 && y >= 0 && x < page.width() && y < page.height() && qGray(page.pixel(x, y)) < 128) ++n;
  return n;
}

ImageBytes solidPng(QColor color, int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(color);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return makeImageBytes(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

}  // namespace

// Whole rows or columns as a print area print the used cells only; an area beside
// them prints nothing.
TEST(PrintedArea, PrintAreasReachNoFurtherThanTheUsedCells) {
  Workbook book;
  Sheet& s = book.addSheet("S");
  for (int r = 1; r <= 3; ++r)
    for (int c = 1; c <= 2; ++c) s.setNumber(r, c, r * 10 + c);
  struct Case {
    const char* name;  // as a workbook file writes it
    std::optional<CellRange> expected;
  } cases[] = {
      {"$1:$1048576", CellRange{1, 1, 3, 2}},
      {"$A:$XFD", CellRange{1, 1, 3, 2}},
      {"$A:$D", CellRange{1, 1, 3, 2}},
      {"$B:$B", CellRange{1, 2, 3, 2}},
      {"$2:$2", CellRange{2, 1, 2, 2}},
      {"$5:$9", std::nullopt},
  };
  for (const auto& c : cases) {
    s.pageSetup().printArea = parseRangeName(c.name);
    ASSERT_TRUE(s.pageSetup().printArea) << c.name;
    const SheetPages pages = paginate(s);
    EXPECT_EQ(pages.area, c.expected) << c.name;
    EXPECT_EQ(pages.pageCount(), c.expected ? 1 : 0) << c.name;
  }
}

// Pages that would show nothing are left out: empty merges, and the empty bands
// between far-apart cells.
TEST(PrintedArea, PagesWithNothingOnThemAreNotPrinted) {
  Workbook book;
  Sheet& merges = book.addSheet("Merges");
  merges.setText(1, 1, "Název");
  for (int r = 3; r < 3000; r += 2) merges.mergeCells({r, 1, r + 1, 3});
  EXPECT_EQ(paginate(merges).pageCount(), 1);

  Sheet& apart = book.addSheet("Apart");
  apart.setText(1, 1, "first");
  apart.setText(300, 1, "last");  // rows of 15 points: 48 a page, six bands between
  apart.setText(1, 40, "right");  // a second column band whose lower pages are empty
  const SheetPages pages = paginate(apart);
  ASSERT_EQ(pages.pageCount(), 3);
  EXPECT_EQ(pages.pages[0].firstRow, 1);
  EXPECT_EQ(pages.pages[0].firstColumn, 1);
  EXPECT_LE(pages.pages[1].firstRow, 300);
  EXPECT_GE(pages.pages[1].lastRow, 300);
  EXPECT_EQ(pages.pages[2].firstRow, 1);
  EXPECT_GT(pages.pages[2].firstColumn, 1);

  // A merge whose first cell has a value prints as a whole.
  Sheet& titled = book.addSheet("Titled");
  titled.setText(1, 1, "Title");
  titled.mergeCells({1, 1, 60, 2});
  EXPECT_EQ(printedExtent(titled), (CellRange{1, 1, 60, 2}));
  EXPECT_EQ(paginate(titled).pageCount(), 2);
}

TEST(PrintedArea, ARunawaySheetStopsWithAnError) {
  Workbook book;
  Sheet& s = book.addSheet("S");
  std::vector<int> breaks;
  for (int r = 1; r <= kMaxSheetPages + 1; ++r) {
    s.setNumber(r, 1, r);
    breaks.push_back(r);
  }
  s.pageSetup().rowBreaks = breaks;
  try {
    paginate(s);
    ADD_FAILURE() << "no error";
  } catch (const ETolvaException& e) {
    EXPECT_EQ(e.Code(), static_cast<int>(TError::Err_report_create));
  }
  breaks.resize(100);
  s.pageSetup().rowBreaks = breaks;
  EXPECT_GT(paginate(s).pageCount(), 100);
}

// A picture is drawn whole however its rows round to pixels: 20 rows of 14 points
// are 373.3 pixels, counted in whole pixels 380.
TEST_F(PrintFidelity, APictureIsDrawnWhole) {
  Workbook book;
  Sheet& s = book.addSheet("S");
  s.pageSetup().margins = {1, 1, 1, 1, 0.3, 0.3};  // cells from (72, 72)
  for (int r = 1; r <= 30; ++r) s.setRowHeight(r, 14);
  Picture p;
  p.bytes = solidPng(Qt::black, 40, 378);
  p.kind = ImageKind::Png;
  p.width = 40;
  p.height = 378;  // 283.5 points: 3.5 into row 21
  s.addPicture(p);
  EXPECT_EQ(printedExtent(s), (CellRange{1, 1, 21, 1}));
  const DocumentPages doc(book, {});
  ASSERT_EQ(doc.pageCount(), 1);
  const QImage page = renderPageImage(doc, 0, 144);
  EXPECT_GT(darkPixels(page, 144, QRectF(75, 72 + 280.5, 20, 2.5)), 0);  // its last points
  EXPECT_EQ(darkPixels(page, 144, QRectF(75, 72 + 284.5, 20, 10)), 0);   // and nothing below
}

// Column widths count characters of the workbook's default font: a date that fits
// its column in the office program fits it here.
TEST_F(PrintFidelity, ColumnWidthsFollowTheDefaultFont) {
  Workbook book;
  Style normal;
  normal.font.name = "Arial";
  normal.font.size = 14;
  book.setDefaultStyle(normal);
  Sheet& s = book.addSheet("S");
  s.setColumnWidth(1, 10);
  s.setDate(1, 1, dateToSerial({2025, 12, 14}));
  Style date = normal;
  date.numberFormat = "dd.mm.yyyy";
  s.setStyle(1, 1, date);
  EXPECT_GT(printedColumnWidth(s, 1), 75);  // 10 digits of 10 pixels and padding; Calibri 11 gives 56.25
  const std::string text = pdf_tools::text(exported(book, "widths.pdf"));
  EXPECT_NE(text.find("14.12.2025"), std::string::npos) << text;
  EXPECT_EQ(text.find('#'), std::string::npos) << text;
}

// A General number too wide for its column is rounded to fit before it gives way to '#'.
TEST_F(PrintFidelity, GeneralNumbersRoundToTheirColumn) {
  Workbook book;
  Sheet& s = book.addSheet("S");
  s.setColumnWidth(1, 7);
  s.setNumber(1, 1, 123456.789);
  s.setColumnWidth(2, 2);
  s.setNumber(1, 3, 1);  // keeps column B printed
  s.setNumber(2, 2, 123456.789);
  const std::string text = pdf_tools::text(exported(book, "general.pdf"));
  EXPECT_NE(text.find("123457"), std::string::npos) << text;
  EXPECT_EQ(text.find("123456"), std::string::npos) << text;
  EXPECT_NE(text.find('#'), std::string::npos) << text;  // nothing fits two characters
}

// A left-aligned text runs on over the empty cells to its right, past the last used
// column up to the print area's edge; a value stops it.
TEST_F(PrintFidelity, TextRunsOnOverEmptyCells) {
  const double dpi = 96;
  struct Case {
    const char* name;
    std::optional<CellRange> printArea;
    bool valueInD;
    bool reachesPastD;  // ink beyond column D's right edge
  } cases[] = {
      {"no print area", std::nullopt, false, true},
      {"print area to column J", CellRange{1, 1, 2, 10}, false, true},
      {"print area to column C", CellRange{1, 1, 2, 3}, false, false},
      {"a value in D", std::nullopt, true, false},
  };
  for (const auto& c : cases) {
    Workbook book;
    Sheet& s = book.addSheet("S");
    s.pageSetup().margins = {1, 1, 1, 1, 0.3, 0.3};
    for (int k = 1; k <= 10; ++k) s.setColumnWidth(k, 5);  // 40 pixels: 30 points
    s.setText(1, 1, "Bezpečnostní list výrobku s velmi dlouhým názvem");
    s.setText(2, 3, ".");  // the last used column is C
    if (c.valueInD) s.setText(1, 4, ".");
    s.pageSetup().printArea = c.printArea;
    const DocumentPages doc(book, {});
    ASSERT_EQ(doc.pageCount(), 1) << c.name;
    const QImage page = renderPageImage(doc, 0, dpi);
    // Row 1 from 72 to 87 points; column C ends at 72 + 90, column D at 72 + 120.
    EXPECT_GT(darkPixels(page, dpi, QRectF(72 + 30, 73, 55, 13)), 0) << c.name;
    EXPECT_EQ(darkPixels(page, dpi, QRectF(72 + 122, 73, 100, 13)) > 0, c.reachesPastD) << c.name;
  }
}

// With no print area, a text running past the paper's edge goes on on a page of its
// own, as office programs print it; a print area still cuts it.
TEST_F(PrintFidelity, TextPastThePapersEdgeGoesOnOnTheNextPage) {
  const double dpi = 96;
  for (const bool printArea : {false, true}) {
    Workbook book;
    Sheet& s = book.addSheet("S");
    s.pageSetup().margins = {1, 1, 1, 1, 0.3, 0.3};  // 451 points across
    for (int k = 1; k <= 40; ++k) s.setColumnWidth(k, 5);  // 30 points each: 15 columns a page
    std::string text;
    for (int i = 0; i < 8; ++i) text += "Bezpečnostní list výrobku ";  // some 900 points
    s.setText(1, 1, text);
    s.setText(2, 3, ".");
    if (printArea) s.pageSetup().printArea = CellRange{1, 1, 2, 3};
    const SheetPages pages = paginate(s);
    const DocumentPages doc(book, {});
    if (printArea) {
      EXPECT_EQ(doc.pageCount(), 1);
      continue;
    }
    ASSERT_GE(doc.pageCount(), 2);
    EXPECT_GT(pages.area->lastColumn, 15);
    // The second page starts where the first ends and shows the rest of the text in row 1.
    const QImage second = renderPageImage(doc, 1, dpi);
    EXPECT_GT(darkPixels(second, dpi, QRectF(72, 73, 300, 13)), 0);
    EXPECT_EQ(darkPixels(second, dpi, QRectF(72, 90, 300, 40)), 0);  // nothing below it
  }
}

// Copied or searched text reads as the cells do: no ligature leaves a gap.
TEST_F(PrintFidelity, PdfTextGivesEveryCellBack) {
  Workbook book;
  Sheet& s = book.addSheet("S");
  s.setColumnWidth(1, 60);
  const char* texts[] = {"Optional", "Instructions", "Effective after first aid", "Office staff",
                         "fi fl ff ffi ffl ft tt ti", "Příliš žluťoučký kůň"};
  int row = 1;
  for (const char* t : texts) s.setText(row++, 1, t);
  Style bold;
  bold.font.bold = true;
  bold.font.name = "Arial";
  s.setStyle(row, 1, bold);
  s.setText(row, 1, "Bold Effective Instructions");
  const std::string text = pdf_tools::text(exported(book, "text.pdf"));
  for (const char* t : texts) EXPECT_NE(text.find(t), std::string::npos) << t << "\n" << text;
  EXPECT_NE(text.find("Bold Effective Instructions"), std::string::npos) << text;
}

// "&P" and "&N" count through the whole document by default; each sheet on its own
// on request; a sheet's own first page number starts the count anew.
TEST_F(PrintFidelity, PageNumbersCountThroughTheDocument) {
  Workbook book;
  for (const char* name : {"A", "B"}) {
    Sheet& s = book.addSheet(name);
    s.setText(1, 1, name);
    s.headerFooter().oddFooter = "&CStrana &P z &N";
  }
  book.sheet(1).setText(60, 1, "second page");
  struct Case {
    PageNumbering numbering;
    int firstPageOfB;
    std::vector<std::string> footers;
  } cases[] = {
      {PageNumbering::Document, 0, {"Strana 1 z 3", "Strana 2 z 3", "Strana 3 z 3"}},
      {PageNumbering::PerSheet, 0, {"Strana 1 z 2", "Strana 2 z 2", "Strana 1 z 1"}},
      {PageNumbering::Document, 7, {"Strana 1 z 3", "Strana 2 z 3", "Strana 7 z 3"}},
  };
  for (const auto& c : cases) {
    book.sheet(2).pageSetup().firstPageNumber = c.firstPageOfB;
    PdfExportOptions options;
    options.sheets.numbering = c.numbering;
    const std::string file = exported(book, "numbers.pdf", options);
    ASSERT_EQ(pdf_tools::pages(file), 3);
    for (int p = 1; p <= 3; ++p)
      EXPECT_NE(pdf_tools::text(file, p).find(c.footers[static_cast<std::size_t>(p - 1)]), std::string::npos)
          << "page " << p << ": " << pdf_tools::text(file, p);
  }
}

// An export past its time limit stops with an error and leaves no file.
TEST_F(PrintFidelity, AnExportPastItsTimeLimitStops) {
  Workbook book;
  Sheet& s = book.addSheet("S");
  for (int r = 1; r <= 200; ++r) s.setNumber(r, 1, r);
  PdfExportOptions options;
  options.timeLimitSeconds = 0;
  const std::string file = path("late.pdf");
  try {
    exportPdfFile(book, file, options);
    ADD_FAILURE() << "no error";
  } catch (const ETolvaException& e) {
    EXPECT_EQ(e.Code(), static_cast<int>(TError::Err_report_create));
  }
  EXPECT_FALSE(QFile::exists(QString::fromStdString(file)));
}

// A package's own indexed palette colours fills and fonts; indexes beyond it and
// packages without one take the default palette.
TEST(XlsxColors, TheWorkbooksOwnIndexedPaletteIsUsed) {
  const std::string fonts =
      R"(<fonts count="2"><font><sz val="11"/><name val="Calibri"/></font><font><color indexed="12"/><sz val="11"/><name val="Calibri"/></font></fonts>)";
  const std::string fills =
      R"(<fills count="4"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill>)"
      R"(<fill><patternFill patternType="solid"><fgColor indexed="10"/></patternFill></fill>)"
      R"(<fill><patternFill patternType="solid"><fgColor indexed="40"/></patternFill></fill></fills>)";
  const std::string xfs =
      R"(<cellXfs count="3"><xf fontId="0" fillId="0"/><xf fontId="1" fillId="2"/><xf fontId="0" fillId="3"/></cellXfs>)";
  std::string palette = "<colors><indexedColors>";
  for (int i = 0; i < 14; ++i) palette += "<rgbColor rgb=\"FF" + std::string(i == 10 ? "123456" : i == 12 ? "ABCDEF" : "000000") + "\"/>";
  palette += "</indexedColors></colors>";
  const std::string cells = R"(<row r="1"><c r="A1" s="1"><v>1</v></c><c r="B1" s="2"><v>2</v></c></row>)";

  const Workbook own = readXlsxBytes(xlsx_test::package(xlsx_test::minimalParts(cells, {}, fonts + fills + xfs + palette)));
  EXPECT_EQ(own.sheet(1).style(1, 1).fill.foreground, Color::rgb(0x123456));
  EXPECT_EQ(own.sheet(1).style(1, 1).font.color, Color::rgb(0xABCDEF));
  EXPECT_EQ(own.sheet(1).style(1, 2).fill.foreground, Color::rgb(0x00CCFF));  // beyond the 14 given

  const Workbook plain = readXlsxBytes(xlsx_test::package(xlsx_test::minimalParts(cells, {}, fonts + fills + xfs)));
  EXPECT_EQ(plain.sheet(1).style(1, 1).fill.foreground, Color::rgb(0xFF0000));
  EXPECT_EQ(plain.sheet(1).style(1, 1).font.color, Color::rgb(0x0000FF));
}

// Entries named with backslashes ("xl\workbook.xml") are the parts they name.
TEST(XlsxPackage, BackslashEntryNamesAreRead) {
  auto parts = xlsx_test::minimalParts(R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1"><v>4.5</v></c></row>)",
                                       "<si><t>obsah</t></si>");
  for (auto& [name, bytes] : parts) std::replace(name.begin(), name.end(), '/', '\\');
  const Workbook book = readXlsxBytes(xlsx_test::package(parts));
  ASSERT_EQ(book.sheetCount(), 1);
  EXPECT_EQ(book.sheet(1).text(1, 1), "obsah");
  EXPECT_EQ(book.sheet(1).value(1, 2).number(), 4.5);
}
