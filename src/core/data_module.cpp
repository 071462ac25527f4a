// TDataModul: the steps of start and shutdown.
#include "core/data_module.h"

#include <boost/json.hpp>
#include <ctime>
#include <filesystem>

#include "core/data_module_service_client.h"
#include "foundation/dates_locale.h"
#include "foundation/files_folders.h"
#include "foundation/log.h"
#include "foundation/state_settings.h"
#include "foundation/tolva_exception.h"
#include "foundation/translation_source.h"
#include "platform/known_folders.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/columns_loader.h"
#include "store/file_data.h"
#include "store/record_saver_exchange.h"
#include "store/service_client.h"
#include "store/translator_lookup.h"

#ifndef TOLVA_GUEST_PASSWORD
#define TOLVA_GUEST_PASSWORD "guest"
#endif
#ifndef TOLVA_VERSION_TEXT
#define TOLVA_VERSION_TEXT "0.1.0"
#endif

namespace json = boost::json;
namespace fs = std::filesystem;

namespace {

TDataModul* g_dataModul = nullptr;

constexpr const char* kStartStatus = "Inicializuji data ...";
constexpr const char* kNoConnection = "no connection";
constexpr const char* kCacheSubfolder = "cache/";

// The service-file folders that a shutdown removes; "template" and "script" stay.
constexpr const char* kTransientFolders[] = {"user",  "stat",        "watermark",   "logo",       "addon", "msds",
                                             "dlogo", "other",       "doctemplate", "legislativa", "addonpublic"};

// ms to add to UTC for local time, from the system's time zone now.
int TimeZoneBiasMs() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (::localtime_r(&now, &local) == nullptr) return 7200000;
  return static_cast<int>(local.tm_gmtoff * 1000);
}

std::string WithSlash(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

// Runs a shutdown step; a failure is logged and the next step runs.
template <typename Step>
void Guarded(const char* name, Step step) {
  try {
    step();
  } catch (const std::exception& e) {
    TTolvaLog::Write(TLogLevel::Error, "DataModule.Destroy", std::string(name) + ": " + e.what());
  }
}

}  // namespace

std::string GuestPassword() { return TOLVA_GUEST_PASSWORD; }

std::string DesktopCacheFolder() {
  const std::string data = DataFolder();
  return data.empty() ? std::string() : WithSlash(data) + kCacheSubfolder;
}

TDataModul* DataModul() { return g_dataModul; }

TDataModul::TDataModul(TDataModuleOptions options) : options_(std::move(options)) {
  g_dataModul = this;
  ReadCommandLine();
  state_ = std::make_unique<tState>();
  os_ = ReadOSInfo(state_->StandardDPI);
  SetUpFolders();
  CreateLog();
  CreateRegistryAndClient();
  ReadSettings();
  OpenStore();
  ConnectToService();
  SignIn();
  StartWebServer();
}

TDataModul::~TDataModul() {
  // The web server object belongs to the web API layer.
  StopServiceWork();
  Guarded("snapshot", [&] { SaveSnapshot(); });
  Guarded("client", [&] { client_.reset(); });
  Guarded("registry", [&] {
    translationSource_.Withdraw();
    registry_.reset();
  });
  Guarded("state", [&] { state_.reset(); });
  if (logStarted_) TTolvaLog::Stop();
  if (g_dataModul == this) g_dataModul = nullptr;
}

void TDataModul::ReadCommandLine() {
  SetStatusText(kStartStatus);
  ParseCmdLine(cmdLine_, options_.params, options_.env);
  textCache_.Clear();
  writeSnapshot_ = true;
  FixLocaleFormats();
}

void TDataModul::SetUpFolders() {
  InitPaths(options_.dataFolder);
  // The command line's settings folder wins.
  if (!cmdLine_.IniPath.empty()) state_->IniPath = cmdLine_.IniPath;
  state_->Verbose = cmdLine_.Verbose;
}

