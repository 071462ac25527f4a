// The service host: command line, start and stop, listeners and channel.
#include "webapi/tolva_daemon.h"

#include <openssl/evp.h>
#include <signal.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <boost/json.hpp>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

#include "core/data_module.h"
#include "foundation/log.h"
#include "platform/known_folders.h"
#include "reporting/report_services.h"
#include "store/account_routines.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/file_data.h"
#include "store/load_data.h"
#include "store/service_client.h"
#include "webapi/desktop_web_host.h"
#include "webapi/http_server.h"
#include "webapi/report_document_maker.h"
#include "webapi/web_settings.h"

namespace json = boost::json;

namespace {

// Console colours, only where the output is a terminal.
constexpr const char* kLightGreen = "\033[92m";
constexpr const char* kGreen = "\033[32m";
constexpr const char* kLightRed = "\033[91m";
constexpr const char* kWhite = "\033[97m";
// This sequence resets all attributes, so Coloured appends it after the text to give the terminal
// its normal look back.
constexpr const char* kLightGray = "\033[0m";

// The link /proc/self/exe leads to the running binary whatever the working directory or PATH is;
// when it cannot be read, the bare name "tolva" stands in.
std::string ExecutablePath() {
  std::error_code ec;
  const auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string("tolva") : path.string();
}

std::string WithSlash(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder.push_back('/');
  return folder;
}

// Gives local time without a zone offset, in the form 2024-05-01T08:30:00. Zero counts as "no
// time" and gives an empty text. The result has 19 characters, so the buffer has room to spare.
std::string IsoTime(std::time_t t) {
  if (t == 0) return {};
  std::tm tm{};
  localtime_r(&t, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &tm);
  return text;
}

// Writes the digest as lower-case hex, high half of each byte first, so 0x3f becomes "3f". An
// empty result means that the digest failed, since even empty input has a digest.
std::string HexDigest(const EVP_MD* md, const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &size, md, nullptr) != 1) return {};
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (unsigned i = 0; i < size; ++i) {
    text.push_back(kHex[digest[i] >> 4]);
    text.push_back(kHex[digest[i] & 15]);
  }
  return text;
}

// Divides by 1024 up to GB and rounds to one decimal in whole tenths: 1536 bytes become 1.5, then
// 15 tenths, then "1.5 KB". Larger values stay in GB, so 5 TB reads "5120.0 GB".
std::string ReadableSize(std::uintmax_t bytes) {
  const char* units[] = {"B", "KB", "MB", "GB"};
  double value = static_cast<double>(bytes);
  int unit = 0;
  while (value >= 1024 && unit < 3) {
    value /= 1024;
    ++unit;
  }
  const long tenths = static_cast<long>(value * 10 + 0.5);
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " " + units[unit];
}

// Blocks until SIGTERM or SIGINT; both are blocked for every thread first.
void WaitForTermination() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  int signal = 0;
  // sigwait also takes a signal that is already pending. One that arrived during Start, while the
  // signals were blocked, therefore ends the wait at once and is not lost.
  sigwait(&set, &signal);
}

// The data text of a configuration change with every access key hidden.
std::string ChangeForLog(const std::string& data) {
  json::error_code ec;
  json::value doc = json::parse(data, ec);
  // Text that does not parse is replaced as a whole, because keys inside it could not be found and
  // hidden.
  if (ec || !doc.is_object()) return "(not a JSON object)";
  json::object& o = doc.get_object();
  // The server list travels as JSON text inside a string member, so it has to be parsed into
  // records and replaced by its log form before the outer object is written out.
  if (const json::value* list = o.if_contains("data"); list && list->is_string()) {
    TServiceWebRecords records;
    ServiceWebRecordsFromJSON(records, list->get_string());
    o["data"] = ServiceWebRecordsForLog(records);
  }
  return json::serialize(o);
}

// A missing member and one that is not a string both give an empty text, so callers need no type
// checks but cannot tell these cases from an empty string.
std::string TextOf(const json::object& o, std::string_view name) {
  const json::value* v = o.if_contains(name);
  return v && v->is_string() ? std::string(v->get_string()) : std::string();
}

