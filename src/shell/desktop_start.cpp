// The desktop start in its fixed order.
#include "shell/desktop_start.h"

#include <sys/socket.h>
#include <unistd.h>
#include <QApplication>
#include <QMessageBox>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/curl_library.h"
#include "core/data_module.h"
#include "foundation/log.h"
#include "foundation/scramble_phrases.h"
#include "foundation/tolva_exception.h"
#include "platform/descriptor_limit.h"
#include "platform/window_messages.h"
#include "screens/screen_rules.h"
#include "ui/editor/editor_registry.h"
#include "shell/desktop_web_server.h"
#include "shell/file_class.h"
#include "shell/font_config_warm_up.h"
#include "shell/login_form.h"
#include "shell/main_form.h"
#include "shell/metro_class.h"
#include "shell/shell_services.h"
#include "shell/service_state.h"
#include "shell/single_instance.h"
#include "shell/splash_form.h"
#include "shell/stored_placement.h"
#include "shell/system_tray.h"
#include "shell/web_features.h"
#include "store/account_routines.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/database_image_prefetch.h"
#include "store/error_report.h"
#include "store/register_files.h"
#include "store/service_client.h"
#include "store/service_files.h"
#include "ui/translation_rows.h"
#include "ui/lists/list_templates.h"
#include "ui/screen_picture.h"
#include "ui/theme/picture_store.h"
#include "ui/ui_context.h"

namespace {

// SIGTERM reaches the event loop through this pair of sockets.
int g_termSockets[2] = {-1, -1};

void OnTerminate(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = ::write(g_termSockets[0], &byte, 1);
}

// Asks the main window to close and write the snapshot when SIGTERM arrives.
void WatchTerminate(QObject* parent) {
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_termSockets) != 0) return;
  auto* notifier = new QSocketNotifier(g_termSockets[1], QSocketNotifier::Read, parent);
  QObject::connect(notifier, &QSocketNotifier::activated, parent, [notifier] {
    char byte = 0;
    [[maybe_unused]] const ssize_t n = ::read(g_termSockets[1], &byte, 1);
    notifier->setEnabled(false);
    TTolvaLog::Write(TLogLevel::Info, "Desktop", "SIGTERM: closing");
    if (TMainForm* form = MainForm()) {
      form->ForceClose(false);
    } else {
      QCoreApplication::quit();
    }
  });
  struct sigaction action {};
  action.sa_handler = OnTerminate;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &action, nullptr);
}

// For the start benchmark: once the main window shows and the loop is idle,
// say so on standard output and close; the snapshot is written only when
// the variable says "snapshot", "hold" keeps running (until SIGTERM) so
// that the memory of the idle program can be read, and "web" loads the web
// windows' module first and says whether it came.
void QuitWhenIdle(TMainForm* form) {
  const QByteArray mode = qgetenv("TOLVA_QUIT_WHEN_IDLE");
  if (mode.isEmpty()) return;
  QTimer::singleShot(0, form, [form, mode] {
    const TDataModul* dm = DataModul();
    const bool user = dm && dm->State().User.Active;
    std::printf("window idle: %s\n", user ? dm->State().User.UserName.c_str() : "-");
    if (mode == "web") std::printf("web windows: %s\n", WebFeatures(false) ? "ready" : "missing");
    std::fflush(stdout);
    if (mode != "hold") form->ForceClose(mode != "snapshot");
  });
}

}  // namespace

std::string ServiceRunningText() {
  // Asked before the tables load as a rule: the Czech text stands in until they do.
  const std::string text = TranslatedText(UiTables(), "servicerunning");
  return text.empty() ? "Na tomto počítači běží Tolva jako služba. Pro její nastavení spusťte tolva /config" : text;
}

