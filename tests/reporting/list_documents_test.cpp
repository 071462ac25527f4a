// List and statement-list documents on the built-in templates, read back as
// their PDF text: long texts whole, headings and page numbers on every page,
// numbers in the document's language, column alignment and the workbook's
// print titles.
#include <gtest/gtest.h>

#include <QStringList>

#include "document_test_support.h"
#include "store/result_table.h"
#include "workbook/units.h"
#include "workbook/xlsx_reader.h"

using namespace reporting;

namespace {

// Renders small in-memory tables through TPreview and checks the outcome on two levels: the sheet
// of the output workbook and the text of its PDF. A test prepares its table or statement rows,
// runs one of the preview's create calls, then reads the sheet, the PDF text or both. Tables go in
// as raw pointers while the test keeps ownership, so a table must outlive the call it is passed
// to. Pages and Flat normalise the PDF text, so searches don't depend on where a line wraps.
class ListDocumentTest : public document_test::DocumentTest {
 protected:
  // Rows get ids from 1 in the order given. Each string becomes a present cell, so an empty string
  // is not a missing value.
  static std::unique_ptr<TSQLTolvaTableDB> Table(std::vector<std::string> names,
                                                 const std::vector<std::vector<std::string>>& rows) {
    std::vector<std::int64_t> ids;
    std::vector<std::vector<std::optional<std::string>>> cells;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      ids.push_back(static_cast<std::int64_t>(i + 1));
      cells.emplace_back(rows[i].begin(), rows[i].end());
    }
    return TSQLTolvaTableDB::CreateForRows(std::move(names), ids, cells);
  }

  // pdftotext separates pages by form feeds.
  static QStringList Pages(const std::string& text) {
    // A form feed after the last page leaves an empty piece at the end, which is dropped below. A
    // blank page in the middle stays and fails the per-page checks.
    QStringList pages = QString::fromStdString(text).split(QChar('\f'));
    while (!pages.isEmpty() && pages.back().trimmed().isEmpty()) pages.removeLast();
    return pages;
  }

  // A list with a long note per row and enough rows for several pages.
  static std::unique_ptr<TSQLTolvaTableDB> LongList(int rows, const std::string& note) {
    std::vector<std::vector<std::string>> cells;
    // The amount is text with a blank between thousands and a decimal comma, whatever the
    // document's language; the number test depends on that.
    for (int i = 1; i <= rows; ++i) cells.push_back({"Produkt " + std::to_string(i), note, "1 234,5"});
    return Table({"Název", "Poznámka", "Množství"}, cells);
  }

  // Words of a text with the layout's line breaks and runs of blanks joined.
  static QString Flat(const QString& text) { return text.simplified(); }
};

// Ends in a phrase that occurs once in it, so counting the phrase on a page counts the notes
// printed to their end.
const std::string kLongNote =
    "Skladovat v dobře uzavřených obalech na chladném a dobře větraném místě mimo dosah zdrojů zapálení, "
    "chránit před přímým slunečním zářením a mrazem; konec poznámky";

TEST_F(ListDocumentTest, LongTextsWrapAndHeadingsAndPageNumbersRepeat) {
  struct Case {
    std::string language, page, of;
  } cases[] = {{"CZ", "strana", "z"}, {"EN", "page", "of"}};  // the fixture's translator rows
  for (const Case& c : cases) {
    auto table = LongList(60, kLongNote);
    TPreview p(Services(), c.language, "", nullptr, "Seznam");
    p.WidthPercents = {25, 55, 20};
    p.CreateTablePreview({table.get()}, "Seznam", "", {"Seznam"}, {"Název", "Poznámka", "Množství"},
                         "report.xlsx", false, false);
    ASSERT_FALSE(p.RunFailed);
    // Row 2 holds the headings and row 3 is the first data row.
    const workbook::Sheet& sheet = p.OutputWorkbook().sheet(1);
    // The wrapped note takes several lines: its row grew.
    EXPECT_GT(sheet.rowHeight(3), 1.5 * sheet.defaultRowHeight()) << c.language;
    // First and last repeated row: from 2 to 2 means the heading row alone is printed again on
    // each page.
    EXPECT_EQ(sheet.pageSetup().titleRows, std::make_pair(2, 2));

    const QStringList pages = Pages(PdfText(p, "long_list_" + c.language));
    ASSERT_GE(pages.size(), 2) << c.language;
    for (int i = 0; i < pages.size(); ++i) {
      const QString page = Flat(pages[i]);
      EXPECT_TRUE(page.contains(QStringLiteral("Poznámka"))) << c.language << " page " << i + 1;
      // The total is the number of pages found, so the layout may change its page count: page 2 of
      // 3 in Czech reads "strana 2 z 3".
      const QString number = QString::fromStdString(c.page) + ' ' + QString::number(i + 1) + ' ' +
                             QString::fromStdString(c.of) + ' ' + QString::number(pages.size());
      EXPECT_TRUE(page.contains(number)) << c.language << " page " << i + 1 << ": " << page.toStdString();
      // Every row's note reads to its end.
      const int rowsOnPage = page.count(QStringLiteral("Produkt "));
      // Without this, a page with no rows would pass by comparing 0 with 0. The counts below also
      // differ when a row is split, its name on one page and the note's end on the next.
      EXPECT_GT(rowsOnPage, 0);
      EXPECT_EQ(page.count(QStringLiteral("konec poznámky")), rowsOnPage) << c.language << " page " << i + 1;
    }
  }
}

