// The editable list as the edit-form pool hands it out: a lookup of the
// record editor picks a row through the pool, a kept list is reset after
// use and re-bound for its next opener, and a list embedded in a panel.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <boost/json.hpp>

#include "foundation/error_presenter.h"
#include "store/basic_data.h"
#include "store/column_queries.h"
#include "store/result_table.h"
#include "ui/control_registry.h"
#include "ui/controls/edit_btn.h"
#include "ui/lists/edit_form_pool.h"
#include "ui/lists/edit_list_pooling.h"
#include "ui/lists/edit_list_window.h"
#include "ui/grid/grid_binder.h"
#include "ui/grid/grid_model.h"
#include "ui/dialogs/message_dialogs.h"
#include "ui/editor/record_editor.h"
#include "ui/window_placement.h"
#include "register_list_fixture.h"
#include "fake_window_services.h"
#include "ui_test_support.h"

namespace {

// The rows' IDs, sorted.
std::vector<std::int64_t> IDsOf(const TSQLTolvaTableDB* table) {
  std::vector<std::int64_t> ids;
  // A null table counts as no rows, so a list with nothing to return compares equal to an empty
  // vector.
  if (table) table->GetIDs(ids);
  // Sorting makes the result independent of the order the table reports, so tests can compare it
  // with an ascending literal.
  std::sort(ids.begin(), ids.end());
  return ids;
}

// The IDs are copied out, so the result does not depend on how long the returned table lives.
std::vector<std::int64_t> Checked(const TvtEditForm& list) { return IDsOf(list.VTGetValues().get()); }

// Counts through the application's widgets and not through the pool, so hidden and parentless
// lists are found too, and a list the pool has dropped without destroying it still shows up.
int LiveLists() {
  int n = 0;
  for (QWidget* w : QApplication::allWidgets()) n += qobject_cast<TvtEditForm*>(w) ? 1 : 0;
  return n;
}

void SavePng(QWidget* w, const QString& name) {
  // Pending layout and show events run first; otherwise the picture could catch a window that is
  // not laid out yet.
  QApplication::processEvents();
  ShootAndCheck(w, name + QStringLiteral(".png"));
}

// The producers of the seed (IDs 1 to 7) as a list table, and the lists made by the pool.
class PooledEditList : public testing::Test {
 protected:
  TFakeWindowServices services_;
  void SetUp() override { Load("CZ"); }
  // Also called again in the middle of a test to change the language. Everything taken from the
  // old tables, producers_ included, is invalid after the reset and is fetched anew here.
  void Load(const std::string& language) {
    SetErrorPresenter(&presenter_);
    // Destroys the old tables before the new ones are built; the assignment alone would build
    // first and destroy afterwards, with both sets alive for a moment.
    seeds_.reset();
    seeds_ = std::make_unique<TSeedTables>(language);
    TAllData& tables = seeds_->Tables();
    for (LoadData ld : {ldLocalIni, ldView, ldTableInfo}) tables.AddTable(ld);
    seeds_->PutSeedFile(ldLang, "languages.json");
    PutSeed(tables, ldProducer, "producer", language);
    producers_ = tables.GetObject(ldProducer);
    const bool cz = language == "CZ";
    TColumnsInfo cols = {TestColumn("vyrobce", cz ? "Výrobce" : "Producer"), TestColumn("city", cz ? "Město" : "City")};
    cols.front().Title = cz ? "Výrobci" : "Producers";
    producers_->SetColumnsInfo(cols);
    TUser& user = tables.State().User;
    user.Active = true;
    // Writing the producers asks for urCiselnik and an active user; without them the list would
    // switch its changing commands off.
    user.UserRights = {TUserRight::uRedit, TUserRight::urCiselnik};
    // The pool gets its lists from this function, which is what the cast in ListOf relies on.
    services_.makeListForm = MakePooledEditList;
  }
  void TearDown() override {
    // The order matters: lists left in the pool work on the tables and go first, then the tables,
    // and the presenter is detached last so that it is still there for messages shown on the way.
    FormPool().Clear();
    seeds_.reset();
    SetErrorPresenter(nullptr);
  }
  std::unique_ptr<TSQLTolvaTableDB> Result(std::vector<std::int64_t> ids) {
    // One cell per ID, all with the same text, because the tests care about the IDs alone: {2, 3}
    // gives two rows, an empty vector a table without rows.
    std::vector<std::vector<std::optional<std::string>>> cells(ids.size(), {std::string("x")});
    return TSQLTolvaTableDB::CreateForRows({"vyrobce"}, ids, cells);
  }
  static TvtEditForm* ListOf(IPooledListForm* form) {
    // The cast is unchecked and holds because Load installs MakePooledEditList as the maker; null
    // stays null, so a test can assert on the result.
    return form ? static_cast<TPooledEditList*>(form)->Form() : nullptr;
  }
  static void Check(TvtEditForm& list, std::int64_t id) {
    // Finds the row by its ID and not by its position, so the tests do not depend on how the list
    // is sorted.
    list.Binder()->RequestCheck(list.Binder()->NodeOfID(id), Qt::Checked);
  }
  static void Click(QWidget* window, const char* button) {
    window->findChild<QPushButton*>(QLatin1String(button))->click();
  }

