// The report builder over small templates written as sources: defaults, the
// template lookup order, runs and the error workbook, template rows,
// pictogram cells, list documents in column pages, text documents and the
// synchronous export.
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "foundation/tolva_exception.h"
#include "reporting/preview.h"
#include "reporting/silent_export.h"
#include "store/result_table.h"
#include "support/gui_application.h"
#include "support/temp_dir.h"
#include "workbook/template_data.h"
#include "workbook/template_source.h"
#include "workbook/units.h"
#include "workbook/workbook_data.h"
#include "workbook/xlsx_reader.h"
#include "workbook/xlsx_writer.h"

using namespace reporting;
namespace fs = std::filesystem;

namespace {

// A template cache in a temporary folder: name -> file built from a source.
class PreviewTest : public ::testing::Test {
 protected:
  void SetUp() override { testing_support::GuiApplication(); }

  // Writes into dir_, the folder the templateFile service searches, so a template added here is
  // found as a cached one. The "." is the base folder given to the source builder.
  void AddTemplate(const std::string& name, const std::string& source) {
    workbook::writeXlsxFile(workbook::buildTemplateSource(source, "."), dir_ / name);
  }

  // Every call gives a fresh set of services, but their callbacks all write to the same fixture
  // lists. A test that builds several previews therefore finds the entries of all of them in
  // asked_, shown_ and progress_.
  TReportServices Services() {
    TReportServices s;
    s.currentLanguage = "CZ";
    // Every language but EN gets the Czech word, and an unknown key gives an empty string.
    s.translate = [](const std::string& key, const std::string& language) {
      if (key == "page") return std::string(language == "EN" ? "page" : "strana");
      if (key == "of") return std::string(language == "EN" ? "of" : "z");
      if (key == "btn_h") return std::string(language == "EN" ? "Hazard statements" : "H-věty");
      return std::string();
    };
    // The request is noted before the file is looked for. An empty asked_ thus proves that a name
    // was refused without a lookup, while an entry with an empty result means that the cache does
    // not have the file.
    s.templateFile = [this](const std::string& name, const std::string&, const std::string& set) {
      asked_.push_back(set + "/" + name);
      const std::string path = dir_ / name;
      return fs::exists(path) ? path : std::string();
    };
    s.errorInfo = [] {
      TErrorReportInfo info;
      info.customerCode = "demo";
      info.company = "1 Demo s.r.o.";
      info.user = "novak";
      return info;
    };
    // Keeps the third text of the exception where there is one, otherwise its what(). The missing
    // template test finds the report's name there.
    s.showError = [this](ETolvaException& e) { shown_.push_back(e.Texts().size() > 2 ? e.Texts()[2] : e.what()); };
    s.progress = [this](const std::string&, int state, int percent) { progress_.emplace_back(state, percent); };
    s.shortDate = "13.12.2026";
    return s;
  }

  // Row ids run from 1 in the order given. Each cell becomes an optional that holds a value, so an
  // empty string here is an empty text and not a null.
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

  testing_support::TempDir dir_;
  std::vector<std::string> asked_;
  std::vector<std::string> shown_;
  std::vector<std::pair<int, int>> progress_;
};

// A list template that also shows the page variables.
const char* kListSource = R"(sheet "Seznam"
A1 "<#PctW(Width0, PageOrientation);>"
A2 "<#header.c0>"
B2 "<#header.c1;>"
A3 "<#record.c0>"
B3 "<#record.c1;>"
C3 "<#record.c2;>"
D3 "<#record.c3;>"
E3 "<#record.c4;>"
F3 "<#record.c5;>"
G3 "<#record.c6;>"
band header 2:2
band record 3:3
A5 "W<#Width0;>|A<#Align0;>|O<#PageOrientation>|C<#ColumnCount>"
A6 "<#sum.c0>"
band sum 6:6
)";

TEST_F(PreviewTest, NewDocumentDefaults) {
  auto one = Table({"ID", "nazev"}, {{"1", "Acetone"}});
  TPreview byRow(Services(), "", "item", one.get(), "Seznam");
  // With a single row the file is named after the row's "nazev" value; the title "Seznam" is not
  // used.
  EXPECT_EQ(byRow.OutputFileName, "Acetone");
  // The empty language given to the constructor falls back to currentLanguage of the services.
  EXPECT_EQ(byRow.Language(), "CZ");
  EXPECT_EQ(byRow.ExportOptions.pageWord, "strana");
  ASSERT_EQ(byRow.OutputWorkbook().sheetCount(), 1);
  EXPECT_EQ(byRow.OutputWorkbook().sheet(1).name(), kPlaceholderSheet);
  EXPECT_EQ(byRow.OutputWorkbook().properties().author, "Tolva s r.o.");
  EXPECT_EQ(byRow.Outputs, 103);
  EXPECT_FALSE(byRow.HasLogo);

  TPreview byTitle(Services(), "EN", "", nullptr, "Seznam");
  // Without a table the title and the short date form the name, the dots of "13.12.2026" turning
  // into hyphens.
  EXPECT_EQ(byTitle.OutputFileName, "Seznam 13-12-2026");
  EXPECT_EQ(byTitle.ExportOptions.ofWord, "of");

  TPreview unnamed(Services(), "", "", nullptr, "");
  // A title given after construction still names the file. The slash, which would split the path,
  // becomes an underscore, and no date is added.
  unnamed.Title = "A/B";
  unnamed.GetOutputWorkbook();
  EXPECT_EQ(unnamed.OutputFileName, "A_B");
  unnamed.SetUseWatermark(true);
  EXPECT_FALSE(unnamed.UseWatermark);  // no watermark file
}

