// The desktop start in its fixed order.
#include "shell/desktop_start.h"

#include <sys/socket.h>
#include <unistd.h>
#include <QApplication>
#include <QMessageBox>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QTimer>
#include <csignal>
#include <cstdio>

#include "core/data_module.h"
#include "foundation/log.h"
#include "platform/window_messages.h"
#include "shell/file_class.h"
#include "shell/login_form.h"
#include "shell/main_form.h"
#include "shell/metro_class.h"
#include "shell/record_editor_wiring.h"
#include "shell/service_state.h"
#include "shell/single_instance.h"
#include "shell/splash_form.h"
#include "shell/stored_placement.h"
#include "store/account_routines.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/error_report.h"
#include "store/register_files.h"
#include "store/service_client.h"
#include "store/service_files.h"
#include "ui/list_templates.h"
#include "ui/message_dialogs.h"
#include "ui/screen_picture.h"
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

// The error box's report, the login dialog's lost-password request and the
// register-file tabs all go through the data module's service client, which
// outlives the main window.
void InstallServiceCalls(TServiceClient& client) {
  // The report reads the user, the rights and the extended-error setting
  // when it is made, not now: nobody is logged in yet.
  TErrorReportSettings settings;
  settings.screenshot = GrabScreenPng;
  settings.sent = [] { ShowInfoMessage(1, nullptr); };
  SetErrorReportHandler(MakeErrorReportSender(client, std::move(settings)));
  SetLostPasswordRequest([&client](const std::string& user, const std::string& mail) {
    return RequestLostPassword(client, nullptr, user, mail);
  });
  SetRegisterFileOpener([&client](std::int64_t fileId, TFileSlots& fileSlots) {
    return OpenRegisterFile(client, fileId, fileSlots);
  });
  // In the background: a list window opens whether or not its template arrives.
  SetTemplateFetcher([&client](const std::string& name, const std::string& language, const std::string& account) {
    GetTemplateFile(client, nullptr, name, language, false, {}, account);
  });
  InstallRecordEditorServices(client);
}

void RemoveServiceCalls() {
  SetErrorReportHandler({});
  SetLostPasswordRequest({});
  SetRegisterFileOpener({});
  SetTemplateFetcher({});
  RemoveRecordEditorServices();
}

// For the start benchmark: once the main window shows and the loop is idle,
// say so on standard output and close; the snapshot is written only when
// the variable says "snapshot".
void QuitWhenIdle(TMainForm* form) {
  const QByteArray mode = qgetenv("TOLVA_QUIT_WHEN_IDLE");
  if (mode.isEmpty()) return;
  QTimer::singleShot(0, form, [form, mode] {
    const TDataModul* dm = DataModul();
    const bool user = dm && dm->State().User.Active;
    std::printf("window idle: %s\n", user ? dm->State().User.UserName.c_str() : "-");
    std::fflush(stdout);
    form->ForceClose(mode != "snapshot");
  });
}

}  // namespace

std::string ServiceRunningText() {
  return "Na tomto počítači běži Tolva jako služba. Pro jeho konfiguraci spusťte tolva /config";
}

int RunDesktop(int argc, char** argv, const TDesktopStartOptions& options) {
  PrepareUiApplication();
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Tolva"));
  QApplication::setDesktopFileName(QStringLiteral("tolva"));
  // 1. Not beside the service.
  const bool serviceRuns =
      options.serviceRunning ? options.serviceRunning() : IsServiceRunning("TolvaService");
  if (serviceRuns) {
    QMessageBox::information(nullptr, QStringLiteral("Tolva"),
                             QString::fromStdString(ServiceRunningText()));
    return 0;
  }
  // 2. One instance per user; a start before the first one's window exists goes on.
  TSingleInstance instance(QString::fromStdString(options.instanceFolder));
  if (!instance.TryLock() && instance.HandOver()) return 0;

  SetupUiApplication(app);
  // 3.-5. The splash, shown at once.
  auto* splash = new TSplashForm;
  splash->show();
  splash->repaint();
  splash->Step();
  QCoreApplication::processEvents();
  SetMainWindowHandle(splash->Handle());

  // 7. The data module reports its steps on the splash.
  TDataModuleOptions dmOptions;
  dmOptions.statusText = [](const std::string& text) {
    if (TSplashForm* s = SplashForm()) {
      s->SetStatusText(QString::fromStdString(text));
      QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
  };
  int exitCode = 0;
  {
    TDataModul dm(std::move(dmOptions));
    SetUiTables(&dm.Registry());
    TStoredPlacement placement(dm.Registry());
    SetWindowPlacementStore(&placement);
    TServiceClient* client = dm.Client().ServiceClient();
    if (client) InstallServiceCalls(*client);
    // 8.-10. The main window; the splash goes.
    TMainForm* form = TMainForm::Create();
    // The status bar follows the update pull (the splash did until now).
    if (THTTPUpdateThread* update = client ? client->UpdateThread() : nullptr)
      update->SetProgressWindow(form->Handle());
    delete splash;
    form->AfterCreate();
    // On the server page the tray stands for the window.
    if (form->Metro()->PageIndex() != kPageServer) form->show();
    instance.Listen([form] {
      SendWindowMessage(form->Handle(), TWindowMessage{WM_SECOND_START, 0, 0, {}});
    });
    WatchTerminate(form);
    QObject::connect(&app, &QGuiApplication::commitDataRequest, form,
                     [form](QSessionManager&) { form->SessionEnding(); });
    QuitWhenIdle(form);
    // 11. The message loop.
    exitCode = QApplication::exec();
    delete form;
    RemoveServiceCalls();
    SetWindowPlacementStore(nullptr);
    SetUiTables(nullptr);
  }
  return exitCode;
}
