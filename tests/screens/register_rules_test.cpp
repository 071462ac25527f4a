// The register windows' rules without a window: the safety cards' equipment
// toggles after a click, which products the category filter keeps, and which
// addresses the notification register's web button opens.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screens/registers/ches_form.h"
#include "screens/registers/safety_card_rules.h"

namespace {

// The toggles as letters of the card (G R M O E S Z C), lower case when up.
std::string Letters(const reporting::TEquipment& e) {
  std::string out;
  for (std::size_t i = 0; i < e.size(); ++i)
    out += e[i] ? reporting::kEquipmentLetters[i] : static_cast<char>(reporting::kEquipmentLetters[i] + 32);
  return out;
}

reporting::TEquipment FromLetters(const std::string& text) {
  reporting::TEquipment e{};
  for (std::size_t i = 0; i < e.size(); ++i) e[i] = text[i] >= 'A' && text[i] <= 'Z';
  return e;
}

}  // namespace

TEST(SafetyCardRules, EquipmentToggles) {
  EXPECT_EQ(Letters(kSafetyCardEquipmentStart), "GRmOEszc");
  // before: the state after the user's click flipped the toggle; after: once the rules ran.
  struct Case {
    const char* before;
    int clicked;
    const char* after;
  } cases[] = {
      {"GrmOEszc", 1, "GrMOEszc"},  // respirator up: mask down
      {"GRMOEszc", 2, "GrMOEszc"},  // mask down: respirator up
      {"GrmOEszc", 2, "GRmOEszc"},  // mask up: respirator down
      {"GRmOeszc", 4, "GRmOeSzc"},  // glasses up: shield down
      {"GRmOESzc", 5, "GRmOeSzc"},  // shield down: glasses up
      {"GRmOEsZC", 7, "GRmOEszC"},  // clothing down while the apron is down: apron up
      {"GRmOEsZc", 7, "GRmOEsZc"},  // clothing up: nothing else changes
      {"GRmOEsZC", 6, "GRmOEsZc"},  // apron down: clothing up
      {"gRmOEszc", 0, "gRmOEszc"},  // gloves and shoes are on their own
      {"GRmoEszc", 3, "GRmoEszc"},
  };
  for (const Case& c : cases) {
    reporting::TEquipment e = FromLetters(c.before);
    SafetyCardEquipmentClick(e, c.clicked);
    EXPECT_EQ(Letters(e), c.after) << c.before << " clicked " << c.clicked;
  }
}

TEST(SafetyCardRules, HFilter) {
  const std::vector<std::string> filter =
      SafetyCardDefaultHFilter({{{"H350", "H340"}, {"H301", "H350"}, {"H314"}}});
  EXPECT_EQ(filter, (std::vector<std::string>{"H350", "H340", "H301", "H314"}));
  struct Case {
    const char* h;
    bool kept;
  } cases[] = {
      {R"(["H225","H314"])", true},
      {"H319; H301", true},
      {R"(["H225","H319"])", false},
      {"", false},
      {R"(["H3140"])", false},  // whole codes only
  };
  for (const Case& c : cases) EXPECT_EQ(SafetyCardHFilterKeeps(c.h, filter), c.kept) << c.h;
  EXPECT_TRUE(SafetyCardHFilterKeeps("", {})) << "the general card filters nothing";
}

// The notification register's portal opens only as a web page.
TEST(NotificationList, WebAddress) {
  struct Case {
    const char* address;
    bool allowed;
  } cases[] = {
      {"https://chlap.example.cz/", true},
      {"http://chlap.example.cz/login?x=1", true},
      {"HTTPS://CHLAP.EXAMPLE.CZ", true},
      {"file:///etc/passwd", false},
      {"/usr/bin/xterm", false},
      {"javascript:alert(1)", false},
      {"https://", false},
      {"", false},
      {"smb://server/share", false},
  };
  for (const Case& c : cases) EXPECT_EQ(CHESWebAddressAllowed(c.address), c.allowed) << c.address;
}