// A server ID as the host numbers its entries ("0001"): a few decimal digits.
bool IsServerIDText(std::string_view id) {
  return !id.empty() && id.size() <= 9 &&
         std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

// Must run before other threads are made: a new thread inherits the mask of its creator. A thread
// with SIGTERM unblocked could receive it and end the process by the default action, and sigwait
// would never see it.
void BlockTerminationSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

TDaemonSetup DefaultDaemonSetup(const std::vector<std::string>& params) {
  TDaemonSetup setup;
  setup.params = params;
  setup.executable = ExecutablePath();
  // systemd sets INVOCATION_ID for the processes of a unit, so a non-empty value is taken as a
  // start by the service manager. RunService depends on this.
  const char* invocation = std::getenv("INVOCATION_ID");
  setup.underServiceManager = invocation != nullptr && *invocation != '\0';
  // The parameters are captured by copy because the factory runs later, in Start, when the
  // caller's vector may be gone.
  setup.makeDataModule = [params] {
    TDataModuleOptions options;
    options.params = params;
    return std::make_unique<TDataModul>(std::move(options));
  };
  return setup;
}

// Only reads the parameters and settles the names; the data module, channel and listeners come
// with Start. "/v" sets verbose_, which sends events to the journal, while "/verbose" sets
// settings_.Verbose. The names must be set before the WriteEvent below, which uses the service
// name.
TTolvaDaemon::TTolvaDaemon(TDaemonSetup setup) : setup_(std::move(setup)) {
  if (setup_.executable.empty()) setup_.executable = ExecutablePath();
  verbose_ = FindSwitch(setup_.params, "v") >= 0;
  settings_.Verbose = FindSwitch(setup_.params, "verbose") >= 0;
  startTime_ = std::time(nullptr);
  instance_ = CloneInstance(setup_.params);
  settings_.ServiceName = GetServiceNames(instance_, TServiceNameKind::Service);
  settings_.DisplayName = GetServiceNames(instance_, TServiceNameKind::Display);
  if (verbose_) {
    std::string line;
    for (const std::string& p : setup_.params) line += (line.empty() ? "" : " ") + p;
    WriteEvent("CreateService:\r\nParam: " + line + "\r\nClone : " + std::to_string(instance_) + "\r\n");
  }
}

// RunConsole and RunService already call Stop. A second call finds no thread, channel, listener or
// data module and has nothing left to end.
TTolvaDaemon::~TTolvaDaemon() { Stop(); }

// --- console --------------------------------------------------------------

void TTolvaDaemon::WriteConsole(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    // A given console function receives each line without a line end and replaces standard output
    // altogether, so the flush below is needed only without it.
    if (setup_.console) {
      setup_.console(line);
    } else {
      std::fwrite(line.data(), 1, line.size(), stdout);
      std::fputc('\n', stdout);
    }
  }
  if (!setup_.console) std::fflush(stdout);
}

namespace {
std::string Coloured(const char* colour, const std::string& text, bool terminal) {
  return terminal ? colour + text + kLightGray : text;
}
}  // namespace

void TTolvaDaemon::ShowHeader(const std::string& second) {
  const bool tty = !setup_.console && ::isatty(STDOUT_FILENO) == 1;
  const std::string title = settings_.DisplayName;
  // The line under the title is two characters longer than the title: "Tolva Intranet Service" has
  // 22, so 24 dashes follow.
  std::vector<std::string> lines = {Coloured(kLightGreen, " " + title, tty),
                                    Coloured(kLightGreen, std::string(title.size() + 2, '-'), tty)};
  if (!second.empty()) lines.push_back(Coloured(kGreen, " " + second, tty));
  WriteConsole(lines);
}

void TTolvaDaemon::ShowHelp() {
  ShowHeader();
  const std::string name = std::filesystem::path(setup_.executable).filename().string();
  WriteConsole({"Try with one of the switches:", "   " + name + " /console -c /verbose /help -h /version",
                std::string(name.size() + 4, ' ') + "/install /uninstall /start /stop /state"});
}

// Reports one outcome to the console, the log and the events. The error is an errno value for
// strerror and matters only on failure; CommandLine passes EIO for any failed control call and
// logs the text from control.Error() separately.
void TTolvaDaemon::ShowResult(bool success, int error, TExecuteCommandLineCmd command) {
  const bool tty = !setup_.console && ::isatty(STDOUT_FILENO) == 1;
  if (consoleMode_) ShowHeader();
  std::string text = success ? "Successfully executed"
                             : "Error " + std::to_string(error) + " \"" + std::strerror(error) + "\" occured with";
  const std::string param = setup_.params.empty() ? std::string() : setup_.params.front();
  const std::string message =
      text + " \"" + param + "\" (" + ServiceCommandText(command) + ") on Service \"" + settings_.ServiceName + "\"";
  WriteConsole({Coloured(success ? kWhite : kLightRed, message, tty)});
  TTolvaLog::Write(success ? TLogLevel::Info : TLogLevel::Error, "CommandLine", message);
  WriteEvent("CommandLine: " + message, !success);
}

