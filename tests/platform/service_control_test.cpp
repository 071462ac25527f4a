// systemd through a stand-in for systemctl: the unit file, the calls in
// their order and the states read back.
#include "platform/service_control.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/fake_systemctl.h"
#include "support/temp_dir.h"

namespace {

using testing_support::TempDir;
using testing_support::WriteFakeSystemctl;

// Takes one systemd service through install, start, stop and uninstall against a fake systemctl
// that logs its calls, then drives the ways those steps can fail. A TServiceManager supplies the
// unit folder and the command words, and a TServiceControl acts on one unit through it. The happy
// path depends on order, because each state read back results from the step before and adds to the
// log compared at the end.
std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(ServiceControl, InstallStartStopAndUninstallThroughSystemctl) {
  TempDir dir;
  std::filesystem::create_directory(dir / "units");
  TServiceManager manager{dir.folder() + "units/", {WriteFakeSystemctl(dir.path())}};
  TServiceControl control(manager, ServiceUnitName("TolvaService2"));
  EXPECT_EQ(control.Unit(), "tolvaservice2.service");
  EXPECT_EQ(control.Status(), TServiceStatus::NotInstalled);

  ASSERT_TRUE(control.Install("[Service]\nExecStart=/bin/true\n")) << control.Error();
  struct stat st{};
  ASSERT_EQ(::stat(control.UnitPath().c_str(), &st), 0);
  // The mask drops the file type bits that st_mode also carries, leaving the permissions alone.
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

  // The two NotInstalled answers leave no is-active line, so a missing unit is recognised without
  // asking systemctl. Uninstall accounts for the last three lines: it stops the unit again
  // although it is already stopped, disables it and reloads. An extra Status() call anywhere above
  // would add a line and break this comparison.
  EXPECT_EQ(ReadText(dir / "calls.log"),
            "daemon-reload\nenable tolvaservice2.service\nis-active tolvaservice2.service\n"
            "start tolvaservice2.service\nis-active tolvaservice2.service\nis-active tolvaservice2.service\n"
            "stop tolvaservice2.service\nis-active tolvaservice2.service\n"
            "stop tolvaservice2.service\ndisable tolvaservice2.service\ndaemon-reload\n");
}

TEST(ServiceControl, FailuresAreReportedNotHidden) {
  TempDir dir;
  // The folder is absent and the command would fail too, so an error naming the unit file shows
  // that writing comes before the first systemctl call.
  TServiceManager missing{dir.folder() + "no-such-folder/", {"/bin/false"}};
  TServiceControl control(missing, "tolvaservice.service");
  EXPECT_FALSE(control.Install("[Service]\n"));
  EXPECT_NE(control.Error().find("unit file"), std::string::npos);

  std::filesystem::create_directory(dir / "units");
  // Here the folder exists, so the install gets as far as daemon-reload, which /bin/false answers
  // with a failing exit code.
  TServiceControl refusing({dir.folder() + "units/", {"/bin/false"}}, "tolvaservice.service");
  EXPECT_FALSE(refusing.Install("[Service]\n"));
  EXPECT_NE(refusing.Error().find("daemon-reload"), std::string::npos);
  EXPECT_FALSE(refusing.Start());
  // A program that cannot be started is told apart from one that runs and fails.
  TServiceControl absent({dir.folder() + "units/", {dir / "no-systemctl"}}, "tolvaservice.service");
  EXPECT_FALSE(absent.Stop());
  EXPECT_NE(absent.Error().find("could not run"), std::string::npos);
}

TEST(ServiceControl, UnitNamesArePlainAndTheEnvironmentRedirects) {
  EXPECT_EQ(ServiceUnitName("TolvaService"), "tolvaservice.service");
  EXPECT_EQ(ServiceUnitName("a;rm -rf"), "");
  EXPECT_EQ(ServiceUnitName("../x"), "");
  testing_support::ScopedEnv folder("TOLVA_SYSTEMD_UNIT_DIR", "/tmp/units");
  // The two spaces must not produce an empty argument between the words. The folder above is given
  // without its final slash and gains one.
  testing_support::ScopedEnv tool("TOLVA_SYSTEMCTL", "systemctl  --user");
  const TServiceManager manager = TServiceManager::FromEnvironment();
  EXPECT_EQ(manager.unitFolder, "/tmp/units/");
  EXPECT_EQ(manager.systemctl, (std::vector<std::string>{"systemctl", "--user"}));
}

}  // namespace
