// The service host over the test store: provisioning, listeners per entry,
// the configuration channel's "status" and "serviceconfig" end to end in a
// temporary folder with "service.ini" read back, the command line with a
// stand-in for systemctl, and the console mode serving the web API.
#include "webapi/tolva_daemon.h"

#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/closed_port.h"
#include "support/fake_systemctl.h"
#include "web_fixture.h"

namespace json = boost::json;

namespace {

using testing_support::ClosedLoopbackPort;

// A file that can't be opened reads as empty text, so a missing file shows up as a failed
// comparison in the caller.
std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class ServiceDaemon : public WebFixture {
 protected:
  // The runtime folder is set in the initializer list, before a test body can create a daemon. It
  // can use tmp because the base class is constructed before the members.
  ServiceDaemon() : runtime_("TOLVA_RUNTIME_DIR", (std::filesystem::path(tmp.path()) / "run").string()) {
    std::filesystem::create_directories(std::filesystem::path(tmp.path()) / "run");
    std::filesystem::create_directories(std::filesystem::path(tmp.path()) / "units");
    std::filesystem::create_directories(ServiceFolder());
    systemctl = testing_support::WriteFakeSystemctl(tmp.path());
  }

  // Ends with a slash because callers append file names to it directly.
  std::string ServiceFolder() const { return (std::filesystem::path(tmp.path()) / "service").string() + "/"; }

  TDaemonSetup Setup(std::vector<std::string> params) {
    TDaemonSetup setup;
    setup.params = std::move(params);
    setup.executable = "/opt/tolva/bin/tolva";
    // The first value is the folder for unit files, the second the command to run in place of
    // systemctl, given as a list of words.
    setup.manager = {(std::filesystem::path(tmp.path()) / "units").string() + "/", {systemctl}};
    setup.serviceFolder = ServiceFolder();
    // Called for an entry that needs a listener. The fixture's options are the base, and the
    // entry's own port, ID and access key replace theirs, so the listeners share the test store
    // but differ in address and key.
    setup.makeListener = [this](const TServiceWebRecord& entry) {
      TWebServerOptions o = Options();
      o.port = entry.Port;
      o.serverID = entry.ServerID;
      o.accessKey = entry.AccessKey;
      return std::make_unique<TTolvaHttpServer>(Host(), o);
    };
    // Lines pile up across all daemons of a test, so a test that checks positions or the whole
    // output clears the vector first.
    setup.console = [this](const std::string& line) { console.push_back(line); };
    return setup;
  }

  // Builds a "serviceconfig" request: the whole list as the sender wants it, the ID of the entry
  // concerned, and what to do with it.
  static std::string Change(const TServiceWebRecords& list, const std::string& id, const std::string& operation) {
    return json::serialize(json::object{{"data", ServiceWebRecordsToJSON(list)}, {"id", id}, {"operation", operation}});
  }

  // The state answered, its server list read; false for an empty answer.
  static bool Answered(const std::string& answer, TServiceWebRecords& list) {
    // Two layers are parsed: the answer is a state object, and its Config holds the server list as
    // JSON of its own.
    TServiceState state;
    if (answer.empty() || !ServiceStateFromJSON(state, answer)) return false;
    return ServiceWebRecordsFromJSON(list, state.Config);
  }

  // Asks for a page and not for the API, so it also works for an entry with an access key. The
  // port must be numeric text, since stoi throws on anything else.
  static bool Serves(const std::string& port) {
    const std::string answer = Exchange(static_cast<unsigned short>(std::stoi(port)),
                                        "GET /index.html HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n");
    return StatusLine(answer) == "HTTP/1.1 200 OK";
  }

  testing_support::ScopedEnv runtime_;
  std::string systemctl;
  std::vector<std::string> console;
};

TEST(ServiceAccount, FirstGivenAccountWinsAndTheNameDefaultsToTheServicesOwn) {
  const struct {
    TServiceAccount setup, commandLine, settings;
    TServiceAccount chosen;
  } cases[] = {
      {{}, {}, {}, {kServiceUserName, ""}},
      {{}, {}, {"", "s3cret"}, {kServiceUserName, "s3cret"}},
      {{}, {"jana", "jana123"}, {"other", "x"}, {"jana", "jana123"}},
      {{"svc", "p"}, {"jana", "jana123"}, {}, {"svc", "p"}},
      {{}, {}, {"reader", ""}, {"reader", ""}},
  };
  // The setup comes first, then the command line, then the settings, and the first one naming a
  // user supplies both name and password. In the third case "jana" wins with "jana123" and nothing
  // of "other" is used. Settings with a password but no name, as in the second case, keep the
  // password and get the default name.
  for (const auto& c : cases) {
    const TServiceAccount got = ChooseServiceAccount(c.setup, c.commandLine, c.settings);
    EXPECT_EQ(got.user, c.chosen.user);
    EXPECT_EQ(got.password, c.chosen.password);
  }
}

TEST_F(ServiceDaemon, FirstStartProvisionsItsPortAndServesIt) {
  const std::string port = std::to_string(ClosedLoopbackPort());
  {
    // The inner block destroys this daemon before the second one starts on the same port and
    // folder.
    TTolvaDaemon daemon(Setup({"/service", "/IS:" + port}));
    ASSERT_TRUE(daemon.Start()) << daemon.Step();
    const TServiceWebRecords entries = daemon.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].ServerID, "0001");
    EXPECT_EQ(entries[0].Port, port);
    EXPECT_TRUE(entries[0].Active);
    EXPECT_TRUE(Serves(port));
    daemon.Stop();
    EXPECT_FALSE(Serves(port));
  }
  // A second start finds the entry: nothing is added.
  TTolvaDaemon again(Setup({"/service", "/IS:" + port}));
  ASSERT_TRUE(again.Start());
  EXPECT_EQ(again.Entries().size(), 1u);
  // Compares the file with the running daemon's list, so an entry held only in memory would be
  // noticed.
  TServiceWebRecords saved;
  ASSERT_TRUE(LoadServiceWebRecords(saved, ServiceFolder()));
  EXPECT_EQ(saved, again.Entries());
}

