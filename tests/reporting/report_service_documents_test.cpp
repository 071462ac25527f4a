// End to end against the stand-in service: the environmental report in
// English, its template fetched for the language and checked against the
// template table, the logo of the report's company (not of the open one)
// downloaded into the page header, the progress reaching the dialog's window
// and the PDF read back.
#include <gtest/gtest.h>

#include <QProcess>

#include <filesystem>
#include <fstream>

#include "document_fixtures.h"
#include "foundation/files_folders.h"
#include "foundation/thread_progress.h"
#include "reporting/preview.h"
#include "reporting/report_services.h"
#include "service_client_fixture.h"
#include "store/service_files.h"
#include "support/gui_application.h"

namespace json = boost::json;
namespace fs = std::filesystem;
using namespace reporting;

namespace {

class ReportServiceDocuments : public service_client_test::ServiceClientEndToEnd {
 protected:
  void SetUp() override {
    testing_support::GuiApplication();  // before the fixture's core application: PDFs need fonts
    ServiceClientEndToEnd::SetUp();
    state_.DataPath = (dir_ / "data").string();
    ASSERT_EQ(tables_->AddTable(ldTemplate), ldTemplate);
    std::ifstream in(fs::path(TOLVA_SEED_DIR) / "tolva" / "template.json");
    const json::value seed = json::parse(std::string(std::istreambuf_iterator<char>(in), {}));
    json::array rows;
    for (const json::value& row : seed.as_array())
      rows.push_back(json::object{{"id", row.at("id")}, {"data", row.at("data")}});
    std::int64_t stamp = 0;
    TUpdateRecordArray actions;
    tables_->GetObject(ldTemplate)->MergeRows(json::serialize(rows), stamp, actions, TMergeMode::Insert);
  }
};

TEST_F(ReportServiceDocuments, EnvironmentalReportInEnglish) {
  SignIn("admin", "admin123");
  state_.CurrentCompany = 0;  // no company open: the report names its own
  TReportServices services = MakeReportServices(*client_, nullptr, inbox_.window.Handle());
  const std::string templatePath = services.templateFile("reporteco.xlsx", "EN", "tolva");
  ASSERT_EQ(templatePath, (dir_ / "data" / "template" / "reporteco_EN.xlsx").string());
  EXPECT_EQ(FileOrTextMD5(templatePath),
            TemplateHash(*tables_, "reporteco.xlsx", "reporteco_EN.xlsx", "tolva"));
  {
    TPreview p(services, "EN", "");
    EXPECT_FALSE(p.HasLogo);
    p.Title = "Environmental report";
    p.Subtitle = "File: Pardubice store";
    p.CreateECOPreview(document_fixtures::EcoRecord(2000001), templatePath);
    ASSERT_FALSE(p.RunFailed);
    EXPECT_EQ(fs::path(p.LogoFile).filename(), "2000001_logo.png");
    const workbook::Sheet& sheet = p.OutputWorkbook().sheet(1);
    EXPECT_EQ(sheet.name(), "Environment");
    EXPECT_FALSE(sheet.headerFooter().image(workbook::HeaderSection::LeftHeader).empty());
    EXPECT_EQ(sheet.text(1, 2), "Demo Chemie s.r.o.");
    EXPECT_EQ(sheet.value(13, 3).number(), 2000);
    const std::string pdf = (dir_ / "eco.pdf").string();
    ASSERT_TRUE(p.ExportToFile(pdf, TPreviewOutput::pfPdf));
    QProcess run;
    run.start("pdftotext", {"-layout", QString::fromStdString(pdf), "-"});
    run.waitForFinished(60000);
    const std::string text = run.readAllStandardOutput().toStdString();
    EXPECT_NE(text.find("Environmental report"), std::string::npos) << text;
    EXPECT_NE(text.find("LZV categories 3 to 13"), std::string::npos);
    EXPECT_NE(text.find("262,000.00"), std::string::npos) << text;  // English numbers
  }
  std::vector<std::pair<int, int>> progress;
  testing_support::PumpEventsUntil([] { return false; }, 50);
  for (TWindowMessage& m : inbox_.messages)
    if (m.message == WM_TASK_PROGRESS) {
      TThreadProgressInfo info;
      ReadProgressMessage(m, info);
      progress.emplace_back(info.State, info.Percent);
    }
  ASSERT_GE(progress.size(), 2u);
  EXPECT_EQ(progress.front(), std::make_pair(0, 1));
  EXPECT_EQ(progress.back(), std::make_pair(2, 100));
}

}  // namespace
