// The settings hub by the logged-in user's rights: which tiles show and
// which lists each group offers as tabs.
#include <gtest/gtest.h>

#include <QTabBar>
#include <QToolButton>
#include <algorithm>

#include "shell/setup/setup_form.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "foundation/tolva_exception.h"
#include "ui/lists/edit_list_window.h"
#include "ui_test_support.h"

namespace {

class SetupHub : public testing::Test {
 protected:
  void SetUp() override {
    seed_ = std::make_unique<TSeedTables>("CZ");
    TAllData& t = seed_->Tables();
    for (LoadData kind : {ldCompany, ldFiles, ldAouPerson, ldView, ldUser, ldMSDS, ldProducer, ldDistributor, ldEccs,
                          ldSVHC, ldAddon, ldAddonCategory, ldMSDSCategory, ldMSDSTemplateData, ldUsage, ldStorage,
                          ldCars, ldStatusL, ldInfoMail, ldChangeLog}) {
      if (!t.GetObject(kind)) t.AddTable(kind);
      t.GetObject(kind)->SetColumnsInfo({TestColumn("n", "Název")});
    }
    t.State().CustomerCode = "demo";
    previous_ = ErrorPresenter();
    SetErrorPresenter(&errors_);
  }
  void TearDown() override { SetErrorPresenter(previous_); }
  void LogIn(std::uint16_t level) {
    TUser& user = seed_->Tables().State().User;
    user.Active = true;
    user.Id = 2000001;
    user.UserRights = TUserRights::FromNumber(level);
  }
  std::unique_ptr<TSeedTables> seed_;
  TRecordingPresenter errors_;
  IErrorPresenter* previous_ = nullptr;
};

TEST_F(SetupHub, TilesAndTabsFollowTheRights) {
  struct Case {
    const char* who;
    std::uint16_t level;
    std::vector<int> groups;  // the list groups whose tiles show
    std::vector<LoadData> filesTabs;
    std::vector<LoadData> usersTabs;
  };
  const Case cases[] = {
      {"administrator", 255, {sgFiles, sgUsers, sgSubstances, sgOther},
       {ldCompany, ldFiles, ldAouPerson, ldView}, {ldUser}},
      // A user administrator passes every test but one asking for the administrator alone.
      {"user administrator", 64, {sgFiles, sgUsers, sgSubstances, sgOther}, {ldFiles, ldAouPerson, ldView}, {ldUser}},
      {"code lists and files", 8 | 16, {sgFiles, sgSubstances, sgOther}, {ldFiles, ldAouPerson, ldView}, {}},
      {"code lists only", 8, {sgSubstances, sgOther}, {}, {}},
      {"editing and reports", 7, {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.who);
    LogIn(c.level);
    TSetupForm hub;
    hub.resize(900, 600);
    hub.ShowSetup();
    std::vector<int> shown;
    for (int group : {sgFiles, sgUsers, sgSubstances, sgOther, sgHistory})
      if (!hub.Tile(group)->isHidden()) shown.push_back(group);
    EXPECT_EQ(shown, c.groups);
    EXPECT_FALSE(hub.Tile(sgProgram)->isHidden());
    EXPECT_FALSE(hub.Tile(sgProgram)->isEnabled()) << "the settings page is not built: the tile is off";
    EXPECT_FALSE(hub.Tile(sgProgram)->toolTip().isEmpty());
    EXPECT_EQ(hub.ActiveGroup(), c.groups.empty() ? -1 : c.groups.front());
    if (!c.filesTabs.empty()) {
      ASSERT_TRUE(hub.ChooseGroup(sgFiles));
      EXPECT_EQ(hub.TabKinds(), c.filesTabs);
      ASSERT_NE(hub.ListEditor(), nullptr);
      EXPECT_EQ(hub.Tabs()->count(), static_cast<int>(c.filesTabs.size()));
    }
    EXPECT_EQ(hub.ChooseGroup(sgUsers), !c.usersTabs.empty());
    if (!c.usersTabs.empty()) EXPECT_EQ(hub.TabKinds(), c.usersTabs);
  }
}

TEST_F(SetupHub, SubstanceGroupListsInTabOrderWithTheirTitles) {
  LogIn(255);
  TSetupForm hub;
  hub.ShowSetup();
  ASSERT_TRUE(hub.ChooseGroup(sgSubstances));
  const std::vector<LoadData> expected{ldMSDS,  ldProducer,      ldDistributor,  ldEccs,            ldSVHC,
                                       ldAddon, ldAddonCategory, ldMSDSCategory, ldMSDSTemplateData};
  EXPECT_EQ(hub.TabKinds(), expected);
  EXPECT_TRUE(errors_.shown.empty());
  // The two lists without a table title of their own take theirs from the tile's row.
  EXPECT_EQ(hub.Tabs()->tabText(7), QStringLiteral("Kategorie bezpečnostních listů"));
  EXPECT_EQ(hub.Tabs()->tabText(8), QStringLiteral("Šablony bezpečnostních listů"));
  hub.Tabs()->setCurrentIndex(3);
  ASSERT_NE(hub.ListEditor(), nullptr);
  EXPECT_EQ(hub.ListEditor()->Embedded(), true);
  hub.LeaveSetup();
  EXPECT_EQ(hub.ListEditor(), nullptr);
}

}  // namespace

namespace {

TEST(SetupScreens, HubInBothLanguages) {
  TRecordingPresenter errors;
  IErrorPresenter* previous = ErrorPresenter();
  SetErrorPresenter(&errors);
  for (const std::string language : {"CZ", "EN"}) {
    TSeedTables seed(language);
    TAllData& t = seed.Tables();
    for (LoadData kind : {ldCompany, ldFiles, ldAouPerson, ldView, ldUser}) {
      if (!t.GetObject(kind)) t.AddTable(kind);
      t.GetObject(kind)->SetColumnsInfo({TestColumn("n", "Název")});
    }
    t.State().CustomerCode = "demo";
    t.State().User.Active = true;
    t.State().User.UserRights = TUserRights::FromNumber(255);
    TSetupForm hub;
    hub.resize(980, 600);
    hub.show();
    hub.ShowSetup();
    ShootAndCheck(&hub, QString::fromStdString("setup_hub_" + language + ".png"));
  }
  SetErrorPresenter(previous);
  EXPECT_TRUE(errors.shown.empty());
}

}  // namespace