// The output folder: report folder, company, document kind, and the data
// file when asked; names from data never leave their level.
TEST_F(PreviewTest, OutputFolderLevels) {
  // An empty level is left out together with its slash, so no "//" appears. Characters that could
  // change the path are replaced: "A/B: C" gives "A_B_ C", "../x" gives ".._x", and ".." as a
  // whole level gives "__", so it cannot climb to the parent folder.
  struct Case {
    const char* reportFolder;
    const char* company;
    const char* dataFile;
    const char* kind;
    TOutputFolder levels;
    const char* expected;
  } cases[] = {
      {"/r/", "Demo Chemie s.r.o.", "Sklad chemikálií", "karta", TOutputFolder::Kind, "/r/Demo Chemie s.r.o./karta/"},
      {"/r/", "Demo Chemie s.r.o.", "Sklad chemikálií", "label", TOutputFolder::KindAndDataFile,
       "/r/Demo Chemie s.r.o./label/Sklad chemikálií/"},
      {"/r/", "Demo Chemie s.r.o.", "Sklad chemikálií", "", TOutputFolder::KindAndDataFile,
       "/r/Demo Chemie s.r.o./Sklad chemikálií/"},
      {"/r/", "", "", "karta", TOutputFolder::KindAndDataFile, "/r/karta/"},
      {"/r/", "A/B: C", "../x", "..", TOutputFolder::KindAndDataFile, "/r/A_B_ C/__/.._x/"},
      // Without a report folder the caller chooses one.
      {"", "Demo Chemie s.r.o.", "Sklad chemikálií", "karta", TOutputFolder::KindAndDataFile, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    // A fresh set for each case, so that no folder or name is carried over from the case before.
    TReportServices services = Services();
    services.reportFolder = c.reportFolder;
    services.companyName = c.company;
    services.dataFileName = c.dataFile;
    TPreview p(services, "", c.kind, nullptr, "", c.levels);
    EXPECT_EQ(p.OutputFolder, c.expected);
  }
}

TEST_F(PreviewTest, TemplateLookupOrder) {
  AddTemplate("report.xlsx", kListSource);
  TPreview p(Services(), "", "", nullptr, "");
  // Cache first for ordinary templates.
  p.LoadTemplate("report.xlsx");
  // A full path in TemplateFile means that the cached file was taken; a bare name, as in the
  // checks below, means the embedded template.
  EXPECT_EQ(p.TemplateFile(), dir_ / "report.xlsx");
  // The error workbook always from the program.
  asked_.clear();
  p.LoadTemplate("ReportError.xlsx");
  EXPECT_EQ(p.TemplateFile(), "ReportError.xlsx");
  EXPECT_TRUE(asked_.empty());
  // Not in the cache: the embedded one by its resource name.
  fs::remove(dir_ / "report.xlsx");
  p.LoadTemplate("report.xlsx");
  EXPECT_EQ(p.TemplateFile(), "report.xlsx");
  // A path is used as it is; a missing one leaves nothing.
  AddTemplate("mine.xlsx", kListSource);
  p.LoadTemplate(dir_ / "mine.xlsx");
  EXPECT_EQ(p.TemplateFile(), dir_ / "mine.xlsx");
  // The load before this one succeeded, so the empty result also shows that a failed load clears
  // the earlier template instead of keeping it.
  p.LoadTemplate(dir_ / "gone.xlsx");
  EXPECT_TRUE(p.TemplateFile().empty());
  p.LoadTemplate("nowhere.xlsx");
  EXPECT_TRUE(p.TemplateFile().empty());
  // Names and sets that could leave the cache folder are refused before any lookup.
  asked_.clear();
  p.LoadTemplate("..");
  EXPECT_TRUE(p.TemplateFile().empty());
  // "report.xlsx" was found as an embedded template above, so the empty result comes from the set
  // alone. The set stays on the preview and applies to later loads too.
  p.TemplateSet = "../x";
  p.LoadTemplate("report.xlsx");
  EXPECT_TRUE(p.TemplateFile().empty());
  EXPECT_TRUE(asked_.empty());
}

// Orientation 0 is portrait and 1 landscape. Five columns fit a portrait page and six turn it to
// landscape; eleven go back to portrait as pages of 6 and 5, and thirteen become landscape pages
// of 7 and 6. A count of 0 gives no columns, and -1 gives 6 in landscape. With landscape asked
// for, eight columns stay on one page and nine are split by six.
TEST_F(PreviewTest, ColumnsPerPageTable) {
  TPreview p(Services(), "", "", nullptr, "");
  struct Case {
    int count;
    bool landscape;
    int perPage, orientation;
  } cases[] = {{5, false, 5, 0},   {6, false, 6, 1},   {11, false, 6, 0},  {13, false, 7, 1}, {24, false, 8, 1},
               {41, false, 6, 1},  {120, false, 10, 1}, {201, false, 6, 1}, {-1, false, 6, 1}, {0, false, 0, 0},
               {8, true, 8, 1},    {9, true, 6, 1},    {21, false, 6, 0},  {47, false, 8, 1}};
  for (const Case& c : cases) {
    // Starts at a value that no case expects, so a call that leaves the orientation unset fails
    // the check.
    int orientation = -1;
    EXPECT_EQ(p.ColumnsPerPage(c.count, orientation, c.landscape), c.perPage) << c.count;
    EXPECT_EQ(orientation, c.orientation) << c.count;
  }
}

TEST_F(PreviewTest, ColumnWidthsOfAPageAddUpTo100) {
  // Each width becomes its whole percentage of the sum, and the last one takes what rounding
  // leaves: 100 of 300 is 33, twice, and 100 - 66 = 34 remains. In the same way 50 and 150 of 200
  // give 25 and 75. An empty list stays empty, without a division by a zero sum.
  EXPECT_EQ(NormalizeColumnWidths({100, 100, 100}), (std::vector<int>{33, 33, 34}));
  EXPECT_EQ(NormalizeColumnWidths({100, 100, 101}), (std::vector<int>{33, 33, 34}));
  EXPECT_EQ(NormalizeColumnWidths({50, 150}), (std::vector<int>{25, 75}));
  EXPECT_EQ(NormalizeColumnWidths({}), (std::vector<int>{}));
}

TEST_F(PreviewTest, WideListIsSplitIntoColumnPagesAndJoined) {
  AddTemplate("report.xlsx", kListSource);
  std::vector<std::string> names;
  std::vector<std::string> row;
  for (int i = 0; i < 13; ++i) {
    names.push_back("col" + std::to_string(i));
    row.push_back("v" + std::to_string(i));
  }
  auto table = Table(names, {row, row});
  TPreview p(Services(), "", "", nullptr, "");
  // The widths 1 to 13 are all different, so the Width0 printed by a page tells which entry that
  // page began with.
  for (int i = 0; i < 13; ++i) p.WidthPercents.push_back(i + 1);
  p.CreateTablePreview({table.get()}, "Seznam", "", {"Seznam"}, names, "report.xlsx", false, false);
  const workbook::Workbook& book = p.OutputWorkbook();
  ASSERT_EQ(book.sheetCount(), 1);
  const workbook::Sheet& sheet = book.sheet(1);
  EXPECT_EQ(sheet.name(), "Seznam");
  // Thirteen columns give seven for each page, as in the table of ColumnsPerPage, so the pages
  // hold col0 to col6 and col7 to col12.
  EXPECT_EQ(p.PageColumns, 7);
  EXPECT_EQ(sheet.text(2, 1), "col0");
  EXPECT_EQ(sheet.text(3, 7), "v6");
  // Page 2 starts right after page 1's seven columns; its Width0 is the eighth entry.
  EXPECT_EQ(sheet.text(2, 8), "col7");
  EXPECT_EQ(sheet.text(3, 8), "v7");
  // The template has this cell in row 5. The record band stands in row 3 and is repeated for two
  // data rows, which moves everything under it down by one.
  EXPECT_EQ(sheet.text(6, 1), "W1|A|O1|C7");
  EXPECT_EQ(sheet.text(6, 8), "W8|A|O1|C6");
  EXPECT_TRUE(sheet.pageSetup().fitToPages);
  // Both column pages lie side by side on one sheet, so it is fitted to two printed pages across.
  EXPECT_EQ(sheet.pageSetup().fitWidth, 2);
  EXPECT_EQ(sheet.pageSetup().orientation, workbook::Orientation::Landscape);
  // The words "strana" and "z" come from the translations for CZ; &P and &N are the spreadsheet
  // codes for the page number and the page count.
  EXPECT_EQ(sheet.headerFooter().oddFooter, "&L&7&\"Calibri\"        &R&6strana &P z &N      ");
  EXPECT_EQ(progress_.back(), std::make_pair(2, 100));
  EXPECT_FALSE(p.RunFailed);
}

TEST_F(PreviewTest, SubtitleLinesLowerTheTopMargin) {
  AddTemplate("report.xlsx", kListSource);
  auto table = Table({"a"}, {{"1"}});
  TPreview p(Services(), "", "", nullptr, "");
  p.CreateTablePreview({table.get()}, "T", "1\n2\n3\n4", {"T"}, {"a"}, "report.xlsx", false, true);
  // The expected margin is written as the sum of its parts, about 1.3755 for a subtitle of four
  // lines. The tolerance covers the rounding of adding doubles.
  EXPECT_NEAR(p.Margins[1], 0.9055118110237 + 0.4 + 0.07, 1e-9);
}

TEST_F(PreviewTest, MissingListTemplateGivesTheErrorWorkbookAndTheNextRunIsClean) {
  auto table = Table({"a"}, {{"1"}});
  TPreview p(Services(), "", "", nullptr, "");
  // This name is neither in the cache folder nor among the embedded templates, so the list cannot
  // be built at all.
  p.CreateTablePreview({table.get()}, "T", "", {"T"}, {"a"}, "report-missing.xlsx", false, false);
  ASSERT_EQ(p.OutputWorkbook().sheetCount(), 1);
  const workbook::Sheet& error = p.OutputWorkbook().sheet(1);
  EXPECT_EQ(error.name(), "Error");
  // Column A of the error sheet holds the captions and column B the values: the report's name in
  // row 5, the customer code in row 7, the record index in row 13, the message in row 12.
  EXPECT_EQ(error.text(5, 2), "ReportList");
  EXPECT_EQ(error.text(12, 2), "Nelze nahrát šablonu report-missing.xlsx");
  EXPECT_EQ(error.text(7, 2), "demo");
  EXPECT_EQ(error.text(13, 2), "");  // index -1
  // The error is shown once, besides being written to the workbook.
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0], "ReportList");

  // A broken template: the run fails, the error workbook replaces the document.
  AddTemplate("broken.xlsx", "sheet \"S\"\nA1 \"<#nosuchvalue>\"\n");
  TPreview q(Services(), "", "", nullptr, "");
  q.CreateTablePreview({table.get()}, "T", "", {"T"}, {"a"}, "broken.xlsx", false, false);
  // Here the template loads and it is the run that fails, on a name that has no value. The message
  // therefore has to contain that name, and the index is 0 where the missing template left it
  // empty.
  EXPECT_TRUE(q.RunFailed);
  EXPECT_EQ(q.OutputWorkbook().sheet(1).name(), "Error");
  EXPECT_NE(q.OutputWorkbook().sheet(1).text(12, 2).find("nosuchvalue"), std::string::npos);
  EXPECT_EQ(q.OutputWorkbook().sheet(1).text(13, 2), "0");

  // The next document with a sound template is built as usual.
  AddTemplate("report.xlsx", kListSource);
  // A separate preview over the same cache folder and table: the failures above must leave nothing
  // behind that would spoil it.
  TPreview r(Services(), "", "", nullptr, "");
  r.CreateTablePreview({table.get()}, "T", "", {"T"}, {"a"}, "report.xlsx", false, false);
  EXPECT_FALSE(r.RunFailed);
  EXPECT_EQ(r.OutputWorkbook().sheet(1).text(3, 1), "1");
}

