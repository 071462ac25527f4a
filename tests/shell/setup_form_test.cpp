// The settings hub by the logged-in user's rights: which tiles show and
// which lists each group offers as tabs.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <boost/json.hpp>
#include <QTabBar>
#include <QToolButton>
#include <algorithm>
#include <set>

#include "shell/setup/generic_setup_form.h"
#include "shell/setup/program_settings.h"
#include "shell/setup/setup_form.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/column_queries.h"
#include "foundation/tolva_exception.h"
#include "store/file_data.h"
#include "ui/dialogs/message_dialogs.h"
#include "ui/dialogs/query_dialog.h"
#include "ui/grid/grid_binder.h"
#include "ui/grid/grid_model.h"
#include "ui/lists/edit_list_window.h"
#include "ui/lists/list_fixed_filter.h"
#include "store/result_table.h"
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
      {"administrator", 255, {sgFiles, sgUsers, sgSubstances, sgOther, sgHistory},
       {ldCompany, ldFiles, ldAouPerson, ldView}, {ldUser}},
      // A user administrator passes every test but one asking for the administrator alone.
      {"user administrator", 64, {sgFiles, sgUsers, sgSubstances, sgOther, sgHistory}, {ldFiles, ldAouPerson, ldView}, {ldUser}},
      {"code lists and files", 8 | 16, {sgFiles, sgSubstances, sgOther, sgHistory}, {ldFiles, ldAouPerson, ldView}, {}},
      {"code lists only", 8, {sgSubstances, sgOther, sgHistory}, {}, {}},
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
    EXPECT_TRUE(hub.Tile(sgProgram)->isEnabled());
    EXPECT_EQ(hub.ActiveGroup(), sgProgram) << "the hub opens on the program settings page";
    ASSERT_NE(hub.SettingsPage(), nullptr);
    EXPECT_FALSE(hub.SettingsPage()->isHidden());
    if (!c.filesTabs.empty()) {
      ASSERT_TRUE(hub.ChooseGroup(sgFiles));
      EXPECT_EQ(hub.TabKinds(), c.filesTabs);
      ASSERT_NE(hub.ListEditor(), nullptr);
      EXPECT_EQ(hub.Tabs()->count(), static_cast<int>(c.filesTabs.size()));
    }
    EXPECT_EQ(hub.ChooseGroup(sgUsers), !c.usersTabs.empty());
    if (!c.usersTabs.empty()) {
      EXPECT_EQ(hub.TabKinds(), c.usersTabs);
    }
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

// The titles of a menu's entries, submenus by their own title.
QStringList SetupMenuTitles(const QMenu* menu) {
  QStringList titles;
  for (QAction* a : menu->actions())
    if (!a->isSeparator()) titles << a->text();
  return titles;
}

