// Page breaks against LibreOffice: the same workbook, written as XLSX and converted
// to PDF by LibreOffice, has as many pages as ours and each page begins and ends at
// the same row. LibreOffice's own XLSX of it keeps the title rows and the manual break.
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "support/gui_application.h"
#include "workbook/document_pages.h"
#include "workbook/pdf_export.h"
#include "workbook/workbook.h"
#include "workbook/xlsx_reader.h"
#include "workbook/xlsx_writer.h"

using namespace workbook;

namespace {

// Returns what the program printed on its standard output, or an empty string when it cannot be
// started or runs past the limit. The exit code is not looked at, so a caller sees a failed run as
// missing text.
QString runTool(const QString& program, const QStringList& args, int timeoutMs = 60000) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForFinished(timeoutMs)) {
    p.kill();
    return {};
  }
  return QString::fromUtf8(p.readAllStandardOutput());
}

// First and last row marker ("R17") on each page of a PDF.
std::vector<std::pair<int, int>> rowsPerPage(const QString& pdf) {
  const QString info = runTool("pdfinfo", {pdf});
  // Without a "Pages:" line the capture is empty and toInt gives 0, so the loop is skipped and the
  // result is an empty vector.
  const int pages = QRegularExpression("Pages:\\s+(\\d+)").match(info).captured(1).toInt();
  std::vector<std::pair<int, int>> out;
  static const QRegularExpression kMarker("\\bR(\\d+)\\b");
  for (int p = 1; p <= pages; ++p) {
    const QString text = runTool("pdftotext", {"-f", QString::number(p), "-l", QString::number(p), pdf, "-"});
    // Zero means that no marker was found yet; a page with no marker but R1 gives the pair (0, 0).
    int first = 0, last = 0;
    for (auto it = kMarker.globalMatch(text); it.hasNext();) {
      const int row = it.next().captured(1).toInt();
      if (row == 1) continue;  // the repeated title row
      // Smallest and largest are kept, so the order in which pdftotext gives the texts does not
      // matter.
      if (first == 0 || row < first) first = row;
      last = std::max(last, row);
    }
    out.emplace_back(first, last);
  }
  return out;
}

Workbook breaksWorkbook() {
  Workbook book;
  Sheet& s = book.addSheet("Zlomy");
  auto& ps = s.pageSetup();
  ps.paperSize = 9;
  ps.margins = {0.7, 0.75, 0.7, 0.75, 0.3, 0.3};
  ps.titleRows = std::pair{1, 1};
  ps.rowBreaks = {70};
  s.setColumnWidth(1, 12);
  s.setColumnWidth(2, 40);
  for (int r = 1; r <= 160; ++r) {
    s.setText(r, 1, "R" + std::to_string(r));
    s.setText(r, 2, r == 1 ? "Název" : "Položka seznamu " + std::to_string(r));
    // Ten rows take 9 * 15 + 30 = 165 of height instead of 150, so the page ends depend on the
    // heights and not just on a count of rows.
    s.setRowHeight(r, r % 10 == 0 ? 30 : 15);
  }
  // This takes 30 + 4 * 15 = 90 of height out of the layout.
  for (int r = 100; r <= 104; ++r) s.setRowHidden(r, true);
  return book;
}

}  // namespace

TEST(PageBreaksInterop, SamePagesAsLibreOffice) {
  const QString soffice = QStandardPaths::findExecutable("soffice");
  if (soffice.isEmpty()) GTEST_SKIP() << "soffice is not installed";
  testing_support::GuiApplication();
  QTemporaryDir dir, profile;
  Workbook book = breaksWorkbook();
  const QString xlsx = dir.filePath("zlomy.xlsx");
  writeXlsxFile(book, xlsx.toStdString());
  QProcess p;
  p.start(soffice, {"-env:UserInstallation=file://" + profile.path(), "--headless", "--norestore", "--convert-to", "pdf",
                    "--outdir", dir.filePath("lo"), xlsx});
  ASSERT_TRUE(p.waitForFinished(300000));
  ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();

  const QString ours = dir.filePath("ours.pdf");
  exportPdfFile(book, ours.toStdString());
  const auto expected = rowsPerPage(dir.filePath("lo/zlomy.pdf"));
  const auto actual = rowsPerPage(ours);
  // The lower bound also keeps two empty results, as from a missing pdfinfo, from passing as
  // equal.
  ASSERT_GE(expected.size(), 4u);  // the manual break and the automatic ones
  EXPECT_EQ(actual, expected);

  p.start(soffice, {"-env:UserInstallation=file://" + profile.path(), "--headless", "--norestore", "--convert-to",
                    "xlsx:Calc MS Excel 2007 XML", "--outdir", dir.filePath("lo"), xlsx});
  ASSERT_TRUE(p.waitForFinished(300000));
  ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  // LibreOffice wrote into the "lo" folder, so this reads its file and not our input of the same
  // name.
  const Workbook back = readXlsxFile(dir.filePath("lo/zlomy.xlsx").toStdString());
  const PageSetup& ps = back.sheet(1).pageSetup();
  EXPECT_EQ(ps.titleRows, book.sheet(1).pageSetup().titleRows);
  EXPECT_FALSE(ps.titleColumns);
  EXPECT_EQ(ps.rowBreaks, book.sheet(1).pageSetup().rowBreaks);
  // XLSX stores title rows as a built-in defined name. The reader has to turn it into titleRows
  // and not leave it among the sheet's names as well.
  EXPECT_TRUE(back.sheet(1).definedNames().empty());
}