// The data of the error sheet: its parts in column B from row 14, a row each.
std::string ErrorData(const workbook::Sheet& sheet) {
  // Row 14 has the caption of the data in column A; the rows that continue the data leave column A
  // empty.
  std::string text = sheet.text(14, 2);
  // Stops at the last used row, at the next caption in column A or at an empty column B, so text
  // of a following section is not taken for data.
  for (int r = 15; r <= sheet.lastRow() && sheet.text(r, 1).empty() && !sheet.text(r, 2).empty(); ++r)
    text += sheet.text(r, 2);
  return text;
}

// The error sheet's captions in the document's language, Czech where it has none.
TEST_F(PreviewTest, ErrorSheetCaptionsInTheDocumentsLanguage) {
  // The empty language resolves to the current one, CZ. DE has no captions of its own and gets the
  // Czech ones.
  const struct {
    const char* language;
    const char* report;
    const char* message;
    const char* data;
  } cases[] = {{"", "Název reportu", "Chybová hláška", "Vstupní data"},
               {"CZ", "Název reportu", "Chybová hláška", "Vstupní data"},
               {"SK", "Názov reportu", "Chybové hlásenie", "Vstupné údaje"},
               {"EN", "Report name", "Error message", "Input data"},
               {"DE", "Název reportu", "Chybová hláška", "Vstupní data"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    TPreview p(Services(), c.language, "", nullptr, "");
    p.AddColumnRecord(0, {"a"});
    // The second argument is only the name shown as the report's name; the method of that name is
    // not run. Continue builds the sheet without showing the error to the user.
    p.BuildErrorReport("boom", "CreateEccsPreview", TAfterReport::Continue);
    const workbook::Sheet& sheet = p.OutputWorkbook().sheet(1);
    EXPECT_EQ(sheet.text(5, 1), c.report);
    EXPECT_EQ(sheet.text(5, 2), "CreateEccsPreview");
    EXPECT_EQ(sheet.text(12, 1), c.message);
    EXPECT_EQ(sheet.text(14, 1), c.data);
  }
}

TEST_F(PreviewTest, ErrorWorkbookShowsTheDataWholeAndCutsOnlyTheCollectedRows) {
  TPreview p(Services(), "", "", nullptr, "");
  // Five thousand records make far more JSON than the 10000 characters kept, so the cut is certain
  // to happen.
  for (int i = 0; i < 5000; ++i) p.AddColumnRecord(0, {"řádek", std::to_string(i)});
  p.BuildErrorReport("boom", "CreateEccsPreview", TAfterReport::Continue);
  const workbook::Sheet& sheet = p.OutputWorkbook().sheet(1);
  const std::string data = ErrorData(sheet);
  // Counted as UTF-16 units through QString. The size of the UTF-8 string would be larger, because
  // letters such as "ř" take two bytes each.
  EXPECT_EQ(QString::fromStdString(data).size(), 10000);
  // rfind with position 0 can match only at the start, so this tests the prefix: the cut removes
  // the end of the data and keeps its beginning.
  EXPECT_EQ(data.rfind("[{\"c0\":\"řádek\"", 0), 0u);
  EXPECT_EQ(sheet.text(14, 1), "Vstupní data");
  EXPECT_EQ(sheet.text(15, 1), "");
  // Each part's row holds its text: none reaches the height a row cannot pass.
  for (int r = 14; r < 19; ++r) EXPECT_LT(sheet.rowHeight(r), 409) << r;
  EXPECT_FALSE(sheet.headerFooter().oddFooter.empty());  // page numbers
  EXPECT_GE(sheet.pageSetup().margins.top, 1.2);         // the logo clears the first rows
  EXPECT_TRUE(shown_.empty());  // no raise

  // A record is shown whole, however long.
  const std::string note(15000, 'x');
  const boost::json::value longRecord = boost::json::parse(R"([{"n":")" + note + R"("}])");
  // A record handed over with its index is shown instead of the collected rows, as the bare object
  // without the brackets of the array. Its more than 15000 characters exceed the limit of the
  // collected rows and still come out whole.
  p.BuildErrorReport("boom", "X", TAfterReport::Continue, &longRecord, 0);
  EXPECT_EQ(ErrorData(p.OutputWorkbook().sheet(1)), R"({"n":")" + note + R"("})");

  const boost::json::value records = boost::json::parse(R"([{"n":"a"},{"n":"b"}])");
  // Index 1 picks the second record, counting from 0, and the same number appears in row 13.
  p.BuildErrorReport("boom", "X", TAfterReport::Raise, &records, 1);
  EXPECT_EQ(p.OutputWorkbook().sheet(1).text(14, 2), R"({"n":"b"})");
  EXPECT_EQ(p.OutputWorkbook().sheet(1).text(13, 2), "1");
  EXPECT_EQ(p.OutputWorkbook().sheet(1).text(9, 2), "  ");  // no data file open
}

TEST_F(PreviewTest, RunCopiesListedSheets) {
  AddTemplate("three.xlsx", "sheet \"A\"\nA1 \"a\"\nsheet \"B\"\nA1 \"b\"\nsheet \"C\"\nA1 \"c\"\n");
  TPreview p(Services(), "", "", nullptr, "");
  p.LoadTemplate("three.xlsx");
  p.OpenTemplateWorkbook();
  // The list has more entries than the template has sheets, and its order is not followed: after
  // the placeholder the sheets come in template order, A second and C fourth. The returned 4
  // counts the placeholder as well.
  const std::vector<int> four = {3, 1, 2, 3};
  EXPECT_EQ(p.RunReport("x", nullptr, 0, true, &four), 4);
  EXPECT_EQ(p.OutputWorkbook().sheet(2).name(), "A");
  EXPECT_EQ(p.OutputWorkbook().sheet(4).name(), "C");
  // The template is opened again before each run, while the output workbook is kept, so the sheets
  // of the second run are added behind those of the first.
  p.OpenTemplateWorkbook();
  const std::vector<int> two = {3, 1};
  // This shorter list is followed in its own order: C becomes sheet 5 and A sheet 6. The total of
  // 6 drops to 5 once the placeholder is removed.
  EXPECT_EQ(p.RunReport("x", nullptr, 0, true, &two), 6);
  EXPECT_EQ(p.OutputWorkbook().sheet(5).text(1, 1), "c");
  p.RemovePlaceholderSheet();
  EXPECT_EQ(p.OutputWorkbook().sheetCount(), 5);

  // The copies keep their tables, conditional formats and validations in the output;
  // a second run's table takes a free name and the formula over it follows.
  workbook::Workbook book = workbook::buildTemplateSource("sheet \"Items\"\nA1 \"Name\"\nB1 \"Amount\"\nA2 \"x\"\nB2 \"5\"\n", ".");
  workbook::Sheet& sheet = book.sheet(1);
  // Refers to the table by its name and not by cells, so a renamed table would break the formula
  // unless the formula is rewritten with it.
  sheet.setFormula(3, 2, "SUM(Items[Amount])");
  // The conditional format below points into this list with dxfId="0". The list belongs to the
  // workbook and not to the sheet, so it has to be carried over separately or the rule loses its
  // style.
  book.data().kept.dxfs = R"(<dxfs count="1"><dxf><font><color rgb="FF9C0006"/></font></dxf></dxfs>)";
  workbook::KeptSheetParts& kept = sheet.keptParts();
  kept.tables.push_back({R"(<table xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" id="1" name="Items" displayName="Items" ref="A1:B2">)"
                         R"(<autoFilter ref="A1:B2"/><tableColumns count="2"><tableColumn id="1" name="Name"/><tableColumn id="2" name="Amount"/></tableColumns></table>)",
                         {1, 1, 2, 2}, {}});
  // The kept text begins after the element's name, and the cell ranges are held beside it as
  // numbers instead of inside the text.
  kept.conditionalFormats.push_back({"conditionalFormatting",
                                     R"(><cfRule type="cellIs" dxfId="0" priority="1" operator="greaterThan"><formula>1</formula></cfRule></conditionalFormatting>)",
                                     {{2, 2, 2, 2}}});
  kept.validations.push_back({"dataValidation", R"( type="whole"><formula1>0</formula1></dataValidation>)", {{2, 2, 2, 2}}});
  workbook::writeXlsxFile(book, dir_ / "kept.xlsx");

  TPreview q(Services(), "", "", nullptr, "");
  q.LoadTemplate("kept.xlsx");
  // The same template is run twice into one output, which makes two tables of the same name meet.
  for (int run = 0; run < 2; ++run) {
    q.OpenTemplateWorkbook();
    q.RunReport("x", nullptr, 0, true);
  }
  q.RemovePlaceholderSheet();
  // Writing and reading back checks what ends up in the saved file, not just the sheets in memory.
  const workbook::Workbook back = workbook::readXlsxBytes(workbook::writeXlsxBytes(q.OutputWorkbook()));
  ASSERT_EQ(back.sheetCount(), 2);
  // A table name must be unique in the whole workbook, so the copy on the second sheet becomes
  // Items_2 and the formula of that sheet names it; the first sheet keeps both unchanged.
  const std::pair<int, const char*> expected[] = {{1, "SUM(Items[Amount])"}, {2, "SUM(Items_2[Amount])"}};
  for (const auto& [index, formula] : expected) {
    const workbook::KeptSheetParts& copy = back.sheet(index).keptParts();
    EXPECT_EQ(back.sheet(index).value(3, 2).formula(), formula);
    ASSERT_EQ(copy.tables.size(), 1u) << index;
    EXPECT_EQ(copy.tables[0].ref, (workbook::CellRange{1, 1, 2, 2}));
    EXPECT_EQ(copy.conditionalFormats.size(), 1u) << index;
    EXPECT_EQ(copy.validations.size(), 1u) << index;
  }
  // The count is still one after two runs: the second copy shares the format and does not add it
  // again.
  EXPECT_NE(back.data().kept.dxfs.find(R"(count="1")"), std::string::npos) << back.data().kept.dxfs;
}

