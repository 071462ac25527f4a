// Screenshots of the splash, the login dialog, the about box and each page
// of the main window in CZ and EN, saved into the build folder for a look.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include "shell/about_box.h"
#include "shell/login_form.h"
#include "shell/main_form.h"
#include "shell/metro_class.h"
#include "shell/splash_form.h"
#include "shell_test_support.h"
#include "ui/office_pager.h"

namespace {

void Save(QWidget* widget, const std::string& name) {
  widget->repaint();
  QCoreApplication::processEvents();
  const QString file = QString::fromStdString(ScreenshotFolder() + "/" + name + ".png");
  EXPECT_TRUE(widget->grab().save(file)) << name;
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
    TMainForm* form = TMainForm::Create();
    form->resize(1100, 760);
    form->show();
    QCoreApplication::processEvents();
    const char* pages[] = {"home", "settings", "data"};
    for (int page = 0; page < 3; ++page) {
      form->Pages()->SetActivePage(page);
      Save(form, "shell_page_" + std::string(pages[page]) + "_" + language);
    }
    form->Pages()->SetActivePage(0);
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
    delete form;
  }
}

}  // namespace
