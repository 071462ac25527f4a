// The editable list on a small two-schema table: which commands its options
// show, the edit right asked by every write, supplied rows refused, the
// filter and order dialogs it opens, the usage lines of a deletion check
// and the one-letter list marks.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <boost/json.hpp>
#include <functional>
#include <random>

#include "foundation/error_presenter.h"
#include "foundation/tolva_exception.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/result_table.h"
#include "ui/dialogs/adv_filter_form.h"
#include "ui/controls/edit_btn.h"
#include "ui/lists/edit_list_window.h"
#include "ui/lists/write_refusal.h"
#include "ui/dialogs/filter_panel.h"
#include "ui/dialogs/filter_rule_logic.h"
#include "ui/grid/grid_binder.h"
#include "ui/grid/grid_model.h"
#include "ui/grid/grid_view.h"
#include "ui/controls/label_panel.h"
#include "ui/grid/list_mark.h"
#include "ui/dialogs/message_dialogs.h"
#include "fake_window_services.h"
#include "ui/editor/record_editor.h"
#include "ui_test_support.h"

namespace {

// Opens lists on three rows around the border between supplied and own data: 1999999 is a supplied
// row, 2000000 and 2000001 are the customer's own. Editor calls go to a fake that records them, so
// the tests can check what the list asked for without an editor window.
class EditListTest : public testing::Test {
 protected:
  TFakeWindowServices services_;
  void SetUp() override {
    SetErrorPresenter(&presenter_);
    seeds_ = std::make_unique<TSeedTables>("CZ");
    TAllData& tables = seeds_->Tables();
    for (LoadData ld : {ldLocalIni, ldView, ldProducer}) tables.AddTable(ld);
    table_ = tables.GetObject(ldProducer);
    std::int64_t stamp = 0;
    TUpdateRecordArray actions;
    table_->MergeRows(R"([{"id":1999999,"lang":"CZ","data":{"nazev":"Dodaný výrobce","kod":"D1"}},)"
                      R"({"id":2000000,"lang":"CZ","data":{"nazev":"Vlastní výrobce","kod":"V1"}},)"
                      R"({"id":2000001,"lang":"CZ","data":{"nazev":"Další výrobce","kod":"V2"}}])",
                      stamp, actions, TMergeMode::Insert);
    TColumnsInfo cols = {TestColumn("nazev", "Název"), TestColumn("kod", "Kód")};
    cols.front().Title = "Výrobci";
    cols.front().TableFlag = true;
    table_->SetColumnsInfo(cols);
    SetRights({TUserRight::uRedit, TUserRight::urCiselnik});
    // Notes the call and reports success, so the list carries on as after a real editor.
    services_.editRecord = [this](const TRecordEditorCall& call) {
      calls.push_back(call);
      return true;
    };
  }
  void TearDown() override {
    // The presenter stays attached until the tables are gone, then it is detached because it dies
    // with the fixture.
    seeds_.reset();
    SetErrorPresenter(nullptr);
  }
  // Replaces the whole set of rights and logs the user in as well. A test that wants nobody logged
  // in has to clear Active after this call.
  void SetRights(TUserRights rights) {
    TUser& user = seeds_->Tables().State().User;
    user.Active = true;
    user.UserRights = rights;
  }
  // Opens the list without showing it; the returned pointer owns it. Since the window is not
  // shown, tests ask isHidden for its children unless they call show themselves.
  TFormPtr<TvtEditForm> Open(std::uint16_t options) {
    return TFormPtr<TvtEditForm>(MakeForm<TvtEditForm>(nullptr, table_, nullptr, 0, options));
  }
  // Selects by record ID, so the tests do not depend on the sorting.
  static void Select(TvtEditForm& form, std::int64_t id) { form.Binder()->SelectNode(form.Binder()->NodeOfID(id)); }

