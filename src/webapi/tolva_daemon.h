// TTolvaDaemon: the program as a system service. It installs, removes,
// starts and stops itself through systemd from its command line, and when
// the service manager (or the console command) starts it, it signs in to
// the data service as its service user, keeps the register up to date and
// runs one web listener per active entry of "service.ini"; its
// configuration tool talks to it over the local channel.
//
// Threads: CommandLine, Start and Stop on the control thread (main);
// ExecuteIPCRequest on the channel's thread. Entries and listeners are
// changed under one lock; listeners are never stopped while a request
// thread could wait for that lock.
#pragma once

#include <condition_variable>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/service_web_records.h"
#include "platform/local_channel.h"
#include "platform/service_control.h"
#include "store/account_routines.h"
#include "webapi/service_command.h"

class TDataModul;
class TTolvaHttpServer;

// Names and log settings of an instance.
struct TTolvaServerSettings {
  std::string ServiceName = "TolvaService";
  std::string DisplayName = "Tolva Intranet Service";
  bool Verbose = false;  // every log level ("verbose")
};

// What the host needs from outside; every member has the program's default.
struct TDaemonSetup {
  std::vector<std::string> params;  // without the program name
  std::string executable;           // full path; empty: /proc/self/exe
  TServiceManager manager = TServiceManager::FromEnvironment();
  std::string serviceFolder;  // where "service.ini" lies; empty: the data module's
  std::string channelFolder;  // empty: ChannelFolder()
  TChannelPeers channelPeers = TChannelPeers::Own();
  // Makes the data module at Start; empty: none (the listeners get no store).
  std::function<std::unique_ptr<TDataModul>()> makeDataModule;
  // Makes the listener of an entry; empty: one over the data module.
  std::function<std::unique_ptr<TTolvaHttpServer>(const TServiceWebRecord&)> makeListener;
  // One line of console output; empty: standard output.
  std::function<void(const std::string&)> console;
  // Console mode's wait for Enter; the service's wait for SIGTERM.
  std::function<void()> waitForEnter;
  std::function<void()> waitForStop;
  // The service manager started this process (systemd sets INVOCATION_ID).
  bool underServiceManager = false;
  // The service user's sign-in; empty: see ChooseServiceAccount.
  std::string serviceUser;
  std::string servicePassword;
};
// The setup of a real start with these parameters.
TDaemonSetup DefaultDaemonSetup(const std::vector<std::string>& params);

// The service's own account at the data service, unless another is configured.
inline constexpr const char* kServiceUserName = "WebService";
struct TServiceAccount {
  std::string user, password;
};
// The first account given of: the setup's, the command line's (TOLVA_USER /
// TOLVA_PASS), the settings' "serviceuser"/"servicepass"; a password without
// a user name is the password of kServiceUserName.
TServiceAccount ChooseServiceAccount(const TServiceAccount& setup, const TServiceAccount& commandLine,
                                     const TServiceAccount& settings);

class TTolvaDaemon {
 public:
  explicit TTolvaDaemon(TDaemonSetup setup);
  ~TTolvaDaemon();  // stops
  TTolvaDaemon(const TTolvaDaemon&) = delete;
  TTolvaDaemon& operator=(const TTolvaDaemon&) = delete;

  // Runs the command of the first parameter; the process's exit code.
  int CommandLine(bool autoStart = true);
  // True when every active entry listens (the rest is logged).
  bool Start();
  void Stop();

  // The channel's request handler: "request" in, "response" out.
  TChannelMessage ExecuteIPCRequest(const TChannelMessage& request);
  // A configuration change; the new state as JSON, or empty when refused.
  std::string ApplyServiceConfig(const std::string& data);
  TServiceState GetServiceState() const;

  // The listener position of a server ID, -1 when none. Under the lock.
  int FindHttpServer(const std::string& serverId) const;
  // Setting code 11, 22, 66, 67 of an entry; "[]" when unknown.
  std::string GetServerSettingByCode(const std::string& serverId, int code) const;
  std::string ServiceCommandLine() const;

  const TTolvaServerSettings& Settings() const { return settings_; }
  int Instance() const { return instance_; }
  const std::string& Step() const { return step_; }
  TServiceWebRecords Entries() const;
  std::string ChannelPath() const;
  // The listener of an entry (tests), nullptr when none.
  TTolvaHttpServer* Listener(const std::string& serverId) const;

  void WriteEvent(const std::string& message, bool error = false);
  void WriteConsole(const std::vector<std::string>& lines);

 private:
  struct TListenerSlot {
    std::string serverId;
    std::unique_ptr<TTolvaHttpServer> server;
  };
  void ShowHeader(const std::string& second = {});
  void ShowHelp();
  void ShowResult(bool success, int error, TExecuteCommandLineCmd command);
  void ReportCommand(TExecuteCommandLineCmd command, const std::string& state);
  void ShowVersion();
  int RunConsole(TExecuteCommandLineCmd command);
  int RunService();
  std::string ServiceFolder() const;
  // Builds (not starts) the listener of an entry. Caller holds lock_.
  bool AddHttpServer(const TServiceWebRecord& entry);
  void DeleteHttpServer(const std::string& serverId);
  TTolvaHttpServer* FindListener(const std::string& serverId) const;
  bool StartListener(const std::string& serverId);
  // Signs the service user in and logs why it failed.
  TServiceSignIn SignIn();
  // While the data service does not answer: signs in again after a pause
  // that grows to a minute, then starts the listeners that could not start.
  void RetrySignIn(const std::stop_token& stop);
  void StartWaitingListeners();

  TDaemonSetup setup_;
  TTolvaServerSettings settings_;
  int instance_ = 0;
  bool verbose_ = false;
  bool consoleMode_ = false;
  std::time_t startTime_ = 0;
  std::string step_;
  std::unique_ptr<TDataModul> dataModule_;
  mutable std::mutex lock_;  // entries_ and listeners_
  TServiceWebRecords entries_;
  std::vector<TListenerSlot> listeners_;
  std::unique_ptr<TLocalChannelServer> channel_;
  std::mutex retryLock_;
  std::condition_variable_any retryWait_;
  std::jthread signInRetry_;  // runs while the first sign-in found no service
};

// Blocks SIGTERM and SIGINT for this thread and every thread it starts
// later, so that only the service's wait takes them; call before any thread.
void BlockTerminationSignals();

// The client of the channel: sends a command with its data to the instance
// and gives the answer's "response"; empty when nothing answered in time.
std::string SendIPCRequest(const std::string& command, const std::string& data, int instance = 0);
