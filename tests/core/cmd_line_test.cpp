// The command line of the data module.
#include "core/cmd_line.h"

#include <gtest/gtest.h>

#include <map>

#include "support/temp_dir.h"

namespace {

using testing_support::ScopedEnv;
using testing_support::TempDir;

TEnvLookup NoEnv() {
  return [](const std::string&) -> std::optional<std::string> { return std::nullopt; };
}

TEnvLookup EnvOf(std::map<std::string, std::string> values) {
  return [values](const std::string& name) -> std::optional<std::string> {
    auto it = values.find(name);
    if (it == values.end()) return std::nullopt;
    return it->second;
  };
}

TCmdLineRecord Parse(const std::vector<std::string>& params, const TEnvLookup& env = NoEnv()) {
  TCmdLineRecord r;
  r.Port = "stale";
  r.User = "stale";
  r.Pass = "stale";
  r.IniPath = "stale";
  ParseCmdLine(r, params, env);
  return r;
}

TEST(CmdLine, SwitchesAndPort) {
  struct Case {
    std::vector<std::string> params;
    bool service, verbose, html;
    std::string port;
  } cases[] = {
      {{}, false, false, false, ""},
      {{"/service"}, true, false, false, ""},
      {{"-INSTALL"}, true, false, false, ""},
      {{"/uninstall", "-Verbose"}, true, true, false, ""},
      {{"service"}, false, false, false, ""},             // no switch character
      {{"-port", "8080"}, false, false, false, ""},       // port needs html
      {{"-html", "-port", "0"}, false, false, true, ""},  // zero is no port
      {{"-html", "/port:9090"}, false, false, true, "9090"},
      {{"-html", "-port8080"}, false, false, true, "8080"},
      {{"-html", "-port", "abc"}, false, false, true, ""},
      {{"-html", "-port", "-verbose"}, false, true, true, ""},  // next parameter is a switch
      {{"-htmlx"}, false, false, false, ""},  // a plain switch must match whole
  };
  for (const Case& c : cases) {
    const TCmdLineRecord r = Parse(c.params);
    std::string what;
    for (const auto& p : c.params) what += p + " ";
    EXPECT_EQ(r.ServiceMode, c.service) << what;
    EXPECT_EQ(r.Verbose, c.verbose) << what;
    EXPECT_EQ(r.Html, c.html) << what;
    EXPECT_EQ(r.Port, c.port) << what;
  }
}

TEST(CmdLine, LoginNeedsUserAndPassword) {
  struct Case {
    std::vector<std::string> params;
    std::map<std::string, std::string> env;
    std::string user, pass;
  } cases[] = {
      {{"-user", "jana", "-pass", "secret"}, {}, "jana", "secret"},
      {{"/user:jana", "/pass:secret"}, {}, "jana", "secret"},
      {{"-userjana", "-pass", "x"}, {}, "jana", "x"},  // further letters are the value
      {{"-user", "jana"}, {}, "", ""},
      {{"-user", "jana", "-pass"}, {}, "", ""},  // pass last, without value
      {{"-user", "-pass", "x"}, {}, "", ""},
      // The environment keeps the password out of the process list.
      {{}, {{"TOLVA_USER", "jana"}, {"TOLVA_PASS", "secret"}}, "jana", "secret"},
      {{}, {{"TOLVA_USER", "jana"}}, "", ""},
      // The command line wins over the environment.
      {{"-user", "admin", "-pass", "a"}, {{"TOLVA_USER", "jana"}, {"TOLVA_PASS", "b"}}, "admin", "a"},
  };
  for (const Case& c : cases) {
    const TCmdLineRecord r = Parse(c.params, EnvOf(c.env));
    EXPECT_EQ(r.User, c.user) << (c.params.empty() ? "env" : c.params[0]);
    EXPECT_EQ(r.Pass, c.pass) << (c.params.empty() ? "env" : c.params[0]);
  }
}

TEST(CmdLine, IniPath) {
  TempDir home;
  ScopedEnv config("XDG_CONFIG_HOME", home.path());
  const std::string quoted = home / "my settings";
  EXPECT_EQ(Parse({"-inipath", "\"" + quoted + "\""}).IniPath, quoted + "/");
  EXPECT_TRUE(std::filesystem::is_directory(quoted));
  EXPECT_EQ(Parse({"/inipath:  CurrentUser "}).IniPath, home / "tolva/");
  EXPECT_EQ(Parse({"-inipath", "currentuser"}).IniPath, home / "tolva/");
  // A folder that cannot be made is no settings folder.
  EXPECT_EQ(Parse({"-inipath", "/proc/no/such"}).IniPath, "");
  EXPECT_EQ(Parse({}).IniPath, "");
}

TEST(CmdLine, ProcessParametersLeaveOutTheProgram) {
  // The test program runs with --gtest_brief=1 or without parameters; never its own name.
  for (const auto& p : ProcessParameters()) EXPECT_EQ(p.find("test_core"), std::string::npos) << p;
}

}  // namespace