  TRecordingPresenter presenter_;
  std::unique_ptr<TSeedTables> seeds_;
  TBasicData* table_ = nullptr;
  // The editor calls in the order they came; tests that look at the first entry clear it
  // beforehand.
  std::vector<TRecordEditorCall> calls;
};

TEST_F(EditListTest, OptionsDecideTheCommandsShown) {
  struct Case {
    std::uint16_t options;
    bool strip;
    std::vector<bool> buttons;  // add, edit, delete, copy (in the strip and the popup)
  };
  // The "only" options add up: eoOnlyDelete with eoOnlyEdit leaves exactly these two commands,
  // while eoNoCopy takes one away from the full set. eoNoEditStrip wins over eoEditStrip and hides
  // the popup commands too.
  const std::vector<Case> cases = {
      {eoEditStrip, true, {true, true, true, true}},
      {eoEditStrip | eoOnlyAdd, true, {true, false, false, false}},
      {eoEditStrip | eoOnlyDelete | eoOnlyEdit, true, {false, true, true, false}},
      {eoEditStrip | eoNoCopy, true, {true, true, true, false}},
      {eoEditStrip | eoNoEditStrip, false, {false, false, false, false}},
      {0, false, {false, false, false, false}},
  };
  const char* names[] = {"btn_add", "btn_edt", "btn_del", "btn_copy"};
  // Positions in the popup, in the order of the names above: the popup has copy (3) before delete
  // (4), the names have them the other way round.
  const int popup[] = {0, 2, 4, 3};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    auto form = Open(c.options);
    ASSERT_TRUE(form->CreateOK());
    // The form is not shown, so isVisible would be false for any child; isHidden tells whether the
    // widget itself was switched off.
    EXPECT_EQ(!form->findChild<QWidget*>(QStringLiteral("PanelEdit"))->isHidden(), c.strip);
    const QList<QAction*> items = form->findChild<QMenu*>(QStringLiteral("vtPopup"))->actions();
    for (int i = 0; i < 4; ++i) {
      // Without the strip its buttons cannot be seen anyway, so their own state is left out; the
      // popup items are checked in both cases.
      if (c.strip) {
        EXPECT_EQ(!form->findChild<QWidget*>(QLatin1String(names[i]))->isHidden(), c.buttons[i]) << names[i];
      }
      EXPECT_EQ(items[popup[i]]->isVisible(), c.buttons[i]) << names[i];
    }
    EXPECT_FALSE(items.back()->isVisible());  // "select" only in check mode
  }
  // One checked row with $0080 even though the table allows several; $0040 several.
  EXPECT_FALSE(Open(eoCheckMode | eoSingleCheck)->Binder()->MultiCheck());
  EXPECT_TRUE(Open(eoCheckMode | eoMultiCheck)->Binder()->MultiCheck());
  EXPECT_NE(Open(eoFilter)->findChild<QPushButton*>(QStringLiteral("btn_filter2")), nullptr);
  EXPECT_EQ(Open(0)->findChild<QPushButton*>(QStringLiteral("btn_filter2")), nullptr);
}

TEST_F(EditListTest, WritesAskForTheRightAndSuppliedRowsOpenReadOnly) {
  auto form = Open(eoEditStrip);
  // EditRecord tells the command by the sender it gets, so the tests pass the buttons themselves:
  // with btn_add it asks for a new record, with btn_edt for the selected one.
  QObject* edit = form->findChild<QObject*>(QStringLiteral("btn_edt"));
  QObject* add = form->findChild<QObject*>(QStringLiteral("btn_add"));
  int copies = 0;
  // Counts the copies that get through to the services; a refused copy must not arrive here.
  services_.copyRecord = [&copies](TBasicData*, std::int64_t, QWidget*) { ++copies; };
  const auto enabled = [&form](const char* name) { return form->findChild<QWidget*>(QLatin1String(name))->isEnabled(); };

  // Without the right to write the code list (editing the register is not
  // enough): the changing commands are off, saying why; a row still opens, to be read.
  SetRights({TUserRight::uRedit, TUserRight::urReport});
  // An own row, so the refusals that follow come from the missing right and not from the row being
  // a supplied one.
  Select(*form, 2000000);
  form->show();
  for (const char* name : {"btn_add", "btn_edt", "btn_del", "btn_copy"}) {
    EXPECT_FALSE(enabled(name)) << name;
    EXPECT_FALSE(form->findChild<QWidget*>(QLatin1String(name))->toolTip().isEmpty()) << name;
  }
  form->EditRecord(add);
  form->CopyRecord();
  form->DeleteRecord(nullptr);
  EXPECT_EQ(copies, 0);
  // One message for each of the three refused commands: add, copy and delete.
  EXPECT_EQ(presenter_.shown.size(), 3u);
  // Editing is not refused here: the call goes out, with the flag that lets the editor show the
  // row without changing it.
  form->EditRecord(edit);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_TRUE(calls.front().flags & EditorFlag::efShowIfRefused) << "the editor shows it read-only";

  // The rights change while the list is open; the buttons are checked after the next selection,
  // which brings them up to date.
  SetRights({TUserRight::uRedit, TUserRight::urCiselnik});
  presenter_.shown.clear();
  struct Case {
    std::int64_t selected;
    QObject* sender;
    std::int64_t id;
    bool rowCommands;  // delete on: the row is the customer's own (edit is on for both, shared rows read-only)
  };
  // Row 1999999 opens for editing but has delete off, 2000000 has both. Adding passes the ID -1
  // whatever row is selected, so the third case gets -1 although 1999999 is selected.
  for (const Case& c : {Case{1999999, edit, 1999999, false}, Case{2000000, edit, 2000000, true},
                        Case{1999999, add, -1, false}}) {
    SCOPED_TRACE(c.selected);
    calls.clear();
    Select(*form, c.selected);
    EXPECT_TRUE(enabled("btn_add"));
    EXPECT_TRUE(enabled("btn_edt"));
    EXPECT_EQ(enabled("btn_del"), c.rowCommands);
    form->EditRecord(c.sender);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(presenter_.shown.empty());
    EXPECT_EQ(calls.front().id, c.id);
    EXPECT_EQ(calls.front().table, table_);
  }
  // A supplied row cannot be deleted.
  presenter_.shown.clear();
  Select(*form, 1999999);
  form->DeleteRecord(nullptr);
  EXPECT_EQ(presenter_.shown.size(), 1u);
  Select(*form, 2000001);
  form->CopyRecord();
  EXPECT_EQ(copies, 1);
  // After refused and completed commands alike, the list must not be left marked as busy.
  EXPECT_FALSE(form->Busy());
}