TEST_F(ServiceDaemon, FailingEntryIsReportedAndTheOthersStart) {
  // An entry whose port is taken by a listener of the test itself.
  TTolvaHttpServer squatter(Host(), Options());
  // The squatter must be listening before the daemon starts, otherwise the daemon would get the
  // port.
  ASSERT_TRUE(squatter.Start());
  const std::string taken = std::to_string(squatter.BoundPort());
  const std::string free = std::to_string(ClosedLoopbackPort());
  TServiceWebRecords list;
  AddServiceWebRecord(list, taken, "[]", "[]", "1");
  AddServiceWebRecord(list, free, "[]", "[]", "1");
  // Both entries must be active, since an inactive one gets no listener and could neither fail nor
  // serve.
  list[0].Active = list[1].Active = true;
  // Saved before the daemon is created, so it starts from two entries. The parameters below name
  // no port, so provisioning adds no third.
  ASSERT_TRUE(SaveServiceWebRecords(list, ServiceFolder()));

  TTolvaDaemon daemon(Setup({"/service"}));
  // One failed listener makes Start return false, but it does not end the start: the step text
  // names the entry that failed, and the entry after it still serves.
  EXPECT_FALSE(daemon.Start());
  EXPECT_EQ(daemon.Step(), "ServiceStart: HTTPServer not running ID: 0001");
  EXPECT_TRUE(Serves(free));
}

