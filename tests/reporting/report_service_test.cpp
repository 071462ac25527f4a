// End to end against the stand-in service: the list template fetched into the
// template cache, checked against the template table and used; a stale copy
// fetched again; a missing template giving the error workbook with the next
// document built cleanly; a statement list in another language with rows the
// service sends; PDFs of the documents read back.
#include <gtest/gtest.h>

#include <QProcess>

#include <filesystem>
#include <fstream>
#include <cstdlib>
#include <regex>

#include "foundation/files_folders.h"
#include "foundation/tolva_exception.h"
#include "reporting/preview.h"
#include "reporting/report_services.h"
#include "service_client_fixture.h"
#include "foundation/thread_progress.h"
#include "store/result_table.h"
#include "store/json_data.h"
#include "store/service_files.h"
#include "support/gui_application.h"

namespace json = boost::json;
namespace fs = std::filesystem;
using namespace reporting;

namespace {

// Runs previews against a signed-in client with a template cache inside the test's own directory.
// The tests share the fixture's tables_, state_, client_ and inbox_: SetUp fills the template
// table, whose hashes decide whether a cached file may be used, and a test adds the other tables
// it needs before it builds a preview.
class ReportService : public service_client_test::ServiceClientEndToEnd {
 protected:
  void SetUp() override {
    testing_support::GuiApplication();  // before the fixture's core application: PDFs need fonts
    ServiceClientEndToEnd::SetUp();
    // Templates are cached below this path, so it must agree with CachePath, which builds the same
    // dir_/data/template folder.
    state_.DataPath = (dir_ / "data").string();
    ASSERT_EQ(tables_->AddTable(ldTemplate), ldTemplate);
    // The template table as the service keeps it.
    MergeSeed(ldTemplate, "template.json", "A");
  }

  // The seed rows of a table in a language, as the snapshot would hold them.
  void MergeSeed(LoadData ld, const char* file, const char* language) {
    // The language must match exactly: asking for "CZ" does not bring the rows marked "A". Only id
    // and data of a seed row are merged; its lang serves as the filter and is dropped. The table
    // must have been added before, since GetObject's result is used unchecked.
    std::ifstream in(fs::path(TOLVA_SEED_DIR) / "tolva" / file);
    const json::value seed = json::parse(std::string(std::istreambuf_iterator<char>(in), {}));
    json::array rows;
    for (const json::value& row : seed.as_array())
      if (row.at("lang").as_string() == language)
        rows.push_back(json::object{{"id", row.at("id")}, {"data", row.at("data")}});
    std::int64_t stamp = 0;
    TUpdateRecordArray actions;
    tables_->GetObject(ld)->MergeRows(json::serialize(rows), stamp, actions, TMergeMode::Insert);
  }

  std::string CachePath(const std::string& name) const { return (dir_ / "data" / "template" / name).string(); }

