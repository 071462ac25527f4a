// TDataModul: the one data module of the program, created in every start mode
// before the first window and freed after the last. It sets up the folders
// and the log, reads the settings file and the provisioning file, opens the
// in-memory store from its snapshot or the initial data files, creates the
// update pull, signs the user in and starts the local web server when asked;
// it owns every long-lived object of the non-visual core. Every other part
// reaches it through DataModul().
//
// Contents:
//   start and stop ........ TDataModul(options), ~TDataModul
//   folders ............... InitPaths
//   log, status, texts .... LogEvent, SetStatusText, CacheTexts, GetCachedText
//   store ................. OpenDBConnection, ImportSnapshot, LoadBaseData,
//                           LoadLanguageData, SaveSnapshot, ReloadTable, RefreshAll
//   settings .............. LoadLocalSettings, GetProxyInfo, settings file (Settings())
//   parts ................. State(), Registry(), Client(), CmdLine(), OS()
//
// Threads: main thread only (the service host's control thread in service mode).
#pragma once

#include <boost/json/fwd.hpp>
#include <functional>
#include <memory>

#include "foundation/translation_source.h"
#include <string>
#include <vector>

#include "core/cmd_line.h"
#include "core/data_module_client.h"
#include "core/os_info.h"
#include "core/snapshot.h"
#include "core/text_cache.h"
#include "platform/proxy_detection.h"
#include "store/load_data.h"

class TAllData;
class TFileData;
class tState;

// The cache folder of a desktop start with the default data folder, as the
// data module sets it up; empty when there is none. Known before the module.
std::string DesktopCacheFolder();

// What a start is given; every member has the program's own default.
struct TDataModuleOptions {
  std::vector<std::string> params = ProcessParameters();  // command line without the program
  TEnvLookup env = ProcessEnvironment();
  std::string dataFolder;      // empty: the user's data folder (service: the system state folder)
  std::string settingsFolder;  // empty: the user's settings folder (service: the system state folder)
  // Makes the service client; empty: the store's service client over libcurl.
  std::function<std::unique_ptr<IDataModuleClient>(TAllData&)> makeClient;
  TProxySources proxySources = SystemProxySources();
  int proxyTimeoutMs = kProxyConnectTimeoutMs;
  // The splash window's status label; empty when there is none.
  std::function<void(const std::string&)> statusText;
  // Starts the local web API server on a port (filled in by the web API layer).
  std::function<void(const std::string& port)> startWebServer;
  // Makes steps of writing the snapshot fail (tests).
  TSnapshotFault snapshotFault;
  // The log: started by the data module unless the caller runs its own.
  bool startLog = true;
};

// What the windows do when the data module refreshes everything: the main
// window fills these in; an empty member is skipped (no home screen, no pool).
struct TRefreshWindows {
  std::function<void()> closeFiles;          // closes every open data file, noting it as recent
  std::function<void()> clearFormPool;       // frees the pooled list windows
  std::function<void()> refreshRecentFiles;  // the home screen's recent-file tiles
};

// The password of the guest account, a setting of the build.
std::string GuestPassword();

class TDataModul {
 public:
  // DataModuleCreate: every step of the start in order; never throws for a
  // damaged file, a missing service or an unwritable folder.
  explicit TDataModul(TDataModuleOptions options = {});
  // DataModuleDestroy: stops the pull, removes the service-file folders,
  // writes the snapshot and frees everything; failures of a step are logged
  // and the next step runs.
  ~TDataModul();
  TDataModul(const TDataModul&) = delete;
  TDataModul& operator=(const TDataModul&) = delete;

  // The first settings of the state: formats, versions, folders (created private).
  void InitPaths(const std::string& dataFolder);

  // One log line when logging is on and the text is not empty.
  void LogEvent(const std::string& operation, const std::string& text, bool flush = false) const;
  void SetStatusText(const std::string& text) const;

