// The configuration tool as an administrator starts it (tolva /config)
// against a service host running beside it (tolva /console, its own
// folders, signed in to the stand-in): a wrong port is refused, a new port
// is saved by the service and served there, and the tool closes.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <boost/json.hpp>
#include <chrono>
#include <filesystem>
#include <thread>

#include "core/service_web_records.h"
#include "foundation/scramble_phrases.h"
#include "foundation/tolva_crypt.h"
#include "shell/service_start.h"
#include "shell/webapi_config_form.h"
#include "store/file_data.h"
#include "support/closed_port.h"
#include "support/service_process.h"
#include "support/temp_dir.h"
#include "webapi/service_command.h"

namespace {

using testing_support::ScopedEnv;
using testing_support::TempDir;

// Builds one process's own settings folder: the default document with the service address and
// license replaced, written scrambled with the data files' pass phrase. It runs once for the host
// and once for the tool, both with the same address. A failed ASSERT leaves this function, not the
// test that called it.
void WriteSettings(const std::string& folder, const std::string& url) {
  std::filesystem::create_directories(folder);
  boost::json::object doc = DefaultSettingsDocument();
  doc["url"] = url;
  doc["lic"] = "demo";
  ASSERT_TRUE(TolvaCrypt::WriteScrambledFile(folder + "/tolva.ini", boost::json::serialize(doc), DataFilePassPhrase()));
}

// Asks the loopback port for its start page data and returns the HTTP status, or 0 when nothing
// accepts the connection or the answer is too short. The test reads 0 as "no one listens here".
int StatusOf(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<unsigned short>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return 0;
  }
  const std::string request = "GET /api/init HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n";
  // MSG_NOSIGNAL keeps a peer that has already closed from ending the test with SIGPIPE; the
  // failure then shows as an empty answer.
  [[maybe_unused]] const ssize_t sent = ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  // Zero-filled and read one byte short, so the text stays terminated for atoi.
  char buffer[64] = {};
  const ssize_t n = ::recv(fd, buffer, sizeof buffer - 1, 0);
  ::close(fd);
  // In "HTTP/1.1 200 OK" the code starts at offset 9, after "HTTP/1.1 ", and ends at offset 11, so
  // an answer of 12 bytes or fewer counts as none.
  return n > 12 ? std::atoi(buffer + 9) : 0;
}

// Presses Return on the next modal dialog and keeps its texts.
void AnswerNextModal(QString& seen) {
  // Must be armed before the click that opens the dialog: a modal dialog holds up the click until
  // it closes, and this timer fires inside the dialog's own event loop. The caller's string has to
  // live until a dialog was answered.
  QTimer::singleShot(50, [&seen] {
    QWidget* modal = QApplication::activeModalWidget();
    // No dialog yet, so it looks again in 50 ms.
    if (!modal) {
      AnswerNextModal(seen);
      return;
    }
    // The texts are read before Return, which may destroy the dialog and its labels.
    for (QLabel* label : modal->findChildren<QLabel*>()) seen += label->text() + QLatin1Char('\n');
    QTest::keyClick(modal, Qt::Key_Return);
  });
}

