// The server page (the window hides behind a tray icon while the local web
// server runs), the web tile, the strip captions at the default width and
// the Caps Lock indicator.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTimer>
#include <filesystem>
#include <fstream>

#include "shell/caps_lock_panel.h"
#include "shell/local_web_server.h"
#include "shell/main_form.h"
#include "shell/metro_class.h"
#include "shell/strip_button.h"
#include "shell/system_tray.h"
#include "shell_test_support.h"
#include "ui/controls/glow_button.h"
#include "ui/controls/metro_tile.h"
#include "ui/dialogs/query_dialog.h"

namespace {

// Fake web server that opens no port: Start and Stop count their calls and set running, so the
// tests can tell what the form asked for. canStart decides both the result of Start and the state
// it leaves.
class TFakeWebServer : public ILocalWebServer {
 public:
  bool Start() override {
    ++starts;
    running = canStart;
    return canStart;
  }
  void Stop() override {
    // Counted even when nothing runs, so the first click on the web tile already shows one stop.
    ++stops;
    running = false;
  }
  bool Running() const override { return running; }
  // The expected tray texts, tool tip, balloon and page labels spell this address out, so they
  // change together with it.
  std::string BaseURL() const override { return "http://192.168.1.20:8080/"; }

  bool canStart = true, running = false;
  int starts = 0, stops = 0;
};

// Holds one shown form with the fake server registered and a tray reported as available. The
// connection flag, the tray override and the server pointer are shared beyond this fixture, so
// SetUp sets them again for every test.
class ServerPage : public TSharedShellSuite {
 protected:
  void SetUp() override {
    TScriptedClient::connected = true;
    SetSystemTrayAvailableForTest(true);
    SetLocalWebServer(&server);
    // The server has to be registered before this: a form created without one has its web tile
    // disabled, as the WebTile test below shows.
    form = TMainForm::Create();
    form->show();
    QCoreApplication::processEvents();
  }
  void TearDown() override {
    // The form goes first, while the server it works with is still registered; then the shared
    // settings are put back for the tests that follow.
    form.reset();
    SetLocalWebServer(nullptr);
    SetSystemTrayAvailableForTest(std::nullopt);
  }
  TMetroTile* WebTile() const { return form->findChild<TMetroTile*>(QStringLiteral("mtr_web")); }
  // Separators become "-", so a single comparison covers the entries, their order and the place of
  // the dividing line. The form must already have its tray menu.
  QStringList TrayItems() const {
    QStringList items;
    for (QAction* item : form->Metro()->TrayMenu()->actions()) items << (item->isSeparator() ? "-" : item->text());
    return items;
  }

