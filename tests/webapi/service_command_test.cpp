// The service host's command line, names, registered command line, unit
// file and provisioning of the first entry.
#include "webapi/service_command.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/program_output.h"
#include "support/temp_dir.h"

namespace {

using enum TExecuteCommandLineCmd;

// Pins the order in which a switch is matched. A first letter that stands for a command decides at
// once, so "/ignore" installs; other switches are compared as longer prefixes, so "/stat" is
// enough for State while "/s" alone selects nothing.
TEST(ServiceCommand, FirstParameterOnlyFirstLetterThenPrefixes) {
  const struct {
    std::vector<std::string> params;
    TExecuteCommandLineCmd command;
  } cases[] = {
      {{}, cNone},
      {{""}, cNone},
      {{"/i"}, cInstall},
      {{"/install", "/port", "8081"}, cInstall},
      {{"/ignore"}, cInstall},  // the first letter wins
      {{"/restart"}, cRun},
      {{"--fork"}, cFork},
      {{"-h"}, cHelp},
      {{"/c"}, cConsole},
      {{"/console", "/clone", "2"}, cConsole},
      {{"/k"}, cKill},
      {{"/u"}, cUninstall},
      {{"/s"}, cNone},  // no letter, no prefix: the dispatcher
      {{"/stat"}, cState},
      {{"/state"}, cState},
      {{"/start"}, cStart},
      {{"/STOP"}, cStop},
      {{"/silentkill"}, cSilentKill},
      {{"/silent"}, cNone},
      {{"/service"}, cService},
      {{"/servic"}, cService},
      {{"/version"}, cVersion},
      {{"/verbose"}, cVerbose},
      {{"/v"}, cNone},
      {{"  /start  "}, cStart},  // trimmed
      {{"start"}, cNone},        // not a switch
      {{"/x", "/install"}, cNone},  // only the first parameter counts
  };
  for (const auto& c : cases) {
    // An empty parameter list is one of the cases, and front() on an empty vector is undefined, so
    // the label is chosen first.
    const std::string first = c.params.empty() ? "(none)" : c.params.front();
    EXPECT_EQ(ParseServiceCommand(c.params), c.command) << first;
  }
  EXPECT_EQ(ServiceCommandText(cInstall), "Install");
  EXPECT_EQ(ServiceCommandText(cSilentKill), "SilentKill");
}

// Instance 0 is the plain service and carries no number. A clone's number is written differently
// in each kind of name: for 2 it is "2" directly after the service name, " [2]" in the display
// name and "-2" on the channel.
TEST(ServiceCommand, NamesOfInstancesAndClones) {
  EXPECT_EQ(GetServiceNames(0, TServiceNameKind::Service), "TolvaService");
  EXPECT_EQ(GetServiceNames(0, TServiceNameKind::Display), "Tolva Intranet Service");
  EXPECT_EQ(GetServiceNames(0, TServiceNameKind::Channel), "LgutpClkorxlhIilwsab-t673-84ny-r45c-83626-TDH");
  EXPECT_EQ(GetServiceNames(2, TServiceNameKind::Service), "TolvaService2");
  EXPECT_EQ(GetServiceNames(2, TServiceNameKind::Display), "Tolva Intranet Service [2]");
  EXPECT_EQ(GetServiceNames(2, TServiceNameKind::Channel), "LgutpClkorxlhIilwsab-t673-84ny-r45c-83626-TDH-2");
  EXPECT_EQ(CloneInstance({"/console", "/clone", "2"}), 2);
  EXPECT_EQ(CloneInstance({"/console", "-CLONE", "3"}), 3);
  // A value that is not a number, or no value at all, falls back to 0, the same result as no clone
  // switch.
  EXPECT_EQ(CloneInstance({"/console", "/clone", "x"}), 0);
  EXPECT_EQ(CloneInstance({"/console", "/clone"}), 0);
  // The result is the index of the parameter, or -1 when none matches. Without the third argument
  // the whole name must match, so "/verbose" does not count as "v".
  EXPECT_EQ(FindSwitch({"/service", "/v", "/IS:8081"}, "v"), 1);
  EXPECT_EQ(FindSwitch({"/service", "/verbose"}, "v"), -1);
  // With the third argument true a matching beginning is enough, which lets a switch carry its
  // value, as the port does here. Case is ignored in both modes.
  EXPECT_EQ(FindSwitch({"/service", "/is:8081"}, "IS:", true), 1);
  EXPECT_EQ(FindSwitch({"IS:8081"}, "IS:", true), -1);  // not a switch
}

// The registered line has a fixed order whatever order the install parameters came in: "/service",
// then "/v", "/IS:" with the port, and last the clone. In the last case "/clone 2" is given before
// "/port 8090" but is written after it. A port that is missing, not a number or negative becomes
// 8080.
TEST(ServiceCommand, RegisteredCommandLine) {
  const struct {
    std::vector<std::string> params;
    int instance;
    std::string line;
  } cases[] = {
      {{"/install"}, 0, "/opt/tolva/bin/tolva /service /IS:8080"},
      {{"/install", "/port", "8081", "/v"}, 0, "/opt/tolva/bin/tolva /service /v /IS:8081"},
      {{"/install", "/port", "abc"}, 0, "/opt/tolva/bin/tolva /service /IS:8080"},
      {{"/install", "/port", "-5"}, 0, "/opt/tolva/bin/tolva /service /IS:8080"},
      {{"/install", "/port"}, 0, "/opt/tolva/bin/tolva /service /IS:8080"},
      {{"/install", "/clone", "2", "/port", "8090"}, 2, "/opt/tolva/bin/tolva /service /IS:8090 /clone 2"},
  };
  for (const auto& c : cases) EXPECT_EQ(ServiceCommandLine("/opt/tolva/bin/tolva", c.params, c.instance), c.line);
  // A path with a space is quoted, otherwise the line would be split inside the program's path.
  EXPECT_EQ(ServiceCommandLine("/opt/my tolva/tolva", {}, 0), "\"/opt/my tolva/tolva\" /service /IS:8080");
}

TEST(ServiceCommand, ProvisioningIsIdempotent) {
  // Reads back the port that ServiceCommandLine wrote as "/IS:", and gives empty text when the
  // switch is absent.
  EXPECT_EQ(ProvisionedPort({"/service", "/v", "/IS:8081"}), "8081");
  EXPECT_EQ(ProvisionedPort({"/service"}), "");

  TServiceWebRecords list;
  // No entry and no port: the default entry "0001" on 8080, active.
  EXPECT_TRUE(ProvisionServerList(list, ""));
  // Asserted rather than expected, because the lines below index into the list.
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].ServerID, "0001");
  EXPECT_EQ(list[0].Port, "8080");
  EXPECT_TRUE(list[0].Active);
  EXPECT_EQ(list[0].WebColumns, "[]");
  EXPECT_EQ(list[0].EnClass, "1");
  // The result tells whether the list was changed. With an entry present and no port asked for
  // there is nothing to do.
  EXPECT_FALSE(ProvisionServerList(list, ""));
  // A port of the unit's line: added once, found on every later start.
  EXPECT_FALSE(ProvisionServerList(list, "8080"));
  EXPECT_TRUE(ProvisionServerList(list, "8081"));
  EXPECT_FALSE(ProvisionServerList(list, "8081"));
  ASSERT_EQ(list.size(), 2u);
  // The new entry takes the next number, padded to four digits like "0001".
  EXPECT_EQ(list[1].ServerID, "0002");
  EXPECT_TRUE(list[1].Active);
}

