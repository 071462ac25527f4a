// The web API over a data module signed in to the stand-in data service
// process: the register file is opened through the service when a browser
// first asks for it, and a safety data sheet comes from the service's files.
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "core/data_module.h"
#include "foundation/scramble_phrases.h"
#include "foundation/tolva_crypt.h"
#include "store/app_state.h"
#include "store/file_data.h"
#include "support/gui_application.h"
#include "support/service_process.h"
#include "support/temp_dir.h"
#include "webapi/desktop_web_host.h"
#include "webapi/http_server.h"
#include "webapi/report_document_maker.h"
#include "reporting/report_services.h"
#include "store/service_client.h"

namespace fs = std::filesystem;
namespace json = boost::json;

namespace {

// The text of a PDF as poppler reads it (tool pdftotext), or its document information (pdfinfo).
std::string PdfText(const std::string& bytes, const fs::path& folder, const std::string& tool = "pdftotext -layout") {
  const fs::path pdf = folder / "read.pdf";
  std::ofstream(pdf, std::ios::binary) << bytes;
  std::string text;
  const std::string target = tool == "pdfinfo" ? "" : " -";
  if (FILE* p = ::popen((tool + " '" + pdf.string() + "'" + target + " 2>/dev/null").c_str(), "r")) {
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) text.append(buffer, n);
    ::pclose(p);
  }
  return text;
}

TEST(WebApiOverTheService, FilesAndSheetsComeFromTheService) {
  testing_support::GuiApplication();  // the PDF tests of this program need the GUI kind
  testing_support::TempDir serviceData, data, settings;
  testing_support::ServiceProcess service(serviceData.path());
  json::object doc = DefaultSettingsDocument();
  doc["url"] = service.Url();
  doc["lic"] = "demo";
  ASSERT_TRUE(TolvaCrypt::WriteScrambledFile(settings.path() + "/tolva.ini", json::serialize(doc),
                                             DataFilePassPhrase()));
  TDataModuleOptions o;
  o.params = {};
  o.env = [](const std::string& name) -> std::optional<std::string> {
    if (name == "TOLVA_USER") return "admin";
    if (name == "TOLVA_PASS") return "admin123";
    return std::nullopt;
  };
  o.dataFolder = data.path() + "/";
  o.settingsFolder = settings.path() + "/";
  o.proxySources = TProxySources{};
  o.proxyTimeoutMs = 500;
  o.startLog = false;
  TDataModul dm(std::move(o));
  dm.SetWriteSnapshot(false);
  ASSERT_TRUE(dm.State().User.Active);
  dm.Client().SwitchAccount();

  // An application unpacked before; the service has no newer one to offer.
  fs::create_directories(dm.State().DataPath + "webapi");
  std::ofstream(dm.State().DataPath + "webapi/index.html") << "<html></html>";
  TWebServerOptions options = DataModuleWebOptions(dm, "0");
  options.bindAddress = "127.0.0.1";
  options.workers = 2;
  TWebHost host = MakeDataModuleWebHost(dm);
  TServiceClient* client = dm.Client().ServiceClient();
  ASSERT_NE(client, nullptr);
  host.makeDocument = MakeReportDocumentMaker([client] { return reporting::MakeReportServices(*client, nullptr); },
                                              MakeRegisterDocumentBuilders(*client));
  TTolvaHttpServer server(host, options);
  ASSERT_TRUE(server.Start());

  TWebRequest files;
  files.url = "/api/files/2000001";
  const json::value answer = json::parse(server.Serve(files).Body());
  ASSERT_EQ(answer.at("status"), 200) << answer;
  EXPECT_GT(answer.at("rowcount").as_int64(), 0);
  const json::value& first = answer.at("rows").at(0);
  EXPECT_EQ(first.at("nazev_prod"), "Aceton technický");
  EXPECT_EQ(first.at("msds"), "2000001");

  TWebRequest sheet;
  sheet.url = "/api/msds/2000001";
  const TWebResponse pdf = server.Serve(sheet);
  EXPECT_EQ(pdf.status, 200);
  EXPECT_EQ(pdf.body.substr(0, 5), "%PDF-");
  EXPECT_EQ(pdf.Header("Content-Type"), "application/pdf");
  // A sheet no published product names is not served, whatever the service holds.
  sheet.url = "/api/msds/2000002";
  EXPECT_EQ(server.Serve(sheet).status, 404);

  // The safety card and ADR form are built from the register and the service's records.
  TWebRequest card;
  card.url = "/api/scard/2000001/2000004";
  const TWebResponse cardPdf = server.Serve(card);
  ASSERT_EQ(cardPdf.status, 200);
  EXPECT_EQ(cardPdf.Header("Content-Type"), "application/pdf");
  const std::string cardText = PdfText(cardPdf.body, data.path());
  EXPECT_NE(cardText.find("BEZPEČNOSTNÍ KARTA"), std::string::npos) << cardText;
  EXPECT_NE(cardText.find("Hydroxid sodný, perličky"), std::string::npos) << cardText;
  EXPECT_NE(cardText.find("Demo Chemie s.r.o."), std::string::npos) << cardText;  // the file's company
  EXPECT_EQ(cardText.find("ADR"), std::string::npos) << cardText;
  EXPECT_NE(PdfText(cardPdf.body, data.path(), "pdfinfo").find("Bezpečnostní karta"), std::string::npos);
  // A card of a product with workplaces names them and the equipment the web shows.
  card.url = "/api/scard/2000001/2000001";
  const TWebResponse placesPdf = server.Serve(card);
  ASSERT_EQ(placesPdf.status, 200);
  const std::string placesText = PdfText(placesPdf.body, data.path());
  EXPECT_NE(placesText.find("Sklad A – hořlaviny"), std::string::npos) << placesText;
  EXPECT_NE(placesText.find("Sklad B"), std::string::npos) << placesText;

  TWebRequest adr;
  adr.url = "/api/adr/2000001/2000002";
  const TWebResponse adrPdf = server.Serve(adr);
  ASSERT_EQ(adrPdf.status, 200);
  const std::string adrText = PdfText(adrPdf.body, data.path());
  EXPECT_NE(adrText.find("1170"), std::string::npos) << adrText;
  EXPECT_NE(adrText.find("Líh technický 96% denaturovaný"), std::string::npos) << adrText;
  // A product without a transport record has no form.
  adr.url = "/api/adr/2000001/2000004";
  EXPECT_EQ(server.Serve(adr).status, 404);
  server.Stop();
}

}  // namespace