  TRecordingPresenter presenter_;
  std::unique_ptr<TSeedTables> seeds_;
  // Belongs to the tables in seeds_, not to the fixture; a reload replaces it.
  TBasicData* producers_ = nullptr;
};

// --- a lookup of the record editor

class EditorLookup : public PooledEditList {
 protected:
  void SetUp() override {
    PooledEditList::SetUp();
    TAllData& tables = seeds_->Tables();
    tables.AddTable(ldDistributor);
    distributors_ = tables.GetObject(ldDistributor);
    TColumnInfo name = TestColumn("n", "Název", 1), producer = TestColumn("producer_id", "Výrobce", 3);
    name.MaxLength = producer.MaxLength = 100;
    // Kept because the merge below replaces the columns Load gave the producers; they are put back
    // afterwards.
    const TColumnsInfo producerColumns = producers_->ColumnsInfo();
    // The template gives a new record its first values: producer_id [2] is why the edit starts
    // with producer 2 and why the first lookup opens with that row checked.
    const boost::json::object templ{{"n", "Lak a barva"}, {"producer_id", boost::json::array{2}}};
    std::int64_t stamp = 0;
    TUpdateRecordArray actions;
    tables.GetObject(ldTableInfo)->MergeRows(
        boost::json::serialize(boost::json::array{boost::json::object{
            {"id", 990}, {"data", boost::json::object{{"n", distributors_->TableName()}, {"template", templ}}}}}),
        stamp, actions, TMergeMode::Insert);
    // After the merge: a merged definition reloads every table's columns.
    distributors_->SetColumnsInfo({name, producer});
    producers_->SetColumnsInfo(producerColumns);
    editor_ = std::make_unique<TvtEditDetailForm>(nullptr, 0, distributors_, QStringLiteral("Distributor"), "demo", -1);
    // A fatal failure in SetUp keeps the test body from running, so the tests can use editor_ and
    // pick_ unchecked. TearDown runs all the same and copes with a null editor.
    ASSERT_TRUE(editor_->Loaded());
    editor_->show();
    pick_ = qobject_cast<TEditBtn*>(editor_->ControlOf("producer_id"));
    ASSERT_NE(pick_, nullptr);
  }
  void TearDown() override {
    // The editor works on distributors_, which belongs to the tables the base class frees, so it
    // has to go first.
    editor_.reset();
    PooledEditList::TearDown();
  }
  // Looks the entry up on each call instead of keeping a reference, so a test reads its state as
  // it is after the click.
  TControlData& Entry() const { return *AllControls().GetObject(pick_); }

