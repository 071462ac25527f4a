// The main window's dispatcher: what a registered control runs, the row a
// module gets, the list options per table, the active data file a module
// needs and the busy flag that drops a second command.
#include <gtest/gtest.h>

#include <QMenu>

#include <QAction>
#include <QCoreApplication>

#include "foundation/error_presenter.h"
#include "screens/screen_rules.h"
#include "shell/file_grid.h"
#include "shell/main_form.h"
#include "shell/module_commands.h"
#include "shell_test_support.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/user_rights.h"
#include "ui/control_registry.h"

namespace {

// Checks which row id a module is opened with, where -1 stands for none. The label and exposure
// scenario take whatever row is focused, the ADR forms and CHES need their own mark on the item,
// the safety cards need the flag, and CMR and accident get -1 even with row 7 focused.
TEST(ModuleCommands, TheRowAModuleOpensOn) {
  struct Case {
    int subCode;
    bool flag;
    TFocusedItem focused;
    std::int64_t row;
  };
  const TFocusedItem plain{7, false, false};
  const TFocusedItem transport{7, true, false};
  const TFocusedItem ches{7, false, true};
  // The last case focuses nothing: even the label, which otherwise accepts any row, then gets -1.
  for (const Case& c : {Case{mcADRForms, false, plain, -1}, Case{mcADRForms, false, transport, 7},
                        Case{mcSafetyCards, true, plain, 7}, Case{mcSafetyCards, false, plain, -1},
                        Case{mcCHES, false, plain, -1}, Case{mcCHES, false, ches, 7},
                        Case{mcLabel, false, plain, 7}, Case{mcExpScenario, false, plain, 7},
                        Case{mcCMR, false, transport, -1}, Case{mcAccident, false, plain, -1},
                        Case{mcLabel, false, TFocusedItem{}, -1}}) {
    EXPECT_EQ(ModuleRowID(c.subCode, c.flag, c.focused), c.row) << c.subCode << " flag " << c.flag;
  }
}

TEST(ModuleCommands, ListOptionsAndTheActiveFileByTable) {
  // The screens owning the tables give their lists' options.
  const TScreenRules screens(RecordEditors());
  struct Case {
    LoadData table;
    std::uint32_t options;
    bool needsFile;
  };
  // The need for an open file belongs to ldtable0 and the ldaou0 run, tried at its start and at
  // offset 49. LdTable(1) has the same option word as ldtable0 but names a particular table, so it
  // needs no active file.
  for (const Case& c : {Case{ldEccs, 0x503D, false}, Case{ldDistributor, 0x503D, false}, Case{ldMSDS, 0x523D, false},
                        Case{ldAddon, 0x523D, false}, Case{ldDocTemplate, 0x123D, false},
                        Case{ldClass, 0x102D, false}, Case{ldGHSHP, 0x102D, false}, Case{ldCompany, 0x113D, false},
                        Case{ldUser, 0x113D, false}, Case{ldFiles, 0x113D, false}, Case{ldLegislativa, 0x103D, false},
                        Case{ldtable0, 0x103D, true}, Case{ldaou0, 0x103D, true},
                        Case{static_cast<LoadData>(ldaou0 + 49), 0x103D, true}, Case{LdTable(1), 0x103D, false}}) {
    EXPECT_EQ(ListOptionWord(c.table), c.options) << c.table;
    EXPECT_EQ(NeedsActiveFile(c.table), c.needsFile) << c.table;
  }
}

// The caption is the command, three spaces and the cell's text. A text of 30 characters stays
// whole; one of 31 is cut to 27 plus three dots, which makes 30 again.
TEST(FileGridCommands, CopyItemCaptionShortensLongTexts) {
  EXPECT_EQ(CopyCellCaption(QStringLiteral("Kopírovat"), QStringLiteral("Aceton")), QStringLiteral("Kopírovat   Aceton"));
  const QString thirty(30, QLatin1Char('x'));
  EXPECT_EQ(CopyCellCaption(QStringLiteral("C"), thirty), QStringLiteral("C   ") + thirty);
  EXPECT_EQ(CopyCellCaption(QStringLiteral("C"), thirty + QLatin1Char('y')),
            QStringLiteral("C   ") + QString(27, QLatin1Char('x')) + QStringLiteral("..."));
}

// Two rules hold after every click here: at least one column stays checked, and the "all" flag is
// set exactly when every column is. A click is given as a column index from zero, with -1 for the
// "all" entry itself.
TEST(FileGridCommands, SearchColumnMenuChecks) {
  using V = std::vector<bool>;
  struct Case {
    const char* what;
    TSearchColumnChecks before;
    int clicked;
    V columns;
    bool all;
  };
  const Case cases[] = {
      {"unchecking one of all searches it alone", {V{true, true, true}, true}, 1, V{false, true, false}, false},
      {"unchecking the last checks the first", {V{false, true, false}, false}, 1, V{true, false, false}, false},
      {"checking another adds it", {V{true, false, false}, false}, 2, V{true, false, true}, false},
      {"checking the missing one makes all", {V{true, false, true}, false}, 1, V{true, true, true}, true},
      {"all checks every column", {V{true, false, false}, false}, -1, V{true, true, true}, true},
      {"all off keeps the first", {V{true, true, true}, true}, -1, V{true, false, false}, false},
  };
  for (const Case& c : cases) {
    const TSearchColumnChecks after = ChangeSearchColumns(c.before, c.clicked);
    EXPECT_EQ(after.columns, c.columns) << c.what;
    EXPECT_EQ(after.all, c.all) << c.what;
  }
  // No value means no restriction to columns. Otherwise the checked positions are listed from
  // zero, so the first and third of three give 0 and 2.
  EXPECT_FALSE(SearchColumnsOf({V{true, true}, true}).has_value());
  EXPECT_EQ(SearchColumnsOf({V{true, false, true}, false}), (std::vector<int>{0, 2}));
}

class Dispatcher : public TSharedShellSuite {
 protected:
  // The module is shared by the whole suite, so the company table may be there already and is
  // added only when missing. The user is logged in before the window is created, and the recording
  // presenter goes in after it, so the tests count only messages shown once the window exists.
  void SetUp() override {
    TDataModul& dm = fixture.Module();
    if (!dm.Registry().GetObject(ldCompany)) dm.Registry().AddTable(ldCompany);
    dm.State().User.Active = true;
    dm.State().User.UserRights = TUserRights{TUserRight::urLogin};
    form = TMainForm::Create();
    previous_ = ErrorPresenter();
    SetErrorPresenter(&presenter);
  }
  // Undoes what would leak into the next test through the shared module and the global presenter.
  // The presenter is put back first, so nothing raised while the window is destroyed reaches the
  // recording one.
  void TearDown() override {
    SetErrorPresenter(previous_);
    form.reset();
    fixture.Module().State().User.Active = false;
  }
  // A menu item registered with a command.
  QAction* Command(LoadData table, std::uint8_t action, int subCode, const char* caption = "&Příkaz") {
    // The window is the action's parent and deletes it, so callers keep a plain pointer that is
    // valid only until TearDown.
    auto* item = new QAction(QString::fromUtf8(caption), form.get());
    // The click handler is given just the action; the table, action and sub code it acts on come
    // from this registry entry.
    AllControls().GetObject(item)->SetLookup(table, action, subCode, -1);
    return item;
  }