TEST_F(PreviewTest, TemplateRows) {
  TPreview p(Services(), "", "", nullptr, "");
  std::vector<std::string> many;
  // More values than a row has room for; the surplus must be dropped without harm to the cells
  // that fit.
  for (int i = 0; i < 25; ++i) many.push_back(std::to_string(i));
  p.AddColumnRecord(2, many);
  p.AddColumnRecord(0, {"a", "b", "c"});
  EXPECT_EQ(p.Rows[0].c[18], "18");
  EXPECT_EQ(p.Rows[0].Filter, 2);
  EXPECT_EQ(p.Rows[1].c[2], "c");
  // Cells for which no value was given are empty, so a template may refer to them in a short row.
  EXPECT_EQ(p.Rows[1].c[3], "");
  p.Rows.clear();
  // Each list is a column, not a row: the first fills c[0] of both rows and the second c[1]. The
  // shorter second list leaves c[1] of the second row empty.
  p.AddColumnRecordsFromLists(1, {R"(["a","b"])", R"(["x"])"});
  ASSERT_EQ(p.Rows.size(), 2u);
  EXPECT_EQ(p.Rows[1].c[0], "b");
  EXPECT_EQ(p.Rows[1].c[1], "");
  p.Rows.clear();
  // Here each inner list is a row. 3 is the filter given to all of them, and the last argument
  // turns "<" into "&lt;". The short second row is filled up with empty cells, and the third value
  // "x" of the last row is dropped.
  p.AddColumnRecordsFromVariant(boost::json::parse(R"([["a<b","1"],["c"],["d","2","x"]])"), 3, true);
  ASSERT_EQ(p.Rows.size(), 3u);
  EXPECT_EQ(p.Rows[0].c[0], "a&lt;b");
  EXPECT_EQ(p.Rows[1].c[1], "");
  EXPECT_EQ(p.Rows[2].c[2], "");
  const auto json = boost::json::parse(p.ColumnRecordsToJSON());
  EXPECT_EQ(json.as_array()[0].as_object().at("Filter").as_int64(), 3);
  // Each row is written with the same 21 members, Filter among them, however few values it was
  // given.
  EXPECT_EQ(json.as_array()[0].as_object().size(), 21u);
}

