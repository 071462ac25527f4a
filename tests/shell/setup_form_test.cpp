// The settings hub by the logged-in user's rights: which tiles show and
// which lists each group offers as tabs.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <boost/json.hpp>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <algorithm>
#include <set>

#include "core/app_setting_json.h"
#include "records/saved_layouts.h"
#include "shell/local_web_server.h"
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
#include "store/column_queries.h"
#include "records/list_rows.h"
#include "store/update_record.h"
#include "ui/control_registry.h"
#include "ui/controls/edit_btn.h"
#include "ui_test_support.h"

namespace {

// Provides the tables the settings hub lists, each with a single column, and records error
// messages instead of showing them. A test calls LogIn before it builds its TSetupForm, so that
// the hub is made for those rights.
class SetupHub : public testing::Test {
 protected:
  void SetUp() override {
    seed_ = std::make_unique<TSeedTables>("CZ");
    TAllData& t = seed_->Tables();
    for (LoadData kind : {ldCompany, ldFiles, ldAouPerson, ldView, ldUser, ldMSDS, ldProducer, ldDistributor, ldEccs,
                          ldSVHC, ldAddon, ldAddonCategory, ldMSDSCategory, ldMSDSTemplateData, ldUsage, ldStorage,
                          ldCars, ldStatusL, ldInfoMail, ldChangeLog}) {
      // The seed may already hold some of these tables, so just the missing ones are added; the
      // columns are replaced for all of them.
      if (!t.GetObject(kind)) t.AddTable(kind);
      t.GetObject(kind)->SetColumnsInfo({TestColumn("n", "Název")});
    }
    // Comes back as "s" in the history request for a data file.
    t.State().CustomerCode = "demo";
    // The presenter is global and errors_ belongs to this fixture, so the earlier one is kept and
    // put back before errors_ is destroyed.
    previous_ = ErrorPresenter();
    SetErrorPresenter(&errors_);
  }
  void TearDown() override { SetErrorPresenter(previous_); }
  // The level is a sum of bits, such as 8 | 16 = 24 for code lists and files. The user's company
  // list is left as it is; tests that need a limit set it themselves.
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

// Builds a new hub for each set of rights and compares the visible tiles, then the tabs of the
// files and users groups.
TEST_F(SetupHub, TilesAndTabsFollowTheRights) {
  struct Case {
    const char* who;
    std::uint16_t level;
    // Compared as an ordered list, so the groups stand here in the order in which the loop below
    // visits the tiles.
    std::vector<int> groups;  // the list groups whose tiles show
    // Left empty, the files group is not opened in that case.
    std::vector<LoadData> filesTabs;
    // Left empty, choosing the users group must be refused.
    std::vector<LoadData> usersTabs;
  };
  // 255 sets all eight bits, 64 a single one, and 7 is 1 + 2 + 4. The first two rows differ in one
  // tab: ldCompany shows for the administrator alone. With 7 no list group is left, though the
  // program settings still show.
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
    // isHidden tells whether the tile itself was hidden. isVisible would also depend on the hub
    // being on the screen.
    for (int group : {sgFiles, sgUsers, sgSubstances, sgOther, sgHistory})
      if (!hub.Tile(group)->isHidden()) shown.push_back(group);
    EXPECT_EQ(shown, c.groups);
    EXPECT_FALSE(hub.Tile(sgProgram)->isHidden());
    EXPECT_TRUE(hub.Tile(sgProgram)->isEnabled());
    EXPECT_EQ(hub.ActiveGroup(), sgProgram) << "the hub opens on the program settings page";
    ASSERT_NE(hub.SettingsPage(), nullptr);
    EXPECT_FALSE(hub.SettingsPage()->isHidden());
    if (!c.filesTabs.empty()) {
      // The files group opens with a list editor at once, without a click on a tab.
      ASSERT_TRUE(hub.ChooseGroup(sgFiles));
      EXPECT_EQ(hub.TabKinds(), c.filesTabs);
      ASSERT_NE(hub.ListEditor(), nullptr);
      EXPECT_EQ(hub.Tabs()->count(), static_cast<int>(c.filesTabs.size()));
    }
    // ChooseGroup reports by its result whether the group may be opened, so one line checks both
    // the allowed and the refused case.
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
  // The tab indexes used below count along this list from 0.
  const std::vector<LoadData> expected{ldMSDS,  ldProducer,      ldDistributor,  ldEccs,            ldSVHC,
                                       ldAddon, ldAddonCategory, ldMSDSCategory, ldMSDSTemplateData};
  EXPECT_EQ(hub.TabKinds(), expected);
  EXPECT_TRUE(errors_.shown.empty());
  // The two lists without a table title of their own take theirs from the tile's row.
  EXPECT_EQ(hub.Tabs()->tabText(7), QStringLiteral("Kategorie bezpečnostních listů"));
  // Tab 8 is ldMSDSTemplateData, the last of the expected list, and tab 7 before it is
  // ldMSDSCategory.
  EXPECT_EQ(hub.Tabs()->tabText(8), QStringLiteral("Šablony bezpečnostních listů"));
  // Index 3 is ldEccs. Changing the tab must leave a list editor in place that knows it is
  // embedded.
  hub.Tabs()->setCurrentIndex(3);
  ASSERT_NE(hub.ListEditor(), nullptr);
  EXPECT_EQ(hub.ListEditor()->Embedded(), true);
  // The list editor does not survive leaving the hub, so a pointer to it must not be kept past
  // this call.
  hub.LeaveSetup();
  EXPECT_EQ(hub.ListEditor(), nullptr);
}

// The titles of a menu's entries, submenus by their own title.
QStringList SetupMenuTitles(const QMenu* menu) {
  QStringList titles;
  // Separators are skipped, so the size of the result is the number of real entries, which the
  // menu checks rely on.
  for (QAction* a : menu->actions())
    if (!a->isSeparator()) titles << a->text();
  return titles;
}

// Follows the history from the menu entry to the request, the rows taken into ldChangeLog and the
// text on the button. After that come the two cases that end with an empty list.
TEST_F(SetupHub, HistoryMenuListsTheGroupsAndLoadsTheChosenTable) {
  TAllData& t = seed_->Tables();
  // MergeRows takes both of these; the test itself does not read them.
  std::int64_t stamp = 0;
  TUpdateRecordArray actions;
  t.GetObject(ldCompany)->MergeRows(R"([{"id":2000001,"lang":"A","data":{"n":"Demo Chemie"}},)"
                                    R"({"id":2000002,"lang":"A","data":{"n":"Cizí firma"}}])",
                                    stamp, actions, TMergeMode::Insert);
  // The file belongs to company 2000001, and its filename is what the request for its history must
  // name as the table.
  t.GetObject(ldFiles)->MergeRows(R"([{"id":2000010,"lang":"A","data":{"name":"Sklad","company":2000001,)"
                                  R"("filename":"items_sklad"}}])",
                                  stamp, actions, TMergeMode::Insert);
  std::vector<std::string> asked;
  std::string answer = R"([{"id":1,"data":{"ido":"2000001","date":1710498000000,"user":"admin","o":"log_add","log":"{}"}}])";
  // Keeps every request as name, blank and payload. The answer is captured by reference, so
  // changing the variable later changes what the next request gets.
  t.SetServiceFetcher([&](const std::string& fn, const std::string& payload, const std::string&)
                          -> std::optional<std::string> {
    asked.push_back(fn + " " + payload);
    return answer;
  });
  LogIn(255);
  // Set after LogIn, so that the second company must be missing from the menu even for an
  // administrator.
  t.State().User.Company = {2000001};  // the user's own company only
  TSetupForm hub;
  hub.ShowSetup();
  ASSERT_TRUE(hub.ChooseGroup(sgHistory));
  EXPECT_EQ(hub.TabKinds(), std::vector<LoadData>{ldChangeLog});
  ASSERT_FALSE(hub.FunctionButton()->isHidden());
  // Called directly, so the entries can be examined without the menu popping up.
  hub.FillHistoryMenu();
  // All five list groups show at level 255; without users and history three are left: files,
  // substances and other.
  QMenu* menu = hub.HistoryMenu();
  // The list groups the user sees, never users or history itself.
  ASSERT_EQ(SetupMenuTitles(menu).size(), 3);
  // Menus and actions are looked up by object name, which ends in the number of the group or list,
  // or in the ID of the company or file. Renumbering the groups would break these names.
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
  // The first case stops at the opening quote, so the table name of a list is left open. The
  // second spells the payload out: items_sklad comes from the file's row, demo from the customer
  // code in SetUp, and -1 stands in the row field of both.
  const Case cases[] = {
      {"a list", QStringLiteral("history_ld_%1").arg(static_cast<int>(ldProducer)), R"(history {"t":")", 1},
      {"a data file", QStringLiteral("history_file_2000010"), R"(history {"t":"items_sklad","s":"demo","row":-1})", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Emptied for each case, since the size check below expects exactly the one request made by
    // this entry.
    asked.clear();
    auto* action = menu->findChild<QAction*>(c.action);
    ASSERT_NE(action, nullptr);
    action->trigger();
    ASSERT_EQ(asked.size(), 1u);
    // rfind with position 0 can match only at the start of the string, so this checks a prefix.
    EXPECT_EQ(asked[0].rfind(c.request, 0), 0u) << asked[0];
    EXPECT_NE(asked[0].find(R"("row":-1)"), std::string::npos) << asked[0];
    EXPECT_EQ(t.GetObject(ldChangeLog)->Count(), c.rows);
    EXPECT_EQ(hub.FunctionButton()->text(), action->text());
    ASSERT_NE(hub.ListEditor(), nullptr);
  }
  // A data file whose row is gone only clears the list: no request, no message.
  asked.clear();
  // File 2000010 no longer has a row, so its table name cannot be found any more; the title is
  // still known because the caller passes it.
  t.GetObject(ldFiles)->EmptyTable();
  hub.ShowHistoryOf({ldFiles, 2000010, QStringLiteral("Sk&lad")});
  EXPECT_TRUE(asked.empty());
  // The row loaded by the case before must be gone, even though nothing new was fetched.
  EXPECT_EQ(t.GetObject(ldChangeLog)->Count(), 0);
  // The & that marks a menu's shortcut letter is taken out of the title: "Sk&lad" shows as
  // "Sklad".
  EXPECT_EQ(hub.FunctionButton()->text(), QStringLiteral("Sklad"));
  // No history is no error here: the list just stays empty.
  answer = "[]";
  // A whole list is asked for by its kind with ID 0, while a data file needs the ID of its row as
  // above.
  hub.ShowHistoryOf({ldProducer, 0, QStringLiteral("Výrobci")});
  EXPECT_EQ(t.GetObject(ldChangeLog)->Count(), 0);
  EXPECT_TRUE(errors_.shown.empty());
}

}  // namespace

namespace {

// Draws the hub and its history page with an administrator's rights in each language. It works
// without the fixture, because the tables have to be seeded anew per language.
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
    // Every request gets the same single history row, so the history page has something to show.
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
    // The language is part of the picture's name, which keeps the two rounds apart.
    ShootAndCheck(&hub, QString::fromStdString("setup_hub_" + language + ".png"));
    ASSERT_TRUE(hub.ChooseGroup(sgHistory));
    hub.ShowHistoryOf({ldProducer, 0, QStringLiteral("Výrobci")});
    ShootAndCheck(&hub, QString::fromStdString("setup_history_" + language + ".png"));
  }
  // errors is a local object, so it must be unregistered before the test returns.
  SetErrorPresenter(previous);
  EXPECT_TRUE(errors.shown.empty());
}

}  // namespace