TEST_F(ServiceDaemon, ChannelStatusAndChangesRoundTrip) {
  const std::string first = std::to_string(ClosedLoopbackPort());
  TTolvaDaemon daemon(Setup({"/service", "/IS:" + first}));
  ASSERT_TRUE(daemon.Start());

  // status: the one entry of a fresh install.
  TServiceState state;
  // The request goes through the channel, as from another program, and not by a direct call on the
  // daemon.
  ASSERT_TRUE(ServiceStateFromJSON(state, SendIPCRequest("status", "")));
  EXPECT_EQ(state.Service, ServiceFolder());
  EXPECT_FALSE(state.Temp.empty());
  TServiceWebRecords list;
  ASSERT_TRUE(ServiceWebRecordsFromJSON(list, state.Config));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].ServerID, "0001");
  EXPECT_TRUE(list[0].Active);
  // An unknown command gets the same empty answer as a refused change.
  EXPECT_EQ(SendIPCRequest("nonsense", ""), "");

  // add: a new active entry is started and keeps its file selection and key.
  const std::string second = std::to_string(ClosedLoopbackPort());
  // The entry is added to the test's own copy first; the daemon learns of it only through the
  // request below.
  const std::string id = AddServiceWebRecord(list, second, "[3]", "[]", "0");
  list.back().Active = true;
  list.back().WebFile = R"(["t2000001"])";
  list.back().AccessKey = "k-123";
  // The request text is built from the list before Answered overwrites it with the list the host
  // sent back. Each later step thus starts from what the host really holds.
  ASSERT_TRUE(Answered(SendIPCRequest("serviceconfig", Change(list, id, "add")), list));
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1].WebFile, R"(["t2000001"])");
  EXPECT_TRUE(list[1].Active);
  EXPECT_TRUE(Serves(second));  // the key guards the API, not the pages
  // No key is sent, so the API must refuse although the page on the same port was served.
  EXPECT_EQ(StatusLine(Exchange(static_cast<unsigned short>(std::stoi(second)),
                                "GET /api/init HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n")),
            "HTTP/1.1 401 Unauthorized");

  // update: a new port moves the listener; clearing Active stops it.
  const std::string third = std::to_string(ClosedLoopbackPort());
  // The list still holds the entry's key and file selection, so the port is the only difference
  // sent.
  list[1].Port = third;
  ASSERT_TRUE(Answered(SendIPCRequest("serviceconfig", Change(list, id, "update")), list));
  EXPECT_TRUE(Serves(third));
  EXPECT_FALSE(Serves(second));
  list[1].Active = false;
  ASSERT_TRUE(Answered(SendIPCRequest("serviceconfig", Change(list, id, "update")), list));
  EXPECT_FALSE(Serves(third));

  // Refused changes answer empty and change nothing.
  TServiceWebRecords bad = list;
  // The entry is inactive by now, yet its port must still differ from that of the other entry.
  bad[1].Port = first;  // taken by the other entry
  EXPECT_EQ(SendIPCRequest("serviceconfig", Change(bad, id, "update")), "");
  bad[1].Port = "80";  // below 1024
  EXPECT_EQ(SendIPCRequest("serviceconfig", Change(bad, id, "update")), "");
  EXPECT_EQ(SendIPCRequest("serviceconfig", Change(list, "0099", "update")), "");  // not in the sent list
  // Text that can't be parsed is refused in the same way as a bad value.
  EXPECT_EQ(SendIPCRequest("serviceconfig", "{not json"), "");

  // delete, then the last entry is refused.
  ASSERT_TRUE(Answered(SendIPCRequest("serviceconfig", Change(list, id, "delete")), list));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(SendIPCRequest("serviceconfig", Change(list, "0001", "delete")), "");
  TServiceWebRecords saved;
  ASSERT_TRUE(LoadServiceWebRecords(saved, ServiceFolder()));
  // After all the accepted and refused requests, the file and the daemon's memory must agree.
  EXPECT_EQ(saved, daemon.Entries());
  EXPECT_EQ(saved.size(), 1u);
  EXPECT_TRUE(Serves(first));
}