// Upravit and Return on a row open what the user may open: his own rows to
// change, a shared row read-only (the editor says why); without the right to
// write the table, or with nobody logged in, Upravit is off with the reason
// while Return opens the row as a double click does (read-only: the keys reach
// what the mouse reaches). A pick list (check mode) keeps Return for its Ok.
TEST_F(EditListTest, UpravitAndReturnOpenOwnRowsAndSharedRowsReadOnly) {
  struct Case {
    const char* what;
    bool loggedIn;
    TUserRights rights;
    std::int64_t row;
    bool pickList;
    bool editOn;
    bool deleteOn;
    bool returnOpens;
  };
  // Both sets may edit the register; they differ in urCiselnik, the right that writing this table
  // needs.
  const TUserRights writer{TUserRight::uRedit, TUserRight::urCiselnik};
  const TUserRights reader{TUserRight::uRedit, TUserRight::urReport};
  const Case cases[] = {
      {"own row", true, writer, 2000000, false, true, true, true},
      {"shared row", true, writer, 1999999, false, true, false, true},
      {"own row, pick list", true, writer, 2000000, true, true, true, false},
      {"shared row, pick list", true, writer, 1999999, true, true, false, false},
      {"without the right, own row", true, reader, 2000000, false, false, false, true},
      {"without the right, shared row", true, reader, 1999999, false, false, false, true},
      {"nobody logged in", false, writer, 2000000, false, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetRights(c.rights);
    // Comes after SetRights, which logs the user in. The last case has the writer's rights, so the
    // missing login alone must switch the commands off.
    seeds_->Tables().State().User.Active = c.loggedIn;
    auto form = Open(c.pickList ? eoEditStrip | eoCheckMode : eoEditStrip);
    form->show();
    // The focus check for the pick lists needs an active window, as hasFocus is false in an
    // inactive one.
    QApplication::setActiveWindow(form.get());
    Select(*form, c.row);
    auto* edit = form->findChild<QWidget*>(QStringLiteral("btn_edt"));
    auto* del = form->findChild<QWidget*>(QStringLiteral("btn_del"));
    EXPECT_EQ(edit->isEnabled(), c.editOn);
    EXPECT_EQ(del->isEnabled(), c.deleteOn);
    // A refused change says why, also on an Upravit that opens read-only.
    const QString why = WriteRefusal(*table_, c.row);
    if (!why.isEmpty()) {
      EXPECT_EQ(edit->toolTip(), why);
    }

    calls.clear();
    form->Tree()->setFocus();
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // The key goes straight to the tree, whichever window the desktop gives the keyboard to; the
    // events are processed afterwards so that an opening that was only queued happens before the
    // count.
    QApplication::sendEvent(form->Tree(), &key);
    QApplication::processEvents();
    ASSERT_EQ(calls.size(), c.returnOpens ? 1u : 0u);
    if (c.returnOpens) {
      EXPECT_EQ(calls.front().id, c.row);
      // Return is passed on under the name of the edit button, so the editor cannot tell it from a
      // click on it.
      EXPECT_EQ(calls.front().command, "btn_edt");
      EXPECT_TRUE(calls.front().flags & EditorFlag::efShowIfRefused) << "the editor decides what is read-only";
    } else {
      // In a pick list Return opens no editor but moves the focus to Ok.
      EXPECT_TRUE(form->findChild<QWidget*>(QStringLiteral("btn_ok"))->hasFocus());
    }
  }
}

TEST_F(EditListTest, FilterAndOrderDialogsChangeTheList) {
  auto form = Open(eoFilter | eoCheckMode | eoMultiCheck);
  TFilterRecords applied;
  // Takes the rules the list hands over, so they can be checked here without being applied to the
  // table.
  services_.applyFilters = [&applied](TBasicData*, const TFilterRecords& rules) { applied = rules; };
  // The runner replaces the modal run of the dialog: it fills the dialog in, presses Ok and
  // returns the result at once, so no event loop is needed.
  form->SetFilterDialogRunner([](TAdvFilterForm& dialog) {
    QFrame* row = dialog.Panel()->RowsByTop().front();
    QComboBox* column = dialog.Panel()->RowCombo(row, ftColumn);
    column->setCurrentIndex(column->findText(QStringLiteral("Název")));
    qobject_cast<TEditBtn*>(TFilterPanel::RowControl(row, ftValue))->setText(QStringLiteral("vlastní"));
    dialog.OkClick();
    return dialog.ModalResult();
  });
  form->FilterClick();
  ASSERT_EQ(applied.size(), 1u);
  // The rule carries the text without the accent, while the strip below still shows it as it was
  // typed.
  EXPECT_EQ(applied.front().Text, "vlastni");
  auto* strip = form->findChild<TLabelPanel*>(QStringLiteral("PanelFilter"));
  EXPECT_FALSE(strip->isHidden());
  EXPECT_EQ(strip->text(), QStringLiteral("Filtr: Název obsahuje \"vlastní\""));

  // Ordering needs two checked rows; the dialog's order becomes the binder's.
  TVgWrap* wrap = form->Binder();
  int opened = 0;
  form->SetFilterDialogRunner([&opened](TAdvFilterForm& dialog) {
    ++opened;
    TFilterPanel* panel = dialog.Panel();
    panel->SetDragRow(panel->RowsByTop().front());
    // Drops the dragged first row 5 pixels below the bottom of the last one, which puts it at the
    // end; with two rows that swaps them.
    panel->RowDragDrop(panel->RowsByTop().back()->geometry().bottom() + 5);
    dialog.OkClick();
    return dialog.ModalResult();
  });
  wrap->RequestCheck(wrap->NodeOfID(2000000), Qt::Checked);
  form->OrderChecked();
  // With one checked row there is nothing to order, so the dialog must not have opened.
  EXPECT_EQ(opened, 0);
  wrap->RequestCheck(wrap->NodeOfID(2000001), Qt::Checked);
  std::vector<std::int64_t> before;
  // The order before the dialog is read and not assumed, because the expected result is just its
  // reverse.
  form->VTGetValues()->GetIDs(before);
  ASSERT_EQ(before.size(), 2u);
  form->OrderChecked();
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(wrap->CheckedOrder(), (std::vector<std::int64_t>{before[1], before[0]}));
}

TEST_F(EditListTest, SortCommandOfTheSearchPopupSortsByTheDialogsRules) {
  auto form = Open(eoEditStrip);
  QAction* sort = form->SearchPopup()->findChild<QAction*>(QStringLiteral("popup_sort"));
  ASSERT_NE(sort, nullptr);
  ASSERT_TRUE(sort->isEnabled());
  // No runner is set here, so the command runs the real modal dialog and trigger returns when that
  // has closed; the callback has to be in place before.
  WhenModalShows([](QWidget* window) {
    auto* dialog = qobject_cast<TAdvFilterForm*>(window);
    ASSERT_NE(dialog, nullptr);
    QFrame* row = dialog->Panel()->RowsByTop().front();
    QComboBox* column = dialog->Panel()->RowCombo(row, ftColumn);
    column->setCurrentIndex(column->findText(QStringLiteral("Kód")));
    // The second entry of the value box means descending; it arrives as direction 1 in the sort
    // rules checked below.
    dialog->Panel()->RowCombo(row, ftValue)->setCurrentIndex(1);
    dialog->OkClick();
  });
  sort->trigger();
  ASSERT_EQ(form->Binder()->ExtendedSort().size(), 1u);
  EXPECT_EQ(form->Binder()->ExtendedSort().front().column, 1);
  EXPECT_EQ(form->Binder()->ExtendedSort().front().direction, 1);
  TGridModel* model = form->Binder()->Model();
  // Column 1 holds the codes D1, V1 and V2, so V2 comes first when they are sorted descending.
  EXPECT_EQ(model->CellText(model->TableRowOf(0), 1), "V2");  // codes descending
}

// The list closes (and frees its dialog with it) while one of its dialogs
// runs: nothing is freed twice and nothing of the list is touched after.
TEST_F(EditListTest, ListClosedWhileItsDialogRuns) {
  const std::vector<std::pair<const char*, std::function<void(TvtEditForm&)>>> cases = {
      {"sort", [](TvtEditForm& form) { form.SearchPopup()->findChild<QAction*>(QStringLiteral("popup_sort"))->trigger(); }},
      {"filter", [](TvtEditForm& form) { form.FilterClick(); }},
      {"order",
       [](TvtEditForm& form) {
         // Ordering opens its dialog with at least two checked rows; with fewer the callback would
         // never run.
         form.Binder()->RequestCheck(form.Binder()->NodeOfID(2000000), Qt::Checked);
         form.Binder()->RequestCheck(form.Binder()->NodeOfID(2000001), Qt::Checked);
         form.OrderChecked();
       }},
  };
  for (const auto& [name, open] : cases) {
    SCOPED_TRACE(name);
    auto form = Open(eoEditStrip);
    bool shown = false;
    WhenModalShows([&](QWidget* dialog) {
      // Read before the reset, because the dialog is destroyed together with the list and may not
      // be touched after it.
      shown = qobject_cast<TAdvFilterForm*>(dialog) != nullptr;
      form.reset();
    });
    // The list is gone when this returns, so the checks below use the flag and the pointer but
    // nothing inside the list. The flag proves that a dialog did open.
    open(*form);
    EXPECT_TRUE(shown);
    EXPECT_FALSE(form);
  }
}

TEST(EditListLogic, UsageLinesOfADeletionCheck) {
  std::string data = "[";
  // The usages are JSON text held in a string member of the answer, so they are built as text here
  // and escaped when the answer is serialized.
  for (int i = 1; i <= 12; ++i) data += std::string(i > 1 ? "," : "") + R"({"n":"Soubor )" + std::to_string(i) + R"(","prod_id":"P)" + std::to_string(i) + "\"}";
  data += "]";
  boost::json::object answer{{"Count", 12}, {"Data", data}};
  const auto usage = UsageOfFindAnswer("[" + boost::json::serialize(answer) + "]");
  ASSERT_TRUE(usage);
  // rfind with position 0 tests for a beginning: the result is 0 if the text starts with that
  // line.
  EXPECT_EQ(usage->rfind("Soubor 1, P1\n", 0), 0u);
  // Eight usages are listed and the rest is counted: 12 - 8 = 4.
  EXPECT_NE(usage->find("Soubor 8, P8\n... (4)"), std::string::npos);
  EXPECT_EQ(usage->find("Soubor 9"), std::string::npos);
  // No usage gives an empty string, an unreadable answer gives no value at all; a caller has to
  // keep the two apart, because the second does not say that the row is unused.
  EXPECT_EQ(UsageOfFindAnswer(R"({"Count":0})"), std::string());
  EXPECT_FALSE(UsageOfFindAnswer("not json"));
  EXPECT_EQ(EditorFlagsFor(ldLegislativa, 0), 33);
  EXPECT_EQ(EditorFlagsFor(ldMSDSMixture, 0x80), 128);
  EXPECT_EQ(EditorFlagsFor(ldProducer, 0), 0);
}