  TFakeWebServer server;
  std::unique_ptr<TMainForm> form;
  // Written by the timer in the closing test. TearDown destroys the form, and the timer as its
  // child, while this member still exists.
  bool asked = false;
};

TEST_F(ServerPage, WebTileStartsTheServerAndHidesTheWindowBehindTheTray) {
  ASSERT_TRUE(WebTile()->isEnabled());
  form->Metro()->WebTileClick();
  EXPECT_EQ(server.stops, 1);  // a running server is restarted
  EXPECT_EQ(server.starts, 1);
  EXPECT_EQ(form->Metro()->PageIndex(), kPageServer);
  EXPECT_FALSE(form->isVisible());
  ASSERT_NE(form->Metro()->TrayIcon(), nullptr);
  EXPECT_EQ(TrayItems(), (QStringList{"Otevřít http://192.168.1.20:8080/", "Zastavit webový server", "-",
                                      "Ukončit program"}));
  EXPECT_EQ(form->Metro()->TrayIcon()->toolTip(), QStringLiteral("Web Tolva: http://192.168.1.20:8080/"));
  EXPECT_EQ(form->Metro()->TrayBalloon(), QStringLiteral("Web Tolva běží na adrese: http://192.168.1.20:8080/"));
  // Progress is not shown while the window is away.
  TThreadProgressInfo info;
  info.Kind = 5;
  form->UpdateThreadStatus(info);
  EXPECT_TRUE(form->FormStatusBar()->Panel(0)->text().isEmpty());

  // The tray's stop item brings the window back on the home page.
  form->Metro()->TrayMenu()->actions().at(1)->trigger();
  // Item 1 is the stop entry in the list compared above; item 0 opens the address.
  EXPECT_FALSE(server.running);
  EXPECT_EQ(form->Metro()->PageIndex(), kPageHome);
  EXPECT_TRUE(form->isVisible());
  // The icon object must outlive the stop: it is hidden, not deleted, and can still be asked here.
  EXPECT_FALSE(form->Metro()->TrayIcon()->isVisible());
}

TEST_F(ServerPage, WithoutATrayTheWindowStaysShowsTheServerAndStopsIt) {
  // Set after the form exists, so the tray has to be looked for at the click and not just at
  // creation.
  SetSystemTrayAvailableForTest(false);
  form->Metro()->WebTileClick();
  EXPECT_EQ(form->Metro()->PageIndex(), kPageServer);
  EXPECT_TRUE(form->isVisible()) << "nothing could bring a hidden window back";
  // No icon may be created at all here, in contrast to the stopped server above, where a hidden
  // one remains.
  EXPECT_EQ(form->Metro()->TrayIcon(), nullptr);
  auto* panel = form->findChild<QWidget*>(QStringLiteral("PanelServer"));
  ASSERT_NE(panel, nullptr);
  // isVisible also requires the parents to be visible, so this covers the window as well as the
  // panel.
  EXPECT_TRUE(panel->isVisible());
  EXPECT_FALSE(form->PanelStrip()->isVisible()) << "the page is left by stopping the server";
  EXPECT_EQ(panel->findChild<QLabel*>(QStringLiteral("lbl_server"))->text(),
            QStringLiteral("Web Tolva běží na adrese: http://192.168.1.20:8080/"));
  EXPECT_EQ(panel->findChild<QPushButton*>(QStringLiteral("btn_serveropen"))->text(),
            QStringLiteral("Otevřít http://192.168.1.20:8080/"));
  auto* stop = panel->findChild<QPushButton*>(QStringLiteral("btn_serverstop"));
  EXPECT_EQ(stop->text(), QStringLiteral("Zastavit webový server"));
  EXPECT_TRUE(stop->hasFocus()) << "Return stops the server";
  stop->click();
  EXPECT_FALSE(server.running);
  EXPECT_EQ(form->Metro()->PageIndex(), kPageHome);
  EXPECT_FALSE(panel->isVisible());
  EXPECT_TRUE(form->PanelStrip()->isVisible());
  // A second start shows the same page again.
  form->Metro()->WebTileClick();
  EXPECT_TRUE(panel->isVisible());
  // The second click has to reuse the panel found above: its pointer is visible again and a search
  // by name still finds one.
  EXPECT_EQ(form->findChildren<QWidget*>(QStringLiteral("PanelServer")).size(), 1);
}

// The two cases fail at different points. A refusing server is tried once, while a missing service
// connection stops the click before the server is started, hence 0 starts.
TEST_F(ServerPage, WebTileShowsAnErrorWhenTheServerCannotStartOrTheServiceIsDown) {
  struct Case {
    bool connected, canStart;
    int starts;
  };
  for (const Case& c : {Case{true, false, 1}, Case{false, true, 0}}) {
    // The server is shared by both cases, so the counter would otherwise carry the first case's
    // start into the second.
    server.starts = 0;
    server.canStart = c.canStart;
    TScriptedClient::connected = c.connected;
    bool errorShown = false;
    // Set up before the click, because a modal box holds the click until something closes it.
    WhenModalShows([&errorShown](QWidget* box) {
      errorShown = true;
      box->close();
    });
    form->Metro()->WebTileClick();
    EXPECT_TRUE(errorShown) << c.connected;
    EXPECT_EQ(server.starts, c.starts) << c.connected;
    // A failed start leaves the page and the window as they were, which also lets the second case
    // begin on the home page.
    EXPECT_EQ(form->Metro()->PageIndex(), kPageHome) << c.connected;
    EXPECT_TRUE(form->isVisible()) << c.connected;
  }
}

TEST_F(ServerPage, LeavingTheSettingsWhileTheServerRunsShowsTheServerPage) {
  form->Metro()->ShowPage(kPageSetup);
  // Set directly, as if the server had been started from the settings: no tile click is involved,
  // and asking for the home page must lead to the server page by itself.
  server.running = true;
  form->Metro()->ShowPage(kPageHome);
  EXPECT_EQ(form->Metro()->PageIndex(), kPageServer);
  EXPECT_FALSE(form->isVisible());
}

TEST_F(ServerPage, SecondStartOnTheServerPageCanStopTheServer) {
  form->Metro()->WebTileClick();
  ASSERT_EQ(form->Metro()->PageIndex(), kPageServer);
  // The answer is prepared first, since the question opens while the message is being handled and
  // the checks follow directly after it.
  WhenModalShows([](QWidget* dialog) {
    auto* query = qobject_cast<TTolvaQueryDialog*>(dialog);
    ASSERT_NE(query, nullptr);
    query->getButton(kQueryFirstButton)->click();  // yes
  });
  ASSERT_TRUE(SendWindowMessage(form->Handle(), {WM_SECOND_START, 0, 0, {}}));
  EXPECT_FALSE(server.running);
  EXPECT_EQ(form->Metro()->PageIndex(), kPageHome);
  EXPECT_TRUE(form->isVisible());
}

TEST_F(ServerPage, ClosingOnTheServerPageAsksNothing) {
  form->Metro()->WebTileClick();
  // A question, if one came, would be answered "no" and keep the window.
  auto* answerNo = new QTimer(form.get());
  answerNo->setInterval(5);
  QObject::connect(answerNo, &QTimer::timeout, [this] {
    if (auto* query = qobject_cast<TTolvaQueryDialog*>(QApplication::activeModalWidget())) {
      asked = true;
      query->getButton(kQueryFirstButton + 1)->click();
    }
  });
  answerNo->start();
  // close() returns false when the form refuses to close, so a question answered "no" would show
  // here as well as in asked.
  EXPECT_TRUE(form->close());
  EXPECT_FALSE(asked);
}

TEST(WebTile, WithoutAServerIsDisabledAndSaysWhy) {
  TShellFixture fixture;
  // Cleared explicitly, so the result does not depend on what an earlier test registered.
  SetLocalWebServer(nullptr);
  std::unique_ptr<TMainForm> form = TMainForm::Create();
  auto* tile = form->findChild<TMetroTile*>(QStringLiteral("mtr_web"));
  ASSERT_NE(tile, nullptr);
  EXPECT_FALSE(tile->isEnabled());
  EXPECT_EQ(tile->toolTip(), QStringLiteral("Místní webový server není součástí tohoto sestavení."));
  form.reset();
}

// At the window's default and its narrowest width every strip caption is
// whole, and the login button shows a whole word, in both languages.
TEST(MainWindowLayout, StripCaptionsAndLoginWordFitAtTheDefaultWidth) {
  // Two languages at two widths give four rounds, each with a fresh fixture and form, because the
  // language is set before the form is built.
  for (const auto& [language, login] : {std::pair{"CZ", "Přihlásit"}, std::pair{"EN", "Login"}})
  for (const bool narrowest : {false, true}) {
    TShellFixture fixture(language);
    std::unique_ptr<TMainForm> form = TMainForm::Create();
    form->resize(980, 892);
    form->show();
    QCoreApplication::processEvents();
    if (narrowest) {
      // Read after the first layout has been processed; the events are then run again so that the
      // widths measured below belong to the new size.
      form->resize(form->minimumWidth(), 892);
      QCoreApplication::processEvents();
    }
    SCOPED_TRACE(narrowest ? "narrowest" : "default width");
    EXPECT_EQ(form->LoginButton()->text(), QString::fromUtf8(login)) << language;
    std::vector<TStripButton*> buttons;
    // The strip buttons are picked from the glow buttons by their actual C++ type, which leaves
    // other glow buttons on the panel out of the count.
    for (auto* glow : form->findChild<QWidget*>(QStringLiteral("pnl_main"))->findChildren<TTolvaGlowButton*>())
      if (auto* strip = dynamic_cast<TStripButton*>(glow)) buttons.push_back(strip);
    // The exact count also keeps the loop below from passing on an empty list.
    ASSERT_EQ(buttons.size(), 8u) << language;
    for (TStripButton* button : buttons) {
      // Each line needs 8 pixels to spare: on a button 100 pixels wide it may take up to 92.
      for (const QString& line : button->CaptionLines())
        EXPECT_LE(button->fontMetrics().horizontalAdvance(line), button->width() - 8)
            << language << " " << button->text().toStdString();
      EXPECT_LE(button->CaptionLines().size(), 2);
    }
    // The captions are the language's own (the translation reaches these buttons).
    if (std::string(language) == "EN") {
      EXPECT_EQ(form->findChild<QWidget*>(QStringLiteral("btn_repacc"))->property("text").toString(),
                QStringLiteral("Major accidents"));
    }
    auto* fileMain = form->findChild<QWidget*>(QStringLiteral("btn_filemain"));
    // QRect::right() is left + width - 1, so a button from 700 with width 100 ends at 799 and fits
    // a parent 800 wide.
    EXPECT_LE(fileMain->geometry().right(), fileMain->parentWidget()->width()) << language;
    form.reset();
  }
}

TEST(CapsLock, LitOnlyByACapsLockLight) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> leds;  // name, brightness
    bool lit;
  };
  // The light is on only if an entry for Caps Lock has a brightness that reads as on. A lit Num
  // Lock does not count, and unreadable text counts as off.
  const Case cases[] = {
      {{}, false},
      {{{"input3::capslock", "0"}, {"input3::numlock", "1"}}, false},
      {{{"input3::numlock", "0"}, {"input3::capslock", "1"}}, true},
      {{{"input3::capslock", "garbage"}}, false},
  };
  for (const Case& c : cases) {
    testing_support::TempDir folder;
    for (const auto& [name, brightness] : c.leds) {
      std::filesystem::create_directories(folder / name);
      // The temporary stream is destroyed at the end of the statement, which writes the file out
      // before CapsLockLit reads it.
      std::ofstream(folder / name + "/brightness") << brightness << "\n";
    }
    EXPECT_EQ(CapsLockLit(folder.path()), c.lit) << c.leds.size();
  }
  // A missing folder means "not lit", not an error.
  EXPECT_FALSE(CapsLockLit("/nonexistent/leds"));
}

}  // namespace

// A strip button's width follows its caption and font after it was measured.
TEST(MainWindowLayout, StripButtonWidthFollowsItsCaptionAndFont) {
  TStripButton button(QStringLiteral("Ostatní reporty"));
  // Measures a newly built button with the same text and font. It has no earlier width to reuse,
  // so it serves as the reference after every change.
  const auto fresh = [&button] {
    TStripButton twin(button.text());
    twin.setFont(button.font());
    return twin.CaptionWidth();
  };
  // This call also measures the button once, so the checks after setText and setFont would catch a
  // width kept from here.
  EXPECT_EQ(button.CaptionWidth(), fresh());
  button.setText(QStringLiteral("Seznam průmyslových havárií a regulovaných látek"));
  EXPECT_EQ(button.CaptionWidth(), fresh());
  QFont larger = button.font();
  larger.setPointSize(larger.pointSize() + 6);
  button.setFont(larger);
  EXPECT_EQ(button.CaptionWidth(), fresh());
}
