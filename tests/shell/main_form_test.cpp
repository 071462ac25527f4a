// The main window offscreen: pages, the status bar following the pull,
// closing with and without the question, messages, login and logout.
#include "shell/main_form.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QLineEdit>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "shell/file_class.h"
#include "shell/login_form.h"
#include "shell/metro_class.h"
#include "shell/splash_form.h"
#include "shell_test_support.h"
#include "store/app_state.h"
#include "ui/controls/edit_btn.h"
#include "ui/controls/glow_button.h"
#include "ui/controls/office_pager.h"
#include "ui/dialogs/modal_run.h"
#include "ui/dialogs/query_dialog.h"

namespace {

class MainWindow : public TSharedShellSuite {
 protected:
  void SetUp() override {
    TScriptedClient::connected = true;
    fixture.Module().Client().LogoutUser();
    fixture.Module().SetWriteSnapshot(true);
    form = TMainForm::Create();
    form->show();
    QCoreApplication::processEvents();
  }
  void TearDown() override { form.reset(); }

  QString StatusText() const { return form->FormStatusBar()->Panel(0)->text(); }
  QPixmap StatusPicture() const {
    return form->FormStatusBar()->Panel(0)->findChild<QLabel*>(QStringLiteral("StatusPicture"))->pixmap();
  }

  TShellFixture& fixture = Shared();
  std::unique_ptr<TMainForm> form;
};

// Runs action on the next modal window other than shown (checked every few ms).
void WhenAnotherModalShows(QWidget* shown, std::function<void(QWidget*)> action) {
  auto* timer = new QTimer(shown);
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer, shown, action = std::move(action)] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal == shown || !modal->isVisible()) return;
    timer->stop();
    timer->deleteLater();
    action(modal);
  });
  timer->start();
}

// Presses the button of the modal dialog at that position.
void PressButton(QWidget* dialog, int position) {
  auto* query = qobject_cast<TTolvaQueryDialog*>(dialog);
  ASSERT_NE(query, nullptr);
  query->getButton(kQueryFirstButton + position)->click();
}

TEST_F(MainWindow, StartsOnTheHomePageWithTheVersionCaption) {
  EXPECT_EQ(form->Metro()->PageIndex(), kPageHome);
  EXPECT_EQ(form->Pages()->ActivePageIndex(), kPageHome);
  EXPECT_TRUE(form->windowTitle().startsWith(QStringLiteral("Tolva v ")));
  // Nobody is logged in: the button shows the first word of the login item.
  EXPECT_EQ(form->LoginButton()->text(), QStringLiteral("Přihlásit"));
  EXPECT_EQ(form->HintPanelIndex(), 7);
  // The data page without an open file falls back to the home page.
  form->Metro()->ShowPage(kPageData);
  EXPECT_EQ(form->Metro()->PageIndex(), kPageHome);
  form->Metro()->ShowPage(kPageSetup);
  EXPECT_EQ(form->Metro()->PageIndex(), kPageSetup);
  EXPECT_FALSE(form->LoginButton()->isEnabled());
  EXPECT_FALSE(form->PanelStrip()->isVisible());
  form->SetTickSource([] { return std::int64_t{1} << 40; });  // long after the window was made
  QTest::keyClick(form.get(), Qt::Key_Escape);                      // back to the previous page
  EXPECT_EQ(form->Metro()->PageIndex(), kPageHome);
  EXPECT_TRUE(form->LoginButton()->isEnabled());
}