  TBasicData* distributors_ = nullptr;
  std::unique_ptr<TvtEditDetailForm> editor_;
  TEditBtn* pick_ = nullptr;
};

TEST_F(EditorLookup, PickedRowGoesBackIntoTheEditThroughThePool) {
  EXPECT_EQ(pick_->text(), QStringLiteral("Moravská chemie s.r.o."));
  std::vector<std::int64_t> checkedWhenShown;
  bool pooled = false;
  // Has to be in place before the click: the click returns when the modal list has closed, so
  // everything done with the list happens in this callback.
  WhenModalShows([&](QWidget* dialog) {
    auto* list = qobject_cast<TvtEditForm*>(dialog);
    ASSERT_NE(list, nullptr);
    // Asked while the list is open, because the pool frees it on return and the pointer is dead
    // after that.
    pooled = FormPool().Contains(list);
    checkedWhenShown = Checked(*list);
    // The lookup takes one row, so checking 3 replaces the check on 2: the value goes from [2] to
    // [3] and not to [2,3].
    Check(*list, 3);
    SavePng(list, QStringLiteral("lookup_from_editor_cz"));
    Click(list, "btn_ok");
  });
  pick_->Button()->click();
  EXPECT_TRUE(pooled);
  EXPECT_EQ(checkedWhenShown, (std::vector<std::int64_t>{2}));
  EXPECT_EQ(Entry().ResultCode, 1);
  EXPECT_EQ(Entry().Value, "[3]");
  EXPECT_EQ(pick_->text(), QStringLiteral("Labora Brno s.r.o."));
  EXPECT_TRUE(editor_->Modified());
  // The program's pool frees every list handed back.
  EXPECT_EQ(FormPool().Count(), 0);
  EXPECT_EQ(LiveLists(), 0);

  // Cancel leaves value and text as they were.
  WhenModalShows([&](QWidget* dialog) {
    // Checking row 5 gives Cancel a changed selection to discard; the value has to stay at the [3]
    // of the first pick.
    Check(*qobject_cast<TvtEditForm*>(dialog), 5);
    Click(dialog, "btn_cancel");
  });
  pick_->Button()->click();
  EXPECT_EQ(Entry().ResultCode, 2);
  EXPECT_EQ(Entry().Value, "[3]");
  EXPECT_EQ(pick_->text(), QStringLiteral("Labora Brno s.r.o."));
  EXPECT_EQ(LiveLists(), 0);
}

TEST_F(EditorLookup, ListOfTheTableAlreadyShowingIsLeftAloneAndASecondOneServesThePick) {
  auto mine = Result({6});
  IPooledListForm* showing = FormPool().GetForm(nullptr, producers_, eoCheckMode, 0, mine.get());
  ASSERT_NE(showing, nullptr);
  // A QPointer turns null when its list is destroyed, which the checks further down use to tell a
  // kept list from a freed one.
  QPointer<TvtEditForm> first = ListOf(showing);
  first->show();
  // Used for its address alone, as that list is gone after the click. The first list is alive
  // throughout, so equal addresses could only mean the same list.
  QWidget* served = nullptr;
  WhenModalShows([&](QWidget* dialog) {
    served = dialog;
    Check(*qobject_cast<TvtEditForm*>(dialog), 4);
    Click(dialog, "btn_ok");
  });
  pick_->Button()->click();
  EXPECT_NE(served, first.data());
  EXPECT_EQ(Entry().Value, "[4]");
  // The showing list kept its own check and stays; the second one is gone.
  ASSERT_TRUE(first);
  EXPECT_EQ(Checked(*first), (std::vector<std::int64_t>{6}));
  EXPECT_EQ(LiveLists(), 1);
  // A showing list is in use, so it is closed before it is handed back; the release then frees it.
  first->close();
  FormPool().Release(first);
  EXPECT_FALSE(first);
}

TEST_F(EditorLookup, BeforeLookupThatRefusesOpensNoList) {
  // The refusal is the 0 written to Accepted during the click; the value then stays at the [2]
  // from the template.
  Entry().OnBeforeLookup = [this](QObject*) { Entry().Accepted = 0; };
  // A list would open inside the click; whatever the click queued runs before the check.
  pick_->Button()->click();
  QCoreApplication::processEvents();
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_EQ(LiveLists(), 0);
  EXPECT_EQ(Entry().Value, "[2]");
}

TEST_F(EditorLookup, ThePickCallbackGetsTheListWindowThatShows) {
  QObject* handed = nullptr;
  bool isList = false;
  Entry().OnPick = [&](QObject* list) {
    handed = list;
    // The cast needs a living window and is done inside the callback; after the click the pointer
    // is good for comparing only.
    isList = qobject_cast<TvtForm*>(list) != nullptr;
  };
  QWidget* served = nullptr;
  WhenModalShows([&](QWidget* dialog) {
    served = dialog;
    Click(dialog, "btn_cancel");
  });
  pick_->Button()->click();
  ASSERT_NE(served, nullptr);
  EXPECT_EQ(handed, served) << "the list window, not the edit that asked";
  EXPECT_TRUE(isList);
}

// --- a pool that keeps its lists

TEST_F(PooledEditList, KeptListIsResetAfterUseAndReboundForTheNextOpener) {
  // This pool keeps its lists and is local to the test, so it is destroyed before TearDown frees
  // the tables its lists work on.
  TVTFormList pool(true);
  // Fixed here so that the row limit alone decides whether a list is kept.
  pool.LowMemory = false;
  pool.RowLimit = 7;  // the seed's producers
  auto first = Result({1});
  IPooledListForm* form = pool.GetForm(nullptr, producers_, eoCheckMode | eoMultiCheck, 0, first.get());
  QPointer<TvtEditForm> list = ListOf(form);
  ASSERT_TRUE(list);
  EXPECT_EQ(Checked(*list), (std::vector<std::int64_t>{1}));
  ASSERT_TRUE(form->PoolCanPick());

  WhenModalShows([&](QWidget*) {
    // The search text and the check on row 4 are the leftovers the reset has to remove before the
    // next opener sees the list.
    list->SearchEdit()->setText(QStringLiteral("a.s."));
    Check(*list, 4);
    Click(list, "btn_ok");
  });
  EXPECT_EQ(form->PoolShowModal(), mrOk);
  EXPECT_EQ(IDsOf(form->PoolChosenRows().get()), (std::vector<std::int64_t>{1, 4}));
  // Closed and kept: the reset waits 300 ms.
  EXPECT_TRUE(list->RefreshPending);
  ASSERT_NE(list->RequeryTimer(), nullptr);
  EXPECT_TRUE(list->RequeryTimer()->isActive());
  // Release returns -1 for a list it keeps and 0 for one it frees. Seven rows reach the limit of
  // 7, so the list stays; with the limit at 8 below, they do not.
  EXPECT_EQ(pool.Release(list), -1);
  ASSERT_TRUE(list);

  // The next opener waits for the reset and gets its own rows checked.
  auto second = Result({2, 3});
  // The same form comes back, re-bound instead of made anew, and the extra flags 0x200 replace the
  // 0 of the first opening.
  EXPECT_EQ(pool.GetForm(nullptr, producers_, eoCheckMode | eoMultiCheck, 0x200, second.get()), form);
  EXPECT_FALSE(list->RefreshPending);
  EXPECT_TRUE(list->SearchEdit()->text().isEmpty());
  // All seven producers are there again, so the old search no longer narrows the rows.
  EXPECT_EQ(list->Binder()->Model()->rowCount(), 7);
  EXPECT_EQ(Checked(*list), (std::vector<std::int64_t>{2, 3}));
  EXPECT_EQ(list->ExtraEditorFlags(), 0x200);

  // Escape cancels; nothing is handed back.
  WhenModalShows([](QWidget* dialog) { PressKey(dialog, Qt::Key_Escape); });
  EXPECT_EQ(form->PoolShowModal(), mrCancel);
  pool.Release(list);
  ASSERT_TRUE(list);

  // A table below the row limit, or low memory, frees the list on release.
  pool.RowLimit = 8;
  EXPECT_EQ(pool.Release(list), 0);
  EXPECT_FALSE(list);
  EXPECT_EQ(pool.Count(), 0);
}

TEST_F(PooledEditList, ReboundListFollowsTheCheckModeAskedFor) {
  TVTFormList pool(true);
  pool.LowMemory = false;
  // Seven rows are far above this limit, so the row count never stands in the way of keeping the
  // list.
  pool.RowLimit = 1;
  // First opened as a plain list (a menu), then for a lookup, then plain again.
  IPooledListForm* form = pool.GetForm(nullptr, producers_, eoEditStrip, 0, nullptr);
  QPointer<TvtEditForm> list = ListOf(form);
  ASSERT_TRUE(list);
  EXPECT_FALSE(form->PoolCanPick());
  // Fetched once and used through all steps, so a re-binding has to switch this very action and
  // may not build a new popup.
  QAction* select = list->findChild<QAction*>(QStringLiteral("popup_select"));
  ASSERT_NE(select, nullptr);
  EXPECT_FALSE(select->isVisible());

  struct Step {
    std::uint32_t options;
    std::vector<std::int64_t> result;
    bool check;
    std::int64_t focused;  // the row selected after the re-binding; 0: the first shown row
  } steps[] = {{eoCheckMode, {5}, true, 5}, {eoEditStrip, {}, false, 0}, {eoCheckMode, {}, true, 0}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.options);
    auto result = Result(s.result);
    // Moves the selection before each re-binding, so that the focus checked below is set by the
    // re-binding and not left over from the step before.
    list->Binder()->SelectIndex(3);
    ASSERT_EQ(pool.GetForm(nullptr, producers_, s.options, 0, result.get()), form);
    EXPECT_EQ(list->IsCheckMode(), s.check);
    EXPECT_EQ(form->PoolCanPick(), s.check);
    EXPECT_EQ(list->Binder()->CheckSupport(), s.check);
    EXPECT_EQ(list->CloseOnly(), !s.check);
    EXPECT_EQ(select->isVisible(), s.check);
    EXPECT_EQ(!list->findChild<QWidget*>(QStringLiteral("btn_check"))->isHidden(), s.check);
    EXPECT_EQ(Checked(*list), s.result);
    // The first shown row depends on the sorting, so its ID is read through the model's mapping
    // from shown rows to table rows.
    const std::int64_t first = list->Binder()->RowID(list->Binder()->Model()->TableRowOf(0));
    EXPECT_EQ(list->Binder()->FocusedID(), s.focused ? s.focused : first);
  }
}