TEST_F(PreviewTest, FilterConfigOrder) {
  // Prefix and number stand in pairs of columns from row 2 on. The pairs in A and B are read to
  // their end before those in C and D, so EUH comes after H3 although it stands in the row of H2.
  workbook::Workbook book = workbook::buildTemplateSource(
      "sheet \"S\"\nA1 \"x\"\nsheet \"<#Config>\"\nA2 \"H2\"\nB2 1\nA3 \"H3\"\nB3 2.4\nC2 \"EUH\"\nD2 3\n", ".");
  const auto filters = TPreview::ReadFilterConfig(book);
  ASSERT_EQ(filters.size(), 3u);
  EXPECT_EQ(filters[0].Prefix, "H2");
  // The sheet holds 2.4; the number is kept whole, as 2.
  EXPECT_EQ(filters[1].Number, 2);
  EXPECT_EQ(filters[2].Prefix, "EUH");
  workbook::Workbook none = workbook::buildTemplateSource("sheet \"S\"\nA1 \"x\"\n", ".");
  // A workbook without the "<#Config>" sheet is an error here and not an empty list.
  EXPECT_THROW(TPreview::ReadFilterConfig(none), ETolvaException);
}

TEST_F(PreviewTest, PictogramCells) {
  struct {
    // The cell's width in pixels and the pictograms that fit beside each other: 120 still holds
    // two, 126 already three.
    int width, perRow;
  } cases[] = {{40, 1}, {80, 2}, {120, 2}, {126, 3}};
  for (const auto& c : cases) EXPECT_EQ(TPreview::ImagesPerRow(c.width), c.perRow) << c.width;

  TPreview p(Services(), "", "", nullptr, "");
  workbook::Workbook book;
  workbook::Sheet& sheet = book.addSheet("S");
  sheet.setText(1, 1, "#imageGHS02");
  sheet.setText(2, 1, "#imageGHS02;GHS07");
  // The width decides the layout: at 80 pixels two pictograms stand side by side, while the 50 of
  // column 2 leave room for one, so the pair is stacked.
  sheet.setColumnWidth(1, workbook::pixelsToColumnWidth(80));
  sheet.setText(3, 2, "#imageGHS02;GHS07");
  sheet.setColumnWidth(2, workbook::pixelsToColumnWidth(50));
  sheet.setText(4, 1, "#imageGHS02; GHS07");
  // The same two codes in the opposite order, which must give a different picture from row 2.
  sheet.setText(5, 1, "#imageGHS07;GHS02");
  p.ReplaceImageTags(book);
  EXPECT_EQ(sheet.text(1, 1), "#imageGHS02");  // row 1 is never searched
  EXPECT_EQ(sheet.text(2, 1), "");
  // One picture for each tagged cell in rows 2 to 5, in row order; a cell with two codes gets a
  // single joined picture.
  ASSERT_EQ(sheet.pictures().size(), 4u);
  const workbook::Picture& wide = sheet.pictures()[0];
  const workbook::Picture& narrow = sheet.pictures()[1];
  EXPECT_EQ(wide.width, 2 * wide.height);     // side by side
  EXPECT_EQ(narrow.height, 2 * narrow.width);  // one above the other
  // The row has grown to hold the stacked picture. One pixel is allowed for the rounding between
  // pixels and row height units.
  EXPECT_GE(sheet.rowHeightPixels(3), narrow.height - 1);
  // Cells with the same pictures in the same column width share one picture.
  EXPECT_EQ(sheet.pictures()[2].bytes, wide.bytes);
  // Pictures are alike only when the codes, their order and the layout all agree: the order
  // differs here, the column width in the next check.
  EXPECT_NE(sheet.pictures()[3].bytes, wide.bytes);
  EXPECT_NE(narrow.bytes, wide.bytes);
}