TEST(EditListLogic, WorkplaceUseOfTheRegisterRows) {
  struct Case {
    const char* aou;
    std::vector<std::int64_t> ids;
  };
  // In a list of pairs the first number of each pair is the workplace, so [[5,10],[7,2]] gives 5
  // and 7. Numbers in quotes, a list with semicolons and a single number are read as well; empty
  // or broken text gives no IDs.
  for (const Case& c : {Case{"[[5,10],[7,2]]", {5, 7}}, Case{"[5,\"7\"]", {5, 7}}, Case{"5;7", {5, 7}},
                        Case{"5", {5}}, Case{"", {}}, Case{"[[", {}}}) {
    SCOPED_TRACE(c.aou);
    EXPECT_EQ(WorkplaceIDs(c.aou), c.ids);
  }
  std::vector<std::int64_t> ids;
  std::vector<std::vector<std::optional<std::string>>> cells;
  for (int i = 1; i <= 11; ++i) {
    ids.push_back(i);
    cells.push_back({"5;9", "P" + std::to_string(i), "Výrobek " + std::to_string(i)});
  }
  auto rows = TSQLTolvaTableDB::CreateForRows({"aou", "prod_id", "nazev_prod"}, ids, cells);
  // Starts as the opposite of the expected answer, so the call has to write it.
  bool only = true;
  const std::string usage = WorkplaceUse(*rows, 5, only);
  // All 11 rows name workplace 9 beside 5, so none depends on 5 alone. Eight are listed, and the
  // other 3 are counted.
  EXPECT_FALSE(only);
  EXPECT_EQ(usage.rfind("P1, Výrobek 1\n", 0), 0u);
  EXPECT_NE(usage.find("P8, Výrobek 8\n... (3)"), std::string::npos);
  // A row with this workplace alone: deletion refused naming that row.
  cells[9][0] = "[[9,1]]";
  rows = TSQLTolvaTableDB::CreateForRows({"aou", "prod_id", "nazev_prod"}, ids, cells);
  EXPECT_EQ(WorkplaceUse(*rows, 9, only), "P10, Výrobek 10");
  EXPECT_TRUE(only);
}

