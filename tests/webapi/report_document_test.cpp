// Documents of the web API through the report builder: a request builds the
// product's document on its thread, exports it to PDF and sends it.
#include <atomic>
#include <cstdio>

#include "reporting/preview.h"
#include "support/gui_application.h"
#include "web_fixture.h"
#include "webapi/report_document_maker.h"

namespace fs = std::filesystem;

namespace {

// The text of a PDF as poppler reads it.
std::string PdfText(const std::string& bytes, const fs::path& folder) {
  // The file name is fixed, so each call overwrites the PDF the previous one left in the folder.
  const fs::path pdf = folder / "read.pdf";
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before pdftotext opens it.
  std::ofstream(pdf, std::ios::binary) << bytes;
  std::string text;
  // The lone "-" makes pdftotext write to standard output, which the pipe reads. If the pipe can't
  // be opened the text stays empty, so a caller looking for words in it fails.
  if (FILE* p = ::popen(("pdftotext -layout '" + pdf.string() + "' - 2>/dev/null").c_str(), "r")) {
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) text.append(buffer, n);
    ::pclose(p);
  }
  return text;
}

class ReportDocuments : public WebFixture {};

TEST_F(ReportDocuments, SafetyCardBuiltAsPdfAndAdrWithoutBuilderUnavailable) {
  testing_support::GuiApplication();
  TWebDocumentBuilders builders;
  // Only the safety card gets a builder. The ADR builder stays unset, which the 503 at the end of
  // the test depends on.
  builders.safetyCard = [](reporting::TPreview& preview, const TWebDocumentRequest& request) {
    preview.CreateTextPreview(request.title + ": Aceton", request.title);
    return true;
  };
  TWebHost host = Host();
  const std::string reports = fs::path(tmp.path()) / "reports/";
  host.makeDocument = MakeReportDocumentMaker(
      [reports] {
        reporting::TReportServices s;
        s.reportFolder = reports;
        return s;
      },
      builders);
  TTolvaHttpServer server(host, Options());
  ASSERT_TRUE(server.Start());
  const TWebResponse card = Get(server, "/api/scard/2000001/2000001");
  ASSERT_EQ(card.status, 200);
  EXPECT_EQ(card.Header("Content-Type"), "application/pdf");
  const std::string text = PdfText(std::string(card.Body()), tmp.path());
  EXPECT_NE(text.find("Bezpečnostní karta: Aceton"), std::string::npos) << text;
  // The word would show that parts of the transport form had slipped into the card.
  EXPECT_EQ(text.find("ADR"), std::string::npos) << text;
  EXPECT_EQ(Get(server, "/api/adr/2000001/2000001").status, 503);
}

TEST_F(ReportDocuments, TemplateTheServiceLacksIsAskedForOnce) {
  testing_support::GuiApplication();
  // Atomic because the counter is raised while a request is being served and read from the test's
  // own thread.
  std::atomic<int> asked{0};
  TWebDocumentBuilders builders;
  builders.safetyCard = [](reporting::TPreview& preview, const TWebDocumentRequest& request) {
    // A template of the service's; it has none.
    preview.LoadTemplate("nosuchcard.xlsx");
    preview.CreateTextPreview(request.title + ": Aceton", request.title);
    return true;
  };
  TWebHost host = Host();
  const std::string reports = fs::path(tmp.path()) / "reports/";
  host.makeDocument = MakeReportDocumentMaker(
      [reports, &asked] {
        reporting::TReportServices s;
        s.reportFolder = reports;
        s.templateFile = [&asked](const std::string& name, const std::string&, const std::string&) {
          // Other template names may be asked for as well, so only this one is counted.
          if (name == "nosuchcard.xlsx") ++asked;
          return std::string();
        };
        return s;
      },
      builders);
  TTolvaHttpServer server(host, Options());
  ASSERT_TRUE(server.Start());
  // Every request runs the builder and so calls LoadTemplate again, yet the count must stay at 1:
  // the empty answer to the first request has to be remembered for the next two.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Get(server, "/api/scard/2000001/2000001").status, 200);
  EXPECT_EQ(asked.load(), 1);
}

}  // namespace