// Both languages start from the same cell text "1 234,5", so the value has to be read as a number
// and written again, with the language's decimal sign and no thousands blank.
TEST_F(ListDocumentTest, NumbersPrintInTheDocumentsLanguage) {
  struct Case {
    std::string language, shown, foreign;
  } cases[] = {{"CZ", "1234,5", "1234.5"}, {"EN", "1234.5", "1234,5"}};
  for (const Case& c : cases) {
    auto table = LongList(2, "krátká");
    TPreview p(Services(), c.language, "", nullptr, "Seznam");
    p.WidthPercents = {25, 55, 20};
    p.CreateTablePreview({table.get()}, "Seznam", "", {"Seznam"}, {"Název", "Poznámka", "Množství"},
                         "report.xlsx", false, false);
    const std::string text = PdfText(p, "numbers_" + c.language);
    EXPECT_NE(text.find(c.shown), std::string::npos) << c.language << text;
    EXPECT_EQ(text.find(c.foreign), std::string::npos) << c.language << text;
  }
}

// The fixture's translator gives these words in lower case, so the capital letter shows that they
// don't come from there. &P and &N are the spreadsheet codes for page number and page count.
TEST_F(ListDocumentTest, FooterWordsFallBackToTheBuiltInOnes) {
  struct Case {
    std::string language, footer;
  } cases[] = {{"CZ", "Strana &P z &N"}, {"SK", "Strana &P z &N"}, {"EN", "Page &P of &N"}};
  for (const Case& c : cases) {
    TReportServices services = Services();
    // Changes the local copy of the services only; the empty answer means no translation for any
    // word or language.
    services.translate = [](const std::string&, const std::string&) { return std::string(); };
    auto table = LongList(1, "x");
    TPreview p(services, c.language, "", nullptr, "Seznam");
    p.CreateTablePreview({table.get()}, "Seznam", "", {"Seznam"}, {"Název", "Poznámka", "Množství"},
                         "report.xlsx", false, false);
    EXPECT_NE(p.OutputWorkbook().sheet(1).headerFooter().oddFooter.find(c.footer), std::string::npos)
        << c.language;
  }
}

TEST_F(ListDocumentTest, ColumnsKeepTheGridsAlignmentAndTheWorkbookItsPrintTitles) {
  auto table = Table({"a", "b", "c"}, {{"vlevo", "střed", "vpravo"}, {"1", "2", "3"}});
  TPreview p(Services(), "CZ", "", nullptr, "Seznam");
  TGridReport grid;
  grid.rows = table.get();
  // Each pair is width and alignment, where 0, 1 and 2 come out as left, centre and right.
  grid.columns = {{100, 0}, {100, 1}, {100, 2}};
  grid.title = "Seznam";
  p.CreateGridPreview(grid);
  const workbook::Sheet& sheet = p.OutputWorkbook().sheet(1);
  using workbook::HorizontalAlignment;
  const HorizontalAlignment expected[] = {HorizontalAlignment::Left, HorizontalAlignment::Center,
                                          HorizontalAlignment::Right};
  // Rows 3 and 4 are the data rows. Row 4 holds digits, which a spreadsheet puts on the right by
  // default, so its first two columns show that the grid's setting wins.
  for (int column = 1; column <= 3; ++column)
    for (int row : {3, 4})
      EXPECT_EQ(sheet.style(row, column).alignment.horizontal, expected[column - 1]) << row << "/" << column;
  const std::string path = dir_ / "list.xlsx";
  ASSERT_TRUE(p.ExportToFile(path, TPreviewOutput::pfExcel));
  // Reading the file back shows that the print settings survive the export, not just that the
  // sheet in memory has them.
  const workbook::Workbook back = workbook::readXlsxFile(path);
  EXPECT_EQ(back.sheet(1).pageSetup().titleRows, std::make_pair(2, 2));
  EXPECT_NE(back.sheet(1).headerFooter().oddFooter.find("strana &P z &N"), std::string::npos);
  EXPECT_FALSE(back.sheet(1).headerFooter().oddHeader.empty());
}