void TDataModul::CreateRegistryAndClient() {
  registry_ = std::make_unique<TAllData>(*state_);
  registry_->SetColumnsLoader(LoadColumnsInfo);
  // Errors raised from here on show their texts in the user's language.
  translationSource_.Install(registry_.get());
  client_ = options_.makeClient
                ? options_.makeClient(*registry_)
                : std::make_unique<TDataModuleServiceClient>(*registry_, TTransportFactory{}, !cmdLine_.ServiceMode);
  // Every record saved from now on goes through this client.
  if (TServiceClient* service = client_->ServiceClient()) SetRecordSaverFactory(DirectRecordSaverFactory(*service));
}

void TDataModul::ReadSettings() {
  CreateSettings();
  // The customer account is one of the settings.
  state_->CustomerCode = SettingsText(state_->Settings, "lic");
  ProcessInstallIni();
  // Before the store: the initial data may have to be fetched through the proxy.
  state_->Proxy = GetProxyInfo(state_->Settings);
  if (state_->Verbose) {
    json::object proxy{{"Valid", state_->Proxy.Valid}, {"ProxyURL", state_->Proxy.ProxyURL},
                       {"Port", state_->Proxy.Port}, {"ProxyList", state_->Proxy.ProxyList}};
    LogEvent("Datamodul.State.Proxy", json::serialize(proxy), true);
  }
}

void TDataModul::OpenStore() {
  databaseReady_ = OpenDBConnection();
  if (state_->Verbose) LogEvent("DataModule.Create", databaseReady_ ? "DB Initialized" : "DB Initialiation skipped");
  CreateUpdateThread();
  LoadLocalSettings();
  // A store that is not ready tries the snapshot once more (not twice into the same tables).
  if (!databaseReady_ && !storeLoaded_) {
    databaseReady_ = ImportSnapshot(kSnapshotName);
    registry_->MarkPulledTables();
  }
  // The column definitions of whatever the store was filled from, then the
  // texts: with its definitions the translator is read by its key's index.
  if (databaseReady_) {
    registry_->RefreshColumnsInfo();
    CacheTexts();
  }
  // The splash says the data is being loaded, in the user's language.
  if (const std::optional<std::string> loading = TranslatorField(*registry_, "m10", "t"); loading && !loading->empty())
    SetStatusText(*loading);
}

void TDataModul::ConnectToService() {
  // Re-key to the account with a full pull, then pull periodically.
  client_->SwitchAccount();
  client_->SetUpdateActive(true);
  connected_ = client_->Connected();
  if (connected_) return;
  SetStatusText(kNoConnection);
  TTolvaLog::Write(TLogLevel::Warning, "DataModule.Create", kNoConnection);
}

void TDataModul::StopServiceWork() {
  Guarded("update off", [&] { client_->SetUpdateActive(false); });
  Guarded("service files", [&] { DeleteServiceFileFolders(); });
  Guarded("preview cache", [&] { DeleteFolderTree(state_->CachePath + "edtpreview/"); });
  // The running request ends first, then every thread goes.
  Guarded("pause", [&] { client_->PauseUpdate(); });
  Guarded("record saver", [] { SetRecordSaverFactory({}); });
  Guarded("threads", [&] { client_->StopThreads(); });
}

void TDataModul::InitPaths(const std::string& dataFolder) {
  ResetStateFacts();
  SetFolderPaths(dataFolder);
  // Created private; a failure shows later, where the folder is used.
  for (const std::string* folder : {&state_->DataPath, &state_->CachePath, &state_->IniPath, &state_->ServicePath})
    if (!folder->empty()) EnsurePrivateFolder(*folder);
}

void TDataModul::ResetStateFacts() {
  state_->SetServerTime(0);  // no server time yet
  state_->VersionShort = TOLVA_VERSION_TEXT;
  state_->Version = std::string("Tolva ") + TOLVA_VERSION_TEXT;
  // Data as en-US, display as the system's with the program's fixes.
  state_->DataFormat = DataFormatSettings();
  state_->DisplayFormat = ProcessFormatSettings();
  state_->OSText = os_.SystemName;
  state_->TimeZoneBias = TimeZoneBiasMs();
  // No file, no user yet.
  state_->CurrentFile = nullptr;
  state_->User.Id = -1;
  state_->LogoAvailable = state_->WatermarkAvailable = true;
  state_->LogEnabled = true;
  state_->Verbose = false;
}