  // Reads a PDF back through the external pdftotext; "-" sends the text to standard output. If the
  // tool cannot start, the result is empty and the callers' searches fail.
  static std::string Pdftotext(const std::string& pdf) {
    QProcess run;
    run.start("pdftotext", {"-layout", QString::fromStdString(pdf), "-"});
    run.waitForFinished(60000);
    return run.readAllStandardOutput().toStdString();
  }
  // For tools that need just the file name: pdfinfo for the page count, pdffonts for the fonts
  // used.
  static std::string Pdfinfo(const std::string& pdf, const char* tool) {
    QProcess run;
    run.start(tool, {QString::fromStdString(pdf)});
    run.waitForFinished(60000);
    return run.readAllStandardOutput().toStdString();
  }
};

// The amount "12,5" has a decimal comma on purpose: the list test expects it in the sheet as the
// number 12.5. The caller owns the table and hands previews a bare pointer, so it is kept in a
// local that outlives them.
std::unique_ptr<TSQLTolvaTableDB> ListTable() {
  return TSQLTolvaTableDB::CreateForRows({"Název", "CAS", "Množství"}, {1, 2},
                                         {{"Aceton", "67-64-1", "12,5"}, {"Ethanol", "64-17-5", "3"}});
}

TEST_F(ReportService, ListTemplateFetchedCheckedAndUsed) {
  SignIn("admin", "admin123");
  auto table = ListTable();
  // Set before the preview is made, because the watermark file is named after the open company:
  // 2000001_watermark.png.
  state_.CurrentCompany = 2000001;
  {
    // The window handle is what brings the progress messages to inbox_, where they are read after
    // this block has closed the preview.
    TPreview p(MakeReportServices(*client_, nullptr, inbox_.window.Handle()), "CZ", "", nullptr, "");
    EXPECT_TRUE(p.HasLogo);
    EXPECT_EQ(fs::path(p.WatermarkFile).filename(), "2000001_watermark.png");
    // One share per column, 50 + 30 + 20 = 100, set before the call that builds the sheet.
    p.WidthPercents = {50, 30, 20};
    p.CreateTablePreview({table.get()}, "Seznam látek", "", {"Seznam"}, {"Název", "CAS", "Množství"},
                         "report.xlsx", false, false);
    ASSERT_EQ(p.TemplateFile(), CachePath("report.xlsx"));
    // The cached file's MD5 must equal the hash in the template table, which shows that the
    // fetched copy is the one the table describes.
    EXPECT_EQ(FileOrTextMD5(p.TemplateFile()), TemplateHash(*tables_, "report.xlsx", "report.xlsx", "tolva"));
    const workbook::Sheet& sheet = p.OutputWorkbook().sheet(1);
    EXPECT_EQ(sheet.name(), "Seznam");
    EXPECT_FALSE(sheet.headerFooter().image(workbook::HeaderSection::LeftHeader).empty());
    // The column captions stand in row 2 and the data starts in row 3.
    EXPECT_EQ(sheet.text(2, 1), "Název");
    EXPECT_EQ(sheet.text(3, 2), "67-64-1");
    EXPECT_DOUBLE_EQ(sheet.value(3, 3).number(), 12.5);
    const std::string pdf = (dir_ / "list.pdf").string();
    ASSERT_TRUE(p.ExportToFile(pdf, TPreviewOutput::pfPdf));
    const std::string text = Pdftotext(pdf);
    EXPECT_NE(text.find("Seznam látek"), std::string::npos) << text;
    EXPECT_NE(text.find("Ethanol"), std::string::npos);
    EXPECT_NE(Pdfinfo(pdf, "pdfinfo").find("Pages:           1"), std::string::npos) << Pdfinfo(pdf, "pdfinfo");
  }
  // The building progress reached the window: started at 1 %, ended at 100 %.
  std::vector<std::pair<int, int>> progress;
  // The condition is never true, so the call runs to its limit of 50 and lets messages still
  // queued reach the inbox.
  testing_support::PumpEventsUntil([] { return false; }, 50);
  for (TWindowMessage& m : inbox_.messages)
    if (m.message == WM_TASK_PROGRESS) {
      TThreadProgressInfo info;
      ReadProgressMessage(m, info);
      progress.emplace_back(info.State, info.Percent);
    }
  // Asserted because front and back of an empty vector are undefined. Three entries also mean that
  // something was reported between the start and the end.
  ASSERT_GE(progress.size(), 3u);
  EXPECT_EQ(progress.front(), std::make_pair(0, 1));
  EXPECT_EQ(progress.back(), std::make_pair(2, 100));

  // A copy that no longer matches the table's hash is fetched again.
  std::ofstream(CachePath("report.xlsx"), std::ios::binary | std::ios::trunc) << "broken";
  // The overwritten file no longer has the table's MD5, so it must not be opened as it is.
  // "Aceton" in the first data row shows that a good template was used again.
  TPreview again(MakeReportServices(*client_, nullptr), "CZ", "", nullptr, "");
  again.CreateTablePreview({table.get()}, "Seznam", "", {"Seznam"}, {"Název", "CAS", "Množství"}, "report.xlsx",
                           false, false);
  EXPECT_FALSE(again.RunFailed);
  EXPECT_EQ(again.OutputWorkbook().sheet(1).text(3, 1), "Aceton");
}

TEST_F(ReportService, MissingTemplateGivesTheErrorSheetAndTheNextRunIsClean) {
  SignIn("admin", "admin123");
  auto table = ListTable();
  TReportServices services = MakeReportServices(*client_, nullptr);
  std::vector<std::string> shown;
  // Collects the errors instead of showing them. The second of the exception's texts is kept; at()
  // throws if there are fewer than two.
  services.showError = [&](ETolvaException& e) { shown.push_back(e.Texts().at(1)); };
  TPreview broken(services, "CZ", "", nullptr, "");
  broken.CreateTablePreview({table.get()}, "Seznam", "", {"Seznam"}, {"a", "b", "c"}, "nothing.xlsx", false, false);
  // A failed run still leaves a workbook to show: a single sheet named "Error" in place of the
  // list.
  ASSERT_EQ(broken.OutputWorkbook().sheetCount(), 1);
  EXPECT_EQ(broken.OutputWorkbook().sheet(1).name(), "Error");
  EXPECT_EQ(broken.OutputWorkbook().sheet(1).text(7, 2), "demo");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], "Nelze nahrát šablonu nothing.xlsx");

  // Uses the same services as the failed run, so anything that run left behind in them would show
  // up here.
  TPreview next(services, "CZ", "", nullptr, "");
  next.CreateTablePreview({table.get()}, "Seznam", "", {"Seznam"}, {"a", "b", "c"}, "report.xlsx", false, false);
  EXPECT_EQ(next.OutputWorkbook().sheet(1).text(3, 1), "Aceton");
  // The count is still 1: the second run reported no error of its own.
  EXPECT_EQ(shown.size(), 1u);
}

