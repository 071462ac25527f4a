// The data module started and stopped headless against the stand-in service:
// first run from the initial data files, later runs from the snapshot, the
// service down, damaged files, provisioning, the start modes.
#include "core/data_module.h"

#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <filesystem>
#include <fstream>
#include <map>

#include "core/data_module_service_client.h"
#include "core/snapshot.h"
#include "foundation/log.h"
#include "foundation/scramble_phrases.h"
#include "foundation/state_settings.h"
#include "foundation/tolva_crypt.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/file_data.h"
#include "store/json_data.h"
#include "store/record_saver.h"
#include "store/register_files.h"
#include "store/service_client.h"
#include "store/result_table.h"
#include "support/core_application.h"
#include "support/closed_port.h"
#include "support/service_process.h"
#include "support/temp_dir.h"

namespace json = boost::json;
namespace fs = std::filesystem;

namespace {

using testing_support::ServiceProcess;
using testing_support::TempDir;
using testing_support::WriteFile;

// The data module's own client, recording the logins the data module asks for.
class RecordingClient : public TDataModuleServiceClient {
 public:
  RecordingClient(TAllData& registry, std::vector<std::string>& logins)
      : TDataModuleServiceClient(registry), logins_(logins) {}
  bool LoginUser(const std::string& user, const std::string& password) override {
    logins_.push_back(user + "/" + password);
    return TDataModuleServiceClient::LoginUser(user, password);
  }

 private:
  std::vector<std::string>& logins_;
};

// A closed loopback port: the data service is down.

class DataModule : public testing::Test {
 protected:
  // One service for the whole suite: starting it costs seconds with sanitizers.
  static void SetUpTestSuite() {
    testing_support::CoreApplication();
    serviceData = new TempDir();
    service = new ServiceProcess(serviceData->path());
  }
  static void TearDownTestSuite() {
    delete service;
    delete serviceData;
  }

  // The settings file pointing at the service (or at a port where nothing listens).
  void WriteSettings(const std::string& url, const std::string& customer = {}) {
    fs::create_directories(settings.path());
    json::object doc = DefaultSettingsDocument();
    doc["url"] = url;
    if (!customer.empty()) doc["lic"] = customer;
    ASSERT_TRUE(TolvaCrypt::WriteScrambledFile(settings / "tolva.ini", json::serialize(doc), DataFilePassPhrase()));
  }

  TDataModuleOptions Options(std::vector<std::string> params = {},
                             std::map<std::string, std::string> environment = {}) {
    TDataModuleOptions o;
    o.params = std::move(params);
    o.env = [environment](const std::string& name) -> std::optional<std::string> {
      const auto found = environment.find(name);
      if (found == environment.end()) return std::nullopt;
      return found->second;
    };
    o.dataFolder = data.folder();
    o.settingsFolder = settings.folder();
    o.proxySources = TProxySources{};  // no proxy from the machine running the tests
    o.proxyTimeoutMs = 500;
    o.makeClient = [this](TAllData& reg) { return std::make_unique<RecordingClient>(reg, logins); };
    o.startWebServer = [this](const std::string& port) { webPorts.push_back(port); };
    o.statusText = [this](const std::string& text) { status.push_back(text); };
    return o;
  }

  std::int64_t Rows(TDataModul& dm, LoadData ld) { return dm.Registry().GetObject(ld)->Count(); }
  std::string SnapshotPath() const { return data / "cache/cache"; }

