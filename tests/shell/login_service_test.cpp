// The login dialog against the stand-in data service: a wrong password keeps
// the dialog open with the error, the right one logs the demo user in, and
// with the service down the login fails the same way.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <boost/json.hpp>

#include "core/data_module.h"
#include "foundation/scramble_phrases.h"
#include "foundation/tolva_crypt.h"
#include "shell/login_form.h"
#include "store/app_state.h"
#include "store/file_data.h"
#include "support/closed_port.h"
#include "support/service_process.h"
#include "support/temp_dir.h"
#include "ui/controls/edit_btn.h"
#include "ui/dialogs/query_dialog.h"
#include "shell_test_support.h"

namespace {

using testing_support::ServiceProcess;
using testing_support::TempDir;


// A data module of the demo customer on the service at url.
std::unique_ptr<TDataModul> DemoModule(const TempDir& data, const TempDir& settings, const std::string& url) {
  boost::json::object doc = DefaultSettingsDocument();
  doc["url"] = url;
  doc["lic"] = "demo";
  EXPECT_TRUE(TolvaCrypt::WriteScrambledFile(settings.path() + "/tolva.ini", boost::json::serialize(doc),
                                             DataFilePassPhrase()));
  return std::make_unique<TDataModul>(TestModuleOptions(data, settings));
}

// Fills the login fields of the dialog and presses Ok; a shown error box is closed.
void LoginWith(QWidget* dialog, const QString& user, const QString& password) {
  dialog->findChild<TEditBtn*>(QStringLiteral("edt_user"))->setText(user);
  dialog->findChild<TEditBtn*>(QStringLiteral("edt_password"))->setText(password);
  qobject_cast<TTolvaQueryDialog*>(dialog)->getButton(kQueryFirstButton)->click();
}

// Closes the next modal window other than the dialog (the error box), then runs next.
void CloseErrorThen(QWidget* dialog, std::function<void()> next, bool* errorShown) {
  auto* timer = new QTimer(dialog);
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer, dialog, next, errorShown] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal == dialog) return;
    timer->stop();
    *errorShown = true;
    modal->close();
    QTimer::singleShot(10, dialog, next);
  });
  timer->start();
}

TEST(LoginAgainstService, WrongThenRightPasswordThenServiceDown) {
  TSeedTables seed("CZ");
  TempDir serviceData, data, settings;
  auto service = std::make_unique<ServiceProcess>(serviceData.path());
  {
    std::unique_ptr<TDataModul> dm = DemoModule(data, settings, service->Url());
    ASSERT_TRUE(dm->Connected());
    ASSERT_TRUE(dm->Client().LoginUser("admin", "admin123"));
    dm->Client().LogoutUser();
    dm->State().User.Active = false;
    bool errorShown = false;
    bool stillOpen = false;
    WhenModalShows([&](QWidget* dialog) {
      CloseErrorThen(
          dialog,
          [&, dialog] {
            stillOpen = dialog->isVisible();
            LoginWith(dialog, QStringLiteral("admin"), QStringLiteral("admin123"));
          },
          &errorShown);
      LoginWith(dialog, QStringLiteral("admin"), QStringLiteral("wrong"));
    });
    EXPECT_TRUE(TLoginForm::ShowLogin(nullptr));
    EXPECT_TRUE(errorShown);
    EXPECT_TRUE(stillOpen);
    EXPECT_TRUE(dm->State().User.Active);
    EXPECT_EQ(dm->State().User.UserName, "admin");
  }
  service.reset();
  TempDir data2, settings2;
  std::unique_ptr<TDataModul> dm = DemoModule(data2, settings2, testing_support::ClosedServiceUrl());
  EXPECT_FALSE(dm->Connected());
  bool errorShown = false;
  WhenModalShows([&](QWidget* dialog) {
    CloseErrorThen(
        dialog, [dialog] { qobject_cast<TTolvaQueryDialog*>(dialog)->done(kQueryCancelled); }, &errorShown);
    LoginWith(dialog, QStringLiteral("admin"), QStringLiteral("admin123"));
  });
  EXPECT_FALSE(TLoginForm::ShowLogin(nullptr));
  EXPECT_TRUE(errorShown);
  EXPECT_FALSE(dm->State().User.Active);
}

}  // namespace