void TDataModul::SetFolderPaths(const std::string& dataFolder) {
  // Private folders of the user, or of the system in service mode.
  const FolderOwner owner = cmdLine_.ServiceMode ? FolderOwner::Service : FolderOwner::User;
  std::string data = WithSlash(dataFolder);
  if (data.empty()) data = owner == FolderOwner::Service ? SettingsFolder(owner) + "TolvaJson/" : DataFolder();
  state_->DataPath = data;
  state_->IniPath = options_.settingsFolder.empty() ? SettingsFolder(owner) : WithSlash(options_.settingsFolder);
  state_->CachePath = data + kCacheSubfolder;
  state_->LogPath = data + "log/";
  state_->HelpPath = data + "help/";
  state_->ServicePath = data + "service/";
}

void TDataModul::CreateLog() {
  if (!options_.startLog) return;
  TLogOptions log;
  log.folder = state_->LogPath;
  log.verbose = state_->Verbose;
  logStarted_ = !state_->LogPath.empty() && EnsurePrivateFolder(state_->LogPath) && TTolvaLog::Start(log);
  state_->LogEnabled = logStarted_;
  if (!state_->Verbose) return;
  LogEvent("DataModule.Create", "App Init");
  LogEvent("Datamodul.State.CachePath", state_->CachePath);
  LogEvent("Datamodul.State.IniPath", state_->IniPath);
  LogEvent("Datamodul.State.TempPath", state_->DataPath, true);
}

void TDataModul::CreateUpdateThread() {
  const std::int64_t spin = SettingsInt(state_->Settings, "spin");
  updateThread_ = client_->CreateUpdateThread(spin > 0 ? static_cast<int>(spin) : 10);
  if (!updateThread_) databaseReady_ = false;
  if (state_->Verbose) LogEvent("DataModule.Create", updateThread_ ? "UpdThread Initialized" : "UpdThread not Initialized");
}

void TDataModul::SignIn() {
  client_->LogoutUser();
  // Without the data service a login can only fail, after its retries.
  if (!connected_) {
    if (!cmdLine_.User.empty() || (state_->AppSetting.Guest && !cmdLine_.ServiceMode))
      TTolvaLog::Write(TLogLevel::Warning, "DataModule.Create", "Login skipped: no connection");
  } else if (!cmdLine_.User.empty()) {
    client_->LoginUser(cmdLine_.User, cmdLine_.Pass);
  } else if (state_->AppSetting.Guest && !cmdLine_.ServiceMode) {
    client_->LoginUser("Guest", GuestPassword());
  }
  if (state_->Verbose) {
    json::object user{{"Active", state_->User.Active}, {"Id", state_->User.Id}, {"UserName", state_->User.UserName}};
    LogEvent("Datamodul.State.ActiveUser", json::serialize(user));
  }
}

void TDataModul::StartWebServer() {
  webPort_ = state_->AppSetting.HTTPPort;
  // The service host starts its own servers.
  if (cmdLine_.ServiceMode) return;
  if (!state_->AppSetting.Http && !cmdLine_.Html) return;
  if (cmdLine_.Html && !cmdLine_.Port.empty()) webPort_ = cmdLine_.Port;
  SetStatusText("Web API ...");
  if (options_.startWebServer) options_.startWebServer(webPort_);
}

void TDataModul::DeleteServiceFileFolders() const {
  if (state_->DataPath.empty()) return;
  for (const char* folder : kTransientFolders) DeleteFolderTree(state_->DataPath + folder + "/");
}

void TDataModul::LogEvent(const std::string& operation, const std::string& text, bool flush) const {
  if (!state_ || !state_->LogEnabled || text.empty()) return;
  TTolvaLog::Write(TLogLevel::Info, operation, text);
  if (flush) TTolvaLog::Flush();
}

void TDataModul::SetStatusText(const std::string& text) const {
  if (options_.statusText) options_.statusText(text);
}

TFileData* TDataModul::Settings() const { return dynamic_cast<TFileData*>(registry_->GetObject(ldIni)); }