  TShellFixture& fixture = Shared();
  std::unique_ptr<TMainForm> form;
  TRecordingPresenter presenter;
  IErrorPresenter* previous_ = nullptr;
};

TEST_F(Dispatcher, AModuleGetsItsCallAndASecondCommandMeanwhileIsDropped) {
  if (!fixture.Module().Connected()) GTEST_SKIP() << "the fixture's service is not connected";
  std::vector<TModuleCall> calls;
  QAction* lzv = Command(ldReport, caModule, mcLZV, "&LZV");
  form->SetModuleOpener(mcLZV, [&](const TModuleCall& call) {
    calls.push_back(call);
    // The busy flag is already up while the opener runs. The nested click relies on it: without
    // the drop, the opener would call itself again without end.
    EXPECT_TRUE(form->CommandBusy());
    form->CentralMenuClick(lzv);  // dropped: one command at a time
    return true;
  });
  form->CentralMenuClick(lzv);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].subCode, mcLZV);
  EXPECT_EQ(calls[0].table, ldReport);
  EXPECT_EQ(calls[0].rowId, -1);
  // The call carries the menu caption without its ampersand, so "&LZV" arrives as "LZV".
  EXPECT_EQ(calls[0].text, QStringLiteral("LZV"));
  EXPECT_FALSE(form->CommandBusy());
  // The flag falls once the opener returns, so the same command runs again and the count goes from
  // 1 to 2.
  form->CentralMenuClick(lzv);
  EXPECT_EQ(calls.size(), 2u);
  EXPECT_TRUE(presenter.shown.empty());
}

