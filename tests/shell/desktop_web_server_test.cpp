// The desktop's own web server behind the web tile: the tile starts it on
// loopback, a browser gets the start page, the tray's stop item stops it.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <filesystem>
#include <fstream>

#include "shell/desktop_web_server.h"
#include "shell/main_form.h"
#include "shell/metro_class.h"
#include "shell/system_tray.h"
#include "shell_test_support.h"
#include "store/app_state.h"
#include "ui/controls/metro_tile.h"

namespace {

// The raw answer of GET / on the loopback port; empty when nothing listens.
std::string GetStartPage(unsigned short port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string answer;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
    const std::string request = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
      char buffer[4096];
      ssize_t n = 0;
      while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0) answer.append(buffer, static_cast<std::size_t>(n));
    }
  }
  ::close(fd);
  return answer;
}

unsigned short PortOf(const std::string& url) {
  return static_cast<unsigned short>(std::stoi(url.substr(url.rfind(':') + 1)));
}

class DesktopWebTile : public TSharedShellSuite {};

TEST_F(DesktopWebTile, StartsAndStopsTheServer) {
  testing_support::ScopedEnv bind("TOLVA_WEB_BIND", "127.0.0.1");
  TScriptedClient::connected = true;
  TDataModul& dm = Shared().Module();
  // The browser application unpacked by an earlier run; the data service is not there to renew it.
  const std::filesystem::path web = dm.State().DataPath + "webapi";
  std::filesystem::create_directories(web);
  std::ofstream(web / "index.html") << "<html>Tolva web</html>";
  TDesktopWebServer server(dm);
  server.SetPort("0");
  ASSERT_EQ(LocalWebServer(), &server);
  SetSystemTrayAvailableForTest(true);  // the tray's menu is what this test reads
  auto form = TMainForm::Create();
  form->show();
  QCoreApplication::processEvents();
  auto* tile = form->findChild<TMetroTile*>(QStringLiteral("mtr_web"));
  ASSERT_NE(tile, nullptr);
  EXPECT_TRUE(tile->isEnabled());
  EXPECT_FALSE(tile->toolTip().contains(QStringLiteral("není součástí")));

  form->Metro()->WebTileClick();
  ASSERT_TRUE(server.Running());
  EXPECT_EQ(form->Metro()->PageIndex(), kPageServer);
  const std::string url = server.BaseURL();
  EXPECT_EQ(url.rfind("http://127.0.0.1:", 0), 0u) << url;
  EXPECT_EQ(form->Metro()->TrayMenu()->actions().at(0)->text(), QString::fromStdString("Otevřít " + url));
  const std::string page = GetStartPage(PortOf(url));
  EXPECT_EQ(page.substr(0, 15), "HTTP/1.1 200 OK");
  EXPECT_NE(page.find("<html>Tolva web</html>"), std::string::npos);

  form->Metro()->TrayMenu()->actions().at(1)->trigger();
  EXPECT_FALSE(server.Running());
  EXPECT_EQ(form->Metro()->PageIndex(), kPageHome);
  EXPECT_TRUE(GetStartPage(PortOf(url)).empty());
  form.reset();
  SetSystemTrayAvailableForTest(std::nullopt);
}

}  // namespace