  static inline TempDir* serviceData = nullptr;
  static inline ServiceProcess* service = nullptr;
  TempDir data, settings;
  std::vector<std::string> logins, webPorts, status;
};

TEST_F(DataModule, FirstRunFromInitialDataThenFromSnapshotThenServiceDown) {
  WriteSettings(service->Url());
  std::int64_t translatorRows = 0;
  {
    TDataModul dm(Options());
    EXPECT_EQ(DataModul(), &dm);
    EXPECT_TRUE(dm.DatabaseReady());
    EXPECT_TRUE(dm.Connected());
    EXPECT_TRUE(fs::exists(data / "template/cache_base.synlz"));
    EXPECT_TRUE(fs::exists(data / "template/cache_CZ.synlz"));
    translatorRows = Rows(dm, ldTranslator);
    EXPECT_GT(translatorRows, 0);
    EXPECT_GT(Rows(dm, ldHGHS), 0);
    EXPECT_EQ(DataLanguage(), "CZ");
    EXPECT_EQ(dm.GetCachedText("yes", ""), "Ano");
    EXPECT_NE(std::find(status.begin(), status.end(), "Načítání dat…"), status.end()) << "message 10 at start";
    // After a change of definitions: files close before the full pull, the
    // tiles are refreshed last, and the store keeps its rows.
    std::vector<std::string> steps;
    dm.RefreshAll({[&] { steps.push_back("files"); }, [&] { steps.push_back("pool"); },
                   [&] { steps.push_back("tiles"); }});
    EXPECT_EQ(steps, (std::vector<std::string>{"files", "pool", "tiles"}));
    EXPECT_EQ(Rows(dm, ldTranslator), translatorRows);
    EXPECT_EQ(dm.GetCachedText("unspecified", ""), dm.GetCachedText("unspecified", "CZ"));
    EXPECT_EQ(logins, (std::vector<std::string>{"Guest/" + GuestPassword()}));
    EXPECT_TRUE(webPorts.empty());
    // The user's settings row exists with the report folder already resolved.
    const json::value ls = json::parse(dm.Registry().LocalRowData("ls").value());
    EXPECT_NE(ls.at("ReportPath").as_string(), "DESKTOP");
    EXPECT_EQ(ls.at("LabelSetting").at("vol"), 1);
    fs::create_directories(data / "user");
    fs::create_directories(data / "script");
  }
  EXPECT_EQ(DataModul(), nullptr);
  ASSERT_TRUE(fs::exists(SnapshotPath()));
  EXPECT_FALSE(fs::exists(data / "user"));
  EXPECT_TRUE(fs::exists(data / "script"));
  EXPECT_TRUE(fs::exists(data / "template"));

  // Second run: the initial data files are gone, so the rows can come only from the snapshot.
  fs::remove_all(data / "template");
  {
    TDataModul dm(Options());
    EXPECT_TRUE(dm.DatabaseReady());
    EXPECT_EQ(Rows(dm, ldTranslator), translatorRows);
    EXPECT_FALSE(fs::exists(data / "template/cache_base.synlz"));
  }

  // Service down: still the snapshot, and "no connection".
  WriteSettings(testing_support::ClosedServiceUrl());
  {
    TDataModul dm(Options());
    EXPECT_TRUE(dm.DatabaseReady());
    EXPECT_FALSE(dm.Connected());
    EXPECT_EQ(Rows(dm, ldTranslator), translatorRows);
    EXPECT_NE(std::find(status.begin(), status.end(), "no connection"), status.end());
    EXPECT_EQ(logins.size(), 2u);  // no login tried without the service
  }
}

TEST_F(DataModule, DamagedSnapshotStartsFromFallBackOrInitialData) {
  WriteSettings(service->Url());
  { TDataModul dm(Options()); }
  const std::string good = [&] {
    std::ifstream in(SnapshotPath(), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }();
  // Cut off, with a good fall-back copy beside it: the fall-back.
  WriteFile(SnapshotPath(), good.substr(0, good.size() / 2));
  WriteFile(SnapshotPath() + kSnapshotFallbackSuffix, good);
  fs::remove_all(data / "template");
  WriteSettings(testing_support::ClosedServiceUrl());
  {
    TDataModul dm(Options());
    EXPECT_TRUE(dm.DatabaseReady());
    EXPECT_GT(Rows(dm, ldTranslator), 0);
    dm.SetWriteSnapshot(false);
  }
  // Both damaged and the service down: an empty store, no crash.
  WriteFile(SnapshotPath(), "garbage");
  WriteFile(SnapshotPath() + kSnapshotFallbackSuffix, "");
  {
    TDataModul dm(Options());
    EXPECT_FALSE(dm.DatabaseReady());
    EXPECT_EQ(Rows(dm, ldTranslator), 0);
    dm.SetWriteSnapshot(false);
  }
  EXPECT_EQ(std::ifstream(SnapshotPath()).peek(), 'g');  // nothing written over it
}

TEST_F(DataModule, ServiceModeSignsNoGuestInAndStartsNoWebServer) {
  WriteSettings(service->Url(), "demo");
  {
    TDataModul dm(Options({"-service", "-html", "-port", "9090"}));
    EXPECT_TRUE(dm.CmdLine().ServiceMode);
    EXPECT_TRUE(dm.DatabaseReady());
    EXPECT_TRUE(dm.Connected());
    EXPECT_EQ(dm.State().CustomerCode, "demo");
    EXPECT_TRUE(logins.empty());
    EXPECT_TRUE(webPorts.empty());
    EXPECT_FALSE(dm.State().User.Active);
  }
  {
    TDataModul dm(Options({"-html", "-port:9090", "-user", "jana", "-pass", "jana123"}));
    EXPECT_EQ(logins, (std::vector<std::string>{"jana/jana123"}));
    EXPECT_EQ(webPorts, (std::vector<std::string>{"9090"}));
    EXPECT_TRUE(dm.State().User.Active);
    EXPECT_EQ(dm.State().User.UserName, "jana");
    // The customer's own tables came with the account.
    EXPECT_NE(dm.Registry().GetObject(ldUser), nullptr);
  }
}

TEST_F(DataModule, LoginFromEnvironmentAndRefusedLogin) {
  WriteSettings(service->Url(), "demo");
  {
    TDataModul dm(Options({"-config"}, {{"TOLVA_USER", "admin"}, {"TOLVA_PASS", "admin123"}}));
    EXPECT_EQ(logins, (std::vector<std::string>{"admin/admin123"}));
    EXPECT_TRUE(dm.State().User.Active);
    EXPECT_EQ(dm.State().User.UserName, "admin");
    dm.SetWriteSnapshot(false);
  }
  {
    TDataModul dm(Options({"-user", "admin", "-pass", "wrong"}));
    EXPECT_FALSE(dm.State().User.Active);
    EXPECT_TRUE(dm.DatabaseReady());
    dm.SetWriteSnapshot(false);
  }
}

// Records made while the data module runs save through its client; after
// it the program has no saver left.
TEST_F(DataModule, RecordsSaveThroughTheInstalledClient) {
  WriteSettings(service->Url(), "demo");
  {
    TDataModul dm(Options({}, {{"TOLVA_USER", "admin"}, {"TOLVA_PASS", "admin123"}}));
    dm.SetWriteSnapshot(false);
    ASSERT_TRUE(dm.State().User.Active);
    TServiceClient* client = dm.Client().ServiceClient();
    ASSERT_NE(client, nullptr);
    dm.Client().SwitchAccount();  // the customer's files table, as the login dialog pulls it
    // The customer's own tables come back with their columns: a pick field opens their list at once.
    for (LoadData ld : {ldCompany, ldFiles})
      EXPECT_FALSE(dm.Registry().GetObject(ld)->ColumnsInfo().empty()) << dm.Registry().GetObject(ld)->TableName();
    TFileSlots file;
    ASSERT_EQ(OpenRegisterFile(*client, 2000001, file), kFileOpened);
    auto record = TJSONData::CreateFromTemplate(nullptr, "demo", dm.Registry().GetObject(file.items), -1, TRecordLanguages::One,
                                                TWindowHandle());
    ASSERT_TRUE(record && record->Valid);
    ASSERT_NE(record->Saver(), nullptr);
    record->Silent = true;
    record->SetValue(0, "nazev_prod", json::value("Odmašťovač \"installed\""));
    ASSERT_TRUE(record->Update(true)) << record->LastStatus;
    ASSERT_EQ(record->RowActions.size(), 1u);
    const std::int64_t id = record->RowActions[0].ID;
    // What the service holds now, read back in a request of its own.
    const auto rows = client->FetchRows("requestupdate", R"("demo","t2000001",0)", "CZ");
    ASSERT_TRUE(rows);
    EXPECT_NE(rows->find("\"id\":" + std::to_string(id)), std::string::npos);
    EXPECT_NE(rows->find("installed"), std::string::npos);
    EXPECT_EQ(CloseRegisterFile(dm.Registry(), file), 0);
  }
  tState after;
  TAllData registry(after);
  EXPECT_EQ(MakeRecordSaver(registry), nullptr);
}

TEST_F(DataModule, LanguageSwitchReloadsPerLanguageTables) {
  WriteSettings(service->Url());
  TDataModul dm(Options());
  EXPECT_FALSE(dm.LoadLanguageData("CZ"));  // the current language: nothing
  TBasicData& translator = *dm.Registry().GetObject(ldTranslator);
  translator.SetLastModifiedDate(0, "123");
  ASSERT_TRUE(dm.LoadLanguageData("EN"));
  EXPECT_EQ(dm.State().GetLanguage(), "EN");
  EXPECT_EQ(DataLanguage(), "EN");
  auto rows = translator.Select({"n"}, {"yes"}, {"t", "lang"}, 0, {});
  ASSERT_EQ(rows->RowCount(), 1);
  EXPECT_EQ(rows->GetU(1, 0), "Yes");
  EXPECT_NE(translator.GetLastModifieddate(0), "123");  // pulled again from the start
  EXPECT_GT(Rows(dm, ldHGHS), 0);                       // language-independent tables stay
  EXPECT_FALSE(dm.LoadLanguageData("XX"));               // no file for it
  EXPECT_EQ(dm.State().GetLanguage(), "EN");
  dm.SetWriteSnapshot(false);
}

TEST_F(DataModule, InstallIniWithUnreachableProxyChangesNothing) {
  WriteSettings(service->Url());
  WriteFile(settings / "install.ini", R"({"url":"127.0.0.1","port":"1","user":"u","password":"proxy-secret-77"})");
  {
    TDataModul dm(Options({"-verbose"}));
    EXPECT_FALSE(fs::exists(settings / "install.ini"));
    EXPECT_FALSE(SettingsBool(dm.State().Settings, "useproxy"));
    EXPECT_EQ(SettingsText(dm.State().Settings, "proxy"), "");
    EXPECT_FALSE(dm.State().Proxy.Valid);
    EXPECT_TRUE(dm.Connected());
    dm.SetWriteSnapshot(false);
  }
  // The verbose log names the steps and never holds the proxy password in the clear.
  std::ifstream log(data / "log/ErrorLog.log");
  const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("install.ini processed"), std::string::npos);
  EXPECT_NE(text.find("DB Initialized"), std::string::npos);
  EXPECT_EQ(text.find("proxy-secret-77"), std::string::npos);

  // A file that is no JSON is deleted as well.
  WriteFile(settings / "install.ini", "not json");
  { TDataModul dm(Options()); dm.SetWriteSnapshot(false); }
  EXPECT_FALSE(fs::exists(settings / "install.ini"));
}

TEST_F(DataModule, UnwritableSettingsFolderStartsWithDefaults) {
  TDataModuleOptions o = Options();
  o.settingsFolder = "/proc/tolva-settings/";
  TDataModul dm(o);
  EXPECT_EQ(SettingsInt(dm.State().Settings, "spin"), 10);
  EXPECT_FALSE(dm.Connected());  // the default address is not the stand-in's
  dm.SetWriteSnapshot(false);
}

}  // namespace