TEST_F(Dispatcher, ADataFileModuleWithoutAnOpenFileSaysSoAndRunsNothing) {
  if (!fixture.Module().Connected()) GTEST_SKIP() << "the fixture's service is not connected";
  int opened = 0;
  // Counts its runs and reports success; the count staying at zero proves that the missing file
  // stopped the command before the opener.
  form->SetModuleOpener(mcLabel, [&](const TModuleCall&) { return ++opened > 0; });
  form->CentralMenuClick(Command(ldtable0, caModule, mcLabel));
  EXPECT_EQ(opened, 0);
  EXPECT_EQ(presenter.shown.size(), 1u);
  EXPECT_FALSE(form->CommandBusy());
  EXPECT_FALSE(form->CheckActiveTableForModule(0));
  EXPECT_EQ(form->FocusedRowID(), -1);
}

TEST_F(Dispatcher, UnbuiltModulesAndTableZeroDoNothing) {
  int opened = 0;
  form->SetModuleOpener(mcLZV, [&](const TModuleCall&) { return ++opened > 0; });
  // A module without its window, as exposure scenarios were before theirs.
  form->SetModuleOpener(mcExpScenario, nullptr);
  // This module does have an opener, so it is the table ldNone alone that stops the command.
  form->CentralMenuClick(Command(ldNone, caModule, mcLZV));
  form->CentralMenuClick(Command(ldReport, caModule, mcExpScenario));
  EXPECT_EQ(opened, 0);
  EXPECT_FALSE(form->CommandBusy());
  // These two count as built without the test setting an opener, so the window brings its own; a
  // null opener is what marks a module as not built.
  EXPECT_TRUE(form->ModuleBuilt(mcAccident));
  EXPECT_TRUE(form->ModuleBuilt(mcEco));
  EXPECT_FALSE(form->ModuleBuilt(mcExpScenario));
  // The side bar's buttons of modules not built are disabled with their hint.
  form->SetModuleOpener(mcCHES, nullptr);
  // Changing an opener is followed by this call, which brings the buttons' enabled state and hints
  // up to date. The test repeats it after giving the opener back.
  form->ApplyCommandStates();
  auto* ches = form->findChild<QWidget*>(QStringLiteral("btn_ches"));
  ASSERT_NE(ches, nullptr);
  EXPECT_FALSE(ches->isEnabled());
  EXPECT_FALSE(ches->toolTip().isEmpty());
  // A drop-down whose entries are none of them built is disabled too.
  for (const char* name : {"btn_risk", "btn_cmr", "btn_repuser"}) {
    auto* button = form->findChild<QWidget*>(QLatin1String(name));
    ASSERT_NE(button, nullptr) << name;
    EXPECT_FALSE(button->isEnabled()) << name;
  }
  form->SetModuleOpener(mcCHES, [](const TModuleCall&) { return true; });
  form->ApplyCommandStates();
  EXPECT_TRUE(ches->isEnabled());
}

TEST_F(Dispatcher, ViewAndWorkplaceMenusWithoutAnOpenFileOfferNothingToClick) {
  for (const char* name : {"btn_view_menu", "btn_aou_menu"}) {
    auto* menu = form->findChild<QMenu*>(QLatin1String(name));
    ASSERT_NE(menu, nullptr) << name;
    // The entries are made when the menu is about to show, so raising the signal by hand fills it
    // without opening a popup. With no file open that leaves one disabled entry whose text tells
    // the user why.
    emit menu->aboutToShow();
    ASSERT_EQ(menu->actions().size(), 1) << name;
    EXPECT_FALSE(menu->actions().front()->isEnabled()) << name;
    EXPECT_FALSE(menu->actions().front()->text().isEmpty()) << name;
  }
}

}  // namespace