TEST_F(PreviewTest, TextDocument) {
  TPreview p(Services(), "", "", nullptr, "");
  // Both line endings are accepted, and the carriage return does not stay in the text. The line
  // with the "<souborobsah>" mark is written to row 3, but the row is not shown.
  p.CreateTextPreview("A\nB\r\nobsah <souborobsah>", "IS CHLAP");
  const workbook::Sheet& sheet = p.OutputWorkbook().sheet(1);
  EXPECT_EQ(sheet.name(), "IS CHLAP");
  EXPECT_EQ(sheet.text(1, 1), "A");
  EXPECT_EQ(sheet.text(2, 1), "B");
  EXPECT_TRUE(sheet.isRowHidden(3) || sheet.rowHeight(3) == 0);
  EXPECT_FALSE(p.HasLogo);
  // Paper size 9 is the code for A4.
  EXPECT_EQ(sheet.pageSetup().paperSize, 9);
  // Column A fits its shown lines: narrow for short lines (the hidden one does not
  // count), wider than its first 104 characters for a long one.
  EXPECT_GT(sheet.columnWidth(1), 0);
  EXPECT_LT(sheet.columnWidth(1), 10);

  TPreview wide(Services(), "", "", nullptr, "");
  wide.CreateTextPreview("A\n" + std::string(150, 'x'), "IS CHLAP");
  const double width = wide.OutputWorkbook().sheet(1).columnWidth(1);
  EXPECT_GT(width, 104);
  // 255 is the widest column a spreadsheet allows, so longer lines cannot widen it without limit.
  EXPECT_LE(width, 255);
}

TEST_F(PreviewTest, AppendTakesTheFirstSheetOnly) {
  TPreview other(Services(), "", "", nullptr, "");
  other.Title = "Druhý";
  auto& ob = other.GetOutputWorkbook();
  ob.addSheet("Jedna").setText(1, 1, "1");
  ob.addSheet("Dva");
  // Removes the placeholder, which was sheet 1 until now, so that "Jedna" becomes the first sheet,
  // the one an append takes.
  ob.deleteSheet(1);
  TPreview p(Services(), "", "", nullptr, "");
  p.AppendPreview(&other, "Příloha");
  // One sheet in all: the copy has taken the place of the receiver's own placeholder, and "Dva"
  // was not taken.
  ASSERT_EQ(p.OutputWorkbook().sheetCount(), 1);
  EXPECT_EQ(p.OutputWorkbook().sheet(1).name(), "Příloha");
  EXPECT_EQ(p.OutputWorkbook().sheet(1).text(1, 1), "1");
  // The receiver had no title, so it has taken that of the appended document.
  EXPECT_EQ(p.Title, "Druhý");
  // A null preview is accepted and changes nothing.
  p.AppendPreview(nullptr, "x");
  EXPECT_EQ(p.OutputWorkbook().sheetCount(), 1);
}

// Sheets of one document per workplace: a sheet that bears its workplace's
// name keeps it, only a name another sheet has gets a number.
TEST_F(PreviewTest, AppendedSheetsKeepTheirWorkplaceNames) {
  // The named sheet is added before the placeholder is deleted, so the workbook is never without a
  // sheet.
  const auto named = [this](const std::string& name) {
    auto preview = std::make_unique<TPreview>(Services(), "", "", nullptr, "");
    preview->GetOutputWorkbook().addSheet(name);
    preview->GetOutputWorkbook().deleteSheet(1);
    return preview;
  };
  auto main = named("Sklad A – hořlaviny");
  for (const char* name : {"Sklad B – kyseliny a louhy", "Sklad C", "Sklad C"})
    main->AppendPreview(named(name).get(), name);
  std::vector<std::string> names;
  for (int s = 1; s <= main->OutputWorkbook().sheetCount(); ++s) names.push_back(main->OutputWorkbook().sheet(s).name());
  // Each appended preview is destroyed at the end of its statement, so the sheets listed here are
  // copies that main owns. Only the repeated "Sklad C" gets a number.
  EXPECT_EQ(names, (std::vector<std::string>{"Sklad A – hořlaviny", "Sklad B – kyseliny a louhy", "Sklad C",
                                             "Sklad C 1"}));
}