// Long statements of the regulation in both languages, combined codes, and
// a group's heading only over statements of that group (none over no rows).
TEST_F(ListDocumentTest, StatementListsShowEveryStatementWhole) {
  struct Case {
    std::string language, kind;
    std::vector<TStatementRow> rows;
    std::vector<std::string> whole;  // texts the PDF shows unbroken
    bool otherHeading;
    std::vector<std::string> shown, left;  // group headings printed, and not
  } cases[] = {
      {"CZ",
       "H",
       {{"H206", "Nebezpečí požáru, výbuchu nebo zasažení částicemi; zvýšené nebezpečí výbuchu v případě "
                 "snížení obsahu znecitlivujícího prostředku.", "H", 0}},
       {"snížení obsahu znecitlivujícího prostředku."},
       false,
       {"Fyzikální nebezpečnost"},
       {"Nebezpečnost pro zdraví", "Nebezpečnost pro životní prostředí", "Doplňkové věty EUH"}},
      {"EN",
       "H",
       {{"H370", "Causes damage to organs (state all organs affected, if known) (state route of exposure if it "
                 "is conclusively proven that no other routes of exposure cause the hazard).", "H", 0},
        {"H999", "A statement of no group.", "H", 0}},
       {"no other routes of exposure cause the hazard).", "A statement of no group."},
       true,
       {"Health hazards"},
       {"Physical hazards", "Environmental hazards", "Supplemental EUH statements"}},
      {"CZ",
       "P",
       {{"P301+P330+P331", "PŘI POŽITÍ: Vypláchněte ústa. NEVYVOLÁVEJTE zvracení.", "P", 0},
        {"P370+P372+P380+P373", "V případě požáru: Nebezpečí výbuchu. Vyklidit prostor. NEHASIT, jakmile "
                                "oheň zasáhne výbušniny.", "P", 0}},
       {"P301+P330+P331", "P370+P372+P380+P373", "oheň zasáhne výbušniny."},
       false,
       {"Reakce"},
       {"Obecné", "Prevence", "Skladování", "Odstraňování"}},
  };
  for (const Case& c : cases) {
    TReportServices services = Services();
    // The callable holds its own copy of the rows and ignores its argument, so the preview gets
    // these rows whatever it asks for.
    services.statements = [rows = c.rows](const std::string&) { return rows; };
    TPreview p(services, c.language, "", nullptr, "");
    p.CreateGHSHPPreview(c.kind, "tolva");
    ASSERT_FALSE(p.RunFailed) << c.language << c.kind;
    // Flat turns a line break into one blank. Sentences that wrap are found again, but a code such
    // as P301+P330+P331 is found only if it was printed without a break.
    const QString text = Flat(QString::fromStdString(PdfText(p, "statements_" + c.kind + "_" + c.language)));
    for (const std::string& whole : c.whole)
      EXPECT_TRUE(text.contains(QString::fromStdString(whole))) << whole << "\n" << text.toStdString();
    // The search respects case, so "other routes" in the text of H370 doesn't count as the
    // heading.
    const QString other = c.language == "EN" ? QStringLiteral("Other") : QStringLiteral("Ostatní");
    EXPECT_EQ(text.contains(other), c.otherHeading) << c.language << c.kind << "\n" << text.toStdString();
    for (const std::string& heading : c.shown)
      EXPECT_TRUE(text.contains(QString::fromStdString(heading))) << heading << "\n" << text.toStdString();
    for (const std::string& heading : c.left)
      EXPECT_FALSE(text.contains(QString::fromStdString(heading))) << heading << "\n" << text.toStdString();
  }
}

}  // namespace