TEST(Journeys, ConfigToolChangesThePortOfTheRunningService) {
  TempDir serviceData, host, tool;
  testing_support::ServiceProcess service(serviceData.path());
  WriteSettings(host / "config/tolva", service.Url());
  WriteSettings(tool / "config/tolva", service.Url());
  const std::string serviceFolder = host / "cache/TolvaJson/service";
  std::filesystem::create_directories(serviceFolder);
  std::filesystem::create_directories(host / "run");
  for (const std::string& f : {host / "cache", host / "cache/TolvaJson", serviceFolder})
    std::filesystem::permissions(f, std::filesystem::perms::owner_all);
  // The host gets its first port from this saved list, before it starts; the tool's folders never
  // receive it.
  const int firstPort = testing_support::ClosedLoopbackPort();
  TServiceWebRecords list;
  AddServiceWebRecord(list, std::to_string(firstPort), "[]", "[]", "1");
  list[0].Active = true;
  ASSERT_TRUE(SaveServiceWebRecords(list, serviceFolder + "/"));

  // The host, as the administrator would run it in a terminal.
  QProcess hostProcess;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("XDG_CONFIG_HOME", QString::fromStdString(host / "config"));
  env.insert("XDG_CACHE_HOME", QString::fromStdString(host / "cache"));
  env.insert("TOLVA_RUNTIME_DIR", QString::fromStdString(host / "run"));
  // StatusOf connects to loopback, so the host has to listen there.
  env.insert("TOLVA_WEB_BIND", "127.0.0.1");
  env.insert("TOLVA_USER", "WebService");  // the demo customer's service account
  env.insert("TOLVA_PASS", "webservice123");
  env.insert("QT_QPA_PLATFORM", "offscreen");
  hostProcess.setProcessEnvironment(env);
  hostProcess.start(QStringLiteral(TOLVA_BINARY_DIR "/src/tolva"), {QStringLiteral("/console")});
  ASSERT_TRUE(hostProcess.waitForStarted());
  bool serving = false;
  // Up to 600 tries with 100 ms between them, about a minute for the host to sign in and serve.
  for (int i = 0; i < 600 && !serving; ++i) {
    serving = StatusOf(firstPort) == 200;
    if (!serving) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_TRUE(serving) << hostProcess.readAll().toStdString();

  // The tool, started as main starts it.
  const ScopedEnv config("XDG_CONFIG_HOME", tool / "config");
  // Configuration and cache are the tool's own; the runtime folder is the one folder it shares
  // with the host.
  const ScopedEnv cache("XDG_CACHE_HOME", tool / "cache");
  const ScopedEnv runtime("TOLVA_RUNTIME_DIR", host / "run");
  const int newPort = testing_support::ClosedLoopbackPort();
  QString refused;
  // The checks sit in a callback, so without this flag the test would pass if the form never
  // showed.
  bool reached = false;
  TConfigToolStartOptions options;
  options.serviceRunning = [] { return true; };  // no systemd here: the host runs in a terminal
  options.administrator = [] { return true; };
  options.onShown = [&](TWebApiConfigForm& form) {
    reached = true;
    // Nothing written to the tool's folders names this port, so showing it proves it came from the
    // running service.
    EXPECT_EQ(form.PortEdit()->text().toInt(), firstPort);
    EXPECT_TRUE(form.ServerLabel()->text().contains(QString::number(firstPort)));
    // A port below 1024: refused with its message, nothing sent.
    form.PortEdit()->setFocus();
    // Selecting everything makes the typed digits replace the old port instead of adding to it.
    form.PortEdit()->selectAll();
    QTest::keyClicks(form.PortEdit(), "80");
    AnswerNextModal(refused);
    QTest::mouseClick(form.SaveButton(), Qt::LeftButton);
    EXPECT_TRUE(refused.contains("1024")) << refused.toStdString();
    // A free port: the service saves it and listens there.
    form.PortEdit()->selectAll();
    QTest::keyClicks(form.PortEdit(), QString::number(newPort));
    QTest::mouseClick(form.SaveButton(), Qt::LeftButton);
    // Checked right after the click: the save has to be finished by the time mouseClick returns.
    EXPECT_FALSE(form.SaveButton()->isEnabled());
    QTest::mouseClick(form.CloseButton(), Qt::LeftButton);
  };
  // argv needs writable characters, hence strings and not literals; the count of 2 leaves out the
  // closing null.
  std::string word = "tolva", sw = "/config";
  char* argv[] = {word.data(), sw.data(), nullptr};
  const int code = RunConfigTool(2, argv, options);
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(reached);

  TServiceWebRecords saved;
  // Read from the host's folder: one record with the new port means the entry was changed, not a
  // second one added.
  ASSERT_TRUE(LoadServiceWebRecords(saved, serviceFolder + "/"));
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].Port, std::to_string(newPort));
  EXPECT_EQ(StatusOf(newPort), 200);
  // The old port must refuse connections, so the service moved and does not listen on both.
  EXPECT_EQ(StatusOf(firstPort), 0);

  // A line and then the end of input tell the console host to stop; it gets a minute to leave with
  // code 0.
  hostProcess.write("\n");
  hostProcess.closeWriteChannel();
  ASSERT_TRUE(hostProcess.waitForFinished(60000));
  EXPECT_EQ(hostProcess.exitCode(), 0) << hostProcess.readAll().toStdString();
}

}  // namespace