// Calls ApplyServiceConfig directly and checks that a refusal leaves three things as they were:
// the entries in memory, the saved file and the running listener.
TEST_F(ServiceDaemon, RefusedChangesAreNeitherKeptNorSaved) {
  const std::string first = std::to_string(ClosedLoopbackPort());
  TTolvaDaemon daemon(Setup({"/service", "/IS:" + first}));
  ASSERT_TRUE(daemon.Start());
  // The state that everything is compared with at the end.
  const TServiceWebRecords before = daemon.Entries();
  TTolvaHttpServer squatter(Host(), Options());
  ASSERT_TRUE(squatter.Start());
  TServiceWebRecords list = before;
  const std::string id = AddServiceWebRecord(list, std::to_string(squatter.BoundPort()), "[]", "[]", "1");
  list.back().Active = true;
  EXPECT_EQ(daemon.ApplyServiceConfig(Change(list, id, "update")), "") << "its port is taken";
  // The one entry moved to the taken port: it keeps listening where it did.
  TServiceWebRecords moved = before;
  // This change passes as data, since no other entry has the port; it fails only when the listener
  // can't bind. The old port must be served again or still be served afterwards.
  moved[0].Port = std::to_string(squatter.BoundPort());
  EXPECT_EQ(daemon.ApplyServiceConfig(Change(moved, "0001", "update")), "");
  EXPECT_TRUE(Serves(first));
  // IDs the host never gives.
  for (const std::string& odd : {std::string("../../x"), std::string(10000, '7'), std::string("1 ")}) {
    // A fresh copy with a free port for each ID, so the ID is the only thing that can cause the
    // refusal.
    TServiceWebRecords named = before;
    AddServiceWebRecord(named, std::to_string(ClosedLoopbackPort()), "[]", "[]", "1");
    named.back().ServerID = odd;
    // The message is cut to 20 characters because one of the IDs is 10000 digits long.
    EXPECT_EQ(daemon.ApplyServiceConfig(Change(named, odd, "add")), "") << odd.substr(0, 20);
  }
  EXPECT_EQ(daemon.Entries(), before);
  TServiceWebRecords saved;
  ASSERT_TRUE(LoadServiceWebRecords(saved, ServiceFolder()));
  EXPECT_EQ(saved, before);
}

TEST_F(ServiceDaemon, ChannelGoesWithTheStop) {
  TTolvaDaemon daemon(Setup({"/service", "/IS:" + std::to_string(ClosedLoopbackPort())}));
  ASSERT_TRUE(daemon.Start());
  // The channel shows up as an entry in the file system, so its presence can be checked by path.
  EXPECT_TRUE(std::filesystem::exists(daemon.ChannelPath()));
  daemon.Stop();
  EXPECT_FALSE(std::filesystem::exists(daemon.ChannelPath()));
  // With nobody listening the sender gets empty text, so a caller can't tell a stopped service
  // from a refused request by the answer alone.
  EXPECT_EQ(SendIPCRequest("status", ""), "");
}

TEST_F(ServiceDaemon, InstallWritesTheUnitAndStartsIt) {
  TTolvaDaemon install(Setup({"/install", "/port", "8081", "/v"}));
  EXPECT_EQ(install.CommandLine(true), 0);
  const std::string unit = ReadText((std::filesystem::path(tmp.path()) / "units" / "tolvaservice.service").string());
  EXPECT_NE(unit.find("ExecStart=/opt/tolva/bin/tolva /service /v /IS:8081\n"), std::string::npos) << unit;
  EXPECT_NE(std::find(console.begin(), console.end(), "Služba byla nainstalována"), console.end());
  EXPECT_NE(std::find(console.begin(), console.end(), "Status: Služba běží"), console.end());
  // The order is part of the check: systemd has to reload before it can enable a unit file just
  // written, and the state is asked for before the start. The log is compared whole, so it must be
  // read before the commands further down add their own calls.
  EXPECT_EQ(ReadText((std::filesystem::path(tmp.path()) / "calls.log").string()),
            "daemon-reload\nenable tolvaservice.service\nis-active tolvaservice.service\n"
            "is-active tolvaservice.service\nstart tolvaservice.service\n");

  console.clear();
  bool waited = false;
  // The setup is changed before the daemon is made, because it is moved into the daemon.
  TDaemonSetup setup = Setup({"/stat"});
  setup.waitForEnter = [&waited] { waited = true; };
  TTolvaDaemon stateWithWait(std::move(setup));
  EXPECT_EQ(stateWithWait.CommandLine(), 0);
  EXPECT_TRUE(waited);
  // The whole output is compared, which works only because the console was cleared after the
  // install.
  EXPECT_EQ(console, (std::vector<std::string>{"TolvaService", "State = Running"}));

  console.clear();
  TTolvaDaemon stop(Setup({"/stop"}));
  EXPECT_EQ(stop.CommandLine(), 0);
  EXPECT_EQ(console.back(), "Status: Stopped");

  console.clear();
  TTolvaDaemon uninstall(Setup({"/uninstall"}));
  EXPECT_EQ(uninstall.CommandLine(), 0);
  EXPECT_EQ(console.back(), "Služba byla odinstalována");
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(tmp.path()) / "units" / "tolvaservice.service"));
}