TEST(ServiceCommand, UnitFileIsHardenedAndPassesSystemdVerify) {
  // A program that exists is named here because systemd-analyze also checks that the ExecStart
  // command can be found.
  const std::string unit = ServiceUnitText(0, "/bin/true /service /IS:8080");
  // Each text ends with its line break, so a setting with anything after the expected value does
  // not match.
  for (const char* line :
       {"ExecStart=/bin/true /service /IS:8080\n", "Description=Tolva Intranet Service\n", "NoNewPrivileges=yes\n",
        "ProtectSystem=strict\n", "ProtectHome=yes\n", "PrivateTmp=yes\n", "PrivateDevices=yes\n",
        "ProtectKernelTunables=yes\n", "ProtectKernelModules=yes\n", "ProtectKernelLogs=yes\n",
        "ProtectControlGroups=yes\n", "RestrictAddressFamilies=AF_UNIX AF_INET AF_INET6\n", "RestrictNamespaces=yes\n",
        "LockPersonality=yes\n", "SystemCallFilter=@system-service\n", "CapabilityBoundingSet=\n", "UMask=0077\n",
        "StateDirectory=tolva\n", "RuntimeDirectory=tolva\n", "WantedBy=multi-user.target\n"})
    EXPECT_NE(unit.find(line), std::string::npos) << line;
  EXPECT_NE(ServiceUnitText(3, "x").find("Description=Tolva Intranet Service [3]\n"), std::string::npos);

  // The skip stands after the text checks, so those still run on a machine without systemd.
  if (!std::filesystem::exists("/usr/bin/systemd-analyze")) GTEST_SKIP() << "no systemd-analyze";
  testing_support::TempDir dir;
  // The suffix matters: systemd takes the type of a unit from its file name.
  const std::string path = dir / "tolvaservice.service";
  testing_support::WriteFile(path, unit);
  const TProgramResult verify = RunProgramOutput({"systemd-analyze", "verify", "--man=no", path});
  // Separates a tool that could not be run from a unit that the tool rejected.
  ASSERT_TRUE(verify.started);
  EXPECT_EQ(verify.exitCode, 0) << verify.output;
}

}  // namespace
