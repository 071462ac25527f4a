// The web API over a data module signed in to the stand-in data service
// process: the register file is opened through the service when a browser
// first asks for it, and a safety data sheet comes from the service's files.
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "core/data_module.h"
#include "foundation/scramble_phrases.h"
#include "foundation/tolva_crypt.h"
#include "store/app_state.h"
#include "store/file_data.h"
#include "support/closed_port.h"
#include "support/gui_application.h"
#include "support/core_application.h"
#include "support/service_process.h"
#include "support/temp_dir.h"
#include "web_fixture.h"
#include "webapi/desktop_web_host.h"
#include "webapi/http_server.h"
#include "webapi/report_document_maker.h"
#include "reporting/report_services.h"
#include "reporting/safety_card_source.h"
#include "store/basic_data.h"
#include "store/result_table.h"
#include "support/gallery_share.h"
#include "store/account_routines.h"
#include "store/service_client.h"
#include "webapi/tolva_daemon.h"

namespace fs = std::filesystem;
namespace json = boost::json;

namespace {

// The text of a PDF as poppler reads it (tool pdftotext), or its document information (pdfinfo).
std::string PdfToolText(const std::string& bytes, const fs::path& folder, const std::string& tool = "pdftotext -layout") {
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

// The options of a data module of the demo customer on the service at url,
// its settings written into settingsFolder; the user signs in at the start.
TDataModuleOptions ModuleOptions(const std::string& url, const std::string& dataFolder,
                                 const std::string& settingsFolder, const std::string& user,
                                 const std::string& password) {
  json::object doc = DefaultSettingsDocument();
  doc["url"] = url;
  doc["lic"] = "demo";
  EXPECT_TRUE(
      TolvaCrypt::WriteScrambledFile(settingsFolder + "/tolva.ini", json::serialize(doc), DataFilePassPhrase()));
  TDataModuleOptions o;
  o.params = {};
  o.env = [user, password](const std::string& name) -> std::optional<std::string> {
    if (name == "TOLVA_USER" && !user.empty()) return user;
    if (name == "TOLVA_PASS" && !password.empty()) return password;
    return std::nullopt;
  };
  o.dataFolder = dataFolder + "/";
  o.settingsFolder = settingsFolder + "/";
  o.proxySources = TProxySources{};
  o.proxyTimeoutMs = 500;
  o.startLog = false;
  return o;
}

// A data module signed in to the stand-in as the administrator, with a
// browser application unpacked before (the service has no newer one).
struct SignedInModule {
  SignedInModule() {
    dm = std::make_unique<TDataModul>(ModuleOptions(service.Url(), data.path(), settings.path(), "admin", "admin123"));
    ok = fs::exists(settings.path() + "/tolva.ini");
    dm->SetWriteSnapshot(false);
    ok = ok && dm->State().User.Active;
    dm->Client().SwitchAccount();
    fs::create_directories(dm->State().DataPath + "webapi");
    std::ofstream(dm->State().DataPath + "webapi/index.html") << "<html></html>";
    std::ofstream(dm->State().DataPath + "webapi/.hash") << "in place";
  }
  // The application in place counts as current: a swap for the service's
  // newer one would show the maintenance page to a request in the middle.
  TWebHost Host() {
    TWebHost host = MakeDataModuleWebHost(*dm);
    host.webAppCurrent = [](const std::string&) { return true; };
    return host;
  }
  TWebServerOptions Options(int workers) {
    TWebServerOptions options = DataModuleWebOptions(*dm, "0");
    options.bindAddress = "127.0.0.1";
    options.workers = workers;
    return options;
  }
  testing_support::TempDir serviceData, data, settings;
  testing_support::ServiceProcess service{serviceData.path()};
  std::unique_ptr<TDataModul> dm;
  bool ok = false;
};

TEST(WebApiOverTheService, FilesAndSheetsComeFromTheService) {
  testing_support::GuiApplication();  // the PDF tests of this program need the GUI kind
  SignedInModule module;
  ASSERT_TRUE(module.ok);
  TDataModul& dm = *module.dm;
  const fs::path data = module.data.path();
  TWebServerOptions options = module.Options(2);
  TWebHost host = module.Host();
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
  EXPECT_EQ(first.at("msds"), "2000002");

  TWebRequest sheet;
  sheet.url = "/api/msds/2000002";
  const TWebResponse pdf = server.Serve(sheet);
  EXPECT_EQ(pdf.status, 200);
  EXPECT_EQ(std::string(pdf.Body().substr(0, 5)), "%PDF-");
  EXPECT_EQ(pdf.Header("Content-Type"), "application/pdf");
  EXPECT_NE(PdfToolText(std::string(pdf.Body()), data).find("Aceton"), std::string::npos) << "the acetone's own sheet";
  // A sheet no published product names is not served, whatever the service holds.
  sheet.url = "/api/msds/2000001";
  EXPECT_EQ(server.Serve(sheet).status, 404);

  // The safety card and ADR form are built from the register and the service's records.
  TWebRequest card;
  card.url = "/api/scard/2000001/2000004";
  const TWebResponse cardPdf = server.Serve(card);
  ASSERT_EQ(cardPdf.status, 200);
  EXPECT_EQ(cardPdf.Header("Content-Type"), "application/pdf");
  const std::string cardText = PdfToolText(std::string(cardPdf.Body()), data);
  EXPECT_NE(cardText.find("BEZPEČNOSTNÍ KARTA"), std::string::npos) << cardText;
  EXPECT_NE(cardText.find("Hydroxid sodný, perličky"), std::string::npos) << cardText;
  EXPECT_NE(cardText.find("Demo Chemie s.r.o."), std::string::npos) << cardText;  // the file's company
  EXPECT_EQ(cardText.find("ADR"), std::string::npos) << cardText;
  EXPECT_NE(PdfToolText(std::string(cardPdf.Body()), data, "pdfinfo").find("Bezpečnostní karta"), std::string::npos);
  // A card of a product with workplaces names them and the equipment the web shows.
  card.url = "/api/scard/2000001/2000001";
  const TWebResponse placesPdf = server.Serve(card);
  ASSERT_EQ(placesPdf.status, 200);
  const std::string placesText = PdfToolText(std::string(placesPdf.Body()), data);
  EXPECT_NE(placesText.find("Sklad A – hořlaviny"), std::string::npos) << placesText;
  EXPECT_NE(placesText.find("Sklad B"), std::string::npos) << placesText;

  TWebRequest adr;
  adr.url = "/api/adr/2000001/2000002";
  const TWebResponse adrPdf = server.Serve(adr);
  ASSERT_EQ(adrPdf.status, 200);
  const std::string adrText = PdfToolText(std::string(adrPdf.Body()), data);
  EXPECT_NE(adrText.find("1170"), std::string::npos) << adrText;
  EXPECT_NE(adrText.find("Líh technický 96% denaturovaný"), std::string::npos) << adrText;
  // A product without a transport record has no form.
  adr.url = "/api/adr/2000001/2000004";
  EXPECT_EQ(server.Serve(adr).status, 404);
  server.Stop();
}

// The document gallery's web cards (tools/document-gallery): each demo
// product's safety card as a browser gets it from the web server, in CZ, SK
// and EN, and beside it the card's data for the checks. Runs only when
// TOLVA_DOC_SHOTS names the gallery's folder.
TEST(WebApiOverTheService, WebCardsOfTheDemoRegisterForTheGallery) {
  const char* shots = std::getenv("TOLVA_DOC_SHOTS");
  if (!shots || !*shots) GTEST_SKIP() << "TOLVA_DOC_SHOTS names no gallery folder";
  const fs::path folder = shots;
  testing_support::GuiApplication();
  SignedInModule module;
  ASSERT_TRUE(module.ok);
  TDataModul& dm = *module.dm;
  TServiceClient* client = dm.Client().ServiceClient();
  ASSERT_NE(client, nullptr);
  TWebHost host = module.Host();
  host.makeDocument = MakeReportDocumentMaker([client] { return reporting::MakeReportServices(*client, nullptr); },
                                              MakeRegisterDocumentBuilders(*client));
  TTolvaHttpServer server(host, module.Options(2));
  ASSERT_TRUE(server.Start());
  int nth = 0;
  for (const char* language : {"CZ", "SK", "EN"}) {
    SCOPED_TRACE(language);
    if (language != dm.State().GetLanguage()) { ASSERT_TRUE(dm.LoadLanguageData(language)); }
    for (const std::int64_t fileId : {2000001, 2000002}) {
      TWebRequest files;
      files.url = "/api/files/" + std::to_string(fileId);
      const json::value answer = json::parse(server.Serve(files).Body());
      ASSERT_EQ(answer.at("status"), 200) << answer;
      // The file's table and company, as the web server's card builder reads them.
      TAllData& registry = dm.Registry();
      const auto file = registry.GetObject(ldFiles)->SelectByID({"filename", "company"}, 0, fileId);
      ASSERT_TRUE(file && file->RowCount() == 1);
      TBasicData* table = registry.FindObject(std::string(file->GetU(1, 0)));
      ASSERT_NE(table, nullptr);
      const std::int64_t company = std::stoll(std::string(file->GetU(1, 1)));
      const reporting::TSafetyCardSource source =
          reporting::MakeSafetyCardSource(*client, nullptr, {table->GetLoadData(), company, true});
      for (const json::value& row : answer.at("rows").as_array()) {
        if (!testing_support::InGalleryPart(nth++)) continue;
        const std::int64_t product = row.at("id").to_number<std::int64_t>();
        const std::string stem = "webcard_" + std::string(language) + "_" + std::to_string(fileId) + "-" +
                                 std::to_string(product);
        SCOPED_TRACE(stem);
        TWebRequest card;
        card.url = "/api/scard/" + std::to_string(fileId) + "/" + std::to_string(product);
        const TWebResponse pdf = server.Serve(card);
        ASSERT_EQ(pdf.status, 200);
        std::ofstream(folder / (stem + ".pdf"), std::ios::binary) << pdf.Body();
        // The card's data as the builder makes it for this product and language.
        reporting::TSafetyCardRequest request;
        request.products = {{product, std::string(row.at("nazev_prod").as_string())}};
        request.language = language;
        request.variant = true;
        request.equipment = {true, false, true, true, false, true, true, false};  // what the web's cards show
        const auto cards = reporting::BuildSafetyCardData(request, source);
        ASSERT_TRUE(cards && cards->size() == 1);
        std::ofstream(folder / (stem + ".json"))
            << json::serialize(testing_support::GalleryCardData(cards->at(0).as_object(), language));
      }
    }
  }
  server.Stop();
}

TEST(WebApiOverTheService, LogoutStopsTheListenerBeforeTheStoreGoes) {
  testing_support::GuiApplication();
  SignedInModule module;
  ASSERT_TRUE(module.ok);
  TTolvaHttpServer server(module.Host(), module.Options(6));
  ASSERT_TRUE(server.Start());
  const unsigned short port = server.BoundPort();
  // As the desktop's web server does.
  module.dm->SetBeforeStoreGoes([&server] { server.Stop(); });
  std::atomic<bool> stop{false};
  std::atomic<int> answered{0};
  std::vector<std::thread> browsers;
  for (const char* url : {"/api/files/2000001", "/api/init", "/api/refresh/0", "/api/files/2000001"})
    browsers.emplace_back([&, url] {
      while (!stop) {
        const std::string answer = Exchange(
            port, std::string("GET ") + url + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
        if (StatusLine(answer) == "HTTP/1.1 200 OK") ++answered;
      }
    });
  for (int i = 0; i < 300 && answered < 40; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_GE(answered.load(), 40);
  // The logout's snapshot frees the store while the browsers go on polling.
  module.dm->SaveSnapshot();
  EXPECT_FALSE(module.dm->StoreOpen());
  EXPECT_FALSE(server.Running());
  stop = true;
  for (std::thread& t : browsers) t.join();
}

// The desktop program's server takes its access key, browser origins and
// Host names from the user's settings.
TEST(WebApiOverTheService, TheDesktopServerKeyOriginsAndNamesComeFromTheSettings) {
  SignedInModule module;
  ASSERT_TRUE(module.ok);
  TAppSetting& setting = module.dm->State().AppSetting;
  setting.WebAccessKey = "k3y";
  setting.WebCorsOrigins = "http://intranet.example, http://other.example";
  setting.WebServerNames = "register.example";
  TTolvaHttpServer server(module.Host(), module.Options(2));
  ASSERT_TRUE(server.Start());
  const struct {
    const char* headers;
    const char* status;
    const char* origin;  // the Access-Control-Allow-Origin answered
  } cases[] = {
      {"Host: 127.0.0.1\r\n", "HTTP/1.1 401", nullptr},
      {"Host: 127.0.0.1\r\nX-Access-Key: k3y\r\n", "HTTP/1.1 200", nullptr},
      {"Host: register.example\r\nX-Access-Key: k3y\r\n", "HTTP/1.1 200", nullptr},
      {"Host: evil.example\r\nX-Access-Key: k3y\r\n", "HTTP/1.1 421", nullptr},
      {"Host: 127.0.0.1\r\nX-Access-Key: k3y\r\nOrigin: http://other.example\r\n", "HTTP/1.1 200",
       "http://other.example"},
      {"Host: 127.0.0.1\r\nX-Access-Key: k3y\r\nOrigin: http://evil.example\r\n", "HTTP/1.1 200", nullptr},
  };
  for (const auto& c : cases) {
    const std::string answer =
        Exchange(server.BoundPort(), std::string("GET /api/init HTTP/1.1\r\n") + c.headers + "Connection: close\r\n\r\n");
    EXPECT_EQ(StatusLine(answer).substr(0, 12), c.status) << c.headers;
    const bool allowed = answer.find("Access-Control-Allow-Origin:") != std::string::npos;
    EXPECT_EQ(allowed, c.origin != nullptr) << c.headers;
    if (c.origin) {
      EXPECT_NE(answer.find(std::string("Access-Control-Allow-Origin: ") + c.origin), std::string::npos);
    }
  }
  server.Stop();
}

// The demo customer's service account (seed) signs the service in with login
// and report rights; a stronger account is cut down to them; a wrong password fails.
TEST(WebApiOverTheService, TheServiceSignsInWithItsOwnAccount) {
  SignedInModule module;
  ASSERT_TRUE(module.ok);
  TServiceClient* client = module.dm->Client().ServiceClient();
  ASSERT_NE(client, nullptr);
  const TUserRights reading{TUserRight::urLogin, TUserRight::urReport};
  const struct {
    const char* user;
    const char* password;
    TServiceSignIn signedIn;
  } cases[] = {
      {kServiceUserName, "webservice123", TServiceSignIn::SignedIn},
      {"admin", "admin123", TServiceSignIn::SignedIn},
      {kServiceUserName, "wrong", TServiceSignIn::Refused},
  };
  for (const auto& c : cases) {
    module.dm->Client().LogoutUser();
    EXPECT_EQ(LoginServiceUser(*client, c.user, c.password), c.signedIn) << c.user;
    if (c.signedIn != TServiceSignIn::SignedIn) continue;
    const TUser& user = module.dm->State().User;
    EXPECT_EQ(user.UserRights, reading) << c.user;
    EXPECT_EQ(user.Company, std::vector<std::int32_t>{2000001}) << c.user;
  }
}

// The data service is not there yet when the service host starts: it signs
// its service user in once the service answers.
TEST(WebApiOverTheService, TheServiceHostSignsInOnceTheDataServiceAnswers) {
  testing_support::TempDir serviceData, data, settings, folder;
  const int port = testing_support::ClosedLoopbackPort();
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/";
  TDaemonSetup setup;
  setup.params = {"/service", "/IS:" + std::to_string(testing_support::ClosedLoopbackPort())};
  setup.serviceFolder = folder.path() + "/";
  setup.channelFolder = folder.path() + "/";
  setup.serviceUser = kServiceUserName;
  setup.servicePassword = "webservice123";
  const TDataModul* module = nullptr;
  setup.makeDataModule = [&] {
    auto dm = std::make_unique<TDataModul>(ModuleOptions(url, data.path(), settings.path(), "", ""));
    dm->SetWriteSnapshot(false);
    // The browser application is in place: the listener does not wait for the service.
    fs::create_directories(dm->State().DataPath + "webapi");
    std::ofstream(dm->State().DataPath + "webapi/index.html") << "<html></html>";
    module = dm.get();
    return dm;
  };
  TTolvaDaemon daemon(setup);
  daemon.Start();
  ASSERT_NE(module, nullptr);
  EXPECT_FALSE(module->State().User.Active);

  testing_support::ServiceProcess service(serviceData.path(), port);
  EXPECT_TRUE(testing_support::PumpEventsUntil([&] { return module->State().User.Active; }, 90000))
      << "the service user waits for the service";
  daemon.Stop();
}

}  // namespace