// "/service" and its like are meant for the service manager. Typed by hand they must print the
// help and return, as must a switch that selects no command and an empty command line.
TEST_F(ServiceDaemon, NotStartedByTheServiceManagerShowsTheHelp) {
  for (const char* first : {"/s", "/service", "/restart", "--fork", "/silentkill", "/h"}) {
    console.clear();
    TTolvaDaemon daemon(Setup({first}));
    daemon.CommandLine();
    // Guards the indexes up to 4 used below.
    ASSERT_GE(console.size(), 5u) << first;
    EXPECT_EQ(console[2], "Try with one of the switches:") << first;
    EXPECT_EQ(console[3], "   tolva /console -c /verbose /help -h /version");
    EXPECT_EQ(console[4], "         /install /uninstall /start /stop /state");
  }
  console.clear();
  TTolvaDaemon empty(Setup({}));
  empty.CommandLine();
  // at() throws when there are fewer lines, so no size check is needed here.
  EXPECT_EQ(console.at(2), "Try with one of the switches:");
}

TEST_F(ServiceDaemon, ConsoleModeServesUntilEnterAndClonesKeepTheirNames) {
  const std::string port = std::to_string(ClosedLoopbackPort());
  testing_support::WriteFile(ServiceFolder() + kServiceIniName, "[]");
  TServiceWebRecords list;
  AddServiceWebRecord(list, port, "[]", "[]", "1");
  list[0].Active = true;
  // The entry has to be in the file before the daemon starts, because the console parameters name
  // no port.
  ASSERT_TRUE(SaveServiceWebRecords(list, ServiceFolder()));
  TDaemonSetup setup = Setup({"/console", "/clone", "2"});
  bool served = false;
  std::string status;
  // Console mode runs until this callback returns, so it is the one moment when the test can look
  // at the running server. The results are kept in locals and checked after CommandLine has ended.
  setup.waitForEnter = [&] {
    served = Serves(port);
    // The 2 addresses the clone's channel; without it the request would go to the unnumbered
    // instance.
    status = SendIPCRequest("status", "", 2);
  };
  TTolvaDaemon daemon(std::move(setup));
  EXPECT_EQ(daemon.Settings().ServiceName, "TolvaService2");
  EXPECT_EQ(daemon.Settings().DisplayName, "Tolva Intranet Service [2]");
  EXPECT_TRUE(daemon.ChannelPath().ends_with("-TDH-2"));
  EXPECT_EQ(daemon.CommandLine(), 0);
  // Stays false if the callback was never called, so this also proves that the console mode waited
  // for Enter.
  EXPECT_TRUE(served);
  EXPECT_FALSE(status.empty());
  EXPECT_NE(std::find(console.begin(), console.end(), "Launched in Console mode"), console.end());
  EXPECT_NE(std::find(console.begin(), console.end(), "Press [Enter] to quit"), console.end());
  EXPECT_EQ(console.back(), "Shutting down server");
  // Returning from the wait must also close the listener, not just print the last line.
  EXPECT_FALSE(Serves(port));
}

}  // namespace
