// The start modes of the command line and the usage text.
#include "shell/start_mode.h"

#include <gtest/gtest.h>

#include "shell/service_state.h"

namespace {

// One command line, without the program name, and the mode it must select.
struct ModeCase {
  std::vector<std::string> params;
  TStartMode mode;
};

// The order of the modes decides, not the order of the parameters: "/service" followed by "/help"
// still gives Usage. The cases pin Usage before Service, ShowLog before Config, and Config before
// Service. The host's own commands count in first place, so "/html" followed by "/console" stays
// Desktop.
TEST(StartMode, FirstMatchingModeWins) {
  const ModeCase cases[] = {
      {{}, TStartMode::Desktop},
      {{"-HELP"}, TStartMode::Usage},
      {{"/help"}, TStartMode::Usage},
      {{"/?"}, TStartMode::Usage},
      {{"-?"}, TStartMode::Usage},
      {{"help"}, TStartMode::Desktop},  // a word without a switch character is no switch
      {{"/showlog", "/config"}, TStartMode::ShowLog},
      {{"/config", "/service"}, TStartMode::Config},
      {{"-Config"}, TStartMode::Config},
      {{"/install"}, TStartMode::Service},
      {{"/uninstall"}, TStartMode::Service},
      {{"-service"}, TStartMode::Service},
      {{"/service", "/help"}, TStartMode::Usage},
      {{"/verbose", "/inipath", "/tmp/x", "/user", "a", "/pass", "b"}, TStartMode::Desktop},
      {{"/html", "/port", "8092"}, TStartMode::Desktop},
      // The host's own commands as the first parameter; /verbose stays the desktop's.
      {{"/console", "/clone", "2"}, TStartMode::Service},
      {{"-c"}, TStartMode::Service},
      {{"/stat"}, TStartMode::Service},
      {{"/start"}, TStartMode::Service},
      {{"/stop"}, TStartMode::Service},
      {{"/version"}, TStartMode::Service},
      {{"/showlog"}, TStartMode::ShowLog},
      {{"/html", "/console"}, TStartMode::Desktop},
  };
  for (const ModeCase& c : cases) {
    // The joined parameters serve as the failure message, since a loop would otherwise not tell
    // which case failed.
    std::string line;
    for (const std::string& p : c.params) line += p + " ";
    EXPECT_EQ(SelectStartMode(c.params), c.mode) << line;
  }
}

TEST(StartMode, UsageTextBeginsWithTwoEmptyLinesAndKeepsItsBlanks) {
  const std::string text = UsageText();
  // rfind with start position 0 can match at the beginning alone, so this is a prefix test.
  EXPECT_EQ(text.rfind("\n\nTolva 2.0\n\n/install /port [port] /v - spusti", 0), 0u);
  // The two blanks before the bracket are part of the expected text, as are those after /port
  // below.
  EXPECT_NE(text.find("\n/uninstall - odstrani program ze seznamu sluzeb  (spustit jako spravce)\n"),
            std::string::npos);
  EXPECT_NE(text.find("\n/port    [hodnota] - port html modu (/port 8092)\n"), std::string::npos);
  EXPECT_NE(text.find("\n/pass [password] automaticky login uzivatele, ma vyznam spolecne s jmenem\n"),
            std::string::npos);
  int lines = 0;
  for (char c : text) lines += c == '\n';
  // The opening has 4 line ends: two empty lines, the title and the empty line after it. The other
  // 11 belong to the lines that follow.
  EXPECT_EQ(lines, 4 + 11);
  EXPECT_EQ(text.back(), '\n');
}

// A unit name is the service name in lower case with ".service" added. A name with characters such
// as a semicolon or a blank gives an empty string instead of a cleaned-up name, and so does an
// empty one. An unknown service counts as not running.
TEST(ServiceState, UnitNamesArePlain) {
  EXPECT_EQ(ServiceUnitName("TolvaService"), "tolvaservice.service");
  EXPECT_EQ(ServiceUnitName("a;rm -rf"), "");
  EXPECT_EQ(ServiceUnitName(""), "");
  EXPECT_FALSE(IsServiceRunning("TolvaNoSuchServiceForTests"));
}

}  // namespace
