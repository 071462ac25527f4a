// The service host as an administrator runs it: the built program installs
// its unit, a stand-in service manager runs the unit's ExecStart= line, the
// web API answers on the installed port meanwhile, /stat reports it running,
// /stop ends it and /uninstall removes the unit.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/json.hpp>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "foundation/scramble_phrases.h"
#include "foundation/tolva_crypt.h"
#include "store/file_data.h"
#include "support/closed_port.h"
#include "support/file_text.h"
#include "support/harness_systemctl.h"
#include "support/service_process.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ScopedEnv;
using testing_support::TempDir;

// What the program prints and its exit code; stdin is empty, so /stat's
// wait for Enter ends at once.
struct ToolRun {
  std::string output;
  int code = -1;
};

ToolRun Tolva(const std::string& arguments) {
  ToolRun run;
  const std::string command =
      std::string(TOLVA_BINARY_DIR "/src/tolva ") + arguments + " </dev/null 2>&1";
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) run.output.append(buffer, n);
    const int status = ::pclose(p);
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  return run;
}

// The whole answer to a GET, empty when nothing listens.
std::string Get(int port, const std::string& path) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<unsigned short>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return {};
  }
  const std::string request =
      "GET " + path + " HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n";
  [[maybe_unused]] const ssize_t sent = ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  std::string answer;
  char buffer[4096];
  for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
    answer.append(buffer, static_cast<std::size_t>(n));
  ::close(fd);
  return answer;
}

TEST(Journeys, InstallRunStateStopAndUninstallTheServiceUnit) {
  if (!testing_support::HarnessAvailable())
    GTEST_SKIP() << "needs root and unshare for the unit's state folder";
  TempDir serviceData, manager;
  testing_support::ServiceProcess service(serviceData.path());
  const fs::path here = manager.path();
  const std::string systemctl = testing_support::WriteHarnessSystemctl(here);
  const testing_support::HarnessGuard guard(here);
  // The state folder holds the host's settings; the environment file the
  // service account and a loopback-only listener.
  boost::json::object doc = DefaultSettingsDocument();
  doc["url"] = service.Url();
  doc["lic"] = "demo";
  ASSERT_TRUE(TolvaCrypt::WriteScrambledFile(here / "state/tolva.ini", boost::json::serialize(doc),
                                             DataFilePassPhrase()));
  testing_support::WriteFile(
      (here / "etc/service.env").string(),
      "TOLVA_USER=WebService\nTOLVA_PASS=webservice123\nTOLVA_WEB_BIND=127.0.0.1\n");
  const ScopedEnv units("TOLVA_SYSTEMD_UNIT_DIR", (here / "units").string());
  const ScopedEnv tool("TOLVA_SYSTEMCTL", systemctl);
  const int port = testing_support::ClosedLoopbackPort();
  const fs::path unit = here / "units/tolvaservice.service";

  // Install writes the unit naming this very program and starts it.
  const ToolRun install = Tolva("/install /port " + std::to_string(port));
  ASSERT_EQ(install.code, 0) << install.output;
  EXPECT_NE(install.output.find("Služba byla nainstalována"), std::string::npos) << install.output;
  const std::string unitText = testing_support::ReadFileText(unit);
  EXPECT_NE(unitText.find("ExecStart=" + fs::canonical(TOLVA_BINARY_DIR "/src/tolva").string() +
                          " /service /IS:" + std::to_string(port) + "\n"),
            std::string::npos)
      << unitText;
  const pid_t pid = testing_support::HarnessServicePid(here);
  ASSERT_GT(pid, 0) << testing_support::ReadFileText(here / "calls.log");

  // The web API answers on the installed port while the unit runs.
  std::string answer;
  for (int i = 0; i < 600 && answer.empty(); ++i) {
    answer = Get(port, "/api/init");
    if (answer.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_TRUE(answer.starts_with("HTTP/1.1 200 OK"))
      << answer << testing_support::ReadFileText(here / "service.log");
  const std::size_t body = answer.find("\r\n\r\n");
  boost::json::error_code ec;
  const boost::json::value init =
      boost::json::parse(answer.substr(body == std::string::npos ? 0 : body + 4), ec);
  EXPECT_FALSE(ec) << answer;
  EXPECT_TRUE(init.is_object()) << answer;
  // The host provisioned its entry in the unit's state folder, not the machine's.
  EXPECT_TRUE(fs::exists(here / "state/TolvaJson/service"));
  EXPECT_FALSE(fs::exists("/var/lib/tolva"));

  const ToolRun running = Tolva("/stat");
  EXPECT_NE(running.output.find("State = Running"), std::string::npos) << running.output;

  // Stop: SIGTERM through the manager; the process is gone and the port closed.
  const ToolRun stop = Tolva("/stop");
  EXPECT_EQ(stop.code, 0) << stop.output;
  EXPECT_NE(stop.output.find("Status: Stopped"), std::string::npos) << stop.output;
  EXPECT_FALSE(testing_support::HarnessProcessAlive(pid));
  EXPECT_EQ(Get(port, "/api/init"), "");
  const ToolRun stopped = Tolva("/stat");
  EXPECT_NE(stopped.output.find("State = Stopped"), std::string::npos) << stopped.output;
  // It ended as a service ends on SIGTERM, not killed.
  EXPECT_NE(testing_support::ReadFileText(here / "service.log").find("(Service)"),
            std::string::npos)
      << testing_support::ReadFileText(here / "service.log");

  // The service account came from the unit's environment file and was taken
  // (the log is complete once the process has ended).
  const std::string log = testing_support::ReadFileText(here / "state/TolvaJson/log/ErrorLog.log");
  EXPECT_NE(log.find("listening on " + std::to_string(port)), std::string::npos) << log;
  EXPECT_NE(log.find("signed in as the service user"), std::string::npos) << log;
  EXPECT_EQ(log.find("refused the service user"), std::string::npos) << log;
  EXPECT_EQ(log.find("does not answer"), std::string::npos) << log;

  const ToolRun uninstall = Tolva("/uninstall");
  EXPECT_EQ(uninstall.code, 0) << uninstall.output;
  EXPECT_NE(uninstall.output.find("Služba byla odinstalována"), std::string::npos)
      << uninstall.output;
  EXPECT_FALSE(fs::exists(unit));
  const ToolRun gone = Tolva("/stat");
  EXPECT_NE(gone.output.find("State = NotInstalled"), std::string::npos) << gone.output;
}

}  // namespace