TEST_F(ReportService, StatementListInEachLanguage) {
  SignIn("admin", "admin123");
  ASSERT_EQ(tables_->AddTable(ldGHSHP), ldGHSHP);
  MergeSeed(ldGHSHP, "ghshp.json", "CZ");  // the current language is local; EN comes from the service
  ASSERT_EQ(tables_->AddTable(ldTranslator), ldTranslator);
  ASSERT_EQ(tables_->AddTable(ldLngTemp), ldLngTemp);  // rows of another language land here
  // Each case names the first group heading and the text of the first statement, expected in rows
  // 3 and 4 of the sheet.
  struct Case {
    const char* language;
    const char* heading;
    const char* statement;
  } cases[] = {{"CZ", "Fyzikální nebezpečnost", "Nestabilní výbušnina."}, {"EN", "Physical hazards", "Unstable explosive."}};
  for (const Case& c : cases) {
    // A new preview for each language, since the language is fixed when it is constructed.
    TPreview p(MakeReportServices(*client_, nullptr), c.language, "", nullptr, "");
    p.CreateGHSHPPreview("H", "tolva");
    ASSERT_FALSE(p.RunFailed) << c.language;
    // The file name is made of the statement kind and the language, so "H" in English gives
    // H_report_EN.xlsx. On failure the message adds a cell of the sheet that was built instead.
    EXPECT_EQ(p.TemplateFile(), CachePath(std::string("H_report_") + c.language + ".xlsx"))
        << p.OutputWorkbook().sheet(1).text(12, 2);
    const workbook::Sheet& sheet = p.OutputWorkbook().sheet(1);
    EXPECT_EQ(sheet.text(3, 1), c.heading) << c.language;
    EXPECT_EQ(sheet.text(4, 1), "H200") << c.language;
    EXPECT_EQ(sheet.text(4, 2), c.statement) << c.language;
    const std::string pdf = (dir_ / (std::string("h_") + c.language + ".pdf")).string();
    ASSERT_TRUE(p.ExportToFile(pdf, TPreviewOutput::pfPdf));
    EXPECT_NE(Pdftotext(pdf).find(c.statement), std::string::npos);
    // The PDF has to list Carlito among its fonts.
    EXPECT_NE(Pdfinfo(pdf, "pdffonts").find("Carlito"), std::string::npos) << Pdfinfo(pdf, "pdffonts");
  }
}

