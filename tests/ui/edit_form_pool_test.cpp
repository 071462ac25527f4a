// The edit-form pool: windows shared per table, freed on release unless
// they may be kept, and swept when idle and hidden.
#include <gtest/gtest.h>

#include <QPointer>
#include <QWidget>

#include "store/basic_data.h"
#include "store/result_table.h"
#include "ui/lists/edit_form_pool.h"
#include "fake_window_services.h"
#include "ui_test_support.h"

namespace {

// A list window as the pool sees it.
class FakeList : public QWidget, public IPooledListForm {
 public:
  FakeList(LoadData table, std::int64_t rows) : table_(table), rows_(rows) {}
  QWidget* PoolWindow() override { return this; }
  LoadData PoolTable() const override { return table_; }
  std::int64_t PoolRowCount() const override { return rows_; }
  // The fixture's made_ counts windows built, this one the windows the pool hands out again.
  void PoolRebind(std::uint32_t options, std::uint16_t, const TSQLTolvaTableDB*) override {
    ++rebinds;
    lastOptions = options;
  }
  bool PoolCanPick() const override { return true; }
  int PoolShowModal() override { return 1; }
  std::unique_ptr<TSQLTolvaTableDB> PoolChosenRows() const override { return nullptr; }

  int rebinds = 0;
  std::uint32_t lastOptions = 0;

 private:
  LoadData table_;
  std::int64_t rows_;
};

// The pool under test gets its windows from the fake services' makeListForm and its time from
// now_, so a test sets row counts and idle time by hand.
class EditFormPool : public testing::Test {
 protected:
  void SetUp() override {
    seed_ = std::make_unique<TSeedTables>("CZ");
    seed_->Tables().AddTable(ldProducer);
    seed_->Tables().AddTable(ldStorage);
    // rows_ is read when a window is made, so a test sets it before GetForm; a window made earlier
    // keeps its old count.
    services_.makeListForm = [this](TBasicData* table, std::uint32_t, std::uint16_t, const TSQLTolvaTableDB*) {
      ++made_;
      return OwnedList(std::make_unique<FakeList>(table->GetLoadData(), rows_));
    };
    pool_ = std::make_unique<TVTFormList>(true);
    pool_->LowMemory = false;
    pool_->Clock = [this] { return now_; };
  }
  void TearDown() override {
    // The pool goes first, while the tables and the fake services still exist.
    pool_.reset();
  }
  TBasicData* Table(LoadData ld) { return seed_->Tables().GetObject(ld); }

  TFakeWindowServices services_;
  std::unique_ptr<TSeedTables> seed_;
  std::unique_ptr<TVTFormList> pool_;
  std::int64_t rows_ = 5000;
  std::int64_t now_ = 0;
  int made_ = 0;
};

TEST_F(EditFormPool, SameTableGivesTheSameWindowReBound) {
  IPooledListForm* a = pool_->GetForm(nullptr, Table(ldProducer), 7, 0, nullptr);
  IPooledListForm* b = pool_->GetForm(nullptr, Table(ldProducer), 6, 0, nullptr);
  IPooledListForm* c = pool_->GetForm(nullptr, Table(ldStorage), 6, 0, nullptr);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  EXPECT_EQ(made_, 2);
  EXPECT_EQ(static_cast<FakeList*>(a)->rebinds, 1);
  EXPECT_EQ(static_cast<FakeList*>(a)->lastOptions, 6u);
}

TEST_F(EditFormPool, ReleaseKeepsOnlyLargeTablesWithEnoughMemory) {
  // The limit is inclusive: 4999 rows are freed, 5000 are kept. With low memory not even 100000
  // rows save a window.
  struct Case {
    bool lowMemory;
    std::int64_t rows;
    bool kept;
  } cases[] = {{false, 4999, false}, {false, 5000, true}, {true, 5000, false}, {true, 100000, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rows) + (c.lowMemory ? " low memory" : ""));
    // Without this, the window kept in the 5000-row case would be handed out again in the next
    // one, instead of a new one with that case's rows.
    pool_->Clear();
    pool_->LowMemory = c.lowMemory;
    rows_ = c.rows;
    QPointer<QWidget> window = pool_->GetForm(nullptr, Table(ldProducer), 0, 0, nullptr)->PoolWindow();
    const int position = pool_->Release(window);
    EXPECT_EQ(position == -1, c.kept);
    EXPECT_EQ(window.isNull(), !c.kept);
    EXPECT_EQ(pool_->Count(), c.kept ? 1 : 0);
  }
}

TEST_F(EditFormPool, WindowsNotInThePoolAreNeverFreed) {
  pool_->LowMemory = true;
  // The unique_ptr owns this window, so a pool that freed it would cause a second delete. One row
  // and low memory would be reason enough to free a window of the pool's own.
  auto stranger = std::make_unique<FakeList>(ldProducer, 1);
  EXPECT_EQ(pool_->Release(stranger.get()), -1);
  QWidget plain;
  EXPECT_EQ(pool_->Release(&plain), -1);
}

TEST_F(EditFormPool, SweepFreesIdleHiddenWindowsOnly) {
  pool_->IdleMinutes = 15;
  QPointer<QWidget> shown = pool_->GetForm(nullptr, Table(ldProducer), 0, 0, nullptr)->PoolWindow();
  QPointer<QWidget> hidden = pool_->GetForm(nullptr, Table(ldStorage), 0, 0, nullptr)->PoolWindow();
  shown->show();
  now_ = 15 * 60000;  // not yet past the idle time
  pool_->Sweep();
  EXPECT_EQ(pool_->Count(), 2);
  // Both windows were made at time 0. At 900000 ms, exactly 15 minutes, both stay; one millisecond
  // later the hidden one goes and the shown one is spared.
  now_ = 15 * 60000 + 1;
  pool_->Sweep();
  EXPECT_FALSE(hidden);
  EXPECT_TRUE(shown);
  EXPECT_EQ(pool_->Count(), 1);
  // A re-bound window keeps its first time.
  pool_->GetForm(nullptr, Table(ldProducer), 0, 0, nullptr);
  // now_ is still 900001: had the re-bind restarted the time, the window would be idle for 0 ms
  // and this sweep would keep it.
  shown->hide();
  pool_->Sweep();
  EXPECT_FALSE(shown);
}

TEST_F(EditFormPool, TheProgramsPoolFreesEveryWindowHandedBack) {
  TVTFormList& pool = FormPool();
  EXPECT_TRUE(pool.LowMemory);
  EXPECT_EQ(pool.IdleMinutes, 20);
  EXPECT_EQ(pool.RowLimit, 1000);
  // The fake list reports 5000 rows, over the limit of 1000, yet low memory has it freed. This
  // pool outlives the test, so the window must not stay in it.
  QPointer<QWidget> window = pool.GetForm(nullptr, Table(ldProducer), 0, 0, nullptr)->PoolWindow();
  EXPECT_EQ(pool.Release(window), 0);
  EXPECT_TRUE(window.isNull());
}

}  // namespace