TEST_F(SetupHub, HistoryMenuListsTheGroupsAndLoadsTheChosenTable) {
  TAllData& t = seed_->Tables();
  std::int64_t stamp = 0;
  TUpdateRecordArray actions;
  t.GetObject(ldCompany)->MergeRows(R"([{"id":2000001,"lang":"A","data":{"n":"Demo Chemie"}},)"
                                    R"({"id":2000002,"lang":"A","data":{"n":"Cizí firma"}}])",
                                    stamp, actions, false);
  t.GetObject(ldFiles)->MergeRows(R"([{"id":2000010,"lang":"A","data":{"name":"Sklad","company":2000001,)"
                                  R"("filename":"items_sklad"}}])",
                                  stamp, actions, false);
  std::vector<std::string> asked;
  std::string answer = R"([{"id":1,"data":{"ido":"2000001","date":1710498000000,"user":"admin","o":"log_add","log":"{}"}}])";
  t.SetServiceFetcher([&](const std::string& fn, const std::string& payload, const std::string&)
                          -> std::optional<std::string> {
    asked.push_back(fn + " " + payload);
    return answer;
  });
  LogIn(255);
  t.State().User.Company = {2000001};  // the user's own company only
  TSetupForm hub;
  hub.ShowSetup();
  ASSERT_TRUE(hub.ChooseGroup(sgHistory));
  EXPECT_EQ(hub.TabKinds(), std::vector<LoadData>{ldChangeLog});
  ASSERT_FALSE(hub.FunctionButton()->isHidden());
  hub.FillHistoryMenu();
  QMenu* menu = hub.HistoryMenu();
  // The list groups the user sees, never users or history itself.
  ASSERT_EQ(SetupMenuTitles(menu).size(), 3);
  auto* files = menu->findChild<QMenu*>(QStringLiteral("history_group_2"));
  ASSERT_NE(files, nullptr);
  EXPECT_NE(files->findChild<QMenu*>(QStringLiteral("history_company_2000001")), nullptr);
  EXPECT_EQ(files->findChild<QMenu*>(QStringLiteral("history_company_2000002")), nullptr) << "not the user's company";
  auto* other = menu->findChild<QMenu*>(QStringLiteral("history_group_5"));
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(SetupMenuTitles(other).size(), 4) << "usage, storage, cars, states; no mail list";

  struct Case {
    const char* what;
    QString action;
    const char* request;  // the start of the request; empty: none is made
    int rows;
  };
  const Case cases[] = {
      {"a list", QStringLiteral("history_ld_%1").arg(static_cast<int>(ldProducer)), R"(history {"t":")", 1},
      {"a data file", QStringLiteral("history_file_2000010"), R"(history {"t":"items_sklad","s":"demo","row":-1})", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    asked.clear();
    auto* action = menu->findChild<QAction*>(c.action);
    ASSERT_NE(action, nullptr);
    action->trigger();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].rfind(c.request, 0), 0u) << asked[0];
    EXPECT_NE(asked[0].find(R"("row":-1)"), std::string::npos) << asked[0];
    EXPECT_EQ(t.GetObject(ldChangeLog)->Count(), c.rows);
    EXPECT_EQ(hub.FunctionButton()->text(), action->text());
    ASSERT_NE(hub.ListEditor(), nullptr);
  }
  // A data file whose row is gone only clears the list: no request, no message.
  asked.clear();
  t.GetObject(ldFiles)->EmptyTable();
  hub.ShowHistoryOf({ldFiles, 2000010, QStringLiteral("Sk&lad")});
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(t.GetObject(ldChangeLog)->Count(), 0);
  EXPECT_EQ(hub.FunctionButton()->text(), QStringLiteral("Sklad"));
  // No history is no error here: the list just stays empty.
  answer = "[]";
  hub.ShowHistoryOf({ldProducer, 0, QStringLiteral("Výrobci")});
  EXPECT_EQ(t.GetObject(ldChangeLog)->Count(), 0);
  EXPECT_TRUE(errors_.shown.empty());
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
    for (LoadData kind : {ldCompany, ldFiles, ldAouPerson, ldView, ldUser, ldProducer, ldChangeLog}) {
      if (!t.GetObject(kind)) t.AddTable(kind);
      t.GetObject(kind)->SetColumnsInfo({TestColumn("n", "Název")});
    }
    t.SetServiceFetcher([](const std::string&, const std::string&, const std::string&) -> std::optional<std::string> {
      return R"([{"id":1,"data":{"ido":"2000001","date":1710498000000,"user":"admin","o":"log_add","log":"{}"}}])";
    });
    t.State().CustomerCode = "demo";
    t.State().User.Active = true;
    t.State().User.UserRights = TUserRights::FromNumber(255);
    TSetupForm hub;
    hub.resize(980, 600);
    hub.show();
    hub.ShowSetup();
    ShootAndCheck(&hub, QString::fromStdString("setup_hub_" + language + ".png"));
    ASSERT_TRUE(hub.ChooseGroup(sgHistory));
    hub.ShowHistoryOf({ldProducer, 0, QStringLiteral("Výrobci")});
    ShootAndCheck(&hub, QString::fromStdString("setup_history_" + language + ".png"));
  }
  SetErrorPresenter(previous);
  EXPECT_TRUE(errors.shown.empty());
}

}  // namespace