TEST_F(PreviewTest, StockDocumentNamesSheetsAndWritesNotes) {
  AddTemplate("stock.xlsx", kListSource);
  auto a = Table({"a", "b"}, {{"1", "2"}});
  auto b = Table({"a", "b"}, {{"3", "4"}});
  TPreview p(Services(), "", "", nullptr, "");
  // The lists run in parallel: the second table goes with "note 2", the title "B" and the sheet
  // "Sklad 2".
  p.CreateStockPreview({a.get(), b.get()}, {"note 1", "note 2"}, {"A", "B"}, {"Sklad 1", "Sklad 2"}, "stock.xlsx");
  ASSERT_EQ(p.OutputWorkbook().sheetCount(), 2);
  EXPECT_EQ(p.OutputWorkbook().sheet(1).name(), "Sklad 1");
  EXPECT_EQ(p.OutputWorkbook().sheet(2).name(), "Sklad 2");
  // The one data row stands in row 3, and the note follows in column K of the row below it. That
  // row has height 0, so the note is in the sheet but not visible.
  EXPECT_EQ(p.OutputWorkbook().sheet(2).text(4, 11), "note 2");
  EXPECT_EQ(p.OutputWorkbook().sheet(2).text(3, 1), "3");
  EXPECT_EQ(p.OutputWorkbook().sheet(1).rowHeight(4), 0);
  // Without a template nothing is produced.
  TPreview q(Services(), "", "", nullptr, "");
  q.CreateTablesPreview({a.get()}, {"x"}, {"A"}, "none.xlsx", false);
  // Unlike CreateTablePreview, this method builds no error workbook for a missing template: the
  // placeholder stays as the only sheet.
  EXPECT_EQ(q.OutputWorkbook().sheet(1).name(), kPlaceholderSheet);
}

TEST_F(PreviewTest, StatementList) {
  AddTemplate("H_report.xlsx", R"(sheet "Věty"
A1 "<#Record.c0>"
B1 "<#Record.c1>"
C1 "<#Record.Filter>"
band Record 1:1
sheet "<#Config>"
A2 "H2"
B2 1
A3 "H3"
B3 2
)");
  TReportServices services = Services();
  // The rows mix both kinds and include one with the flag set, so the selection is left to the
  // preview.
  services.statements = [](const std::string&) {
    return std::vector<TStatementRow>{{"H225", "Extremely <flammable>", "H", 0},
                                      {"H300", "Fatal", "H", 0},
                                      {"H410", "Aquatic", "H", 0},
                                      {"H999", "hidden", "H", 1},
                                      {"P210", "Keep away", "P", 0}};
  };
  TPreview p(services, "", "", nullptr, "");
  // The first argument chooses the kind of statement and the second the template set.
  p.CreateGHSHPPreview("H", "tolva");
  const workbook::Sheet& sheet = p.OutputWorkbook().sheet(1);
  EXPECT_EQ(p.Title, "H-věty");
  EXPECT_EQ(sheet.text(1, 1), "H225");
  // The Config sheet gives the number by prefix: H225 begins with H2 and gets 1, H300 begins with
  // H3 and gets 2.
  EXPECT_EQ(sheet.value(1, 3).number(), 1);
  EXPECT_EQ(sheet.value(2, 3).number(), 2);
  EXPECT_EQ(sheet.value(3, 3).number(), -1);  // no prefix matches H410
  // The same empty row shows that P210, a statement of the other kind, is not listed either.
  EXPECT_EQ(sheet.text(4, 1), "");            // "o" 1 is not listed
  EXPECT_FALSE(sheet.headerFooter().oddHeader.empty());

  // The pictogram list of a language without rows: the error workbook.
  services.statements = [](const std::string&) { return std::vector<TStatementRow>{}; };
  TPreview q(services, "EN", "", nullptr, "");
  q.CreateGHSHPPreview("X", "tolva");
  EXPECT_EQ(q.Title, "GHS");
  // The message stays Czech although the document is in English.
  EXPECT_EQ(q.OutputWorkbook().sheet(1).text(12, 2), "Nenalezena data");
  // A set that names another folder is refused like a missing template.
  TPreview r(Services(), "", "", nullptr, "");
  // H_report.xlsx is in the cache and the services have a Czech title for it, so the set alone
  // causes the error.
  r.CreateGHSHPPreview("H", "../demo");
  EXPECT_EQ(r.OutputWorkbook().sheet(1).name(), "Error");
}

TEST_F(PreviewTest, SubstanceReport) {
  AddTemplate("eccs.xlsx", R"(sheet "Látka"
A1 "<#t;>"
B1 "<#ReportIndex>"
A2 "<#record.c0>"
B2 "<#record.Filter>"
band record 2:2
)");
  // Each entry of "study" is a text with its filter as a string. "2" becomes the number 2, while
  // "x" is not a number and becomes 0.
  const auto record = boost::json::parse(
      R"({"e":"200-662-2","c":"","i":"","t":"aceton","ghsimage":["GHS02"],"study":[["a<b","2"],["c","x"]]})");
  TPreview p(Services(), "", "", nullptr, "");
  p.CreateEccsPreview(record.as_object(), 5, "eccs.xlsx");
  const workbook::Sheet& sheet = p.OutputWorkbook().sheet(1);
  // The "c" and "i" values are empty and left out, so the name consists of the ES number alone.
  EXPECT_EQ(p.SheetNames[0], "ES 200-662-2");
  EXPECT_EQ(p.OutputFileName, "ES 200-662-2");
  EXPECT_EQ(sheet.text(1, 1), "aceton");
  EXPECT_EQ(sheet.value(1, 2).number(), 3);  // page 5
  // The text reaches the cell as it was written, with its "<" neither lost as markup nor left as
  // "&lt;".
  EXPECT_EQ(sheet.text(2, 1), "a<b");
  EXPECT_EQ(sheet.value(2, 2).number(), 2);
  EXPECT_EQ(sheet.value(3, 2).number(), 0);

  const auto longer = boost::json::parse(R"({"i":"606-001-00-8","e":"200-662-2","c":"67-64-1"})");
  TPreview q(Services(), "", "", nullptr, "");
  q.CreateEccsPreview(longer.as_object(), 4, "eccs.xlsx");
  // The order is fixed as Index, ES, CAS and does not follow the order in the JSON; the index
  // number has a line of its own.
  EXPECT_EQ(q.Title, "Index 606-001-00-8,\r\nES 200-662-2, CAS 67-64-1");
  // Page 4 gives report index 1, where page 5 above gave 3.
  EXPECT_EQ(q.OutputWorkbook().sheet(1).value(1, 2).number(), 1);
}

