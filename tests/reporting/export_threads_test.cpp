// The export threads over a small three-sheet document: files per kind and per
// sheet read back, exactly one final callback, cancel and failure leaving no
// file, the HTML page's head, menu, heading and compaction, and the "#file#" cells.
#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "reporting/export_threads.h"
#include "reporting/file_placeholders.h"
#include "reporting/html_exporter.h"
#include "support/gui_application.h"
#include "support/numbered_sheets.h"
#include "support/temp_dir.h"
#include "workbook/workbook.h"
#include "workbook/xlsx_reader.h"

using namespace reporting;
namespace fs = std::filesystem;

namespace {

// Binary mode keeps the byte order mark and the CRLF pairs as written, which the text and HTML
// tests compare byte for byte. A file that cannot be opened reads as an empty string.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The final "-" sends the extracted text to standard output, where it is collected after a wait of
// at most 60 seconds. If pdftotext cannot be started the result is empty, so a search for an
// expected word fails.
std::string PdfText(const std::string& path) {
  QProcess run;
  run.start("pdftotext", {"-layout", QString::fromStdString(path), "-"});
  run.waitForFinished(60000);
  return run.readAllStandardOutput().toStdString();
}

// Three sheets; "Druhý" has rows of different lengths, the first a "#file#" cell.
std::shared_ptr<workbook::Workbook> Document(int rowsPerSheet = 3) {
  auto book = std::make_shared<workbook::Workbook>();
  testing_support::FillNumberedSheets(
      *book, {{"Sklad", rowsPerSheet}, {"Druhý", rowsPerSheet}, {"Třetí", rowsPerSheet}}, 1.5, 2);
  // The second sheet is made active so that tests can tell it from the first: the text export must
  // pick "Druhý", and a change of the active sheet during a run shows up as an index other than 2.
  book->setActiveSheet(2);
  return book;
}

// What one run reported. finals counts the calls of the final callback, so both a missing and a
// repeated call differ from the expected 1; success starts as false, so a run that never reports
// cannot pass as a good one.
struct Outcome {
  int finals = 0;
  bool success = false;
  std::string message;
  std::vector<std::pair<int, std::string>> progress;
};

// The words build progress texts such as "strana 3 z 3", and cancelMessage is what a cancelled run
// must hand to its final callback. The title carries angle brackets so that the HTML test can see
// them escaped.
TPreviewOptions Options(const std::string& file) {
  TPreviewOptions o;
  o.fileName = file;
  o.pageWord = "strana";
  o.ofWord = "z";
  o.cancelMessage = "Export byl přerušen";
  o.title = "Sklad <chemikálií>";
  return o;
}

using TMaker = std::function<std::unique_ptr<TProgressThread>(TFinalCallback, TProgressCallback)>;

// Runs one thread from start to end. The callbacks write into the local outcome by reference, so
// Wait must come before the return; without it the result could be read while the thread is still
// filling it.
Outcome RunMade(const TMaker& make) {
  Outcome out;
  std::unique_ptr<TProgressThread> thread = make(
      [&out](bool ok, const std::string& message) {
        ++out.finals;
        out.success = ok;
        out.message = message;
      },
      [&out](int percent, const std::string& text) { out.progress.emplace_back(percent, text); });
  thread->Start();
  thread->Wait();
  return out;
}

// Serves the thread classes whose constructor takes workbook, options and the two callbacks. The
// printing thread has other parameters, so its test goes to RunMade with a maker of its own.
template <typename Thread>
Outcome RunExport(std::shared_ptr<workbook::Workbook> book, const TPreviewOptions& options) {
  return RunMade([&](TFinalCallback final, TProgressCallback progress) {
    return std::make_unique<Thread>(book, options, std::move(final), std::move(progress));
  });
}

class ExportThreadsTest : public ::testing::Test {
 protected:
  // Qt needs an application object before fonts and painting are used, so it is requested ahead of
  // each test body.
  void SetUp() override { testing_support::GuiApplication(); }
  testing_support::TempDir dir_;
};

TEST_F(ExportThreadsTest, WorkbookTextAndOneFilePerSheet) {
  // A workbook read back with its three sheets.
  Outcome out = RunExport<TExcelThread>(Document(), Options(dir_ / "Report.xlsx"));
  EXPECT_EQ(out.finals, 1);
  ASSERT_TRUE(out.success) << out.message;
  EXPECT_EQ(out.message, dir_ / "Report.xlsx");
  // The first report comes before the page total is given, hence percent 1 and "..." in the place
  // of the number.
  EXPECT_EQ(out.progress.front(), std::make_pair(1, std::string("strana 1 z ...")));
  EXPECT_EQ(workbook::readXlsxFile(dir_ / "Report.xlsx").sheetCount(), 3);

  // Anything but exactly ".xlsx" is the active sheet as tab-separated text.
  for (const char* name : {"Report.XLSX", "Report.txt", "Report.json"}) {
    out = RunExport<TExcelThread>(Document(), Options(dir_ / name));
    ASSERT_TRUE(out.success) << name;
    const std::string text = ReadFile(dir_ / name);
    // The literal is split after the byte order mark because D is a hex digit and would otherwise
    // be read as part of the last escape. Short rows get no trailing tabs, and an empty row
    // remains as an empty line.
    EXPECT_EQ(text.rfind("\xEF\xBB\xBF" "Druhý 1\r\nDruhý 2\t3\r\nDruhý 3\r\n\r\n", 0), 0u) << name;
    // The leading tab stands for the empty first column, and no line break follows the last row.
    // The marker is still there because the thread writes cells as they are; replacing it is the
    // job of FillFilePlaceholders.
    EXPECT_TRUE(text.ends_with("\r\n\tSoubor: #file#")) << name;
  }

  // With one file per sheet the given name supplies the folder and the extension, while the prefix
  // and the sheet name make the rest: "Sklad " and "Druhý" become "Sklad Druhý.xlsx".
  TPreviewOptions perSheet = Options(dir_ / "ignored.xlsx");
  perSheet.oneFilePerSheet = true;
  perSheet.sheetFilePrefix = "Sklad ";
  auto book = Document();
  out = RunExport<TExcelThread>(book, perSheet);
  ASSERT_TRUE(out.success) << out.message;
  for (const char* sheet : {"Sklad", "Druhý", "Třetí"}) {
    const workbook::Workbook single = workbook::readXlsxFile(dir_ / (std::string("Sklad ") + sheet + ".xlsx"));
    ASSERT_EQ(single.sheetCount(), 1);
    EXPECT_EQ(single.sheet(1).name(), sheet);
    EXPECT_EQ(single.sheet(1).text(1, 1), std::string(sheet) + " 1");
  }
  EXPECT_FALSE(fs::exists(dir_ / "ignored.xlsx"));
  // The run works on the shared workbook and leaves its first sheet active, although the document
  // started with the second. Code that needs the old selection after a per-sheet export has to set
  // it again.
  EXPECT_EQ(book->activeSheetIndex(), 1);
  EXPECT_EQ(out.progress.back(), std::make_pair(100, std::string("strana 3 z 3")));
}

TEST_F(ExportThreadsTest, PdfWholeAndPerSheet) {
  Outcome out = RunExport<TPdfThread>(Document(), Options(dir_ / "Report.pdf"));
  EXPECT_EQ(out.finals, 1);
  ASSERT_TRUE(out.success) << out.message;
  const std::string text = PdfText(dir_ / "Report.pdf");
  for (const char* word : {"Sklad 1", "Druhý 3", "Třetí 2"}) EXPECT_NE(text.find(word), std::string::npos) << word;
  EXPECT_EQ(out.progress.back(), std::make_pair(100, std::string("strana 3 z 3")));

  TPreviewOptions perSheet = Options(dir_ / "x.pdf");
  perSheet.oneFilePerSheet = true;
  perSheet.sheetFilePrefix = "Doc ";
  perSheet.watermarkFile = dir_ / "missing.png";  // never stops an export
  auto book = Document();
  out = RunExport<TPdfThread>(book, perSheet);
  ASSERT_TRUE(out.success) << out.message;
  // The file of the third sheet must hold that sheet's rows and none of the first sheet's, which
  // shows that each PDF starts afresh.
  EXPECT_NE(PdfText(dir_ / "Doc Třetí.pdf").find("Třetí 3"), std::string::npos);
  EXPECT_EQ(PdfText(dir_ / "Doc Třetí.pdf").find("Sklad 1"), std::string::npos);
  for (const char* sheet : {"Sklad", "Druhý"}) EXPECT_TRUE(fs::exists(dir_ / (std::string("Doc ") + sheet + ".pdf")));
  EXPECT_EQ(book->activeSheetIndex(), 1);
}

TEST_F(ExportThreadsTest, CancelAndFailureLeaveNoFileAndSaySo) {
  // Cancelled at the first page: the cancel message, no file of any kind.
  for (bool perSheet : {false, true}) {
    TPreviewOptions o = Options(dir_ / "Cancelled.pdf");
    o.oneFilePerSheet = perSheet;
    Outcome out;
    // The pointer is declared before the thread is built so that the progress callback can capture
    // it by reference and cancel the very thread that calls it.
    std::unique_ptr<TPdfThread> thread;
    thread = std::make_unique<TPdfThread>(
        Document(60), o,
        [&out](bool ok, const std::string& message) {
          ++out.finals;
          out.success = ok;
          out.message = message;
        },
        [&thread](int percent, const std::string&) {
          // The opening report with percent 1 is let through, so the cancel arrives once pages are
          // being made. The pointer test covers a call made before the assignment has finished.
          if (percent > 1 && thread) thread->Cancel();
        });
    thread->Start();
    thread->Wait();
    EXPECT_EQ(out.finals, 1);
    EXPECT_FALSE(out.success);
    EXPECT_EQ(out.message, "Export byl přerušen");
    // Both rounds share one folder, so a file left by the first would also fail the second.
    // Neither a partial document nor single-sheet files already written may remain.
    EXPECT_TRUE(fs::is_empty(dir_.path())) << perSheet;
  }
  // A folder that does not exist: failure with the error's text, reported once.
  for (const std::string& target : std::vector<std::string>{dir_ / "no/folder/Report.pdf", dir_ / "no/folder/Report.html",
                                   dir_ / "no/folder/Report.xlsx", dir_ / "no/folder/Report.txt"}) {
    Outcome out;
    // The extension selects the thread class. Both .xlsx and .txt go to TExcelThread, so its
    // workbook writer and its text writer are each tried against the missing folder.
    const std::string ext = fs::path(target).extension().string();
    if (ext == ".pdf") {
      out = RunExport<TPdfThread>(Document(), Options(target));
    } else if (ext == ".html") {
      out = RunExport<THTMLThread>(Document(), Options(target));
    } else {
      out = RunExport<TExcelThread>(Document(), Options(target));
    }
    EXPECT_EQ(out.finals, 1) << target;
    EXPECT_FALSE(out.success) << target;
    EXPECT_FALSE(out.message.empty()) << target;
  }
  // Freeing a running thread cancels it and still reports once.
  Outcome out;
  {
    // The outcome lives outside the block because the destructor runs at the closing brace and the
    // final callback still writes into it. There is no Wait here on purpose: freeing the thread
    // has to do the waiting.
    TPdfThread thread(Document(60), Options(dir_ / "Freed.pdf"), [&out](bool ok, const std::string& m) {
      ++out.finals;
      out.success = ok;
      out.message = m;
    });
    thread.Start();
  }
  EXPECT_EQ(out.finals, 1);
  // Whether the export finishes before the thread is freed is a matter of timing, so success is
  // not fixed; the message is checked just when the run was cut short.
  if (!out.success) {
    EXPECT_EQ(out.message, "Export byl přerušen");
  }
}

TEST_F(ExportThreadsTest, PrintsARangeToAPdfPrinter) {
  // A last page of -1 means up to the end, so the third sheet's text must be present. The range 2
  // to 2 must give the second sheet without the first.
  for (const auto& [first, last, expected, absent] :
       std::vector<std::tuple<int, int, std::string, std::string>>{{1, -1, "Třetí 1", ""}, {2, 2, "Druhý 1", "Sklad 1"}}) {
    TPrinterTarget target;
    target.outputFile = dir_ / "printed.pdf";
    // The structured bindings are captured again under their own names, since not every compiler
    // lets a lambda capture them directly.
    const Outcome out = RunMade([&, first = first, last = last](TFinalCallback final, TProgressCallback progress) {
      // The constructor takes the last page before the first; swapping the two integers would
      // still compile. The options have an empty file name because the output path comes from the
      // printer target.
      return std::make_unique<TPrintingThread>(Document(), last, first, target, Options({}), std::move(final),
                                               std::move(progress));
    });
    EXPECT_EQ(out.finals, 1);
    ASSERT_TRUE(out.success) << out.message;
    const std::string text = PdfText(target.outputFile);
    EXPECT_NE(text.find(expected), std::string::npos) << first << ".." << last;
    if (!absent.empty()) {
      EXPECT_EQ(text.find(absent), std::string::npos);
    }
  }
}

TEST_F(ExportThreadsTest, HtmlPageMenuHeadingAndFiles) {
  TPreviewOptions o = Options(dir_ / "Report.html");
  // The CRLF must become a <br> tag while the brackets typed by the user are escaped, so escaping
  // has to leave the inserted tag alone.
  o.subtitle = "první řádek\r\ndruhý <řádek>";
  Outcome out = RunExport<THTMLThread>(Document(), o);
  EXPECT_EQ(out.finals, 1);
  ASSERT_TRUE(out.success) << out.message;
  const std::string page = ReadFile(dir_ / "Report.html");
  ASSERT_EQ(page.rfind("\xEF\xBB\xBF", 0), 0u);
  EXPECT_NE(page.find("<meta name=\"author\" content=\"Haverstone s.r.o.\">"), std::string::npos);
  EXPECT_NE(page.find("<style type = \"text/css\">.dropbtn{"), std::string::npos);
  EXPECT_NE(page.find("<h1 class=\"h1\">Sklad &lt;chemikálií&gt;</h1>"), std::string::npos);
  EXPECT_NE(page.find("<h2 class=\"h2\">první řádek<br>druhý &lt;řádek&gt;</h2>"), std::string::npos);
  EXPECT_NE(page.find("<a href=\"#Sheet3\"><center>Třetí</center></a>"), std::string::npos);
  // The menu links jump to these ids. The first sheet's anchor is a span straight after the menu,
  // the later ones are empty div elements, so a link to "#Sheet3" needs the matching id here.
  EXPECT_NE(page.find("</div></div><span id=\"Sheet1\"></span>"), std::string::npos);
  EXPECT_NE(page.find("<div id=\"Sheet3\"></div>"), std::string::npos);
  EXPECT_EQ(page.find("<span id=\"Sheet1\"</span>"), std::string::npos);
  EXPECT_EQ(page.find("class=\"flx"), std::string::npos);  // classes renamed with their rules
  EXPECT_EQ(page.find("\r\n"), std::string::npos);
  for (const char* cell : {"Sklad 1", "Druhý 2", "Třetí 3"}) EXPECT_NE(page.find(cell), std::string::npos);

  // One sheet: no menu.
  auto one = std::make_shared<workbook::Workbook>();
  one->addSheet("Jediný").setText(1, 1, "x");
  ASSERT_TRUE(RunExport<THTMLThread>(one, Options(dir_ / "One.html")).success);
  // The closing quote and bracket restrict the search to an element that uses the class; a style
  // rule with the same class name would not match.
  EXPECT_EQ(ReadFile(dir_ / "One.html").find("dropdown-content\">"), std::string::npos);

  TPreviewOptions perSheet = Options(dir_ / "y.html");
  perSheet.oneFilePerSheet = true;
  perSheet.sheetFilePrefix = "P ";
  ASSERT_TRUE(RunExport<THTMLThread>(Document(), perSheet).success);
  const std::string second = ReadFile(dir_ / "P Druhý.html");
  EXPECT_NE(second.find("Druhý 2"), std::string::npos);
  EXPECT_EQ(second.find("Sklad 1"), std::string::npos);
  EXPECT_EQ(second.find("dropdown-content\">"), std::string::npos);
}

TEST_F(ExportThreadsTest, HtmlLogoMarginAndWatermarkBody) {
  QImage picture(8, 8, QImage::Format_RGB32);
  picture.fill(Qt::red);
  ASSERT_TRUE(picture.save(QString::fromStdString(dir_ / "logo.png")));
  auto book = Document();
  // The exporter works on the caller's workbook, so the margin is given a known value here and
  // must still be 0.5 once the page has been made with a logo.
  book->sheet(1).pageSetup().margins.top = 0.5;
  TPreviewOptions o = Options(dir_ / "Logo.html");
  o.logoFile = dir_ / "logo.png";
  o.watermarkFile = dir_ / "logo.png";
  THTMLExporter exporter(*book, o);
  const std::string page = exporter.Page();
  EXPECT_DOUBLE_EQ(book->sheet(1).pageSetup().margins.top, 0.5);
  EXPECT_NE(page.find("<img src=\"data:image/png;base64,"), std::string::npos);
  EXPECT_NE(page.find("<body class=\"wm\" background=\"data:image/png;base64,"), std::string::npos);
}

TEST(CompactHtml, FixedReplacementsThenWhiteSpace) {
  // White space between two tags goes completely, but a space in front of text stays: "<p>\t\n
  // x</p>" keeps one space before the x, and the double space in "a b  c" is untouched. A class is
  // renamed in its rule and in its use together, or the style would be lost.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {".flx1{color:red}<td class=\"flx1\">", ".c1{color:red}<td class=\"c1\">"},
      {"<tr>\r\n  <td>a</td> <td>b</td>", "<tr><td>a</td><td>b</td>"},
      {"<p>\t\n x</p>", "<p> x</p>"},
      {"<b>a</b>\n\t<i>", "<b>a</b><i>"},
      {"<td class = \"a\" style = \"b\">", "<td class=\"a\" style=\"b\">"},
      {"<p> </p><p>  </p>", "<p></p><p></p>"},
      {"a b  c", "a b  c"},
  };
  for (const auto& [in, expected] : cases) EXPECT_EQ(CompactHtml(in), expected) << in;
}