TEST(EditListLogic, ListMarksAreFreeAndGiveUpWhenAllAreTaken) {
  // A fixed seed makes the draws the same in each run.
  std::mt19937 engine(7);
  // Gives an index from 0 to n - 1, so n has to be at least 1.
  const auto draw = [&engine](int n) { return std::uniform_int_distribution<int>(0, n - 1)(engine); };
  std::vector<std::string> upper, lower;
  for (char c = 'A'; c <= 'Z'; ++c)
    if (c != 'Q' && c != 'C' && c != 'D') upper.push_back(std::string(1, c));
  // The small marks come from letters and digits together; with all taken but 7, that digit is the
  // single one left.
  for (char c = 'a'; c <= 'z'; ++c) lower.push_back(std::string(1, c));
  for (char c = '0'; c <= '9'; ++c)
    if (c != '7') lower.push_back(std::string(1, c));
  // The mark is drawn at random, so one good answer could be luck; twenty draws have to hit the
  // free mark each time.
  for (int i = 0; i < 20; ++i) {
    // "C" and "D" name list kinds: never given out even when free.
    EXPECT_EQ(GenerateListMark(true, upper, draw), "Q");
    EXPECT_EQ(GenerateListMark(false, lower, draw), "7");
  }
  // From here on both sets are used up. "C" and "D" are still missing from the upper list, yet the
  // function must give up and not hand them out.
  upper.push_back("Q");
  lower.push_back("7");
  for (bool upperCase : {true, false}) {
    try {
      GenerateListMark(upperCase, upperCase ? upper : lower, draw);
      // Reached when no exception came. The failure is not fatal, so the other letter case is
      // still tried.
      ADD_FAILURE() << "no mark is free";
    } catch (const ETolvaException& e) {
      EXPECT_EQ(e.Code(), static_cast<int>(TError::Err_invalid_value));
    }
  }
}

}  // namespace

