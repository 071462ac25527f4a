// The HTML page of a workbook (escaped, merged cells as spans, hidden rows left out,
// one table per sheet with the caller's separator) and printing through QPrinter.
#include <gtest/gtest.h>

#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>

#include "foundation/tolva_exception.h"
#include "support/gui_application.h"
#include "workbook/html_export.h"
#include "workbook/printer_export.h"
#include "workbook/sample_documents.h"

using namespace workbook;

// Checks the two ways a workbook leaves as pages: one HTML string, searched for the fragments each
// setting should leave in it, and a print job sent to a QPrinter that writes a PDF. The print test
// reads the PDF back with pdftotext and pdfinfo, which have to be on the path. Both tests start
// the shared GUI application before touching the workbook.
TEST(HtmlExport, TablesEscapedWithSpansAndSeparators) {
  testing_support::GuiApplication();
  Workbook book;
  Sheet& a = book.addSheet("První");
  a.setText(1, 1, "<b>Tom & \"Jerry\"</b>");
  a.mergeCells({1, 1, 1, 3});
  a.setText(2, 1, "skrytý");
  a.setRowHidden(2, true);
  a.setNumber(3, 2, 1234.5);
  Style money;
  money.numberFormat = "#,##0.00";
  money.font.bold = true;
  a.setStyle(3, 2, money);
  a.headerFooter().oddHeader = "&CZáhlaví &A";
  Sheet& b = book.addSheet("Druhý");
  b.setText(1, 1, "druhý list");
  book.addSheet("Prázdný").setVisibility(SheetVisibility::Hidden);

  HtmlExportOptions o;
  o.title = "Seznam <1>";
  o.headExtra = "<meta name=\"author\" content=\"x\">";
  // <#SheetPos> is replaced by a sheet's position, so the separator for the second sheet reads
  // Sheet2.
  o.sheetSeparator = "<hr><div id=\"Sheet<#SheetPos>\"></div>";
  const std::string html = exportHtml(book, o);
  EXPECT_EQ(html.rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_NE(html.find("<title>Seznam &lt;1&gt;</title>"), std::string::npos);
  EXPECT_NE(html.find("<meta name=\"author\" content=\"x\"></head>"), std::string::npos);
  EXPECT_NE(html.find("colspan=\"3\">&lt;b&gt;Tom &amp; &quot;Jerry&quot;&lt;/b&gt;</td>"), std::string::npos) << html;
  EXPECT_EQ(html.find("skrytý"), std::string::npos);
  // Thousands are parted by a no-break space, the bytes C2 A0 in UTF-8, and decimals by a comma.
  // The literal is split after \xA0 because a hex escape takes in every hex digit that follows and
  // would swallow 234.
  EXPECT_NE(html.find("1\xC2\xA0" "234,50"), std::string::npos);
  EXPECT_NE(html.find("Záhlaví První"), std::string::npos);
  EXPECT_NE(html.find("<hr><div id=\"Sheet2\"></div>"), std::string::npos);
  EXPECT_NE(html.find("druhý list"), std::string::npos);
  EXPECT_NE(html.find("font-weight:bold"), std::string::npos);
  EXPECT_NE(html.find("class=\"flx"), std::string::npos);
  EXPECT_TRUE(html.ends_with("</body></html>"));
}

// The printer path draws the same pages; a PDF printer stands in for a real one.
TEST(PrintWorkbook, PagesOfTheChosenSheetsReachThePrinter) {
  testing_support::GuiApplication();
  Workbook book = samples::productList(60);
  Sheet& second = book.addSheet("Druhý");
  second.setText(1, 1, "Tisk druhého listu");
  second.pageSetup().orientation = Orientation::Landscape;
  QTemporaryDir dir;
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(dir.filePath("print.pdf"));
  PrintOptions options;
  options.sheets = {SheetChoice::Range, 2, -1};
  int pages = 0;
  // Each call overwrites pages, so afterwards it holds the last page number reported: 1, as the
  // range starts at the second sheet and the product list is not printed.
  options.progress = [&](int page, int) { pages = page; };
  printWorkbook(book, printer, options);
  EXPECT_EQ(pages, 1);
  QProcess p;
  p.start("pdftotext", {dir.filePath("print.pdf"), "-"});
  ASSERT_TRUE(p.waitForFinished(60000));
  EXPECT_NE(p.readAllStandardOutput().toStdString().find("Tisk druhého listu"), std::string::npos);
  QProcess info;
  info.start("pdfinfo", {dir.filePath("print.pdf")});
  ASSERT_TRUE(info.waitForFinished(60000));
  const std::string infoText = info.readAllStandardOutput().toStdString();
  EXPECT_NE(infoText.find("842 x 595"), std::string::npos) << infoText;  // landscape A4

  // An unknown printer name throws rather than falling back to another printer.
  EXPECT_THROW(printWorkbook(book, std::string("no such printer"), options), ETolvaException);
}