TEST_F(ExportThreadsTest, FilePlaceholdersPerSheetAndRestored) {
  auto book = Document();
  // Two markers in one cell show that just the first is replaced, and restoring must bring back
  // the whole original text.
  book->sheet(3).setText(45, 2, "Jiný: #file# a #file#");
  TPreviewOptions o = Options("/tmp/out/Report.pdf");
  TPreviewOptions filled = FillFilePlaceholders(*book, o);
  EXPECT_EQ(book->sheet(1).text(45, 2), "Soubor: Report.pdf");
  EXPECT_EQ(book->sheet(3).text(45, 2), "Jiný: Report.pdf a #file#");
  // One entry is kept for each changed cell, here one per sheet. They travel in the returned
  // options, so the restore call needs that copy and not the original options.
  EXPECT_EQ(filled.filePlaceholders.size(), 3u);
  EXPECT_EQ(book->activeSheetIndex(), 2);
  RestoreFilePlaceholders(*book, filled);
  EXPECT_EQ(book->sheet(1).text(45, 2), "Soubor: #file#");
  EXPECT_EQ(book->sheet(3).text(45, 2), "Jiný: #file# a #file#");

  o.oneFilePerSheet = true;
  filled = FillFilePlaceholders(*book, o);
  // Per sheet, the name is built from the sheet and the extension of the target file; the prefix
  // is empty here, which gives "Druhý.pdf".
  EXPECT_EQ(book->sheet(2).text(45, 2), "Soubor: Druhý.pdf");
  RestoreFilePlaceholders(*book, filled);
  EXPECT_EQ(book->sheet(2).text(45, 2), "Soubor: #file#");
}

TEST(PageProgress, PercentAndText) {
  // No pages at all counts as done, which also avoids a division by zero. Other values are rounded
  // to the nearest whole: 1 of 3 is 33, 2 of 3 is 67.
  EXPECT_EQ(PagePercent(0, 0), 100);
  EXPECT_EQ(PagePercent(1, 3), 33);
  EXPECT_EQ(PagePercent(2, 3), 67);
  TPreviewOptions o;
  o.pageWord = "page";
  o.ofWord = "of";
  EXPECT_EQ(PageProgressText(o, 3, 7), "page 3 of 7");
}

}  // namespace