namespace {

// The dialog in each mode and the editable list, in Czech and English.
TEST(EditListScreens, DialogModesAndTheListInBothLanguages) {
  TRecordingPresenter presenter;
  SetErrorPresenter(&presenter);
  for (const char* language : {"CZ", "EN"}) {
    TSeedTables seeds(language);
    TAllData& tables = seeds.Tables();
    for (LoadData ld : {ldLocalIni, ldView, ldProducer}) tables.AddTable(ld);
    seeds.PutSeedFile(ldTableInfo, "tableinfo.json");
    seeds.PutSeedFile(ldTableInfo, "tableinfo.lists.json");
    TBasicData* table = tables.GetObject(ldProducer);
    std::int64_t stamp = 0;
    TUpdateRecordArray actions;
    table->MergeRows(R"([{"id":2000000,"lang":"A","data":{"nazev":"Chemie Brno","kod":"CB","pocet":"12,5","datum":"2024-03-15"}},)"
                     R"({"id":2000001,"lang":"A","data":{"nazev":"Lak a barva","kod":"LB","pocet":"3","datum":"2023-11-02"}}])",
                     stamp, actions, TMergeMode::Insert);
    const bool cz = std::string(language) == "CZ";
    TColumnInfo name = TestColumn("nazev", cz ? "Název" : "Name"), code = TestColumn("kod", cz ? "Kód" : "Code"),
                count = TestColumn("pocet", cz ? "Počet" : "Count"), date = TestColumn("datum", cz ? "Datum" : "Date");
    count.TypeCode = 4;
    date.TypeCode = 9;
    TColumnsInfo cols = {name, code, count, date};
    cols.front().Title = cz ? "Výrobci" : "Producers";
    table->SetColumnsInfo(cols);
    const QString suffix = QLatin1Char('_') + QString::fromLatin1(language).toLower();
    // Shows the window just for the picture; the events in between let it lay itself out first.
    // The language suffix, such as "_cz", keeps the two passes from sharing a file name.
    const auto save = [&suffix](QWidget* w, const char* name) {
      w->show();
      QApplication::processEvents();
      ShootAndCheck(w, QLatin1String(name) + suffix + QStringLiteral(".png"));
      w->hide();
    };
    // The rows for the order dialog. Declared outside the loop because the dialogs get a plain
    // pointer to them.
    auto rows = TSQLTolvaTableDB::CreateForRows({"kod", "nazev"}, {1, 2, 3},
                                                {{"CB", "Chemie Brno"}, {"LB", "Lak a barva"}, {"OL", "Olej"}});
    // The mode is also the index into the picture names below, so these constants have to stay 0
    // to 3 in the order of that array.
    for (int mode : {afSort, afView, afFilter, afOrder}) {
      TAdvFilterArg arg;
      arg.orderTable = rows.get();
      TFormPtr<TAdvFilterForm> form(MakeForm<TAdvFilterForm>(nullptr, -1, std::string(), arg, mode,
                                                                    mode == afView ? nullptr : table));
      TFilterPanel* panel = form->Panel();
      if (mode != afOrder) {
        QFrame* row = panel->RowsByTop().front();
        QComboBox* column = panel->RowCombo(row, ftColumn);
        // The view mode gets no table and picks its columns by position; the other modes find them
        // by caption, which differs between the languages.
        column->setCurrentIndex(mode == afView ? 0 : column->findText(count.Caption.c_str()));
        // The button of the first row adds another one, which is then the last from the top.
        panel->AddRowClick(TFilterPanel::RowControl(row, ftAdd));
        QFrame* second = panel->RowsByTop().back();
        QComboBox* c2 = panel->RowCombo(second, ftColumn);
        c2->setCurrentIndex(mode == afView ? 1 : c2->findText(QString::fromStdString(date.Caption)));
        if (mode == afFilter) {
          TFilterPanel::SelectByValue(panel->RowCombo(row, ftOperation), foInRange);
          auto* value = qobject_cast<TEditBtn*>(TFilterPanel::RowControl(row, ftValue));
          value->setText(QStringLiteral("1,5-10"));
          // The range has to stay in the edit as it was set before the picture is taken.
          EXPECT_EQ(value->text(), QStringLiteral("1,5-10"));
        }
        if (mode == afView) panel->NameEdit()->setText(QStringLiteral("Sklad"));
      }
      const char* names[] = {"filter_dialog_sort", "filter_dialog_view", "filter_dialog_filter", "filter_dialog_order"};
      save(form.get(), names[mode]);
    }
    TFormPtr<TvtEditForm> list(MakeForm<TvtEditForm>(nullptr, table, nullptr, 0,
                                                            eoEditStrip | eoCheckMode | eoMultiCheck | eoFilter));
    // A fixed size keeps the picture the same size in both languages.
    list->resize(900, 500);
    save(list.get(), "edit_list");
  }
  // The message is evaluated on failure alone, when there is at least one entry, so front is not
  // called on an empty list.
  EXPECT_TRUE(presenter.shown.empty()) << presenter.shown.front();
  // The presenter is a local object here, so it is detached before it goes out of scope.
  SetErrorPresenter(nullptr);
}

}  // namespace
