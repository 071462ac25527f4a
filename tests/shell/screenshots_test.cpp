// Screenshots of the splash, the login dialog, the about box and each page
// of the main window in CZ and EN, saved into the build folder for a look.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <QMenu>

#include "shell/about_box.h"
#include "shell/local_web_server.h"
#include "shell/login_form.h"
#include "shell/main_form.h"
#include "shell/metro_class.h"
#include "shell/splash_form.h"
#include "shell/system_tray.h"
#include "shell_test_support.h"
#include "ui/controls/office_pager.h"

namespace {

class TSampleWebServer : public ILocalWebServer {
 public:
  bool Start() override { return running = true; }
  void Stop() override { running = false; }
  bool Running() const override { return running; }
  std::string BaseURL() const override { return "http://192.168.1.20:8080/"; }
  bool running = false;
};

void Save(QWidget* widget, const std::string& name) {
  widget->repaint();
  QCoreApplication::processEvents();
  ShootAndCheck(widget, QString::fromStdString(name + ".png"));
}

TEST(ShellScreenshots, SplashLoginAboutAndPagesInBothLanguages) {
  for (const std::string language : {"CZ", "EN"}) {
    TShellFixture fixture(language);
    {
      TSplashForm splash;
      splash.show();
      for (int i = 0; i < 100 && splash.Sliding(); ++i) splash.Step();
      splash.SetStatusText(QStringLiteral("Inicializuji data ..."));
      Save(&splash, "shell_splash_" + language);
    }
    TSampleWebServer server;
    SetLocalWebServer(&server);
    std::unique_ptr<TMainForm> form = TMainForm::Create();
    form->resize(980, 892);  // the window's default size
    form->show();
    QCoreApplication::processEvents();
    for (const std::string& fault : LanguageFaults(form.get(), language)) ADD_FAILURE() << language << ": " << fault;
    Save(form.get(), "shell_page_home_" + language);
    form->Metro()->ShowPage(kPageSetup);
    Save(form.get(), "shell_page_settings_" + language);
    form->Metro()->ShowPage(kPageHome);
    // The data page as it stands without an open file (showing it by the pager).
    form->Pages()->SetActivePage(kPageData);
    Save(form.get(), "shell_page_data_" + language);
    form->Pages()->SetActivePage(kPageHome);
    // The server page is the tray icon's menu; the window hides meanwhile.
    SetSystemTrayAvailableForTest(true);
    form->Metro()->WebTileClick();
    form->Metro()->TrayMenu()->adjustSize();
    Save(form->Metro()->TrayMenu(), "shell_page_server_" + language);
    form->Metro()->ShowPage(kPageHome);
    // Without a tray the window stays on a page of its own.
    SetSystemTrayAvailableForTest(false);
    form->Metro()->WebTileClick();
    Save(form.get(), "shell_page_server_notray_" + language);
    form->Metro()->TrayMenuClick(1);
    SetSystemTrayAvailableForTest(std::nullopt);
    SetLocalWebServer(nullptr);
    WhenModalShows([language](QWidget* dialog) {
      Save(dialog, "shell_login_" + language);
      dialog->close();
    });
    form->LoginClick();
    WhenModalShows([language](QWidget* dialog) {
      Save(dialog, "shell_about_" + language);
      dialog->close();
    });
    form->MainFormHelpClick(false);
    form.reset();
  }
}

}  // namespace