TEST_F(PooledEditList, ClosingAListWithTheClearFilterOptionDropsTheTablesFixedFilter) {
  TColumnsInfo cols = producers_->ColumnsInfo();
  SetColumnsFilter(cols, {"city"}, {"Brno"});
  producers_->SetColumnsInfo(cols);
  // The order counts: the pass without the option leaves the filter in place, and the second pass
  // needs it for its own one-row check. The other way round, the second list would open
  // unfiltered.
  for (bool clear : {false, true}) {
    SCOPED_TRACE(clear);
    TFormPtr<TvtEditForm> list(
        MakeForm<TvtEditForm>(nullptr, producers_, nullptr, 0, clear ? eoClearFixedFilter : 0));
    EXPECT_EQ(list->Binder()->Model()->rowCount(), 1);
    list->show();
    list->close();
    EXPECT_EQ(GetColumnsFilterFields(producers_->ColumnsInfo()).empty(), clear);
    // An unpooled list is not reset.
    EXPECT_FALSE(list->RefreshPending);
  }
}

// --- embedded in a panel

// Remembers which windows stored a placement.
class RecordingPlacements : public IWindowPlacementStore {
 public:
  // Reports nothing stored, so windows open with their default placement, and notes who asked.
  std::optional<QByteArray> LoadPlacement(const QString& name) override {
    loaded.push_back(name);
    return std::nullopt;
  }
  void SavePlacement(const QString& name, const QByteArray&) override { saved.push_back(name); }
  std::vector<QString> loaded, saved;
};