namespace {

TEST(ProgramSettingsRules, PortsPullIntervalAndTestStates) {
  struct PortCase { const char* text; bool valid; };
  // An empty text is accepted and blanks around the number are tolerated. 80808 is above 65535,
  // the highest port number; a letter or a sign is refused as well.
  for (const PortCase& c : {PortCase{"8080", true}, PortCase{"80 ", true}, PortCase{"", true},
                            PortCase{"80808", false}, PortCase{"8o", false}, PortCase{"-1", false}})
    EXPECT_EQ(PortTextValid(c.text), c.valid) << c.text;
  // 0 means "not set" and gives 10; another value such as 30 is taken as it is.
  EXPECT_EQ(PullIntervalOf(0), 10);
  EXPECT_EQ(PullIntervalOf(30), 30);
  struct StateCase { const char* answer; bool server, database; };
  // Each part counts as connected when its text is neither "NA" nor empty, so the server can be up
  // with no database behind it. An empty answer means that neither is.
  for (const StateCase& c : {StateCase{R"({"http":"1.0.12","db":"tolva 1"})", true, true},
                             StateCase{R"({"http":"NA","db":"NA"})", false, false},
                             StateCase{R"({"http":"1.0.12","db":""})", true, false}, StateCase{"", false, false}}) {
    const TConnectionStates s = ConnectionStatesOf(c.answer);
    EXPECT_EQ(s.server, c.server) << c.answer;
    EXPECT_EQ(s.database, c.database) << c.answer;
  }
  boost::json::object doc{{"url", "https://old"}};
  // The last argument decides whether the address is written as well. The other fields are stored
  // in both modes, with the blanks around them removed: " secret " becomes "secret".
  PutConnectionFields(doc, {" https://new ", " proxy.local ", "80 ", " user ", " secret ", true, 0}, false);
  EXPECT_EQ(doc["url"], "https://old") << "a test keeps the stored address";
  EXPECT_EQ(doc["proxyport"], "80");
  EXPECT_EQ(doc["proxypass"], "secret");
  // With true the address is replaced too, again without its blanks.
  PutConnectionFields(doc, {" https://new ", "", "", "", "", false, 5}, true);
  EXPECT_EQ(doc["url"], "https://new");
}

TEST(ProgramSettingsRules, LayoutResetDeletesOnlyPlacementsAndListLayouts) {
  TSeedTables seed("CZ");
  TAllData& t = seed.Tables();
  if (!t.GetObject(ldLocalIni)) t.AddTable(ldLocalIni);
  // Two names carry the prefixes of saved layouts, screen_ and view_; the other two are records
  // that a reset must not touch.
  for (const char* name : {"screen_main", "view_ldMSDS", "ls", "lastlogin"})
    ASSERT_TRUE(t.StoreLocalRecord(boost::json::object{{"n", name}, {"x", 1}}, name));
  // The result is the number of records deleted, here two of the four.
  EXPECT_EQ(ResetSavedLayouts(t), 2);
  EXPECT_FALSE(t.LocalRowData("screen_main"));
  EXPECT_FALSE(t.LocalRowData("view_ldMSDS"));
  EXPECT_TRUE(t.LocalRowData("ls"));
  EXPECT_TRUE(t.LocalRowData("lastlogin"));
}

// Provides the connection settings that the page edits, along with a presenter that records
// errors. The document can be reset within a test, because a save changes it for the cases that
// follow.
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
    // The values are chosen so that a change shows: the proxy fields start empty and the interval
    // at 30.
    seed_->Tables().State().Settings = boost::json::object{
        {"url", "https://service.local"}, {"spin", 30}, {"useproxy", false}, {"proxy", ""},
        {"proxyport", ""}, {"proxyuser", ""}, {"proxypass", ""}};
  }
  // Looks at the settings in the application state, so an expectation sees what the page has
  // written so far and not what its fields show.
  const boost::json::value& Live() { return seed_->Tables().State().Settings; }
  std::unique_ptr<TSeedTables> seed_;
  TRecordingPresenter errors_;
  IErrorPresenter* previous_ = nullptr;
};