// Reads the raw bytes, so the byte order mark and the line endings can be compared. A file that
// cannot be opened gives an empty string.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // The extra parentheses around the first argument keep the line from being read as a function
  // declaration.
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST_F(PreviewTest, SynchronousExport) {
  TPreview p(Services(), "", "", nullptr, "");
  workbook::Sheet& sheet = p.GetOutputWorkbook().activeSheet();
  sheet.setText(1, 1, "a");
  sheet.setNumber(1, 3, 1.5);
  sheet.setText(2, 1, "b");
  // Row 3 gets a height but no value, so it must not add a line to the text export.
  sheet.setRowHeight(3, 20);
  // Text kinds are all tab-separated text, whatever the extension says.
  for (TPreviewOutput kind : {TPreviewOutput::pfTxt, TPreviewOutput::pfJson, TPreviewOutput::pfXML}) {
    const std::string path = dir_ / "report.json";
    ASSERT_TRUE(p.ExportToFile(path, kind));
    // The empty B1 still gives its tab, but nothing is written after the last value of a row, so
    // row 2 is just "b". The literal is split after \xBF because the "a" that follows would
    // otherwise be read as a further hex digit.
    EXPECT_EQ(ReadAll(path), "\xEF\xBB\xBF" "a\t\t1.5\r\nb\r\n");
    // Removed so that the next kind cannot pass by finding the file of the one before.
    fs::remove(path);
  }
  // A text export that cannot be written leaves no file and says so.
  EXPECT_FALSE(p.ExportToFile(dir_ / "no/such/folder/x.txt", TPreviewOutput::pfTxt));
  EXPECT_FALSE(fs::exists(dir_ / "no/such/folder/x.txt"));
  // Kinds beyond the printer do nothing.
  EXPECT_TRUE(p.ExportToFile(dir_ / "seven", static_cast<TPreviewOutput>(7)));
  // An unknown kind counts as success although nothing was written, so the result of ExportToFile
  // does not prove that a file exists.
  EXPECT_FALSE(fs::exists(dir_ / "seven"));
  ASSERT_TRUE(p.ExportToFile(dir_ / "out.xlsx", TPreviewOutput::pfExcel));
  EXPECT_EQ(workbook::readXlsxFile(dir_ / "out.xlsx").sheet(1).text(1, 1), "a");
  ASSERT_TRUE(p.ExportToFile(dir_ / "out.pdf", TPreviewOutput::pfPdf));
  EXPECT_EQ(ReadAll(dir_ / "out.pdf").rfind("%PDF", 0), 0u);
  ASSERT_TRUE(p.ExportToFile(dir_ / "out.html", TPreviewOutput::pfHTML));
  EXPECT_NE(ReadAll(dir_ / "out.html").find("<table"), std::string::npos);
  TPreviewOptions watermark;
  watermark.watermarkFile = dir_ / "missing.png";
  // ExportTo reports the missing watermark picture by an exception, whereas ExportToFile above
  // answers a failed text export with false.
  EXPECT_THROW(p.ExportTo(dir_ / "w.pdf", TPreviewOutput::pfPdf, watermark), ETolvaException);
}

// The quick export of a long list: each PDF page is reported, and a stop
// leaves no file behind and ends as cancelled, not as a failure.
TEST_F(PreviewTest, SilentPdfExportReportsPagesAndStops) {
  TPreview p(Services(), "", "", nullptr, "");
  workbook::Sheet& sheet = p.GetOutputWorkbook().activeSheet();
  for (int row = 1; row <= 3; ++row) {
    sheet.setText(row, 1, "řádek " + std::to_string(row));
    // Two rows of 700 points do not fit on one page, so three rows need at least three.
    sheet.setRowHeight(row, 700);  // a page each
  }
  const std::string folder = dir_ / "out";
  struct Case {
    int stopAt;  // 0: never
    bool written;
  };
  // The stopped export runs first: a file left by the complete one would hide whether the stop
  // removes its own.
  for (const Case c : {Case{2, false}, Case{0, true}}) {
    // Sets the folder and the file name for the export that follows, since ExportPreviewAs is
    // given neither.
    ASSERT_TRUE(ExportPreviewToFolder(p, folder, "seznam"));
    std::vector<std::pair<int, int>> pages;
    TSilentExportResult result;
    ExportPreviewAs(
        p, TPreviewOutput::pfPdf, {}, [&result](const TSilentExportResult& r) { result = r; },
        [&pages, &c](int page, int count) {
          pages.emplace_back(page, count);
          // Returning false asks for the stop. Pages count from 1, so a stopAt of 0 never matches
          // and the export runs to its end.
          return page != c.stopAt;
        });
    EXPECT_EQ(result.cancelled, !c.written) << c.stopAt;
    EXPECT_TRUE(result.error.empty()) << result.error;
    // A path is reported only for a finished file; a cancelled export has neither a path nor an
    // error text.
    EXPECT_EQ(!result.path.empty(), c.written);
    EXPECT_EQ(fs::exists(fs::path(folder) / "seznam.pdf"), c.written) << c.stopAt;
    ASSERT_FALSE(pages.empty());
    // A complete run ends with the page equal to the count. A stopped one ends at page 2, so no
    // page is reported after the refusal.
    EXPECT_EQ(pages.back().first, c.written ? pages.back().second : c.stopAt);
    // The total is already known when the first page is reported.
    EXPECT_GE(pages.front().second, 3);
  }
}

}  // namespace