void TTolvaDaemon::ReportCommand(TExecuteCommandLineCmd command, const std::string& state) {
  using enum TExecuteCommandLineCmd;
  if (command == cStart || command == cStop) WriteConsole({"Status: " + state});
  if (command == cInstall) {
    WriteConsole({"Služba byla nainstalována"});
    // Installing also starts the service. A failed start here only leaves out the status line and
    // does not change the exit code, which CommandLine has already set from the installation.
    TServiceControl control(setup_.manager, ServiceUnitName(settings_.ServiceName));
    if (control.Start()) WriteConsole({"Status: Služba běží"});
  }
  if (command == cUninstall) WriteConsole({"Služba byla odinstalována"});
  WriteEvent("Command: " + ServiceCommandText(command));
}

// The whole executable is read into memory, so size and both digests describe the same bytes. The
// build date shown is the file's modification time, which copying the file can change.
void TTolvaDaemon::ShowVersion() {
  ShowHeader();
  std::ifstream in(setup_.executable, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  struct stat st{};
  const std::string built = ::stat(setup_.executable.c_str(), &st) == 0 ? IsoTime(st.st_mtime) : std::string();
  WriteConsole({" " + settings_.ServiceName + "\r\n Size: " + std::to_string(bytes.size()) + " (" +
                ReadableSize(bytes.size()) + ")\r\n Build date: " + built + "\r\n MD5: " + HexDigest(EVP_md5(), bytes) +
                "\r\n SHA256: " + HexDigest(EVP_sha256(), bytes)});
}

// --- command line ----------------------------------------------------------

int TTolvaDaemon::CommandLine(bool autoStart) {
  using enum TExecuteCommandLineCmd;
  const TExecuteCommandLineCmd command = ParseServiceCommand(setup_.params);
  const std::string param = setup_.params.empty() ? std::string() : setup_.params.front();
  int exitCode = 0;
  std::string state;
  // Made outside the try block because its status is read once more after the command has run.
  TServiceControl control(setup_.manager, ServiceUnitName(settings_.ServiceName));
  try {
    // The other commands address a unit or run as one, so they need a unit name. These four work
    // without it.
    const bool needsName = command != cVersion && command != cConsole && command != cVerbose && command != cHelp;
    if (needsName && control.Unit().empty()) {
      if (command == cNone) {
        ShowHelp();
      } else {
        WriteConsole({"No ServiceName specified - please fix the settings"});
        exitCode = 1;
      }
      return exitCode;
    }
    switch (command) {
      case cVersion: ShowVersion(); break;
      case cConsole:
      case cVerbose: exitCode = RunConsole(command); break;
      // These commands are recognised by the parser but have no action of their own here; they
      // show the help.
      case cHelp:
      case cRun:
      case cFork:
      case cKill:
      case cSilentKill: ShowHelp(); break;
      // A call without a known command takes the same path as "/service". Under systemd it runs
      // the service; started by hand, RunService shows the help and returns 1.
      case cNone:
      case cService:
        WriteEvent("cmd: " + param);
        exitCode = RunService();
        break;
      case cStart:
      case cStop: {
        WriteEvent("cmd: " + param);
        const bool done = command == cStart ? control.Start() : control.Stop();
        if (!done) TTolvaLog::Write(TLogLevel::Error, "CommandLine", control.Error());
        ShowResult(done, done ? 0 : EIO, command);
        exitCode = done ? 0 : 1;
        break;
      }
      case cState:
        // The state command waits for Enter after printing, so a window opened just for it stays
        // readable.
        WriteConsole({settings_.ServiceName, std::string("State = ") + ServiceStatusText(control.Status())});
        if (setup_.waitForEnter) {
          setup_.waitForEnter();
        } else {
          std::string line;
          std::getline(std::cin, line);
        }
        break;
      case cUninstall: {
        const bool done = control.Uninstall();
        if (!done) TTolvaLog::Write(TLogLevel::Error, "CommandLine", control.Error());
        ShowResult(done, done ? 0 : EIO, command);
        exitCode = done ? 0 : 1;
        break;
      }
      case cInstall: {
        const std::string unit = ServiceUnitText(instance_, ServiceCommandLine());
        // Install counts as done only when the service manager also knows the unit afterwards. The
        // status is not asked when Install itself failed.
        const bool done = control.Install(unit, autoStart) && control.Status() != TServiceStatus::NotInstalled;
        if (!done) TTolvaLog::Write(TLogLevel::Error, "CommandLine", control.Error());
        ShowResult(done, done ? 0 : EIO, command);
        exitCode = done ? 0 : 1;
        if (!done) return exitCode;  // nothing to report or start
        break;
      }
    }
  } catch (const std::exception& e) {
    if (command != cSilentKill) WriteConsole({std::string("Fatal error: ") + e.what()});
    exitCode = 1;
  }
  const bool controller = command == cStart || command == cStop || command == cUninstall || command == cInstall;
  // Read after the command, so the text shows the state it led to; ReportCommand prints it for
  // start and stop.
  if (controller) state = ServiceStatusText(control.Status());
  ReportCommand(command, state);
  return exitCode;
}

// Runs the host in the foreground until Enter. A failed Start does not end it: the listeners that
// did start keep serving, and the failure shows only in the exit code after Stop.
int TTolvaDaemon::RunConsole(TExecuteCommandLineCmd command) {
  ShowHeader();
  WriteConsole({"", "Launched in " + ServiceCommandText(command) + " mode"});
  if (command == TExecuteCommandLineCmd::cVerbose) settings_.Verbose = true;
  TTolvaLog::Write(TLogLevel::Info, "Console",
                   "Start " + settings_.ServiceName + " /" + ServiceCommandText(command) + " " + TOLVA_VERSION_TEXT);
  consoleMode_ = true;
  const bool started = Start();
  WriteConsole({"Press [Enter] to quit"});
  if (setup_.waitForEnter) {
    setup_.waitForEnter();
  } else {
    // End of input also ends getline, so with standard input closed the host shuts down right
    // after starting.
    std::string line;
    std::getline(std::cin, line);
  }
  WriteConsole({"Shutting down server"});
  TTolvaLog::Write(TLogLevel::Info, "Console", "Stop /" + ServiceCommandText(command));
  Stop();
  return started ? 0 : 1;
}

int TTolvaDaemon::RunService() {
  // Started by hand, not by the service manager: what a console user needs is the help.
  if (!setup_.underServiceManager) {
    WriteEvent("Command: ServicesRun LastError: 1063", true);
    ShowHelp();
    return 1;
  }
  WriteEvent("Command: TServiceSingle.Created");
  // Comes before Start so that the threads made there inherit the blocked signals;
  // WaitForTermination can then receive them by sigwait.
  BlockTerminationSignals();
  // The result is not used: with a failed listener the service stays up, with the other listeners
  // and the channel, until it is told to stop.
  Start();
  if (setup_.waitForStop) {
    setup_.waitForStop();
  } else {
    WaitForTermination();
  }
  Stop();
  ShowResult(true, 0, TExecuteCommandLineCmd::cService);
  return 0;
}

std::string TTolvaDaemon::ServiceCommandLine() const {
  // The leading :: is required, because inside the class the plain name finds this member and not
  // the free function.
  return ::ServiceCommandLine(setup_.executable, setup_.params, instance_);
}

// --- events ----------------------------------------------------------------

void TTolvaDaemon::WriteEvent(const std::string& message, bool error) {
  // Events reach the journal only with "/v" and the log only while the data module exists. Those
  // written before Start makes it, or after Stop frees it, can therefore appear in the journal
  // alone.
  if (verbose_) {
    // The journal keeps it under the service's name.
    openlog(settings_.ServiceName.c_str(), LOG_PID, LOG_DAEMON);
    // The message is passed as an argument, not as the format, so a percent sign in a path or
    // parameter is printed as it is.
    syslog(error ? LOG_ERR : LOG_INFO, "%s", message.c_str());
    closelog();
  }
  if (dataModule_) TTolvaLog::Write(error ? TLogLevel::Error : TLogLevel::Info, message, IsoTime(startTime_));
}

// --- start and stop --------------------------------------------------------

std::string TTolvaDaemon::ServiceFolder() const {
  // A folder given in the setup wins, then the one of an open store, then the platform's. The
  // answer can change once the data module is made, which is why Start makes it before loading the
  // list.
  if (!setup_.serviceFolder.empty()) return WithSlash(setup_.serviceFolder);
  if (dataModule_ && dataModule_->StoreOpen()) return dataModule_->State().ServicePath;
  return ::ServiceFolder();
}

std::string TTolvaDaemon::ChannelPath() const {
  const std::string folder = setup_.channelFolder.empty() ? ChannelFolder() : WithSlash(setup_.channelFolder);
  return folder + GetServiceNames(instance_, TServiceNameKind::Channel);
}

// The first source with a user or a password wins as a whole; sources are not mixed. If the setup
// is empty and the command line gives only a password, the user is kServiceUserName, even when the
// settings name another user.
TServiceAccount ChooseServiceAccount(const TServiceAccount& setup, const TServiceAccount& commandLine,
                                     const TServiceAccount& settings) {
  for (const TServiceAccount* given : {&setup, &commandLine, &settings})
    if (!given->user.empty() || !given->password.empty())
      return {given->user.empty() ? std::string(kServiceUserName) : given->user, given->password};
  return {kServiceUserName, {}};
}

// Ends any earlier sign-in, picks the account and tries once. The result steers the caller:
// Unreachable is worth another try, while Refused is final, also for a missing client or an empty
// password, which is never sent.
TServiceSignIn TTolvaDaemon::SignIn() {
  if (!dataModule_) return TServiceSignIn::Refused;
  dataModule_->Client().LogoutUser();
  TServiceClient* client = dataModule_->Client().ServiceClient();
  if (!client) return TServiceSignIn::Refused;
  const json::value& settings = dataModule_->State().Settings;
  const auto [user, password] =
      ChooseServiceAccount({setup_.serviceUser, setup_.servicePassword},
                           {dataModule_->CmdLine().User, dataModule_->CmdLine().Pass},
                           {SettingsText(settings, "serviceuser"), SettingsText(settings, "servicepass")});
  if (password.empty()) {
    TTolvaLog::Write(TLogLevel::Error, "ServiceStart",
                     "no password of the service user " + user + " configured (TOLVA_PASS): not signed in");
    return TServiceSignIn::Refused;
  }
  const TServiceSignIn result = LoginServiceUser(*client, user, password);
  switch (result) {
    case TServiceSignIn::SignedIn:
      TTolvaLog::Write(TLogLevel::Info, "ServiceStart", "signed in as the service user " + user);
      break;
    case TServiceSignIn::Unreachable:
      TTolvaLog::Write(TLogLevel::Error, "ServiceStart",
                       "the data service at " + client->Connection().url + " does not answer: the service user " +
                           user + " is not signed in yet");
      break;
    case TServiceSignIn::Refused:
      TTolvaLog::Write(TLogLevel::Error, "ServiceStart", "the data service refused the service user " + user);
      break;
  }
  return result;
}

namespace {
// The pause doubles up to the limit: 1, 2, 4, 8, 16 and 32 seconds, then 60 each time, since 64 is
// cut to 60.
constexpr int kFirstSignInRetryMs = 1000;
constexpr int kLastSignInRetryMs = 60000;
}  // namespace

// Body of the signInRetry_ thread. It ends on a stop request, on a successful sign-in or on a
// refusal. Exceptions are caught because one leaving a thread function would terminate the
// process.
void TTolvaDaemon::RetrySignIn(const std::stop_token& stop) {
  try {
    for (int pauseMs = kFirstSignInRetryMs;; pauseMs = std::min(pauseMs * 2, kLastSignInRetryMs)) {
      TTolvaLog::Write(TLogLevel::Info, "ServiceStart",
                       "signing in again in " + std::to_string(pauseMs / 1000) + " s");
      {
        std::unique_lock guard(retryLock_);
        // The predicate is never true, so a spurious wake-up goes on waiting. Only the end of the
        // pause or a stop request ends the wait, which lets Stop finish without sitting out a
        // whole minute.
        retryWait_.wait_for(guard, stop, std::chrono::milliseconds(pauseMs), [] { return false; });
      }
      if (stop.stop_requested()) return;
      const TServiceSignIn result = SignIn();
      if (result == TServiceSignIn::Unreachable) continue;
      if (result == TServiceSignIn::SignedIn) StartWaitingListeners();
      return;
    }
  } catch (const std::exception& e) {
    TTolvaLog::Write(TLogLevel::Error, "ServiceStart", std::string("signing in again: ") + e.what());
  }
}

// After a late sign-in, starts the active entries whose listener exists but is not running. Those
// already running are left alone, and StartListener logs each outcome.
void TTolvaDaemon::StartWaitingListeners() {
  std::lock_guard guard(lock_);
  for (const TServiceWebRecord& entry : entries_) {
    const TTolvaHttpServer* server = FindListener(entry.ServerID);
    if (entry.Active && server && !server->Running()) StartListener(entry.ServerID);
  }
}

// Brings the parts up in the order they need: data module, server list, sign-in, channel,
// listeners, then the updates and the retry thread. False means that at least one entry failed;
// what did start keeps running until Stop.
bool TTolvaDaemon::Start() {
  WriteEvent("ServiceStart: Start");
  if (!dataModule_ && setup_.makeDataModule) {
    step_ = "ServiceStart: DataModul.Create";
    dataModule_ = setup_.makeDataModule();
  }
  // Provisioning: the unit's "/IS:" port is made an entry once; later starts find it.
  {
    std::lock_guard guard(lock_);
    LoadServiceWebRecords(entries_, ServiceFolder());
    if (ProvisionServerList(entries_, ProvisionedPort(setup_.params)) && !SaveServiceWebRecords(entries_, ServiceFolder()))
      TTolvaLog::Write(TLogLevel::Error, "ServiceStart", "cannot save the server list in " + ServiceFolder());
  }
  // Assigning an empty jthread asks an earlier retry to stop and waits for it, so it cannot sign
  // in alongside the call below.
  signInRetry_ = {};
  // Stays Refused when there is no open store, so no retry thread is made for a sign-in that was
  // never tried.
  TServiceSignIn signedIn = TServiceSignIn::Refused;
  if (dataModule_ && dataModule_->StoreOpen()) {
    // A failure while refreshing the columns or logging is only a warning; the sign-in below still
    // takes place.
    try {
      dataModule_->Registry().RefreshColumnsInfo();
      const tState& state = dataModule_->State();
      dataModule_->LogEvent("Service.Start", IsoTime(std::time(nullptr)));
      dataModule_->LogEvent("Path", "Temp: " + state.DataPath + " Ini: " + state.IniPath + " Service: " + state.ServicePath);
    } catch (const std::exception& e) {
      TTolvaLog::Write(TLogLevel::Warning, "ServiceStart", e.what());
    }
    step_ = "ServiceStart: Login";
    signedIn = SignIn();
  }
  step_ = "ServiceStart: IPC.Create";
  channel_ = std::make_unique<TLocalChannelServer>(
      ChannelPath(), [this](const TChannelMessage& request) { return ExecuteIPCRequest(request); },
      setup_.channelPeers, [](const std::string& text) { TTolvaLog::Write(TLogLevel::Warning, "IPC", text); });
  // A channel that does not start is logged but does not make Start fail, as the listeners work
  // without it.
  if (!channel_->Start()) {
    TTolvaLog::Write(TLogLevel::Error, "ServiceStart", "configuration channel: " + channel_->Error());
    WriteEvent("ServiceStart: IPC not running " + channel_->Error(), true);
  }
  // One failing entry does not keep the others (or the pull) from starting.
  std::string failed;
  {
    std::lock_guard guard(lock_);
    for (const TServiceWebRecord& entry : entries_) {
      try {
        // Inactive entries get a listener too, but it is not started. The exception joins this
        // case with thrown errors, so both are logged and added to failed in one place.
        if (!AddHttpServer(entry)) throw std::runtime_error("no listener");
        if (entry.Active && !StartListener(entry.ServerID)) failed += " " + entry.ServerID;
      } catch (const std::exception& e) {
        TTolvaLog::Write(TLogLevel::Error, "ServiceStart", entry.ServerID + ": " + e.what());
        failed += " " + entry.ServerID;
      }
    }
  }
  if (dataModule_) dataModule_->Client().SetUpdateActive(true);
  // Made last, when the listeners exist and lock_ is free, because a successful retry takes lock_
  // and looks them up.
  if (signedIn == TServiceSignIn::Unreachable)
    signInRetry_ = std::jthread([this](const std::stop_token& stop) { RetrySignIn(stop); });
  if (!failed.empty()) {
    step_ = "ServiceStart: HTTPServer not running ID:" + failed;
    WriteEvent(step_, true);
    TTolvaLog::Write(TLogLevel::Error, "ServiceStart", step_);
    return false;
  }
  WriteEvent("ServiceStart: Success");
  return true;
}

void TTolvaDaemon::Stop() {
  // The retry uses the data module and the listeners: it ends first.
  signInRetry_ = {};
  if (dataModule_) dataModule_->LogEvent("Service.Stop", IsoTime(std::time(nullptr)));
  // The channel first: no change may start a listener while they go.
  if (channel_) {
    step_ = "ServiceStop: FIPC.Destroy";
    channel_.reset();
  }
  {
    std::lock_guard guard(lock_);
    // The slots go one at a time from the back, so an empty vector afterwards means that every
    // listener has been destroyed.
    while (!listeners_.empty()) {
      try {
        listeners_.back().server.reset();
      } catch (const std::exception& e) {
        TTolvaLog::Write(TLogLevel::Error, "ServiceStop", e.what());
      }
      listeners_.pop_back();
    }
    // The next Start loads the list from the folder again and must not find old entries here.
    entries_.clear();
  }
  // Comes after the listeners because their hosts are built over a reference to this module and a
  // pointer to its client.
  if (dataModule_) {
    step_ = "ServiceStop: DataModul.Free";
    try {
      dataModule_.reset();
    } catch (const std::exception& e) {
      WriteEvent(step_ + " " + e.what(), true);
    }
    // The data module is gone by now, so this event can reach only the journal.
    WriteEvent("ServiceStop: Success");
  }
}

// --- listeners -------------------------------------------------------------

bool TTolvaDaemon::AddHttpServer(const TServiceWebRecord& entry) {
  // Makes a listener for the entry without starting it. A listener factory in the setup takes
  // precedence; otherwise an open store is needed. Callers hold lock_, since listeners_ is changed
  // without locking here.
  std::unique_ptr<TTolvaHttpServer> server;
  if (setup_.makeListener) {
    server = setup_.makeListener(entry);
  } else if (dataModule_ && dataModule_->StoreOpen()) {
    TDataModul& dm = *dataModule_;
    TWebHost host = MakeDataModuleWebHost(dm);
    if (TServiceClient* client = dm.Client().ServiceClient())
      host.makeDocument = MakeReportDocumentMaker([client] { return reporting::MakeReportServices(*client, nullptr); },
                                                  MakeRegisterDocumentBuilders(*client));
    TWebServerOptions options = DataModuleWebOptions(dm, entry.Port);
    options.serverID = entry.ServerID;
    // Each listener reads its own entry, kept as it was when the listener was made.
    options.settings = [entry](int code) { return WebSettingOf(entry, code); };
    options.accessKey = entry.AccessKey;
    options.corsOrigins = SplitListText(entry.CorsOrigins);
    options.serverNames = SplitListText(entry.ServerNames);
    server = std::make_unique<TTolvaHttpServer>(std::move(host), std::move(options));
  }
  if (!server) return false;
  // The old listener with this ID goes only once the new one exists, so a failed creation leaves
  // it in place, and no ID appears twice.
  DeleteHttpServer(entry.ServerID);
  listeners_.push_back({entry.ServerID, std::move(server)});
  return true;
}

void TTolvaDaemon::DeleteHttpServer(const std::string& serverId) {
  for (auto it = listeners_.begin(); it != listeners_.end(); ++it)
    if (it->serverId == serverId) {
      // erase invalidates the iterator, so the loop must be left at once. It also destroys the
      // slot's server; an unknown ID changes nothing.
      listeners_.erase(it);
      return;
    }
}

// Does not lock: callers hold lock_. The slot keeps ownership, so the pointer is valid only until
// that listener is deleted or replaced.
TTolvaHttpServer* TTolvaDaemon::FindListener(const std::string& serverId) const {
  for (const TListenerSlot& slot : listeners_)
    if (slot.serverId == serverId) return slot.server.get();
  return nullptr;
}

bool TTolvaDaemon::StartListener(const std::string& serverId) {
  TTolvaHttpServer* server = FindListener(serverId);
  if (!server) return false;
  const bool started = server->Start();
  TTolvaLog::Write(started ? TLogLevel::Info : TLogLevel::Error, "ServiceStart",
                   serverId + (started ? " listening on " : " cannot listen on ") + server->Port());
  return started;
}

// The index belongs to listeners_, not to entries_. A replaced listener is appended at the end
// while its entry keeps its place, so the two orders can differ and an index should not be kept
// across changes.
int TTolvaDaemon::FindHttpServer(const std::string& serverId) const {
  std::lock_guard guard(lock_);
  for (std::size_t i = 0; i < listeners_.size(); ++i)
    if (listeners_[i].serverId == serverId) return static_cast<int>(i);
  return -1;
}

// lock_ is released on return, so the caller must not keep the pointer across a configuration
// change or Stop.
TTolvaHttpServer* TTolvaDaemon::Listener(const std::string& serverId) const {
  std::lock_guard guard(lock_);
  return FindListener(serverId);
}

// Reads the current entry under lock_, whereas a listener reads the copy it was made with. An
// unknown ID gives an empty JSON array.
std::string TTolvaDaemon::GetServerSettingByCode(const std::string& serverId, int code) const {
  std::lock_guard guard(lock_);
  const int at = IndexOfServerID(entries_, serverId);
  if (at < 0) return "[]";
  return WebSettingOf(entries_[static_cast<std::size_t>(at)], code);
}

TServiceWebRecords TTolvaDaemon::Entries() const {
  // The copy is made while the lock is held, so the caller can go through it without locking.
  std::lock_guard guard(lock_);
  return entries_;
}

// --- channel ---------------------------------------------------------------

TChannelMessage TTolvaDaemon::ExecuteIPCRequest(const TChannelMessage& request) {
  std::string answer;
  const auto it = request.find("request");
  json::error_code ec;
  // Without a "request" member the value is null and ec stays clear, so the object test below
  // turns it away. Bad JSON, a non-object and an unknown command likewise end in an empty
  // response.
  const json::value doc = it == request.end() ? json::value() : json::parse(it->second, ec);
  if (!ec && doc.is_object()) {
    const std::string command = TextOf(doc.get_object(), "command");
    const std::string data = TextOf(doc.get_object(), "data");
    if (command == "status") {
      WriteEvent("IPCRequst: Status");
      answer = ServiceStateToJSON(GetServiceState());
    } else if (command == "serviceconfig") {
      WriteEvent("IPCRequst: SaveConfig " + ChangeForLog(data));
      answer = ApplyServiceConfig(data);
    }
  }
  return {{"response", answer}};
}

TServiceState TTolvaDaemon::GetServiceState() const {
  TServiceState state;
  if (dataModule_ && dataModule_->StoreOpen()) {
    const tState& s = dataModule_->State();
    state.Cache = s.CachePath;
    state.Temp = s.DataPath;
    state.Service = s.ServicePath;
    state.Start = IsoTime(startTime_);
  } else if (!setup_.serviceFolder.empty()) {
    // Without a data module (a host over given folders) the service folder is still known.
    state.Temp = state.Service = WithSlash(setup_.serviceFolder);
    state.Start = IsoTime(startTime_);
  }
  // Locked only for the list, as the folders above do not come from it. Callers must not hold
  // lock_ already.
  std::lock_guard guard(lock_);
  state.Config = ServiceWebRecordsToJSON(entries_);
  return state;
}

// Applies one change from the tool and returns the new state, or an empty text when it is refused
// or not saved. "delete" removes the entry; any other operation replaces the entry with that ID or
// adds it when the ID is new.
std::string TTolvaDaemon::ApplyServiceConfig(const std::string& data) {
  json::error_code ec;
  const json::value doc = json::parse(data, ec);
  if (ec || !doc.is_object()) return {};
  const json::object& o = doc.get_object();
  const std::string operation = TextOf(o, "operation");
  const std::string id = TextOf(o, "id");
  TServiceWebRecords sent;
  ServiceWebRecordsFromJSON(sent, TextOf(o, "data"));
  const int sentAt = IndexOfServerID(sent, id);
  // The sent list must contain the named entry, for a deletion too, although there only its ID is
  // used.
  if (!IsServerIDText(id) || sentAt < 0) return {};
  const TServiceWebRecord entry = sent[static_cast<std::size_t>(sentAt)];

  bool ok = true;
  {
    std::lock_guard guard(lock_);
    const int ownAt = IndexOfServerID(entries_, id);
    if (operation == "delete") {
      if (ownAt < 0 || entries_.size() <= 1) return {};  // the last entry stays
      DeleteServiceWebRecord(entries_, id);
      DeleteHttpServer(id);
    } else {
      if (!ValidServicePort(entries_, id, entry.Port)) return {};
      // Kept for the way back: the list is changed before it is known whether the new listener can
      // start.
      const TServiceWebRecords before = entries_;
      if (ownAt < 0) entries_.push_back(entry);
      else entries_[static_cast<std::size_t>(ownAt)] = entry;
      // A fresh listener takes every changed setting; it is started when the entry is active.
      DeleteHttpServer(id);
      // The old listener is already gone, so its port is free for the new one. If entry 0001 moves
      // from 8080 to a port in use, StartListener fails and the block below brings 8080 back.
      if (!AddHttpServer(entry) || (entry.Active && !StartListener(id))) {
        // Refused: neither kept nor saved; the entry listens as it did before.
        DeleteHttpServer(id);
        entries_ = before;
        // Only a replaced entry has an earlier listener to restore; for a new ID, dropping the
        // listener and resetting the list is enough.
        if (ownAt >= 0) {
          const TServiceWebRecord& old = entries_[static_cast<std::size_t>(ownAt)];
          if (AddHttpServer(old) && old.Active) StartListener(id);
        }
        return {};
      }
    }
    // Saved while lock_ is held, so the file gets the list exactly as this change left it. If
    // saving fails, the change stays in effect in memory, and the empty answer reports the
    // failure.
    if (!SaveServiceWebRecords(entries_, ServiceFolder())) {
      TTolvaLog::Write(TLogLevel::Error, "IPC", "cannot save the server list in " + ServiceFolder());
      ok = false;
    }
  }
  // A listener that did not start is a failed change for the tool.
  return ok ? ServiceStateToJSON(GetServiceState()) : std::string();
}

// The calling side of ExecuteIPCRequest. It builds the path from ChannelFolder(), so it reaches a
// host that uses the default folder and the same instance number. An empty result can mean no
// answer or a refused change.
std::string SendIPCRequest(const std::string& command, const std::string& data, int instance) {
  const std::string path = ChannelFolder() + GetServiceNames(instance, TServiceNameKind::Channel);
  const json::object request{{"command", command}, {"data", data}};
  const auto answer = SendChannelMessage(path, {{"request", json::serialize(request)}});
  if (!answer) return {};
  const auto it = answer->find("response");
  return it == answer->end() ? std::string() : it->second;
}
