// The rights test of the application state and the rights helpers.
#include <gtest/gtest.h>

#include "foundation/error_presenter.h"
#include "foundation/translation_source.h"
#include "store/app_state.h"
#include "store/user_rights.h"

namespace {

using R = TUserRight;

// One row of the table below. The name becomes the test's suffix, so it must be unique and hold
// only letters and digits.
struct RightCase {
  const char* name;
  bool active;
  TUserRights user;
  TUserRights asked;
  bool granted;
};

// An active urAdmin passes whatever is asked. urAdmUsers passes too, unless urAdmin is the only
// right asked for; adding uRedit to the ask is enough to pass. Other users need one right in
// common with the ask, not all of them, so an empty ask is denied. An inactive user is denied even
// with urAdmin.
const RightCase kRightCases[] = {
    {"AdminPassesAnything", true, {R::urAdmin}, {R::urProvoz}, true},
    {"AdminPassesAdmin", true, {R::urAdmin}, {R::urAdmin}, true},
    {"UserAdminDeniedAdminAlone", true, {R::urAdmUsers}, {R::urAdmin}, false},
    {"UserAdminPassesAdminWithEdit", true, {R::urAdmUsers}, {R::urAdmin, R::uRedit}, true},
    {"UserAdminPassesOther", true, {R::urAdmUsers}, {R::urFiles}, true},
    {"CommonRightPasses", true, {R::uRedit, R::urReport}, {R::urReport, R::urFiles}, true},
    {"NoCommonRightDenied", true, {R::uRedit}, {R::urReport, R::urFiles}, false},
    {"EmptyAskDenied", true, {R::uRedit}, {}, false},
    {"NotLoggedInDenied", false, {R::urAdmin}, {R::urLogin}, false},
};

// Records the boxes shown; the message is the translated "e" + code text.
struct RecordingPresenter : IErrorPresenter {
  int ShowTextMessage(const TErrorBox& box) override {
    shown.push_back(box.message);
    return 0;
  }
  // The prefix makes a system box differ from the plain "e33" or "e42" expected below, so a denial
  // shown through the wrong box fails.
  void ShowSystemBox(const TErrorBox& box) override { shown.push_back("system: " + box.message); }
  void SendErrorReport(const ETolvaException&) override {}
  std::vector<std::string> shown;
};

struct ErrorTexts : ITranslationSource {
  bool TranslationTableExists() const override { return true; }
  // Giving the key back as its own translation lets the tests see the error code in the message.
  std::string TranslationText(std::string_view key) const override { return std::string(key); }
  void RefreshDefinitions() override {}
};

class HasRight : public testing::TestWithParam<RightCase> {
 protected:
  HasRight() {
    SetErrorPresenter(&presenter);
    SetDefaultTranslationSource(&texts);
  }
  // Both setters were given pointers to members of this fixture, so they are cleared here, before
  // the members are destroyed.
  ~HasRight() override {
    SetErrorPresenter(nullptr);
    SetDefaultTranslationSource(nullptr);
  }
  RecordingPresenter presenter;
  ErrorTexts texts;
};

TEST_P(HasRight, DecidesAndShowsDenial) {
  const RightCase& c = GetParam();
  tState state;
  state.User.Active = c.active;
  state.User.UserRights = c.user;
  std::vector<std::string>& shown = presenter.shown;

  // The silent call runs first, while the list is still empty; after the Show call an unwanted box
  // could not be told apart.
  EXPECT_EQ(state.HasRight(c.asked, TReport::Silent), c.granted);
  EXPECT_TRUE(shown.empty());

  EXPECT_EQ(state.HasRight(c.asked, TReport::Show), c.granted);
  if (c.granted) {
    EXPECT_TRUE(shown.empty());
  } else {
    // Exactly one box is expected: e33 for a missing right, e42 when the user is not active.
    EXPECT_EQ(shown, std::vector<std::string>{c.active ? "e33" : "e42"});
  }
}

INSTANTIATE_TEST_SUITE_P(Table, HasRight, testing::ValuesIn(kRightCases),
                         [](const auto& info) { return std::string(info.param.name); });

// With no presenter set, a denial that asks to be shown must still return false and not throw.
TEST(HasRightWithoutPresenter, DeniesWithoutRaising) {
  tState state;
  EXPECT_FALSE(state.HasRight({R::urLogin}, TReport::Show));
}

TEST(UserRights, NumberIsTheBitSet) {
  EXPECT_EQ(UserRightsToNumber({}), 0);
  // Each right is the bit of its ordinal: urLogin is bit 0 and urReport bit 2, so 1 + 4 = 5.
  EXPECT_EQ(UserRightsToNumber({R::urLogin, R::urReport}), 5);
  EXPECT_EQ(UserRightsToNumber({R::urReserved}), 512);
  EXPECT_EQ(TUserRights::FromNumber(5), (TUserRights{R::urLogin, R::urReport}));
}

TEST(UserRights, CaptionText) {
  const std::vector<std::string> captions = {"login", "edit",  "report", "codes", "files",
                                             "addons", "users", "admin"};
  // Captions are looked up by ordinal and joined with a comma, as 2 and 4 give "report, files".
  // urAdmin or urAdmUsers replaces the whole list with its own caption.
  struct Case {
    TUserRights rights;
    const char* text;
  } cases[] = {
      {{}, ""},
      {{R::urReport, R::urFiles}, "report, files"},
      {{R::urAdmin, R::urReport}, "admin"},
      {{R::urAdmUsers, R::urReport}, "users"},
      {{R::urReport, R::urProvoz}, "report"},  // ordinal 8 lies beyond the captions
  };
  for (const Case& c : cases) EXPECT_EQ(UserRightsCaptionText(c.rights, captions), c.text);
}

TEST(UserRights, CompanyFilter) {
  TUser user;
  // A user with no companies listed is not restricted, so any number passes.
  EXPECT_TRUE(UserHasCompany(user, 12345));
  user.Company = {3, 7};
  EXPECT_TRUE(UserHasCompany(user, 7));
  EXPECT_FALSE(UserHasCompany(user, 4));
}

TEST(State, ServerTimeExpiresAfterFiveMinutes) {
  tState state;
  state.SetServerTime(777, 1000);
  // Times are in milliseconds: 299 s after setting, the value still holds; at 301 s it has expired
  // and reads as 0.
  EXPECT_EQ(state.GetServerTime(1000 + 299000), 777);
  EXPECT_EQ(state.GetServerTime(1000 + 301000), 0);
}

TEST(State, CurrentCompanyRaisesLogoFlagsOnlyOnChange) {
  tState state;
  state.SetCurrentCompany(5);
  // The flags are lowered by hand so that a repeated 5 can be seen to leave them alone, while 6
  // raises both.
  state.LogoAvailable = false;
  state.WatermarkAvailable = false;
  state.SetCurrentCompany(5);
  EXPECT_FALSE(state.LogoAvailable);
  EXPECT_FALSE(state.WatermarkAvailable);
  state.SetCurrentCompany(6);
  EXPECT_TRUE(state.LogoAvailable);
  EXPECT_TRUE(state.WatermarkAvailable);
  EXPECT_EQ(state.CurrentCompany, 6);
}

TEST(State, StartValues) {
  tState state;
  // Unset ids are -1 here, not 0, so a check against zero would misread a fresh state.
  EXPECT_EQ(state.User.Id, -1);
  EXPECT_EQ(state.CurrentFile, nullptr);
  EXPECT_EQ(state.FileSlotValues[1][49], -1);
  EXPECT_EQ(state.DataFormat.shortDateFormat, "yyyy-MM-dd");
}

}  // namespace