namespace {

TEST(ProgramSettingsRules, PortsPullIntervalAndTestStates) {
  struct PortCase { const char* text; bool valid; };
  for (const PortCase& c : {PortCase{"8080", true}, PortCase{"80 ", true}, PortCase{"", true},
                            PortCase{"80808", false}, PortCase{"8o", false}, PortCase{"-1", false}})
    EXPECT_EQ(PortTextValid(c.text), c.valid) << c.text;
  EXPECT_EQ(PullIntervalOf(0), 10);
  EXPECT_EQ(PullIntervalOf(30), 30);
  struct StateCase { const char* answer; bool server, database; };
  for (const StateCase& c : {StateCase{R"({"http":"1.0.12","db":"tolva 1"})", true, true},
                             StateCase{R"({"http":"NA","db":"NA"})", false, false},
                             StateCase{R"({"http":"1.0.12","db":""})", true, false}, StateCase{"", false, false}}) {
    const TConnectionStates s = ConnectionStatesOf(c.answer);
    EXPECT_EQ(s.server, c.server) << c.answer;
    EXPECT_EQ(s.database, c.database) << c.answer;
  }
  boost::json::object doc{{"url", "https://old"}};
  PutConnectionFields(doc, {" https://new ", " proxy.local ", "80 ", " user ", " secret ", true, 0}, false);
  EXPECT_EQ(doc["url"], "https://old") << "a test keeps the stored address";
  EXPECT_EQ(doc["proxyport"], "80");
  EXPECT_EQ(doc["proxypass"], "secret");
  PutConnectionFields(doc, {" https://new ", "", "", "", "", false, 5}, true);
  EXPECT_EQ(doc["url"], "https://new");
}

TEST(ProgramSettingsRules, LayoutResetDeletesOnlyPlacementsAndListLayouts) {
  TSeedTables seed("CZ");
  TAllData& t = seed.Tables();
  if (!t.GetObject(ldLocalIni)) t.AddTable(ldLocalIni);
  for (const char* name : {"screen_main", "view_ldMSDS", "ls", "lastlogin"})
    ASSERT_TRUE(t.StoreLocalRecord(boost::json::object{{"n", name}, {"x", 1}}, name));
  EXPECT_EQ(ResetSavedLayouts(t), 2);
  EXPECT_FALSE(t.LocalRowData("screen_main"));
  EXPECT_FALSE(t.LocalRowData("view_ldMSDS"));
  EXPECT_TRUE(t.LocalRowData("ls"));
  EXPECT_TRUE(t.LocalRowData("lastlogin"));
}

class ProgramSettingsPage : public testing::Test {
 protected:
  void SetUp() override {
    seed_ = std::make_unique<TSeedTables>("CZ");
    ResetDocument();
    previous_ = ErrorPresenter();
    SetErrorPresenter(&errors_);
  }
  void TearDown() override { SetErrorPresenter(previous_); }
  void ResetDocument() {
    seed_->Tables().State().Settings = boost::json::object{
        {"url", "https://service.local"}, {"spin", 30}, {"useproxy", false}, {"proxy", ""},
        {"proxyport", ""}, {"proxyuser", ""}, {"proxypass", ""}};
  }
  const boost::json::value& Live() { return seed_->Tables().State().Settings; }
  std::unique_ptr<TSeedTables> seed_;
  TRecordingPresenter errors_;
  IErrorPresenter* previous_ = nullptr;
};

// Answers the next dialog by its button at index (yes/Ok 0, no 1).
void AnswerSetupDialog(int index, QString* seen = nullptr) {
  WhenModalShows([index, seen](QWidget* dialog) {
    auto* query = qobject_cast<TTolvaQueryDialog*>(dialog);
    ASSERT_NE(query, nullptr);
    if (seen) *seen = query->Content();
    ASSERT_GT(query->Buttons().size(), index);
    query->Buttons()[index]->click();
  });
}

TEST_F(ProgramSettingsPage, ConnectionTestKeepsOrUndoesAndSaveAsks) {
  struct Case {
    const char* what;
    std::string answer;      // of the connection test
    bool keptAfterTest;      // the tested proxy stays in force until the save
    int saveAnswer;          // mrYes / mrNo to "save?"
    const char* storedProxy; // after the save
  };
  const Case cases[] = {
      {"the service answers, saved", R"({"http":"1.0.12","db":"tolva 1"})", true, mrYes, "proxy.local"},
      {"nothing answers, saved anyway", R"({"http":"NA","db":"NA"})", false, mrYes, "proxy.local"},
      {"the service answers, not saved", R"({"http":"1.0.12","db":"tolva 1"})", true, mrNo, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetDocument();
    TGenericSetupForm page;
    page.ShowSettingsPage();
    EXPECT_FALSE(page.IsModified());
    EXPECT_EQ(page.findChild<QLineEdit*>("edt_url")->text(), QStringLiteral("https://service.local"));
    EXPECT_EQ(page.findChild<QLineEdit*>("edt_proxypass")->echoMode(), QLineEdit::Password);
    page.findChild<QCheckBox*>("chck_useproxy")->setChecked(true);
    auto* proxy = page.findChild<QLineEdit*>("edt_proxy");
    proxy->setText(QStringLiteral(" proxy.local "));
    emit proxy->textEdited(proxy->text());
    page.findChild<QSpinBox*>("edt_spin")->setValue(0);
    EXPECT_TRUE(page.IsModified());
    page.SetConnectionTester([&c] { return c.answer; });
    QString shown;
    AnswerSetupDialog(0, &shown);
    page.findChild<QPushButton*>("btn_connect")->click();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Server: "))) << shown.toStdString();
    EXPECT_EQ(SettingsText(Live(), "proxy"), c.keptAfterTest ? "proxy.local" : "");
    EXPECT_EQ(SettingsText(Live(), "url"), "https://service.local");
    AnswerSetupDialog(c.saveAnswer == mrYes ? 0 : 1);
    page.SaveSettings();
    EXPECT_FALSE(page.IsModified());
    EXPECT_TRUE(page.ConnectionBackup().is_null());
    EXPECT_EQ(SettingsText(Live(), "proxy"), c.storedProxy);
    EXPECT_EQ(SettingsInt(Live(), "spin"), c.saveAnswer == mrYes ? 0 : 30);
    EXPECT_TRUE(errors_.shown.empty());
  }
}

TEST(SetupScreens, ProgramSettingsPageInBothLanguages) {
  for (const std::string language : {"CZ", "EN"}) {
    TSeedTables seed(language);
    seed.Tables().State().Settings = boost::json::object{{"url", "https://service.local"}, {"spin", 30}};
    TGenericSetupForm page;
    page.resize(700, 500);
    page.show();
    page.ShowSettingsPage();
    ShootAndCheck(&page, QString::fromStdString("program_settings_" + language + ".png"));
  }
}

}  // namespace

namespace {

// The IDs of the rows a list window shows.
std::set<std::int64_t> ShownListIDs(TvtEditForm* list) {
  std::set<std::int64_t> ids;
  if (!list || !list->Binder() || !list->Binder()->Model()) return ids;
  TGridModel* model = list->Binder()->Model();
  for (int r = 0; r < model->rowCount(); ++r) ids.insert(list->Binder()->RowID(model->TableRowOf(r)));
  return ids;
}

TEST_F(SetupHub, AUserLimitedToSomeCompaniesListsOnlyTheirsAndTheirFiles) {
  TAllData& t = seed_->Tables();
  std::int64_t stamp = 0;
  TUpdateRecordArray actions;
  t.GetObject(ldCompany)->MergeRows(R"([{"id":2000001,"lang":"A","data":{"n":"Demo Chemie"}},)"
                                    R"({"id":2000002,"lang":"A","data":{"n":"Cizí firma"}}])",
                                    stamp, actions, false);
  // The company of a file is stored as a number or as a text.
  t.GetObject(ldFiles)->MergeRows(R"([{"id":2000010,"lang":"A","data":{"name":"Sklad","company":2000001}},)"
                                  R"({"id":2000011,"lang":"A","data":{"name":"Cizí sklad","company":"2000002"}},)"
                                  R"({"id":2000012,"lang":"A","data":{"name":"Laboratoř","company":"2000001"}}])",
                                  stamp, actions, false);
  struct Case {
    const char* who;
    std::vector<std::int32_t> companies;
    std::set<std::int64_t> companiesShown, filesShown;
  } cases[] = {
      {"all companies", {}, {2000001, 2000002}, {2000010, 2000011, 2000012}},
      {"one company", {2000001}, {2000001}, {2000010, 2000012}},
      {"a company that is not there", {2000099}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.who);
    LogIn(255);
    t.State().User.Company = c.companies;
    TSetupForm hub;
    hub.ShowSetup();
    ASSERT_TRUE(hub.ChooseGroup(sgFiles));
    ASSERT_EQ(hub.TabKinds().at(1), ldFiles);
    EXPECT_EQ(ShownListIDs(hub.ListEditor()), c.companiesShown);
    hub.Tabs()->setCurrentIndex(1);
    EXPECT_EQ(ShownListIDs(hub.ListEditor()), c.filesShown);
    hub.LeaveSetup();
    // The filter goes with the list: the table is whole again for the next one.
    EXPECT_TRUE(GetColumnsFilterFields(t.GetObject(ldFiles)->ColumnsInfo()).empty());
  }
  // A file of a company the user does not hold never shows, not even when
  // the update pull brings it: the pull re-reads rows under the filter's
  // condition, which takes the user's company's new file only.
  LogIn(255);
  t.State().User.Company = {2000001};
  TSetupForm hub;
  hub.ShowSetup();
  ASSERT_TRUE(hub.ChooseGroup(sgFiles));
  hub.Tabs()->setCurrentIndex(1);
  TBasicData* files = t.GetObject(ldFiles);
  TUpdateRecordArray pulled;
  files->MergeRows(R"([{"id":2000013,"lang":"A","data":{"name":"Další cizí","company":2000002}},)"
                   R"({"id":2000014,"lang":"A","data":{"name":"Nový sklad","company":"2000001"}}])",
                   stamp, pulled, false);
  const std::string condition = FixedFilterCondition(*files);
  ASSERT_FALSE(condition.empty());
  ASSERT_TRUE(hub.ListEditor() && hub.ListEditor()->Binder()->RowQuery());
  EXPECT_EQ(hub.ListEditor()->Binder()->RowQuery()->condition, condition);
  auto reread = files->Select({}, {}, {"name"}, 0, "where (" + condition + ") and id in (2000013,2000014)");
  ASSERT_TRUE(reread);
  std::vector<std::int64_t> ids;
  reread->GetIDs(ids);
  EXPECT_EQ(ids, std::vector<std::int64_t>{2000014});
  hub.LeaveSetup();
}

}  // namespace