// Answers the next dialog by its button at index (yes/Ok 0, no 1).
void AnswerSetupDialog(int index, QString* seen = nullptr) {
  WhenModalShows([index, seen](QWidget* dialog) {
    auto* query = qobject_cast<TTolvaQueryDialog*>(dialog);
    // ASSERT leaves just this handler when it fails; the test function itself goes on.
    ASSERT_NE(query, nullptr);
    if (seen) *seen = query->Content();
    ASSERT_GT(query->Buttons().size(), index);
    query->Buttons()[index]->click();
  });
}

// Answers the next dialogs in turn, each by its button at index.
void AnswerSetupDialogs(std::vector<int> indexes) {
  // Ends the chain: once the last answer is given, no further handler is set.
  if (indexes.empty()) return;
  WhenModalShows([indexes](QWidget* dialog) {
    auto* query = qobject_cast<TTolvaQueryDialog*>(dialog);
    ASSERT_NE(query, nullptr);
    ASSERT_GT(query->Buttons().size(), indexes.front());
    // The rest is registered before the click, since the click may open the next dialog straight
    // away. With {0, 1} the first dialog gets button 0, and the handler set here gives the second
    // button 1.
    AnswerSetupDialogs(std::vector<int>(indexes.begin() + 1, indexes.end()));
    query->Buttons()[indexes.front()]->click();
  });
}

