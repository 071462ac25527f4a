// systemd through a stand-in for systemctl: the unit file, the calls in
// their order and the states read back.
#include "platform/service_control.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/temp_dir.h"

namespace {

using testing_support::TempDir;

// A systemctl that notes its arguments and keeps the state in a file.
std::string WriteFakeSystemctl(const TempDir& dir) {
  const std::string script = dir / "systemctl";
  testing_support::WriteFile(script, R"(#!/bin/sh
here=$(dirname "$0")
echo "$@" >> "$here/calls.log"
case "$1" in
  is-active) cat "$here/state" 2>/dev/null || echo inactive ;;
  start) echo active > "$here/state" ;;
  stop) echo inactive > "$here/state" ;;
esac
exit 0
)");
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  return script;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(ServiceControl, InstallStartStopAndUninstallThroughSystemctl) {
  TempDir dir;
  std::filesystem::create_directory(dir / "units");
  TServiceManager manager{dir.folder() + "units/", {WriteFakeSystemctl(dir)}};
  TServiceControl control(manager, ServiceUnitName("TolvaService2"));
  EXPECT_EQ(control.Unit(), "tolvaservice2.service");
  EXPECT_EQ(control.Status(), TServiceStatus::NotInstalled);

  ASSERT_TRUE(control.Install("[Service]\nExecStart=/bin/true\n")) << control.Error();
  struct stat st{};
  ASSERT_EQ(::stat(control.UnitPath().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  EXPECT_EQ(ReadText(control.UnitPath()), "[Service]\nExecStart=/bin/true\n");
  EXPECT_EQ(control.Status(), TServiceStatus::Stopped);
  EXPECT_TRUE(control.Start());
  EXPECT_EQ(control.Status(), TServiceStatus::Running);
  EXPECT_STREQ(ServiceStatusText(control.Status()), "Running");
  EXPECT_TRUE(control.Stop());
  EXPECT_EQ(control.Status(), TServiceStatus::Stopped);
  ASSERT_TRUE(control.Uninstall());
  EXPECT_FALSE(std::filesystem::exists(control.UnitPath()));
  EXPECT_EQ(control.Status(), TServiceStatus::NotInstalled);

  EXPECT_EQ(ReadText(dir / "calls.log"),
            "daemon-reload\nenable tolvaservice2.service\nis-active tolvaservice2.service\n"
            "start tolvaservice2.service\nis-active tolvaservice2.service\nis-active tolvaservice2.service\n"
            "stop tolvaservice2.service\nis-active tolvaservice2.service\n"
            "stop tolvaservice2.service\ndisable tolvaservice2.service\ndaemon-reload\n");
}

TEST(ServiceControl, FailuresAreReportedNotHidden) {
  TempDir dir;
  TServiceManager missing{dir.folder() + "no-such-folder/", {"/bin/false"}};
  TServiceControl control(missing, "tolvaservice.service");
  EXPECT_FALSE(control.Install("[Service]\n"));
  EXPECT_NE(control.Error().find("unit file"), std::string::npos);

  std::filesystem::create_directory(dir / "units");
  TServiceControl refusing({dir.folder() + "units/", {"/bin/false"}}, "tolvaservice.service");
  EXPECT_FALSE(refusing.Install("[Service]\n"));
  EXPECT_NE(refusing.Error().find("daemon-reload"), std::string::npos);
  EXPECT_FALSE(refusing.Start());
  TServiceControl absent({dir.folder() + "units/", {dir / "no-systemctl"}}, "tolvaservice.service");
  EXPECT_FALSE(absent.Stop());
  EXPECT_NE(absent.Error().find("could not run"), std::string::npos);
}

TEST(ServiceControl, UnitNamesArePlainAndTheEnvironmentRedirects) {
  EXPECT_EQ(ServiceUnitName("TolvaService"), "tolvaservice.service");
  EXPECT_EQ(ServiceUnitName("a;rm -rf"), "");
  EXPECT_EQ(ServiceUnitName("../x"), "");
  testing_support::ScopedEnv folder("TOLVA_SYSTEMD_UNIT_DIR", "/tmp/units");
  testing_support::ScopedEnv tool("TOLVA_SYSTEMCTL", "systemctl  --user");
  const TServiceManager manager = TServiceManager::FromEnvironment();
  EXPECT_EQ(manager.unitFolder, "/tmp/units/");
  EXPECT_EQ(manager.systemctl, (std::vector<std::string>{"systemctl", "--user"}));
}

}  // namespace
