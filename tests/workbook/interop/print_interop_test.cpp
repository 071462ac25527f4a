// Our PDF of a workbook against LibreOffice's PDF of the same XLSX: as many pages,
// and every page gives back the same words. The reference set is our own kind of
// document: a list, a card-like form, a landscape report fitted to the width and a
// workbook of several sheets.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <sstream>

#include "support/gui_application.h"
#include "workbook/pdf_export.h"
#include "workbook/page_layout.h"
#include "workbook/pdf_tools.h"
#include "workbook/sample_documents.h"
#include "workbook/units.h"
#include "workbook/xlsx_writer.h"

using namespace workbook;

namespace {

// The words of a page, sorted: the two programs place them alike but not to the point.
std::vector<std::string> wordsOf(const std::string& pdf, int page) {
  std::istringstream in(pdf_tools::text(pdf, page));
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  std::sort(words.begin(), words.end());
  return words;
}

// The landscape report without header and footer. LibreOffice drops a header's
// picture and sizes header and footer to their texts, ignoring the sheet's margins
// where the header (footer) margin is smaller: its cells then begin higher and end
// lower than the margins say, a row or two more on a page than office programs print.
Workbook reportWithoutHeaderAndFooter() {
  Workbook book = samples::wideReport(60);
  HeaderFooter& hf = book.sheet(1).headerFooter();
  hf.oddHeader.clear();
  hf.oddFooter.clear();
  hf.image(HeaderSection::LeftHeader) = {};
  return book;
}

Workbook severalSheets() {
  Workbook book = samples::productList(70);
  Sheet& second = book.addSheet("Souhrn");
  second.setColumnWidth(1, 30);
  second.setColumnWidth(2, 14);
  Style money;
  money.numberFormat = "#,##0.00";
  for (int r = 1; r <= 5; ++r) {
    second.setText(r, 1, "Pracoviště " + std::to_string(r));
    second.setNumber(r, 2, 1234.5 * r);
    second.setStyle(r, 2, money);
  }
  second.headerFooter().oddFooter = "&CStrana &P z &N";
  return book;
}

// LibreOffice counts a file's column widths in the default font's own digit width
// (Carlito 11, Calibri's stand-in: digits of 1038/2048 em, 5.575 points), office
// programs in whole 7-pixel digits (5.25 points), so it draws every column some 6 %
// wider. The file it converts gets the widths that it draws as we draw the original.
void widthsAsLibreOfficeDrawsThem(Workbook& book) {
  const double digitPoints = 11.0 * 1038 / 2048;
  for (int i = 1; i <= book.sheetCount(); ++i) {
    Sheet& s = book.sheet(i);
    const int last = std::max(s.lastColumn(), s.lastFormattedColumn());
    for (int c = 1; c <= last; ++c)
      if (!s.isColumnHidden(c)) s.setColumnWidth(c, fileWidthToCharacters(printedColumnWidth(s, c) / digitPoints));
  }
}

}  // namespace

TEST(PrintInterop, PagesAndTextAsLibreOffice) {
  const QString soffice = QStandardPaths::findExecutable("soffice");
  if (soffice.isEmpty()) GTEST_SKIP() << "soffice is not installed";
  testing_support::GuiApplication();
  QTemporaryDir dir, profile;
  struct Case {
    const char* name;
    Workbook book;
  } cases[] = {{"list", samples::productList(120)},
               {"card", samples::productCard()},
               {"report", reportWithoutHeaderAndFooter()},
               {"sheets", severalSheets()}};
  // One LibreOffice run converts every case: its start costs more than a conversion.
  QStringList convert = {"-env:UserInstallation=file://" + profile.path(), "--headless", "--norestore",
                         "--convert-to", "pdf", "--outdir", dir.filePath("lo")};
  for (auto& c : cases) {
    exportPdfFile(c.book, dir.filePath(QString::fromLatin1(c.name) + ".pdf").toStdString());
    widthsAsLibreOfficeDrawsThem(c.book);
    const QString xlsx = dir.filePath(QString::fromLatin1(c.name) + ".xlsx");
    writeXlsxFile(c.book, xlsx.toStdString());
    convert << xlsx;
  }
  QProcess p;
  p.start(soffice, convert);
  ASSERT_TRUE(p.waitForFinished(300000));
  ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  for (auto& c : cases) {
    const std::string ours = dir.filePath(QString::fromLatin1(c.name) + ".pdf").toStdString();
    const std::string theirs = dir.filePath(QStringLiteral("lo/%1.pdf").arg(c.name)).toStdString();
    const int pages = pdf_tools::pages(theirs);
    ASSERT_GE(pages, 1) << c.name;
    EXPECT_EQ(pdf_tools::pages(ours), pages) << c.name;
    for (int page = 1; page <= std::min(pages, pdf_tools::pages(ours)); ++page)
      EXPECT_EQ(wordsOf(ours, page), wordsOf(theirs, page)) << c.name << " page " << page;
  }
}
