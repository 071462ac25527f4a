// Page counts against LibreOffice for the sheets the printing rules are about: white
// fills and hidden cells print no pages, widths read from files carry their padding
// once, a text past the paper's edge goes on on another page. Each fixture is written
// by us, read back, printed by us and converted to PDF by LibreOffice; the table of
// counts and times is printed for the record. Where LibreOffice's rules differ from
// the spreadsheet rules we follow, our count is checked against the rule instead.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <vector>

#include "support/gui_application.h"
#include "workbook/document_pages.h"
#include "workbook/pdf_export.h"
#include "workbook/workbook.h"
#include "workbook/xlsx_reader.h"
#include "workbook/xlsx_writer.h"

using namespace workbook;

namespace {

int pdfPages(const QString& pdf) {
  QProcess p;
  p.start("pdfinfo", {pdf});
  if (!p.waitForFinished(60000)) return -1;
  const QString info = QString::fromUtf8(p.readAllStandardOutput());
  return QRegularExpression("Pages:\\s+(\\d+)").match(info).captured(1).toInt();
}

Sheet& values(Workbook& book) {
  Sheet& s = book.addSheet("S");
  s.pageSetup().paperSize = 9;
  for (int r = 1; r <= 10; ++r)
    for (int c = 1; c <= 3; ++c) s.setNumber(r, c, r * 10 + c);
  return s;
}

struct Fixture {
  const char* name;
  std::function<void(Workbook&)> build;
  int pages;               // ours
  bool sameAsLibreOffice;  // false: its rules differ here (see the fixture)
};

const Fixture kFixtures[] = {
    {"white band", [](Workbook& book) {
       Sheet& s = values(book);
       Style white;
       white.fill = Fill::solid(Color::rgb(0xFFFFFF));
       for (int r = 1; r <= 200; ++r)
         for (int c = 1; c <= 20; ++c)
           if (s.kind(r, c) == CellKind::Empty) s.setStyle(r, c, white);
     }, 1, true},
    {"hidden column", [](Workbook& book) {
       Sheet& s = values(book);
       s.setText(5, 20, "hidden column");
       s.setColumnHidden(20, true);
     }, 1, true},
    // LibreOffice prints a blank page for the value of a hidden row.
    {"hidden row", [](Workbook& book) {
       Sheet& s = values(book);
       s.setText(150, 1, "hidden row");
       s.setRowHidden(150, true);
     }, 1, false},
    // A fill that prints keeps its pages; LibreOffice leaves out pages of formats only.
    {"grey band", [](Workbook& book) {
       Sheet& s = values(book);
       Style grey;
       grey.fill = Fill::solid(Color::rgb(0xD9D9D9));
       for (int r = 1; r <= 60; ++r)
         for (int c = 1; c <= 12; ++c)
           if (s.kind(r, c) == CellKind::Empty) s.setStyle(r, c, grey);
     }, 4, false},
    // 80-pixel columns (file width 11.43) in 7-pixel digits are 60 points: eight fit
    // across A4. LibreOffice counts the font's own digit width (5.575 points for
    // Carlito 11): 63.7 points, and the eighth column goes to a second page.
    {"eight columns of 80 pixels", [](Workbook& book) {
       Sheet& s = values(book);
       for (int c = 1; c <= 8; ++c) {
         s.setColumnWidth(c, 75.0 / 7);
         s.setText(1, c, "C" + std::to_string(c));
       }
     }, 1, false},
    {"text past the edge", [](Workbook& book) {
       Sheet& s = values(book);
       std::string text;
       for (int i = 0; i < 8; ++i) text += "Bezpečnostní list výrobku ";
       s.setText(12, 1, text);
     }, 2, true},
};

}  // namespace

TEST(PageCountInterop, SamePageCountsAsLibreOffice) {
  const QString soffice = QStandardPaths::findExecutable("soffice");
  if (soffice.isEmpty()) GTEST_SKIP() << "soffice is not installed";
  testing_support::GuiApplication();
  QTemporaryDir dir, profile;
  // One LibreOffice run converts every fixture: its start costs more than a conversion.
  QStringList convert = {"-env:UserInstallation=file://" + profile.path(), "--headless", "--norestore",
                         "--convert-to", "pdf", "--outdir", dir.filePath("lo")};
  std::vector<QString> files;
  for (const auto& f : kFixtures) {
    Workbook made;
    f.build(made);
    files.push_back(dir.filePath(QString::fromUtf8(f.name).replace(' ', '_') + ".xlsx"));
    writeXlsxFile(made, files.back().toStdString());
    convert << files.back();
  }
  QElapsedTimer lo;
  lo.start();
  QProcess p;
  p.start(soffice, convert);
  ASSERT_TRUE(p.waitForFinished(300000));
  ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  std::printf("LibreOffice converted %zu fixtures in %.2f s\n", files.size(), lo.elapsed() / 1000.0);

  std::printf("%-28s %6s %6s %10s\n", "fixture", "ours", "LO", "ours (s)");
  for (std::size_t i = 0; i < files.size(); ++i) {
    const auto& f = kFixtures[i];
    QElapsedTimer ours;
    ours.start();
    const Workbook book = readXlsxFile(files[i].toStdString());
    const QString pdf = dir.filePath("ours.pdf");
    exportPdfFile(book, pdf.toStdString());
    const double oursSeconds = ours.elapsed() / 1000.0;
    const int oursPages = DocumentPages(book, {}).pageCount();
    EXPECT_EQ(pdfPages(pdf), oursPages) << f.name;
    const int loPages = pdfPages(dir.filePath("lo/" + QFileInfo(files[i]).completeBaseName() + ".pdf"));
    std::printf("%-28s %6d %6d %10.2f\n", f.name, oursPages, loPages, oursSeconds);
    EXPECT_EQ(oursPages, f.pages) << f.name;
    if (f.sameAsLibreOffice) EXPECT_EQ(oursPages, loPages) << f.name;
  }
}