TEST_F(MainWindow, EscWithin200MsOfTheLastOneDoesNothing) {
  std::int64_t now = std::int64_t{1} << 40;
  form->SetTickSource([&now] { return now; });
  // A close question, if one comes, is answered "no" and counted.
  auto asked = std::make_shared<int>(0);
  auto* answerNo = new QTimer(form.get());
  answerNo->setInterval(5);
  QObject::connect(answerNo, &QTimer::timeout, [asked] {
    if (auto* query = qobject_cast<TTolvaQueryDialog*>(QApplication::activeModalWidget())) {
      ++*asked;
      query->getButton(kQueryFirstButton + 1)->click();
    }
  });
  answerNo->start();
  form->Metro()->ShowPage(kPageSetup);
  struct Step {
    std::int64_t after;
    int page, questions;
  };
  // Settings: back to home; 199 ms later nothing; 200 ms later the close question.
  for (const Step& step : {Step{0, kPageHome, 0}, Step{199, kPageHome, 0}, Step{200, kPageHome, 1}}) {
    now += step.after;
    EXPECT_TRUE(form->AppKeyDown(Qt::Key_Escape, {})) << step.after;
    EXPECT_EQ(form->Metro()->PageIndex(), step.page) << step.after;
    EXPECT_EQ(*asked, step.questions) << step.after;
  }
  EXPECT_TRUE(form->isVisible());
  // Tab without Ctrl or Shift, and any Tab off the data page, is left to the controls.
  EXPECT_FALSE(form->AppKeyDown(Qt::Key_Tab, Qt::ControlModifier));
}

TEST_F(MainWindow, StatusBarFollowsThePullStates) {
  struct Case {
    std::uint8_t kind;
    std::string caption, detail;
    std::int64_t position;
    int picture;
    QString text;
    bool progress;
  };
  const Case cases[] = {
      {0, "", "", 40, 1, QString(), true},
      {1, "ldhghs", "", 0, 1, QStringLiteral("Aktualizuji soubor ldhghs"), false},
      {1, "ldhghs", "Věty H", 0, 1, QStringLiteral("Aktualizuji soubor Věty H"), false},
      {2, "", "", 100, 0, QString(), false},
      {3, "ldfiles", "", 0, 0, QStringLiteral("Inicializuji program soubor ldfiles"), false},
      {4, "", "", 0, 3, QString(), false},
  };
  for (const Case& c : cases) {
    TThreadProgressInfo info;
    info.Kind = c.kind;
    info.Caption = c.caption;
    info.Detail = c.detail;
    info.Position = c.position;
    form->UpdateThreadStatus(info);
    EXPECT_EQ(form->StatusPicture(), c.picture) << int(c.kind);
    EXPECT_EQ(StatusText(), c.text) << int(c.kind);
    EXPECT_EQ(form->ProgressShown(), c.progress) << int(c.kind);
    // The picture stands beside a text and outlives the clearing of the panels' texts.
    EXPECT_FALSE(StatusPicture().isNull()) << int(c.kind);
    form->ClearStatusPanels({0, 1, 2, 3, 4, 5, 6}, nullptr, TAdvToolBarFormPatched::TStatusHint::Clear);
    EXPECT_FALSE(StatusPicture().isNull()) << int(c.kind);
  }
  // 5: the connection broke.
  TScriptedClient::connected = false;
  TThreadProgressInfo broken;
  broken.Kind = 5;
  form->UpdateThreadStatus(broken);
  EXPECT_EQ(form->StatusPicture(), 2);
  EXPECT_EQ(StatusText(), QStringLiteral("Chyba připojení"));
  EXPECT_EQ(form->FormStatusBar()->Panel(0)->width(),
            form->FormStatusBar()->Panel(0)->fontMetrics().horizontalAdvance(StatusText()) + 26);
  // Progress while the service is unreachable shows no bar.
  TThreadProgressInfo progress;
  progress.Kind = 0;
  progress.Position = 50;
  form->UpdateThreadStatus(progress);
  EXPECT_FALSE(form->ProgressShown());
}

TEST_F(MainWindow, StatusRecordsArriveAsMessages) {
  TThreadProgressInfo info;
  info.Kind = 3;
  info.Caption = "ldcompany";
  ASSERT_TRUE(SendWindowMessage(form->Handle(), {WM_SERVICE_PROGRESS, 0, 0, ProgressInfoToJson(info)}));
  EXPECT_EQ(StatusText(), QStringLiteral("Inicializuji program soubor ldcompany"));
}