TEST_F(PooledEditList, EmbeddedListFillsItsPanelAndOpensEditorsOnIt) {
  RecordingPlacements placements;
  // The store is installed as a plain pointer to a local object, so it has to be taken out again
  // before the test ends.
  SetWindowPlacementStore(&placements);
  for (const char* language : {"CZ", "EN"}) {
    SCOPED_TRACE(language);
    // Fresh tables for each language, so the layout rows checked below cannot come from the pass
    // before.
    Load(language);
    std::vector<QWidget*> owners;
    // Stands in for the record editor: no window opens, and the owner the list passed is noted.
    services_.editRecord = [&owners](const TRecordEditorCall& call) {
      owners.push_back(call.owner);
      return false;
    };
    QWidget hub;
    hub.resize(900, 560);
    auto* hubLayout = new QVBoxLayout(&hub);
    auto* panel = new QWidget(&hub);
    hubLayout->addWidget(panel);
    // Created with the hub as parent and moved to the panel by ShowInPanel. Declared after the
    // hub, so it is destroyed before its parent would do it.
    TFormPtr<TvtEditForm> list = TvtEditForm::CreateEmbedded(&hub, producers_, nullptr, 0, eoEditStrip);
    ASSERT_TRUE(list->CreateOK());
    EXPECT_TRUE(list->Embedded());
    list->ShowInPanel(panel);
    hub.show();
    QApplication::processEvents();
    EXPECT_EQ(list->parentWidget(), panel);
    EXPECT_FALSE(list->isWindow());
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(list->Host(), panel);
    // The hub is 900 wide, and the layout margins take only a little of that; a list that kept a
    // size of its own would not follow the panel.
    EXPECT_GT(list->width(), 800);
    for (const char* name : {"btn_ok", "btn_cancel", "btn_close", "gb_vt"})
      EXPECT_FALSE(list->findChild<QWidget*>(QLatin1String(name))->isVisible()) << name;
    EXPECT_EQ(list->Tree()->parentWidget(), list.get());
    EXPECT_TRUE(list->Tree()->isVisible());
    EXPECT_TRUE(list->findChild<QWidget*>(QStringLiteral("PanelEdit"))->isVisible());
    SavePng(&hub, QStringLiteral("embedded_list_") + QString::fromLatin1(language).toLower());

    // Editors opened from the list belong to the panel.
    list->findChild<QPushButton*>(QStringLiteral("btn_add"))->click();
    EXPECT_EQ(owners, (std::vector<QWidget*>{panel}));

    // The layout is kept under the embedded list's own name.
    list->StoreLayout();
    const std::string name = "view" + producers_->TableName();
    EXPECT_TRUE(seeds_->Tables().LocalRowData(name + "_I").has_value());
    EXPECT_FALSE(seeds_->Tables().LocalRowData(name).has_value());
    list->close();
  }
  SetWindowPlacementStore(nullptr);
  // No placement for the embedded list.
  for (const QString& n : placements.loaded) EXPECT_NE(n, QStringLiteral("vtEditForm"));
  for (const QString& n : placements.saved) EXPECT_NE(n, QStringLiteral("vtEditForm"));
}