// Changes the proxy and the interval, runs the connection test and then saves. This shows which
// values are in force after the test and which remain after the answer to the save question.
TEST_F(ProgramSettingsPage, ConnectionTestKeepsOrUndoesAndSaveAsks) {
  struct Case {
    const char* what;
    std::string answer;      // of the connection test
    // A test that finds nothing puts the former proxy back, although the page still holds the new
    // one and can save it.
    bool keptAfterTest;      // the tested proxy stays in force until the save
    int saveAnswer;          // mrYes / mrNo to "save?"
    const char* storedProxy; // after the save
  };
  // In the third case the tested proxy is in force until the save; answering no takes it back to
  // the empty value from ResetDocument.
  const Case cases[] = {
      {"the service answers, saved", R"({"http":"1.0.12","db":"tolva 1"})", true, mrYes, "proxy.local"},
      {"nothing answers, saved anyway", R"({"http":"NA","db":"NA"})", false, mrYes, "proxy.local"},
      {"the service answers, not saved", R"({"http":"1.0.12","db":"tolva 1"})", true, mrNo, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The case before may have stored proxy.local and an interval of 0.
    ResetDocument();
    TGenericSetupForm page;
    page.ShowSettingsPage();
    EXPECT_FALSE(page.IsModified());
    EXPECT_EQ(page.findChild<QLineEdit*>("edt_url")->text(), QStringLiteral("https://service.local"));
    EXPECT_EQ(page.findChild<QLineEdit*>("edt_proxypass")->echoMode(), QLineEdit::Password);
    page.findChild<QCheckBox*>("chck_useproxy")->setChecked(true);
    auto* proxy = page.findChild<QLineEdit*>("edt_proxy");
    proxy->setText(QStringLiteral(" proxy.local "));
    // QLineEdit sends textEdited for typing but not for setText, so the signal is sent by hand to
    // make the page notice the change.
    emit proxy->textEdited(proxy->text());
    page.findChild<QSpinBox*>("edt_spin")->setValue(0);
    EXPECT_TRUE(page.IsModified());
    // Replaces the real connection test with the case's answer, so no network is used.
    page.SetConnectionTester([&c] { return c.answer; });
    QString shown;
    // Button 0 closes the message with the result, and its text is kept for the check below.
    AnswerSetupDialog(0, &shown);
    page.findChild<QPushButton*>("btn_connect")->click();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Server: "))) << shown.toStdString();
    // The field holds " proxy.local " with blanks, while the value put in force has none.
    EXPECT_EQ(SettingsText(Live(), "proxy"), c.keptAfterTest ? "proxy.local" : "");
    EXPECT_EQ(SettingsText(Live(), "url"), "https://service.local");
    // Button 0 is yes and button 1 is no.
    AnswerSetupDialog(c.saveAnswer == mrYes ? 0 : 1);
    page.SaveSettings();
    EXPECT_FALSE(page.IsModified());
    // The backup for undoing a test must be gone after either answer; otherwise a later save could
    // go back to outdated values.
    EXPECT_TRUE(page.ConnectionBackup().is_null());
    EXPECT_EQ(SettingsText(Live(), "proxy"), c.storedProxy);
    // 0 is the value typed above, 30 the one from ResetDocument.
    EXPECT_EQ(SettingsInt(Live(), "spin"), c.saveAnswer == mrYes ? 0 : 30);
    EXPECT_TRUE(errors_.shown.empty());
  }
}

TEST(ProgramSettingsRules, ReloadLabelIdsAndReportFolder) {
  struct ReloadCase { const char* what; std::function<void(TAppSetting&)> change; bool reload; };
  // The first five change what the loaded rows show and need a reload; the last two do not. Most
  // changes flip the present value, so they make a difference whatever the default is.
  const ReloadCase reloads[] = {
      {"pictograms", [](TAppSetting& s) { s.GHSSymbol = !s.GHSSymbol; }, true},
      {"transport labels", [](TAppSetting& s) { s.ADRSymbol = !s.ADRSymbol; }, true},
      {"workplace persons", [](TAppSetting& s) { s.AouPerson = !s.AouPerson; }, true},
      {"English classes", [](TAppSetting& s) { s.EnClass = !s.EnClass; }, true},
      {"weight shares", [](TAppSetting& s) { s.ItemsWeight = !s.ItemsWeight; }, true},
      {"marking of changes", [](TAppSetting& s) { s.Modified = !s.Modified; }, false},
      {"label batch", [](TAppSetting& s) { s.LabelSetting.Sarze = 1; }, false},
  };
  for (const ReloadCase& c : reloads) {
    TAppSetting after;
    c.change(after);
    // Compared with untouched defaults, so the one change made by the case is the only difference.
    EXPECT_EQ(SettingsNeedReload(TAppSetting{}, after), c.reload) << c.what;
  }
  struct IdCase { const char* value; std::int32_t id; };
  // Brackets and blanks are optional, and the first of several IDs is taken: "[5,7]" gives 5.
  // Empty or unreadable text gives -1, which stands for "no label partner chosen".
  for (const IdCase& c : {IdCase{"[2000001]", 2000001}, IdCase{" [5] ", 5}, IdCase{"", -1}, IdCase{"[]", -1},
                          IdCase{"[5,7]", 5}, IdCase{"[x]", -1}, IdCase{"12", 12}})
    EXPECT_EQ(LabelIdOfLookupValue(c.value), c.id) << c.value;
  EXPECT_EQ(LookupValueOfLabelId(7), "[7]");
  // The reverse of the above: -1 becomes an empty value and not "[-1]".
  EXPECT_EQ(LookupValueOfLabelId(-1), "");
  // A trailing slash is added when missing but not doubled, and blanks are removed. An empty
  // folder stays empty, because a lone "/" would mean the root folder.
  EXPECT_EQ(ReportFolderWithDelimiter("/home/a/tolva"), "/home/a/tolva/");
  EXPECT_EQ(ReportFolderWithDelimiter(" /home/a/tolva/ "), "/home/a/tolva/");
  EXPECT_EQ(ReportFolderWithDelimiter(""), "");
}

// A web API server that starts or refuses as told.
class TSetupFakeWebServer : public ILocalWebServer {
 public:
  bool Start() override {
    ++starts;
    // A refused start also ends a server that was counted as running.
    running = canStart;
    return canStart;
  }
  void Stop() override {
    ++stops;
    running = false;
  }
  bool Running() const override { return running; }
  std::string BaseURL() const override { return "http://localhost/"; }
  bool canStart = true, running = false;
  int starts = 0, stops = 0;
};

// Adds what the controls of the settings page need: the local table that holds the row "ls", the
// tables behind the lookups and a registered web server.
class ProgramSettingsControls : public ProgramSettingsPage {
 protected:
  void SetUp() override {
    // Comes first, because it creates seed_, which the lines below use.
    ProgramSettingsPage::SetUp();
    TAllData& t = seed_->Tables();
    if (!t.GetObject(ldLocalIni)) t.AddTable(ldLocalIni);
    for (LoadData kind : {ldDistributor, ldCompany, ldFiles}) {
      if (!t.GetObject(kind)) t.AddTable(kind);
      // Tables that already have columns keep them.
      if (t.GetObject(kind)->ColumnsInfo().empty()) t.GetObject(kind)->SetColumnsInfo({TestColumn("n", "Název")});
    }
    t.State().AppSetting = TAppSetting{};
    t.State().AppSetting.ReportPath = "/tmp/reports/";
    SetLocalWebServer(&server_);
  }
  void TearDown() override {
    // Unregistered while server_ still exists, so that no pointer to it is left behind.
    SetLocalWebServer(nullptr);
    ProgramSettingsPage::TearDown();
  }
  // The settings as the local row "ls" holds them.
  TAppSetting StoredSetting() {
    TAppSetting stored;
    // Without a row "ls" the caller gets the default settings with an empty n.
    stored.n.clear();
    const auto row = seed_->Tables().LocalRowData("ls");
    if (row) AppSettingFromJson(*row, stored);
    return stored;
  }
  TSetupFakeWebServer server_;
};

// Sets a lookup's value as if it had been picked, without opening its list. The page must be shown
// first, since the value lives in the control registry's entry for the edit.
void SetLookupValue(TGenericSetupForm& page, const char* name, const std::string& value) {
  auto* edit = page.findChild<TEditBtn*>(QLatin1String(name));
  ASSERT_NE(edit, nullptr) << name;
  TControlData* entry = AllControls().GetObject(edit);
  entry->Value = value;
  // Writing the field tells nobody, so the handler through which the page learns of the change is
  // called here.
  if (entry->OnValueChanged) entry->OnValueChanged(edit);
}

// Changes one control per case, answers yes to the save and looks for the change in the live
// settings and in the local row. Then it opens the page again to see that the value is read back.
TEST_F(ProgramSettingsControls, EveryControlSavesItsSettingIntoTheLocalRow) {
  using Page = TGenericSetupForm;
  const auto check = [](const char* name) {
    // Captures the pointer by value; it points to a string literal, so it stays valid when the
    // case runs later.
    return [name](Page& p) { p.findChild<QCheckBox*>(QLatin1String(name))->toggle(); };
  };
  struct Case {
    const char* control;
    std::function<void(Page&)> change;
    std::function<bool(const TAppSetting&)> stored;  // the saved setting shows the change
    bool reload;
  };
  // Each check describes the value after the change, so !s.ItemsWeight implies that the setting is
  // on by default. The horizontal shift is set to -25 and must be stored as -10, the lower end of
  // its range.
  const Case cases[] = {
      {"edt_path", [](Page& p) { p.findChild<TEditBtn*>("edt_path")->setText(QStringLiteral("/tmp/other")); },
       [](const TAppSetting& s) { return s.ReportPath == "/tmp/other/"; }, false},
      {"cmb_column", [](Page& p) { p.findChild<QComboBox*>("cmb_column")->setCurrentIndex(2); },
       [](const TAppSetting& s) { return s.AutoColumn == 2; }, false},
      {"chck_items", check("chck_items"), [](const TAppSetting& s) { return !s.ItemsWeight; }, true},
      {"chck_aouperson", check("chck_aouperson"), [](const TAppSetting& s) { return s.AouPerson; }, true},
      {"chck_adrsymbol", check("chck_adrsymbol"), [](const TAppSetting& s) { return !s.ADRSymbol; }, true},
      {"chck_ghssymbol", check("chck_ghssymbol"), [](const TAppSetting& s) { return !s.GHSSymbol; }, true},
      {"chck_enclass", check("chck_enclass"), [](const TAppSetting& s) { return !s.EnClass; }, true},
      {"chck_modified", check("chck_modified"), [](const TAppSetting& s) { return !s.Modified; }, false},
      {"chck_mainedit", check("chck_mainedit"), [](const TAppSetting& s) { return s.MinimizeMain; }, false},
      {"chck_guest", check("chck_guest"), [](const TAppSetting& s) { return !s.Guest; }, false},
      {"chck_error", check("chck_error"), [](const TAppSetting& s) { return !s.ExtendedError; }, false},
      {"chck_distributor", check("chck_distributor"), [](const TAppSetting& s) { return s.LabelSetting.p == 0; }, false},
      {"chck_distributorlogo", check("chck_distributorlogo"),
       [](const TAppSetting& s) { return s.LabelSetting.pl == 1; }, false},
      {"chck_producer", check("chck_producer"), [](const TAppSetting& s) { return s.LabelSetting.d == 0; }, false},
      {"chck_producerlogo", check("chck_producerlogo"), [](const TAppSetting& s) { return s.LabelSetting.dl == 1; },
       false},
      {"chck_prefixhp", check("chck_prefixhp"), [](const TAppSetting& s) { return s.LabelSetting.hpprefix == 0; },
       false},
      {"chck_adr", check("chck_adr"), [](const TAppSetting& s) { return s.LabelSetting.adr == 1; }, false},
      {"chck_clptext", check("chck_clptext"), [](const TAppSetting& s) { return s.LabelSetting.clp == 0; }, false},
      {"chck_sarze", check("chck_sarze"), [](const TAppSetting& s) { return s.LabelSetting.Sarze == 1; }, false},
      {"cmb_sltyp", [](Page& p) { p.findChild<QComboBox*>("cmb_sltyp")->setCurrentIndex(3); },
       [](const TAppSetting& s) { return s.LabelSetting.slformat == 3; }, false},
      {"spin_horizontal below its range", [](Page& p) { p.findChild<QSpinBox*>("spin_horizontal")->setValue(-25); },
       [](const TAppSetting& s) { return s.LabelSetting.hs == -10; }, false},
      {"spin_vertical", [](Page& p) { p.findChild<QSpinBox*>("spin_vertical")->setValue(7); },
       [](const TAppSetting& s) { return s.LabelSetting.vs == 7; }, false},
      {"edt_distributor", [](Page& p) { SetLookupValue(p, "edt_distributor", "[2000005]"); },
       [](const TAppSetting& s) { return s.LabelSetting.pd == 2000005; }, false},
      {"edt_producer emptied", [](Page& p) { SetLookupValue(p, "edt_producer", ""); },
       [](const TAppSetting& s) { return s.LabelSetting.dd == -1; }, false},
      {"edt_webcolumns", [](Page& p) { SetLookupValue(p, "edt_webcolumns", "[3,4]"); },
       [](const TAppSetting& s) { return s.WebColumns == "[3,4]"; }, false},
      {"edt_webport typed with a blank", [](Page& p) {
         // Needs textEdited sent by hand like the other typed fields; the blank after 80 must not
         // reach the stored port.
         auto* port = p.findChild<QLineEdit*>("edt_webport");
         port->setText(QStringLiteral("80 "));
         emit port->textEdited(port->text());
       }, [](const TAppSetting& s) { return s.HTTPPort == "80"; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    // A reference into the state: it shows what SaveSettings writes without being fetched again.
    TAppSetting& live = seed_->Tables().State().AppSetting;
    live = TAppSetting{};
    live.ReportPath = "/tmp/reports/";
    TGenericSetupForm page;
    page.ShowSettingsPage();
    ASSERT_FALSE(page.IsModified());
    // If a default changed to the value the case sets, the checks after the save would prove
    // nothing.
    EXPECT_FALSE(c.stored(live)) << "the case must change something";
    c.change(page);
    EXPECT_TRUE(page.SettingsModified());
    // None of these controls belongs to the connection settings, so their save must not count as a
    // change of the connection.
    EXPECT_FALSE(page.ConnectionModified());
    AnswerSetupDialog(0);
    page.SaveSettings();
    EXPECT_FALSE(page.IsModified());
    EXPECT_TRUE(c.stored(live));
    EXPECT_TRUE(c.stored(StoredSetting())) << "written into the local row";
    // Asks whether the main data must be loaded again, by the same rule as SettingsNeedReload
    // above.
    EXPECT_EQ(page.ReloadRequest(), c.reload);
    // Reopened, the page shows the saved value: a second save has nothing to ask.
    page.ShowSettingsPage();
    page.SaveSettings();
    // Guards against the second save overwriting the value with what the page showed before.
    EXPECT_TRUE(c.stored(live));
  }
  EXPECT_TRUE(errors_.shown.empty());
}

// The proxy port counts as a change of the settings and of the connection alike, and answering no
// must drop both.
TEST_F(ProgramSettingsControls, ServerGroupMarksBothAndNoKeepsEverything) {
  TGenericSetupForm page;
  page.ShowSettingsPage();
  auto* port = page.findChild<QLineEdit*>("edt_proxyport");
  port->setText(QStringLiteral("3128"));
  emit port->textEdited(port->text());
  EXPECT_TRUE(page.SettingsModified());
  EXPECT_TRUE(page.ConnectionModified());
  page.findChild<QCheckBox*>("chck_enclass")->toggle();
  AnswerSetupDialog(1);
  page.SaveSettings();
  EXPECT_FALSE(page.IsModified());
  EXPECT_FALSE(page.ReloadRequest());
  // The box was toggled off on the page, but the setting keeps its default, which is on.
  EXPECT_TRUE(seed_->Tables().State().AppSetting.EnClass);
  EXPECT_EQ(SettingsText(Live(), "proxyport"), "");
  // No row at all may be written, not even one with unchanged values.
  EXPECT_FALSE(seed_->Tables().LocalRowData("ls"));
}

// Filling one of the two lookups empties the other, in its stored value and in its visible text,
// so a save can hold just one of them.
TEST_F(ProgramSettingsControls, WebCompaniesAndWebFilesExcludeEachOther) {
  // Set before the page opens, so the page has to load it into the lookup.
  seed_->Tables().State().AppSetting.WebCompany = "[5]";
  TGenericSetupForm page;
  page.ShowSettingsPage();
  EXPECT_EQ(AllControls().GetObject(page.findChild<TEditBtn*>("edt_webcompany"))->Value, "[5]");
  SetLookupValue(page, "edt_webfile", "[12]");
  EXPECT_TRUE(AllControls().GetObject(page.findChild<TEditBtn*>("edt_webcompany"))->Value.empty());
  EXPECT_TRUE(page.findChild<TEditBtn*>("edt_webcompany")->text().isEmpty());
  // The other direction: the file chosen a moment ago must go.
  SetLookupValue(page, "edt_webcompany", "[7]");
  EXPECT_TRUE(AllControls().GetObject(page.findChild<TEditBtn*>("edt_webfile"))->Value.empty());
  AnswerSetupDialog(0);
  page.SaveSettings();
  EXPECT_EQ(seed_->Tables().State().AppSetting.WebCompany, "[7]");
  EXPECT_EQ(seed_->Tables().State().AppSetting.WebFile, "");
}

// The open page puts a filter on the columns of the shared distributor table, and saving takes it
// off. If it stayed, other lists of that table would be cut down too.
TEST_F(ProgramSettingsControls, LabelLookupsOfferProducersAndDistributorsOnlyWhileLoaded) {
  TBasicData* distributors = seed_->Tables().GetObject(ldDistributor);
  TGenericSetupForm page;
  page.ShowSettingsPage();
  EXPECT_EQ(GetColumnsFilterFields(distributors->ColumnsInfo()), std::vector<std::string>{"dtyp"});
  // The value is a list of kinds in brackets; a row passes when its dtyp is one of 0 to 3.
  EXPECT_EQ(GetColumnsFilterValues(distributors->ColumnsInfo()), std::vector<std::string>{"(0,1,2,3)"});
  std::int64_t stamp = 0;
  TUpdateRecordArray actions;
  // Kind 1 is in the filter's list and kind 7 is not, so just row 2000101 may be offered.
  distributors->MergeRows(R"([{"id":2000101,"lang":"A","data":{"n":"Výrobce","dtyp":1}},)"
                          R"({"id":2000102,"lang":"A","data":{"n":"Jiný","dtyp":7}}])",
                          stamp, actions, TMergeMode::Insert);
  auto offered = ListRows(*distributors, {"n"}, 0);
  ASSERT_EQ(offered->RowCount(), 1) << "the list reads the filter as a list of kinds";
  // Rows are counted from 1 here, so this is the one row offered.
  EXPECT_EQ(offered->IDColumnHiddenValue(1), 2000101);
  // Nothing was changed, so no answer to a save question is prepared; the call serves to end the
  // page's use of the table.
  page.SaveSettings();
  EXPECT_TRUE(GetColumnsFilterFields(distributors->ColumnsInfo()).empty());
}

// Saves the page with the web server box on or off and checks which questions come, how often the
// server is stopped and started, and what the setting says in the end.
TEST_F(ProgramSettingsControls, TheWebApiStartsAfterAskingAndAPortChangeStopsIt) {
  struct Case {
    const char* what;
    bool wasOn, running, canStart;
    int answer20;           // index of the answer to "run as a web server?"; -1: not asked
    const char* port;
    bool httpAfter;
    int stops, starts;
    bool error;
  };
  // Switching on leads to a start only after a yes, and a failed start turns the setting off again
  // with one error. A running server with a new port is stopped once and started once. The server
  // in the last case is not running, so nothing is stopped.
  const Case cases[] = {
      {"switched on, yes, it starts", false, false, true, 0, "8080", true, 0, 1, false},
      {"switched on, yes, it cannot start", false, false, false, 0, "8080", false, 0, 1, true},
      {"switched on, no", false, false, true, 1, "8080", false, 0, 0, false},
      {"running, another port", true, true, true, 0, "9090", true, 1, 1, false},
      {"switched off", true, false, true, -1, "8080", false, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    errors_.shown.clear();
    // Resets the counters and flags in place; the object keeps its address, so the registered
    // pointer remains valid.
    server_ = TSetupFakeWebServer{};
    server_.running = c.running;
    server_.canStart = c.canStart;
    TAppSetting& live = seed_->Tables().State().AppSetting;
    live = TAppSetting{};
    live.Http = c.wasOn;
    TGenericSetupForm page;
    page.ShowSettingsPage();
    // Every case with a second question has the box on; -1 stands for switching it off.
    page.findChild<QCheckBox*>("chck_http")->setChecked(c.answer20 >= 0);
    auto* port = page.findChild<QLineEdit*>("edt_webport");
    port->setText(QString::fromLatin1(c.port));
    emit port->textEdited(port->text());
    // The first answer is yes to saving, the second belongs to the web server question: {0, 1}
    // saves but does not start the server.
    AnswerSetupDialogs(c.answer20 >= 0 ? std::vector<int>{0, c.answer20} : std::vector<int>{0});
    page.SaveSettings();
    EXPECT_EQ(live.Http, c.httpAfter);
    // The port is saved in every case, even when the server is not started or cannot start.
    EXPECT_EQ(live.HTTPPort, c.port);
    EXPECT_EQ(server_.stops, c.stops);
    EXPECT_EQ(server_.starts, c.starts);
    EXPECT_EQ(errors_.shown.size(), c.error ? 1u : 0u);
  }
}

TEST(SetupScreens, ProgramSettingsPageInBothLanguages) {
  for (const std::string language : {"CZ", "EN"}) {
    TSeedTables seed(language);
    seed.Tables().State().Settings = boost::json::object{{"url", "https://service.local"}, {"spin", 30}};
    TGenericSetupForm page;
    page.resize(900, 560);
    page.show();
    page.ShowSettingsPage();
    ShootAndCheck(&page, QString::fromStdString("program_settings_" + language + ".png"));
    // Shows the second tab, which gets a picture name of its own.
    page.Pager()->setCurrentIndex(1);
    ShootAndCheck(&page, QString::fromStdString("program_settings_connection_" + language + ".png"));
  }
}

}  // namespace

namespace {

// The IDs of the rows a list window shows.
std::set<std::int64_t> ShownListIDs(TvtEditForm* list) {
  std::set<std::int64_t> ids;
  if (!list || !list->Binder() || !list->Binder()->Model()) return ids;
  TGridModel* model = list->Binder()->Model();
  // A row of the model is first turned into a row of the table and then into its ID, as the two
  // row numbers need not agree.
  for (int r = 0; r < model->rowCount(); ++r) ids.insert(list->Binder()->RowID(model->TableRowOf(r)));
  return ids;
}

// Limits a user to certain companies and checks the company and file lists, the removal of the
// filter on leaving, and the condition under which newly pulled rows are read.
TEST_F(SetupHub, AUserLimitedToSomeCompaniesListsOnlyTheirsAndTheirFiles) {
  TAllData& t = seed_->Tables();
  std::int64_t stamp = 0;
  TUpdateRecordArray actions;
  t.GetObject(ldCompany)->MergeRows(R"([{"id":2000001,"lang":"A","data":{"n":"Demo Chemie"}},)"
                                    R"({"id":2000002,"lang":"A","data":{"n":"Cizí firma"}}])",
                                    stamp, actions, TMergeMode::Insert);
  // The company of a file is stored as a number or as a text.
  t.GetObject(ldFiles)->MergeRows(R"([{"id":2000010,"lang":"A","data":{"name":"Sklad","company":2000001}},)"
                                  R"({"id":2000011,"lang":"A","data":{"name":"Cizí sklad","company":"2000002"}},)"
                                  R"({"id":2000012,"lang":"A","data":{"name":"Laboratoř","company":"2000001"}}])",
                                  stamp, actions, TMergeMode::Insert);
  struct Case {
    const char* who;
    // An empty list means no limit, whereas an unknown company leaves nothing to show.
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
    // Set before the hub is built, and even an administrator is bound by it.
    t.State().User.Company = c.companies;
    TSetupForm hub;
    hub.ShowSetup();
    ASSERT_TRUE(hub.ChooseGroup(sgFiles));
    ASSERT_EQ(hub.TabKinds().at(1), ldFiles);
    // Choosing the group opens its first tab, the companies; the files are at index 1, as checked
    // above.
    EXPECT_EQ(ShownListIDs(hub.ListEditor()), c.companiesShown);
    hub.Tabs()->setCurrentIndex(1);
    // For company 2000001 this gives 2000010, stored with a number, and 2000012, stored with a
    // text.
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
  // Again one company comes as a number and one as a text, now while the files list is open.
  files->MergeRows(R"([{"id":2000013,"lang":"A","data":{"name":"Další cizí","company":2000002}},)"
                   R"({"id":2000014,"lang":"A","data":{"name":"Nový sklad","company":"2000001"}}])",
                   stamp, pulled, TMergeMode::Insert);
  const std::string condition = FixedFilterCondition(*files);
  ASSERT_FALSE(condition.empty());
  ASSERT_TRUE(hub.ListEditor() && hub.ListEditor()->Binder()->RowQuery());
  // The open list must read its rows under the very condition built from the table's filter, or a
  // pull could bring in rows that the filter excludes.
  EXPECT_EQ(hub.ListEditor()->Binder()->RowQuery()->condition, condition);
  // The brackets keep the filter's condition together before the IDs narrow it to the two new
  // rows.
  auto reread = files->Select({}, {}, {"name"}, 0, "where (" + condition + ") and id in (2000013,2000014)");
  ASSERT_TRUE(reread);
  std::vector<std::int64_t> ids;
  reread->GetIDs(ids);
  // Row 2000013 belongs to company 2000002 and drops out, although it was asked for by its ID.
  EXPECT_EQ(ids, std::vector<std::int64_t>{2000014});
  hub.LeaveSetup();
}

}  // namespace