  // Frequent screen texts of the current language.
  void CacheTexts();
  // The cached text (language empty or current), else the translator's "t" in that language.
  std::string GetCachedText(const std::string& name, const std::string& language);

  // Creates the fixed tables and loads the snapshot, its fall-back copy or the
  // initial data; true when one of them was loaded.
  bool OpenDBConnection();
  // Copies the snapshot tables of a file into the store; a name without a
  // folder is looked for in the cache folder; no phrase: the data-file phrase.
  bool ImportSnapshot(const std::string& file, const std::string& passPhrase = {});
  // Imports "cache_base.synlz" and "cache.synlz" of the language.
  bool LoadBaseData(const std::string& language);
  // Switches the data language and reloads the per-language tables; false
  // for the current language or a language without its file.
  bool LoadLanguageData(const std::string& language);
  // Writes the snapshot when a snapshot table changed and writing is wanted;
  // frees the store. True when a snapshot was written.
  bool SaveSnapshot();
  // Called first when the store is about to be freed: whatever reads it on
  // threads of its own (the web server) stops there. Empty: nothing.
  void SetBeforeStoreGoes(std::function<void()> stop) { beforeStoreGoes_ = std::move(stop); }
  // The store is there (false after SaveSnapshot freed it).
  bool StoreOpen() const { return registry_ != nullptr; }
  // Forgets stamp 0 of a table and pulls it again.
  void ReloadTable(LoadData value);
  // After the definitions changed: the open files close, the tables are
  // re-keyed to the account with a full pull, the pooled windows go, the
  // column definitions are read again and the default company is chosen.
  void RefreshAll(const TRefreshWindows& windows);

  // The user's settings record from the local row "ls" (defaults stored on first start).
  void LoadLocalSettings();
  // The proxy for the service calls of a settings document.
  TProxyInfo GetProxyInfo(const boost::json::value& document) const;

  bool DatabaseReady() const { return databaseReady_; }
  // True while the last service call of the start reached the data service.
  bool Connected() const { return connected_; }
  void SetWriteSnapshot(bool write) { writeSnapshot_ = write; }
  bool WriteSnapshot() const { return writeSnapshot_; }

  tState& State() const { return *state_; }
  TAllData& Registry() const { return *registry_; }
  IDataModuleClient& Client() const { return *client_; }
  TFileData* Settings() const;  // the settings table ldIni
  const TCmdLineRecord& CmdLine() const { return cmdLine_; }
  const TOS& OS() const { return os_; }

 private:
  // The start, in this order.
  void ReadCommandLine();
  void SetUpFolders();
  void CreateLog();
  void CreateRegistryAndClient();
  void ReadSettings();
  void OpenStore();
  void ConnectToService();
  // InitPaths' parts.
  void ResetStateFacts();
  void SetFolderPaths(const std::string& dataFolder);
  // The first part of the end: pulls, threads and the run's files go; each failure only logged.
  void StopServiceWork();
  void CreateSettings();
  void ProcessInstallIni();
  void CreateUpdateThread();
  void SignIn();
  void StartWebServer();
  void DeleteServiceFileFolders() const;

  TDataModuleOptions options_;
  TOS os_;
  TCmdLineRecord cmdLine_;
  TTextCache textCache_;
  bool databaseReady_ = false;
  bool storeLoaded_ = false;  // the snapshot or initial data is in the store
  bool updateThread_ = false;
  bool connected_ = false;
  bool writeSnapshot_ = true;
  bool logStarted_ = false;
  std::string webPort_;
  std::function<void()> beforeStoreGoes_;
  std::unique_ptr<tState> state_;
  std::unique_ptr<TAllData> registry_;
  // After the registry: it goes first, so no exception translates through a freed registry.
  TTranslationSourceScope translationSource_;
  std::unique_ptr<IDataModuleClient> client_;
};

// The running data module; nullptr before the first and after the last.
TDataModul* DataModul();