TEST_F(PooledEditList, BackgroundFillRunningWhenEmbeddedStillEndsInTheList) {
  // Enough rows for the texts to be filled in the background.
  boost::json::array rows;
  for (int i = 0; i < TvtForm::kBackgroundFillRows + 1; ++i)
    rows.push_back(boost::json::object{{"id", 3000000 + i}, {"lang", "A"},
                                       {"data", boost::json::object{{"vyrobce", "Výrobce " + std::to_string(i)},
                                                                    {"city", "Brno"}}}});
  std::int64_t stamp = 0;
  TUpdateRecordArray actions;
  producers_->MergeRows(boost::json::serialize(rows), stamp, actions, TMergeMode::Insert);
  QWidget panel;
  TFormPtr<TvtEditForm> list(TvtEditForm::CreateEmbedded(nullptr, producers_, nullptr, 0, 0));
  // The fill has to be still running here, otherwise the move into the panel would not happen in
  // the middle of it and the test would prove nothing.
  ASSERT_FALSE(list->DataReady());
  list->ShowInPanel(&panel);
  panel.show();
  // Runs the event loop while waiting, which lets the background fill deliver its result; gives up
  // after 20 seconds.
  EXPECT_TRUE(QTest::qWaitFor([&list] { return list->DataReady(); }, 20000));
  // Destroys the list while the panel, its parent by now, is still alive.
  list.reset();
}

}  // namespace