// The product card in the current language and in another one, whose hazard
// and statement texts the service sends: the language's template fetched and
// checked, the texts of that language, the PDF read back.
TEST_F(ReportService, ProductCardInEachLanguage) {
  SignIn("admin", "admin123");
  // Class names and statements are loaded in Czech only, so the English card cannot take its texts
  // from these local tables.
  for (auto [ld, file, language] : std::vector<std::tuple<LoadData, const char*, const char*>>{
           {ldHGHS, "hghs.json", "A"}, {ldClass, "class.json", "CZ"}, {ldGHSHP, "ghshp.json", "CZ"},
           {ldInfo, "info.json", "A"}}) {
    ASSERT_EQ(tables_->AddTable(ld), ld);
    MergeSeed(ld, file, language);
  }
  // Added without rows; ldLngTemp is where the rows of another language land.
  for (LoadData ld : {ldTranslator, ldLngTemp}) ASSERT_EQ(tables_->AddTable(ld), ld);
  // Three classes and four H statements, one of them an EUH one, with the classes given as numbers
  // and the statements as codes without text.
  auto product = TJSONData::CreateFromJSON(
      nullptr, R"({"nazev_prod":"Aceton technický","class":[21,67,83],"h":["H225","H319","H336","EUH066"],)"
               R"("p":["P210","P233"],"baleni":10,"jn":"l"})");
  struct Case {
    const char* language;
    const char* caption;
    const char* hazard;
    const char* precaution;
  } cases[] = {
      {"CZ", "Karta výrobku", "Vysoce hořlavá kapalina a páry.", "Chraňte před teplem"},
      {"EN", "Product card", "Highly flammable liquid and vapour.", "Keep away from heat"},
  };
  for (const Case& c : cases) {
    TPreview p(MakeReportServices(*client_, nullptr), c.language, "", nullptr, "");
    p.CreateItemPreview(*product, ldtable0, false, "itemform.xlsx");
    ASSERT_FALSE(p.RunFailed) << c.language;
    // The call asks for itemform.xlsx, but the file used is the language's own, itemform_CZ.xlsx
    // or itemform_EN.xlsx.
    const std::string cached = std::string("itemform_") + c.language + ".xlsx";
    ASSERT_EQ(p.TemplateFile(), CachePath(cached));
    // The hash is looked up under the language's file name, because each language's template has
    // its own contents.
    EXPECT_EQ(FileOrTextMD5(p.TemplateFile()), TemplateHash(*tables_, cached, cached, "tolva"));
    const workbook::Sheet& sheet = p.OutputWorkbook().sheet(1);
    EXPECT_EQ(sheet.name(), "Aceton technický");
    EXPECT_EQ(sheet.text(2, 1), c.caption);
    EXPECT_NE(sheet.text(7, 2).find(std::string("H225 ") + c.hazard), std::string::npos) << sheet.text(7, 2);
    // rfind from position 0 can match only at the very start, so P210 must be the first statement
    // in the cell. The H225 check above accepts any position.
    EXPECT_EQ(sheet.text(8, 2).rfind(std::string("P210 ") + c.precaution, 0), 0u) << sheet.text(8, 2);
    // The product's three classes need only two pictures, so a pictogram is not repeated for each
    // class.
    EXPECT_EQ(sheet.pictures().size(), 2u) << "flame and exclamation mark";
    const std::string pdf = (dir_ / (std::string("card_") + c.language + ".pdf")).string();
    ASSERT_TRUE(p.ExportToFile(pdf, TPreviewOutput::pfPdf));
    // Words of long lines may be broken over lines of the PDF: compare without spacing.
    const std::string text = std::regex_replace(Pdftotext(pdf), std::regex("\\s+"), " ");
    // The product's name stays Czech on the English card too; just the captions and statements
    // change with the language.
    EXPECT_NE(text.find("Aceton technický"), std::string::npos) << text;
    EXPECT_NE(text.find(c.caption), std::string::npos) << text;
    EXPECT_NE(text.find(c.precaution), std::string::npos) << text;
    EXPECT_NE(Pdfinfo(pdf, "pdfinfo").find("Pages:           1"), std::string::npos) << Pdfinfo(pdf, "pdfinfo");
    EXPECT_NE(Pdfinfo(pdf, "pdffonts").find("Carlito"), std::string::npos) << Pdfinfo(pdf, "pdffonts");
    // The first bookmark, then the sheet's, both on page 1.
    QProcess outline;
    // In XML mode pdftohtml also writes the bookmarks, as items with their page number, which
    // pdftotext does not show.
    outline.start("pdftohtml", {"-xml", "-i", "-stdout", "-q", QString::fromStdString(pdf)});
    outline.waitForFinished(60000);
    const std::string xml = outline.readAllStandardOutput().toStdString();
    EXPECT_NE(xml.find("<item page=\"1\">BookMark</item>"), std::string::npos) << xml.substr(0, 400);
    EXPECT_NE(xml.find("<item page=\"1\">Aceton technický</item>"), std::string::npos) << xml.substr(0, 400);
    // With the variable set, the PDFs are kept for viewing. The folder must exist, since copy_file
    // does not create it; a PDF from an earlier run is replaced.
    if (const char* keep = std::getenv("TOLVA_REPORT_PDF_DIR")) fs::copy_file(pdf, fs::path(keep) / fs::path(pdf).filename(), fs::copy_options::overwrite_existing);
  }
}

}  // namespace