namespace {

// The program does not run beside its own service: true when the service runs (the user was told).
bool ServiceRunsHere(const TDesktopStartOptions& options) {
  const bool serviceRuns = options.serviceRunning ? options.serviceRunning() : IsServiceRunning("TolvaService");
  if (serviceRuns)
    QMessageBox::information(nullptr, QStringLiteral("Tolva"), QString::fromStdString(ServiceRunningText()));
  return serviceRuns;
}

// The splash, shown at once; it stands for the main window until that exists.
std::unique_ptr<TSplashForm> ShowSplash(TFontListWarmUp& fonts) {
  // Its first text needs the fonts: laid out before they are ready, Qt would read them again itself.
  fonts.Wait();
  auto splash = std::make_unique<TSplashForm>();
  splash->show();
  splash->repaint();
  splash->Step();
  QCoreApplication::processEvents();
  SetMainWindowHandle(splash->Handle());
  return splash;
}

// The data module reports its steps on the splash.
TDataModuleOptions SplashReportingOptions() {
  TDataModuleOptions dmOptions;
  dmOptions.statusText = [](const std::string& text) {
    if (TSplashForm* s = SplashForm()) {
      s->SetStatusText(QString::fromStdString(text));
      QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
  };
  return dmOptions;
}

// The main window takes over from the splash: progress of the update pull,
// second starts, SIGTERM and the session's end go to it.
std::unique_ptr<TMainForm> ShowMainWindow(QApplication& app, TServiceClient* client, TSingleInstance& instance,
                                          std::unique_ptr<TSplashForm> splash) {
  std::unique_ptr<TMainForm> form = TMainForm::Create();
  TMainForm* window = form.get();
  if (THTTPUpdateThread* update = client ? client->UpdateThread() : nullptr)
    update->SetProgressWindow(window->Handle());
  splash.reset();
  window->AfterCreate();
  // On the server page the tray stands for the window; without a tray the window shows it.
  if (window->Metro()->PageIndex() != kPageServer || !SystemTrayAvailable()) window->show();
  instance.Listen([window] { SendWindowMessage(window->Handle(), TWindowMessage{WM_SECOND_START, 0, 0, {}}); });
  WatchTerminate(window);
  QObject::connect(&app, &QGuiApplication::commitDataRequest, window,
                   [window](QSessionManager&) { window->SessionEnding(); });
  QuitWhenIdle(window);
  return form;
}

// The data module, the windows' services and the main window for the run of the message loop.
int RunWithDataModule(QApplication& app, TSingleInstance& instance, std::unique_ptr<TSplashForm> splash,
                      std::vector<std::string> params, const TDesktopStartOptions& options,
                      std::unique_ptr<TDatabaseImagePrefetch> snapshot) {
  // The data module asks for the web server during its start; it starts
  // once the module is complete.
  std::optional<std::string> webPort;
  TDataModuleOptions dmOptions = SplashReportingOptions();
  dmOptions.params = std::move(params);
  dmOptions.startWebServer = [&webPort](const std::string& port) { webPort = port; };
  TDataModul dm(std::move(dmOptions));
  // Not taken by now (another folder, say): it is not needed.
  snapshot.reset();
  SetUiTables(&dm.Registry());
  TDesktopWebServer webServer(dm);
  if (webPort) {
    webServer.SetPort(*webPort);
    if (!webServer.Start()) ETolvaException(TError::Err_admin_http).ShowError();
  }
  TStoredPlacement placement(dm.Registry());
  SetWindowPlacementStore(&placement);
  int exitCode = 0;
  {
    TServiceClient* client = dm.Client().ServiceClient();
    TShellWindowServices services(client);
    TWindowServicesScope servicesScope(services);
    // The screens' own rules for their tables in the record editor.
    const TScreenRules screenRules(RecordEditors());
    std::unique_ptr<TMainForm> form = ShowMainWindow(app, client, instance, std::move(splash));
    if (options.onShown) {
      TMainForm* window = form.get();
      QTimer::singleShot(0, window, [window, &options] { options.onShown(*window); });
    }
    exitCode = QApplication::exec();
    // The main window goes before the services, which free the pooled lists.
    form.reset();
  }
  SetWindowPlacementStore(nullptr);
  SetUiTables(nullptr);
  return exitCode;
}

}  // namespace

int RunDesktop(int argc, char** argv, const TDesktopStartOptions& options) {
  // Fontconfig reads its configuration from the first moment on.
  TFontConfigWarmUp fontConfig;
  // The switches as given, before QApplication takes its own out of argv.
  std::vector<std::string> params(argv + std::min(argc, 1), argv + argc);
  // A session's usual 1024 descriptors are soon taken by the web server's
  // clients; the toolkit's threads abort when they find none.
  RaiseDescriptorLimit();
  // The last run's snapshot is read and unpacked while Qt and the splash
  // start. Threads go first: one started while the network library loads
  // waits for the loader.
  const std::string cache = DesktopCacheFolder();
  std::unique_ptr<TDatabaseImagePrefetch> snapshot;
  if (!cache.empty())
    snapshot = std::make_unique<TDatabaseImagePrefetch>(cache + kSnapshotName, std::string(DataFilePassPhrase()));
  PrepareUiApplication();
  // The legislation pages are web views: the engine shares its context with the windows.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  // Qt's font list needs the application. The network library loads while
  // the splash and the data module start; not before QApplication, whose
  // platform plugin would wait for the loader meanwhile.
  TFontListWarmUp fonts(fontConfig);
  TCurlPreload network;
  QApplication::setApplicationName(QStringLiteral("Tolva"));
  QApplication::setDesktopFileName(QStringLiteral("tolva"));
  if (ServiceRunsHere(options)) return 0;
  // One instance per user; a start before the first one's window exists goes on.
  TSingleInstance instance(QString::fromStdString(options.instanceFolder));
  if (!instance.TryLock() && instance.HandOver()) {
    // The running program brings its window forward; a start from a terminal is told why it ends.
    std::fprintf(stderr, "Tolva already runs for this user: its window was brought forward.\n");
    return 0;
  }
  SetupUiApplication(app);
  // The splash's and the main window's pictures come from the last run's drawings.
  std::optional<TPictureCache> pictures;
  if (!cache.empty())
    pictures.emplace(QString::fromStdString(cache + "pictures"));
  return RunWithDataModule(app, instance, ShowSplash(fonts), std::move(params), options, std::move(snapshot));
}
