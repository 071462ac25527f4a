// The configuration tool's start: the toolkit, the data module (for the
// names of columns, companies and files) and the window as the only one.
#include <QApplication>
#include <QTimer>
#include <memory>
#include <vector>

#include "core/data_module.h"
#include "shell/service_start.h"
#include "shell/webapi_config_form.h"
#include "store/app_state.h"
#include "ui/ui_context.h"

// Exit code is the message loop's, or 1 when FormCreate reports a failure and the window never
// shows.
int RunConfigTool(int argc, char** argv, const TConfigToolStartOptions& options) {
  // std::min(argc, 1) skips the program name and also copes with argc 0, which gives an empty
  // list. The copy comes before QApplication, which removes its own switches from argv.
  std::vector<std::string> params(argv + std::min(argc, 1), argv + argc);
  PrepareUiApplication();
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Tolva"));
  SetupUiApplication(app);
  TDataModuleOptions dmOptions;
  dmOptions.params = std::move(params);
  TDataModul dm(std::move(dmOptions));
  SetUiTables(&dm.Registry());
  TConfigToolServices services = DefaultConfigToolServices(&dm.Registry());
  if (options.serviceRunning) services.serviceRunning = options.serviceRunning;
  if (options.administrator) services.administrator = options.administrator;
  if (options.send) services.send = options.send;
  services.closing = [&dm] { dm.SetWriteSnapshot(false); };
  services.logFile = dm.State().LogPath + "ErrorLog.log";
  services.version = dm.State().VersionShort;
  int exitCode = 1;
  {
    TFormPtr<TWebApiConfigForm> form = MakeForm<TWebApiConfigForm>(&dm.Registry(), std::move(services));
    if (form->FormCreate() == TConfigOpenFailure::None) {
      form->show();
      if (options.onShown) {
        TWebApiConfigForm* window = form.get();
        // The zero timer fires inside exec, so the hook meets a running loop. The captured options
        // stay valid because this function does not return before the loop ends.
        QTimer::singleShot(0, window, [window, &options] { options.onShown(*window); });
      }
      exitCode = QApplication::exec();
    }
  }
  // The form went with the block above. The table pointer is withdrawn while dm still lives, since
  // dm is destroyed on return.
  SetUiTables(nullptr);
  return exitCode;
}