TEST_F(MainWindow, ClosingAsksAndNoKeepsTheWindow) {
  WhenModalShows([](QWidget* dialog) { PressButton(dialog, 1); });  // no
  form->close();
  EXPECT_TRUE(form->isVisible());
  WhenModalShows([](QWidget* dialog) { PressButton(dialog, 0); });  // yes
  form->close();
  EXPECT_FALSE(form->isVisible());
}

TEST_F(MainWindow, ForcedCloseAsksNothingAndCanSkipTheSnapshot) {
  fixture.Module().SetWriteSnapshot(true);
  ASSERT_TRUE(SendWindowMessage(form->Handle(), {WM_FORCE_CLOSE, 0, 1, {}}));
  EXPECT_TRUE(form->ForcedClose());
  EXPECT_FALSE(form->isVisible());
  EXPECT_FALSE(fixture.Module().WriteSnapshot());
}

// A window run over the files (a register, an editor) reads them until its
// loop returns: a forced close meanwhile ends that window first.
TEST_F(MainWindow, AForcedCloseEndsTheRunningWindowBeforeTheFiles) {
  QDialog dialog(form.get());
  bool keptWhileRunning = false;
  QTimer::singleShot(0, &dialog, [&] {
    form->ForceClose(true);
    keptWhileRunning = form->isVisible();
  });
  const TModalAnswer answer = RunModal(dialog, nullptr);
  EXPECT_TRUE(keptWhileRunning);
  EXPECT_TRUE(answer.Answered());
  EXPECT_EQ(answer.result, kModalCancel);
  QDeadlineTimer limit(5000);
  while (form->isVisible() && !limit.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_FALSE(form->isVisible());
}

TEST_F(MainWindow, ForcedCloseKeepsTheOldSnapshotOfAnIncompleteStore) {
  // No initial data and no snapshot: the store is not ready, so nothing may overwrite a snapshot.
  ASSERT_FALSE(fixture.Module().DatabaseReady());
  fixture.Module().SetWriteSnapshot(true);
  ASSERT_TRUE(SendWindowMessage(form->Handle(), {WM_FORCE_CLOSE, 0, 0, {}}));
  EXPECT_FALSE(fixture.Module().WriteSnapshot());
}

TEST_F(MainWindow, SecondStartBringsTheWindowBack) {
  form->showMinimized();
  QCoreApplication::processEvents();
  ASSERT_TRUE(SendWindowMessage(form->Handle(), {WM_SECOND_START, 0, 0, {}}));
  EXPECT_FALSE(form->isMinimized());
  EXPECT_TRUE(form->isVisible());
}

TEST_F(MainWindow, LoginWrongThenRightPasswordThenLogout) {
  TScriptedClient::logins = 0;
  // Wrong password: the error shows and the dialog stays; then the right one closes it.
  WhenModalShows([](QWidget* dialog) {
    auto* login = dialog->findChild<TEditBtn*>(QStringLiteral("edt_user"));
    auto* password = dialog->findChild<TEditBtn*>(QStringLiteral("edt_password"));
    ASSERT_NE(login, nullptr);
    login->setText(QStringLiteral("admin"));
    password->setText(QStringLiteral("wrong"));
    WhenAnotherModalShows(dialog, [dialog, password](QWidget* error) {
      error->close();
      QTimer::singleShot(20, dialog, [dialog, password] {
        EXPECT_TRUE(dialog->isVisible());
        password->setText(QStringLiteral("secret"));
        PressButton(dialog, 0);
      });
    });
    PressButton(dialog, 0);
  });
  form->LoginClick();
  EXPECT_EQ(TScriptedClient::logins, 2);
  EXPECT_TRUE(fixture.Module().State().User.Active);
  EXPECT_EQ(form->LoginButton()->text(), QStringLiteral("admin"));

  form->LogoutClick(true);
  EXPECT_FALSE(fixture.Module().State().User.Active);
  EXPECT_EQ(form->LoginButton()->text(), QStringLiteral("Přihlásit"));

  // The next login offers the last user's name, not the password, and starts at the password.
  WhenModalShows([](QWidget* dialog) {
    auto* login = dialog->findChild<TEditBtn*>(QStringLiteral("edt_user"));
    auto* password = dialog->findChild<TEditBtn*>(QStringLiteral("edt_password"));
    EXPECT_EQ(login->text(), QStringLiteral("admin"));
    EXPECT_TRUE(password->text().isEmpty());
    EXPECT_EQ(dialog->focusWidget(), static_cast<QWidget*>(password->Edit()));
    PressKey(dialog, Qt::Key_Escape);
  });
  form->LoginClick();
  EXPECT_FALSE(fixture.Module().State().User.Active);
}

TEST_F(MainWindow, LoginCancelledByEscChangesNothing) {
  TScriptedClient::logins = 0;
  WhenModalShows([](QWidget* dialog) { PressKey(dialog, Qt::Key_Escape); });
  form->LoginClick();
  EXPECT_EQ(TScriptedClient::logins, 0);
  EXPECT_FALSE(fixture.Module().State().User.Active);
}

TEST(LoginForm, TickingForgottenPasswordShowsTheMailField) {
  TSeedTables seed("CZ");
  TLoginForm form;
  form.PasswordCheck(true);
  EXPECT_FALSE(form.MailEdit()->isHidden());
  form.PasswordCheck(false);
  EXPECT_TRUE(form.MailEdit()->isHidden());
}

TEST(RecentFiles, CaptionSizesFollowTheNameLength) {
  EXPECT_EQ(RecentFileFontSize(QString(21, 'a')), 11);
  EXPECT_EQ(RecentFileFontSize(QString(22, 'a')), 9);
  EXPECT_EQ(RecentFileFontSize(QString(27, 'a')), 9);
  EXPECT_EQ(RecentFileFontSize(QString(28, 'a')), 8);
  // Drawn at real point sizes: the name at its size, the company at 9 pt.
  QTextDocument caption;
  caption.setHtml(RecentFileCaption(QStringLiteral("Sklad <A>"), QStringLiteral("Firma")));
  std::vector<std::pair<QString, qreal>> runs;
  for (QTextBlock block = caption.begin(); block.isValid(); block = block.next())
    for (auto it = block.begin(); !it.atEnd(); ++it)
      if (!it.fragment().text().trimmed().isEmpty())
        runs.emplace_back(it.fragment().text().trimmed(), it.fragment().charFormat().fontPointSize());
  ASSERT_GE(runs.size(), 2u);
  EXPECT_EQ(runs.front().first, QStringLiteral("Sklad <A>"));
  EXPECT_EQ(runs.front().second, 11.0);
  EXPECT_EQ(runs.back().first, QStringLiteral("Firma"));
  EXPECT_EQ(runs.back().second, 9.0);
  const QString longName = QStringLiteral("Chemické závody severních Čech a Moravy, akciová společnost");
  const QString cut = FitCompanyCaption(longName, 120);
  EXPECT_TRUE(cut.endsWith(QStringLiteral(" ...")));
  EXPECT_EQ(FitCompanyCaption(QStringLiteral("ACME"), 180), QStringLiteral("ACME"));
}

TEST(Splash, ProgressShowsPercentThenTheStatusText) {
  TSeedTables seed("CZ");
  TSplashForm splash;
  TThreadProgressInfo info;
  info.SizeKnown = 1;
  info.Percent = 99;
  splash.ShowProgress(info);
  EXPECT_EQ(splash.ProgressLabel()->text(), QStringLiteral("99 %"));
  info.Percent = 100;
  info.Caption = "ldhghs";
  splash.ShowProgress(info);
  EXPECT_EQ(splash.ProgressLabel()->text(), QStringLiteral("Získávám data ze serveru: ldhghs"));
  // The caption slides in from -50 to 31 over 81 ticks, then turns white.
  for (int i = 0; i < 200 && splash.Sliding(); ++i) splash.Step();
  EXPECT_FALSE(splash.Sliding());
  EXPECT_EQ(splash.Count(), 81);
  EXPECT_EQ(splash.CaptionPanel()->indent(), 31);
  EXPECT_EQ(splash.CaptionPanel()->fontColor(), 0xFFFFFFu);
}

}  // namespace
