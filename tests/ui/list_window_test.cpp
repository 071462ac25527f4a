// The list window on 100 000 product rows: search (word mode, highlight,
// checked rows), sorting by two columns, hiding by ID, checks with the limit,
// rows changed by the update pull while a search is set, saved layouts and
// row heights by picture marks, and a screenshot of all of it.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCollator>
#include <QKeyEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QHeaderView>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QScrollBar>
#include <QStringList>
#include <QWheelEvent>
#include <stdexcept>

#include "foundation/error_presenter.h"
#include "foundation/text_conversion.h"
#include "foundation/tolva_exception.h"
#include "grid_fixture.h"
#include "store/aou_row_selection.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/result_table.h"
#include "store/sqlite_store.h"
#include "store/visual_data.h"
#include "ui/controls/glow_button.h"
#include "ui/controls/drag_images.h"
#include "ui/grid/grid_binder.h"
#include "ui/grid/grid_view.h"
#include "ui/lists/list_window.h"
#include "ui/small_helpers.h"
#include "ui_test_support.h"

namespace {

using RecordingPresenter = TRecordingPresenter;

// One window over the 100 000 rows serves most tests (opening one takes
// seconds under the sanitizers); each test starts from its plain state.
class ListWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    SetErrorPresenter(&presenter_);
    TGridFixture::Get().Tables().StoreLocalRow("{}", "view" + TGridFixture::Get().Products()->TableName());
  }
  void TearDown() override { SetErrorPresenter(nullptr); }
  static void TearDownTestSuite() {
    shared_.reset();
    TGridFixture::Free();
  }

  static TvtForm& Shared() {
    if (!shared_) {
      // The shared window's dialog hooks forward to what a test puts in hooks_.
      TvtFormOptions options;
      options.sortDialog = [](TvtForm& f, TExtendedSort& rules) { return hooks_.sortDialog(f, rules); };
      options.filterDialog = [](TvtForm& f) { hooks_.filterDialog(f); };
      options.orderChecked = [](TvtForm& f) { hooks_.orderChecked(f); };
      shared_ = Open(std::move(options));
    }
    TvtForm& form = *shared_;
    TVgWrap* wrap = form.Binder();
    if (form.WordSearch()) form.chck_wordsClick(nullptr);
    Search(form, QString());
    wrap->ShowIDs({});
    wrap->UncheckAll();
    wrap->SetMultiCheck(true);
    wrap->SetMeasuring(true);
    form.SetCheckLimit(TvtForm::kNoLimit);
    QHeaderView* header = form.Tree()->header();
    for (int logical = 0; logical < fcColumnCount; ++logical) {
      header->moveSection(header->visualIndex(logical), logical);
      header->resizeSection(logical, logical == fcName ? 260 : 90);
    }
    form.Tree()->SetFixedCount(0);
    wrap->SortByColumn(fcName, Qt::AscendingOrder);
    return form;
  }
  static inline TFormPtr<TvtForm> shared_;
  static inline TvtFormOptions hooks_;

  static TFormPtr<TvtForm> Open(TvtFormOptions options = {}) {
    options.provider = &TGridFixture::Get().Provider();
    TFormPtr<TvtForm> form(MakeForm<TvtForm>(nullptr, TGridFixture::Get().Products(), options));
    form->resize(980, 600);
    return form;
  }
  static void Search(TvtForm& form, const QString& text) {
    form.SearchEdit()->setText(text);
    form.Binder()->FlushSearch();
  }
  static std::string NameAt(TvtForm& form, int visibleRow) {
    TGridModel* m = form.Binder()->Model();
    return std::string(m->CellText(m->TableRowOf(visibleRow), fcName));
  }

  RecordingPresenter presenter_;
};

// A list window opens at its own size, in font units: 864 x 560 at the
// default font offscreen (it was 860 x 564 in pixels); no placement stored.
TEST_F(ListWindowTest, OpensAtItsFirstSize) {
  TKeptPlacements placements;
  TvtFormOptions options;
  options.provider = &TGridFixture::Get().Provider();
  TFormPtr<TvtForm> form(MakeForm<TvtForm>(nullptr, TGridFixture::Get().Products(), options));
  form->show();
  QApplication::processEvents();
  EXPECT_EQ(form->size(), QSize(864, 560));
}

TEST_F(ListWindowTest, SearchFoldsDiacriticsHighlightsAndKeepsCheckedRows) {
  TvtForm* form = &Shared();
  ASSERT_TRUE(form->CreateOK());
  TGridModel* model = form->Binder()->Model();
  ASSERT_EQ(model->rowCount(), TGridFixture::kRows);
  EXPECT_FALSE(form->ExportButton()->isEnabled());
  EXPECT_FALSE(form->ExportButton()->toolTip().isEmpty());

  // Two blanks before the word leave only the word in the edit.
  Search(*form, QStringLiteral("  zlutoucky KUN"));
  EXPECT_EQ(form->SearchEdit()->text(), QStringLiteral("zlutoucky KUN"));
  ASSERT_EQ(model->rowCount(), 2380);  // ids divisible by 42
  for (int v = 0; v < model->rowCount(); v += 97) EXPECT_EQ(NameAt(*form, v).rfind("Žluťoučký kůň", 0), 0u);
  EXPECT_TRUE(form->StatusText(2).contains(QStringLiteral("2380")));
  const QString name = UTF8ToStr(NameAt(*form, 0));
  const auto [start, length] = form->Tree()->Delegate()->HitRange(name, fcName);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(length, 13);  // every letter of "Žluťoučký kůň"
  EXPECT_EQ(form->Tree()->Delegate()->HitRange(QStringLiteral("P-00042"), fcCode).second, 0);

  // A longer text narrows the rows shown; another text searches all rows again.
  Search(*form, QStringLiteral("zlutoucky kun 4"));
  EXPECT_EQ(model->rowCount(), 265);  // ids divisible by 42 that begin with 4
  Search(*form, QStringLiteral("ku"));
  EXPECT_EQ(model->rowCount(), 16666);
  // A checked row stays outside word mode whatever it holds.
  Search(*form, QString());
  const int row1 = model->TableRowOfID(1);
  form->Binder()->RequestCheck(row1, Qt::Checked);
  Search(*form, QStringLiteral("kun"));
  EXPECT_EQ(model->rowCount(), 16667);
  EXPECT_GE(model->VisibleRowOf(row1), 0);
  // Word mode: "kun" stands alone, "ku" only begins a word; the checked row must match too.
  form->chck_wordsClick(nullptr);
  form->Binder()->FlushSearch();
  EXPECT_EQ(model->rowCount(), 16666);
  EXPECT_LT(model->VisibleRowOf(row1), 0);
  Search(*form, QStringLiteral("ku"));
  EXPECT_EQ(model->rowCount(), 0);
  Search(*form, QStringLiteral("koncentrat"));  // in brackets
  EXPECT_EQ(model->rowCount(), 16666);
  form->chck_wordsClick(nullptr);
  Search(*form, QString());
  EXPECT_EQ(model->rowCount(), TGridFixture::kRows);
}

TEST_F(ListWindowTest, SearchColumnsFollowThePopup) {
  TvtForm* form = &Shared();
  QMenu* columns = form->SearchPopup()->findChild<QMenu*>(QStringLiteral("popup_columns"));
  ASSERT_NE(columns, nullptr);
  QList<QAction*> items = columns->actions();
  // Unchecking one of all columns searches that column alone.
  items[fcCode]->setChecked(false);
  form->ChangeSearchColumns(items[fcCode]);
  EXPECT_EQ(form->Binder()->Model()->SearchColumns(), std::vector<int>{fcCode});
  Search(*form, QStringLiteral("p-00042"));
  EXPECT_EQ(form->Binder()->Model()->rowCount(), 2);  // ids 42 and 50042
  // Unchecking the last checked column checks the first one again.
  items[fcCode]->setChecked(false);
  form->ChangeSearchColumns(items[fcCode]);
  form->Binder()->FlushSearch();
  EXPECT_EQ(form->Binder()->Model()->SearchColumns(), std::vector<int>{fcName});
  EXPECT_EQ(form->Binder()->Model()->rowCount(), 0);
  // "All" searches every column again.
  items.back()->setChecked(true);
  form->ChangeSearchColumns(items.back());
  EXPECT_EQ(form->Binder()->Model()->SearchColumns().size(), static_cast<std::size_t>(fcColumnCount));
}

TEST_F(ListWindowTest, SortsByTwoColumnsWithCzechCollation) {
  TvtForm* form = &Shared();
  TVgWrap* wrap = form->Binder();
  TGridModel* model = wrap->Model();
  // Opened sorted by the first column, in Czech order (Č after C, Ř after R, Ž last).
  EXPECT_EQ(NameAt(*form, 0).rfind("Barva", 0), 0u);
  EXPECT_EQ(NameAt(*form, model->rowCount() - 1).rfind("Žluťoučký", 0), 0u);
  wrap->SetExtendedSort({{fcAmount, 0, soInt}, {fcName, 1, soString}});
  QCollator collator{QLocale("cs_CZ")};
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  for (int v = 1; v < model->rowCount(); v += 37) {
    const int a = model->TableRowOf(v - 1);
    const int b = model->TableRowOf(v);
    const double x = UTF8ToFloatAny(model->CellText(a, fcAmount));
    const double y = UTF8ToFloatAny(model->CellText(b, fcAmount));
    ASSERT_LE(x, y) << v;
    if (x == y) {
      EXPECT_GE(collator.compare(model->CellString(a, fcName), model->CellString(b, fcName)), 0) << v;
    }
  }
  // Statement codes: EUH last, plain codes by number.
  wrap->SortByColumn(fcStatements, Qt::AscendingOrder);
  EXPECT_EQ(model->CellText(model->TableRowOf(0), fcStatements), "H300");
  EXPECT_EQ(model->CellText(model->TableRowOf(model->rowCount() - 1), fcStatements), "EUH066");
}

TEST_F(ListWindowTest, DialogHooksDriveSortFilterAndOrder) {
  TvtForm* form = &Shared();
  TGridModel* model = form->Binder()->Model();
  auto* sortItem = form->SearchPopup()->findChild<QAction*>(QStringLiteral("popup_sort"));
  ASSERT_NE(sortItem, nullptr);
  ASSERT_TRUE(sortItem->isEnabled());
  // Cancel leaves the order alone; Ok sorts by the edited rules.
  const int first = model->TableRowOf(0);
  std::size_t rulesSeen = 99;
  hooks_.sortDialog = [&](TvtForm&, TExtendedSort& rules) {
    rulesSeen = rules.size();
    rules = {{fcAmount, 1, soInt}};
    return false;
  };
  sortItem->trigger();
  EXPECT_EQ(rulesSeen, form->Binder()->ExtendedSort().size());
  EXPECT_EQ(model->TableRowOf(0), first);
  hooks_.sortDialog = [](TvtForm&, TExtendedSort& rules) {
    rules = {{fcAmount, 1, soInt}};
    return true;
  };
  sortItem->trigger();
  EXPECT_EQ(model->CellText(model->TableRowOf(0), fcAmount), "96");
  ASSERT_EQ(form->Binder()->ExtendedSort().size(), 1u);
  int filterCalls = 0, orderCalls = 0;
  hooks_.filterDialog = [&](TvtForm& f) { filterCalls += &f == form; };
  hooks_.orderChecked = [&](TvtForm& f) { orderCalls += &f == form; };
  form->findChild<QAbstractButton*>(QStringLiteral("btn_filter"))->click();
  form->findChild<QAbstractButton*>(QStringLiteral("btn_sortresult"))->click();
  EXPECT_EQ(filterCalls, 1);
  EXPECT_EQ(orderCalls, 1);
  hooks_ = {};
}

TEST_F(ListWindowTest, KeysDoubleClickAndWidthScaling) {
  TvtForm* form = &Shared();
  form->show();
  QApplication::setActiveWindow(form);
  TGridView* tree = form->Tree();
  TGridModel* model = form->Binder()->Model();
  auto press = [](QWidget* target, int key) {
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    return QApplication::sendEvent(target, &event) && event.isAccepted();
  };
  // Home and End jump straight to the ends of a big list.
  press(tree, Qt::Key_End);
  EXPECT_EQ(tree->currentIndex().row(), model->rowCount() - 1);
  press(tree, Qt::Key_Home);
  EXPECT_EQ(tree->currentIndex().row(), 0);
  // Return hands the focus to Ok; the arrows on the bottom buttons hand it back, Tab goes on round the window.
  auto* ok = form->findChild<QPushButton*>(QStringLiteral("btn_ok"));
  auto* cancel = form->findChild<QPushButton*>(QStringLiteral("btn_cancel"));
  tree->setFocus();
  press(tree, Qt::Key_Return);
  EXPECT_TRUE(ok->hasFocus());
  const struct {
    QPushButton* button;
    int key;
    bool toTree;
  } keys[] = {{ok, Qt::Key_Left, true},      {ok, Qt::Key_Up, true},      {ok, Qt::Key_Tab, false},
              {cancel, Qt::Key_Tab, false},  {cancel, Qt::Key_Down, true}, {cancel, Qt::Key_Right, true}};
  for (const auto& k : keys) {
    k.button->setFocus();
    press(k.button, k.key);
    EXPECT_EQ(tree->hasFocus(), k.toTree) << k.button->objectName().toStdString() << " " << k.key;
  }
  // Close-only mode swaps Ok and Cancel for Close, and back.
  auto* close = form->findChild<QPushButton*>(QStringLiteral("btn_close"));
  for (bool closeOnly : {true, false}) {
    form->SetCloseOnly(closeOnly);
    EXPECT_EQ(close->isVisible(), closeOnly);
    EXPECT_EQ(ok->isVisible(), !closeOnly);
    EXPECT_EQ(cancel->isVisible(), !closeOnly);
  }
  // A double click flips the row's check without the limit's veto.
  form->SetCheckLimit(0);
  const int row = model->TableRowOf(3);
  emit tree->rowDoubleClicked(row);
  EXPECT_EQ(model->CheckState(row), Qt::Checked);
  EXPECT_TRUE(form->StatusText(1).endsWith(QStringLiteral(": 1")));
  emit tree->rowDoubleClicked(row);
  EXPECT_EQ(model->CheckState(row), Qt::Unchecked);
  EXPECT_TRUE(presenter_.shown.empty());
  // Column widths follow the window's width.
  const int before = tree->columnWidth(fcCode);
  const int width = form->width();
  form->resize(width * 2, form->height());
  QApplication::processEvents();
  EXPECT_EQ(tree->columnWidth(fcCode), before * 2);
  form->resize(width, form->height());
  QApplication::processEvents();
  EXPECT_EQ(tree->columnWidth(fcCode), before);
}

// End and Home in a big list leave the rows they pass unmeasured; the wheel
// over the list measures again.
TEST_F(ListWindowTest, HomeAndEndSuspendMeasuringUntilTheWheel) {
  TvtForm& form = Shared();
  form.show();
  TGridView* tree = form.Tree();
  TVgWrap* wrap = form.Binder();
  TGridModel* model = wrap->Model();
  QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier);
  QApplication::sendEvent(tree, &end);
  EXPECT_EQ(tree->currentIndex().row(), model->rowCount() - 1);
  EXPECT_FALSE(wrap->Measuring());
  const int row = model->TableRowOf(model->rowCount() / 2);
  model->SetStoredHeight(row, 0);
  EXPECT_EQ(model->RowHeight(row), tree->DefaultHeight());
  EXPECT_EQ(model->StoredHeight(row), 0) << "left for later";
  QWheelEvent wheel(QPointF(20, 20), tree->viewport()->mapToGlobal(QPointF(20, 20)), {}, QPoint(0, -120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(tree->viewport(), &wheel);
  EXPECT_TRUE(wrap->Measuring());
  model->RowHeight(row);
  EXPECT_GT(model->StoredHeight(row), 0);
}

TEST_F(ListWindowTest, PopupOffersTheCellTextAndReportsItsItems) {
  TvtForm& form = Shared();
  TGridView* tree = form.Tree();
  QApplication::processEvents();
  const QModelIndex cell = form.Binder()->Model()->index(0, fcName);
  form.vtPopupPopup(tree->visualRect(cell).center());
  const QString text = form.Binder()->GetCellText(form.Binder()->Model()->TableRowOf(0), fcName);
  EXPECT_EQ(form.ActiveNode().Node, form.Binder()->Model()->TableRowOf(0));
  QAction* copy = form.PopupMenu()->actions().back();
  ASSERT_EQ(copy->data().toInt(), kCopyItemTag);
  EXPECT_EQ(copy->toolTip(), text);
  // Every item reaches the handler as itself; the copy entry runs no other command.
  std::vector<QString> clicked;
  const QMetaObject::Connection clicks = QObject::connect(&form, &TvtForm::popupItemClicked, [&](QAction* item) {
    clicked.push_back(item->objectName().isEmpty() ? item->toolTip() : item->objectName());
  });
  copy->trigger();
  form.findChild<QAction*>(QStringLiteral("popup_edititem"))->trigger();
  EXPECT_EQ(clicked, (std::vector<QString>{text, QStringLiteral("popup_edititem")}));
  EXPECT_EQ(form.findChild<QAction*>(QStringLiteral("popup_add2"))->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_N));
  // A second popup replaces the entry; one over no cell removes it.
  form.vtPopupPopup(tree->visualRect(cell).center());
  form.vtPopupPopup(QPoint(-5, -5));
  EXPECT_NE(form.PopupMenu()->actions().back()->data().toInt(), kCopyItemTag);
  QObject::disconnect(clicks);
}

TEST_F(ListWindowTest, ColumnDraggedToTheFrontTakesTheChecks) {
  TvtForm& form = Shared();
  QHeaderView* header = form.Tree()->header();
  TGridModel* model = form.Binder()->Model();
  header->moveSection(header->visualIndex(fcCode), 0);
  EXPECT_EQ(model->CheckColumn(), fcCode);
  EXPECT_EQ(form.Tree()->GridHeader()->CheckColumn(), fcCode);
  EXPECT_TRUE(model->index(0, fcCode).data(Qt::CheckStateRole).isValid());
  EXPECT_FALSE(model->index(0, fcName).data(Qt::CheckStateRole).isValid());
  // A column moved elsewhere leaves them where they are.
  header->moveSection(header->visualIndex(fcLink), 3);
  EXPECT_EQ(model->CheckColumn(), fcCode);
  header->moveSection(header->visualIndex(fcName), 0);
  EXPECT_EQ(model->CheckColumn(), fcName);
}

TEST_F(ListWindowTest, ARowDragsOnlyWithTheRightToEdit) {
  TvtForm& form = Shared();
  TUser& user = TGridFixture::Get().Tables().State().User;
  const TUser kept = user;
  user.Active = true;
  user.UserRights = {};
  const int row = form.Binder()->Model()->TableRowOfID(3);
  EXPECT_FALSE(form.vtDragAllowed(row));
  user.UserRights = {TUserRight::uRedit};
  EXPECT_FALSE(form.vtDragAllowed(0));  // no row
  ASSERT_TRUE(form.vtDragAllowed(row));
  EXPECT_EQ(form.Binder()->DragNode(), row);
  EXPECT_FALSE(form.Binder()->DragText().isEmpty());
  EXPECT_FALSE(form.Binder()->DragText().contains(QLatin1Char('-')));  // dashes break the picture's lines
  user = kept;
}

TEST_F(ListWindowTest, DragStateFollowsTheDrag) {
  TVgWrap* wrap = Shared().Binder();
  TGridView* tree = Shared().Tree();
  wrap->SetEndDragHandler(true);
  wrap->SetDragSource(1, QStringLiteral("Lak\nbarva"));
  ASSERT_TRUE(tree->DragPicture);
  const TVTDragObject* picture = tree->DragPicture();
  ASSERT_EQ(picture, wrap->DragObject());
  EXPECT_EQ(picture->Text(), wrap->DragText());
  EXPECT_EQ(picture->HotSpot(), QPoint(10, 70));
  EXPECT_TRUE(picture->CopyMode());
  wrap->SetDropAllowed(false);
  EXPECT_FALSE(wrap->CopyModeState());
  EXPECT_FALSE(picture->CopyMode());
  tree->EndDrag();
  EXPECT_EQ(wrap->DragObject(), nullptr);
  EXPECT_TRUE(wrap->CopyModeState());
  wrap->SetEndDragHandler(false);
  EXPECT_FALSE(tree->DragPicture);
  EXPECT_FALSE(tree->EndDrag);
  tree->DragPicture = [wrap] { return wrap->BeginDrag(); };
}

TEST_F(ListWindowTest, HidesAndShowsRowsByID) {
  TvtForm* form = &Shared();
  TVgWrap* wrap = form->Binder();
  form->SetRowsHidden({1, 2, 3, 42, 999999}, true);
  EXPECT_EQ(wrap->HiddenCount(), 4);
  EXPECT_EQ(wrap->Model()->rowCount(), TGridFixture::kRows - 4);
  EXPECT_TRUE(form->StatusText(0).startsWith(QString::number(TGridFixture::kRows - 4)));
  // A search never shows hidden rows; clearing it leaves them hidden.
  Search(*form, QStringLiteral("zlutoucky kun"));
  EXPECT_EQ(wrap->Model()->rowCount(), 2379);
  Search(*form, QString());
  EXPECT_EQ(wrap->Model()->rowCount(), TGridFixture::kRows - 4);
  form->SetRowsHidden({42}, false);
  EXPECT_EQ(wrap->HiddenCount(), 3);
  form->SetRowsHidden({}, false);
  EXPECT_EQ(wrap->Model()->rowCount(), TGridFixture::kRows);
}

// The rows are counted while the window is built, before it knows its status
// bar: shown, it counts them without waiting for a pull (offline none comes).
TEST_F(ListWindowTest, AShownListCountsItsRowsWithoutAPull) {
  TFormPtr<TvtForm> form = Open();
  form->show();
  EXPECT_TRUE(form->StatusText(0).startsWith(QString::number(TGridFixture::kRows) + QLatin1Char(' ')))
      << form->StatusText(0).toStdString();
}

TEST_F(ListWindowTest, ChecksStopAtTheLimit) {
  TvtForm* form = &Shared();
  TVgWrap* wrap = form->Binder();
  ASSERT_TRUE(wrap->MultiCheck());
  form->SetCheckLimit(5);
  EXPECT_EQ(wrap->CheckRows(TVgWrap::TCheckTo::Checked, 5, TVgWrap::TCheckScope::ShownRows), 5);
  const int sixth = wrap->Model()->TableRowOf(10);
  wrap->RequestCheck(sixth, Qt::Checked);
  EXPECT_EQ(wrap->CheckedCount(), 5);
  EXPECT_EQ(presenter_.shown.size(), 1u);
  EXPECT_EQ(form->Tree()->GridHeader()->HeaderCheckState(), Qt::PartiallyChecked);
  // Checked rows come back in tree order with the captions as columns.
  auto checked = form->VTGetValues();
  ASSERT_EQ(checked->RowCount(), 5);
  EXPECT_EQ(checked->GetU(0, 0), "Název");
  EXPECT_EQ(checked->IDColumnHiddenValue(1), wrap->RowID(wrap->Model()->TableRowOf(0)));
  wrap->SetCheckedOrder({wrap->RowID(wrap->Model()->TableRowOf(4))});
  EXPECT_EQ(form->VTGetValues()->IDColumnHiddenValue(5), wrap->CheckedOrder()[0]);
  // Header box: any checked row unchecks all; then it checks the shown rows up to 15000.
  form->HeaderCheckClick();
  EXPECT_EQ(wrap->CheckedCount(), 0);
  EXPECT_EQ(form->Tree()->GridHeader()->HeaderCheckState(), Qt::Unchecked);
  Search(*form, QStringLiteral("zlutoucky"));
  form->HeaderCheckClick();
  EXPECT_EQ(wrap->CheckedCount(), 14285);  // every row shown
  EXPECT_EQ(form->Tree()->GridHeader()->HeaderCheckState(), Qt::PartiallyChecked);
  Search(*form, QString());
  form->HeaderCheckClick();
  form->HeaderCheckClick();
  EXPECT_EQ(wrap->CheckedCount(), TvtForm::kHeaderCheckLimit);
  // One-at-a-time checking ignores the limit and keeps one row.
  wrap->UncheckAll();
  wrap->SetMultiCheck(false);
  form->SetCheckLimit(0);
  wrap->RequestCheck(wrap->Model()->TableRowOf(0), Qt::Checked);
  wrap->RequestCheck(wrap->Model()->TableRowOf(1), Qt::Checked);
  EXPECT_EQ(wrap->CheckedCount(), 1);
  EXPECT_EQ(wrap->Model()->CheckState(wrap->Model()->TableRowOf(1)), Qt::Checked);
}

TEST_F(ListWindowTest, PulledRowsArriveWhileSearching) {
  TvtForm* form = &Shared();
  TVgWrap* wrap = form->Binder();
  Search(*form, QStringLiteral("zlutoucky kun"));
  ASSERT_EQ(wrap->Model()->rowCount(), 2380);
  // The store changes: a new matching row, row 42 renamed, row 84 deleted.
  TBasicData* products = TGridFixture::Get().Products();
  const std::string table = products->SqlName();
  products->Store().ExecuteBatch("INSERT INTO " + table +
                                 "(ID, Lang, Data) VALUES (100001, 'CZ', json_object('nazev_prod', 'Žluťoučký kůň nový', "
                                 "'prod_id', 'P-NEW', 'mnozstvi', 5));"
                                 "UPDATE " + table + " SET Data = json_set(Data, '$.nazev_prod', 'Modrý lak 42') WHERE ID = 42;"
                                 "DELETE FROM " + table + " WHERE ID = 84;");
  TUpdateRecordArray updates = {{uaAdded, 100001}, {uaUpdated, 42}, {uaDeleted, 84}, {uaIgnored, 126}};
  dynamic_cast<TVisualData*>(products)->SynchronizeGrids(updates);
  QApplication::processEvents();
  TGridModel* model = wrap->Model();
  EXPECT_EQ(model->rowCount(), 2379);
  EXPECT_GE(model->VisibleRowOf(model->TableRowOfID(100001)), 0);
  EXPECT_LT(model->VisibleRowOf(model->TableRowOfID(42)), 0);
  EXPECT_EQ(model->TableRowOfID(84), -1);
  EXPECT_EQ(model->LiveRowCount(), TGridFixture::kRows);
  Search(*form, QString());
  EXPECT_EQ(model->rowCount(), TGridFixture::kRows);
  EXPECT_EQ(model->CellText(model->TableRowOfID(42), fcName), "Modrý lak 42");
  // The store as it was, through the pull again: row 84 comes back.
  products->Store().ExecuteBatch("DELETE FROM " + table + " WHERE ID = 100001;"
                                 "UPDATE " + table + " SET Data = json_set(Data, '$.nazev_prod', '" +
                                 TGridFixture::NameOf(42) + "') WHERE ID = 42;"
                                 "INSERT INTO " + table + "(ID, Lang, Data) VALUES (84, 'CZ', json_object('nazev_prod', '" +
                                 TGridFixture::NameOf(84) + "', 'prod_id', 'P-00084', 'h', 'H225, H319', 'ghs', 'GHS02,GHS07', "
                                 "'url', '', 'mnozstvi', 84));");
  TUpdateRecordArray back = {{uaDeleted, 100001}, {uaUpdated, 42}, {uaAdded, 84}};
  dynamic_cast<TVisualData*>(products)->SynchronizeGrids(back);
  EXPECT_EQ(model->rowCount(), TGridFixture::kRows);
  EXPECT_EQ(model->CellText(model->TableRowOfID(84), fcName), TGridFixture::NameOf(84));
  EXPECT_EQ(model->TableRowOfID(100001), -1);
}

TEST_F(ListWindowTest, LayoutIsRestoredPerTableAndState) {
  {
    TvtForm& shared = Shared();
    QHeaderView* header = shared.Tree()->header();
    header->moveSection(header->visualIndex(fcName), 2);
    header->resizeSection(fcCode, 150);
    shared.Tree()->SetFixedCount(1);
    shared.Binder()->SortByColumn(fcAmount, Qt::DescendingOrder);
    shared.StoreLayout();
  }
  auto form = Open();
  // Without dialog hooks their commands stay disabled.
  EXPECT_FALSE(form->findChild<QAbstractButton*>(QStringLiteral("btn_sortresult"))->isEnabled());
  EXPECT_FALSE(form->findChild<QAbstractButton*>(QStringLiteral("btn_filter"))->isEnabled());
  QHeaderView* header = form->Tree()->header();
  EXPECT_EQ(header->visualIndex(fcName), 2);
  EXPECT_EQ(header->sectionSize(fcCode), 150);
  EXPECT_EQ(form->Tree()->FixedCount(), 1);
  EXPECT_EQ(form->Binder()->SortColumn(), fcAmount);
  TGridModel* model = form->Binder()->Model();
  EXPECT_EQ(model->CellText(model->TableRowOf(0), fcAmount), "96");
  // The full-screen layout has its own row; the normal one stays as it was.
  const std::string name = TGridFixture::Get().Products()->TableName();
  TLastTableSetting full = form->Layout();
  full.views[0].ColWidths.assign(full.views[0].ColWidths.size(), 77);
  full.Save(TGridFixture::Get().Tables(), name, 2);
  TLastTableSetting normal;
  ASSERT_TRUE(normal.Load(TGridFixture::Get().Tables(), ldMSDS, name, {}, "", 0));
  EXPECT_EQ(normal.views[0].ColWidths[header->visualIndex(fcCode)], 150);
  TLastTableSetting loadedFull;
  ASSERT_TRUE(loadedFull.Load(TGridFixture::Get().Tables(), ldMSDS, name, {}, "", 2));
  EXPECT_EQ(loadedFull.n, "view" + name + "_fscr");
  EXPECT_EQ(loadedFull.views[0].ColWidths[0], 77);
  // A layout of another column count is not applied; an excluded table loads none.
  TLastTableSetting wrongCount = normal;
  EXPECT_FALSE(wrongCount.ApplyToTree(*form->Tree(), {"a", "b"}, -2, -1));
  TLastTableSetting excluded;
  EXPECT_FALSE(excluded.Load(TGridFixture::Get().Tables(), ldTemp, "temp", {ldTemp}, "", 0));
}

// A grid shown through saved views keeps one arrangement per view in one layout row.
TEST_F(ListWindowTest, LayoutKeepsOneArrangementPerView) {
  TGridFixture& fixture = TGridFixture::Get();
  const std::string name = fixture.Products()->TableName();
  const std::vector<std::string> fields = {"nazev_prod", "prod_id", "h", "ghs", "url", "mnozstvi"};
  constexpr int kStock = 2000001, kBuying = 2000002;
  int stockLink = 0;  // the shared window's link width depends on earlier tests
  TLastTableSetting stored;
  ASSERT_FALSE(stored.Load(fixture.Tables(), ldMSDS, name, {}, "_views", 0));
  {
    TvtForm& form = Shared();
    QHeaderView* header = form.Tree()->header();
    header->moveSection(header->visualIndex(fcAmount), 0);
    header->resizeSection(fcName, 200);
    form.Tree()->SetFixedCount(1);
    form.Binder()->SortByColumn(fcCode, Qt::DescendingOrder);
    stockLink = header->sectionSize(fcLink);
    stored.StoreView(*form.Tree(), fields, kStock, 0);
  }
  {
    TvtForm& form = Shared();
    form.Tree()->header()->resizeSection(fcLink, 140);
    form.Binder()->SortByColumn(fcAmount, Qt::AscendingOrder);
    stored.StoreView(*form.Tree(), fields, kBuying, 0);
  }
  stored.Save(fixture.Tables(), name, 0);

  TLastTableSetting layout;
  ASSERT_TRUE(layout.Load(fixture.Tables(), ldMSDS, name, {}, "_views", 0));
  EXPECT_EQ(layout.n, "view" + name + "_views");
  EXPECT_EQ(layout.GetViewID(), kBuying);
  ASSERT_EQ(layout.views.size(), 2u);
  TvtForm& form = Shared();
  TGridView* tree = form.Tree();
  QHeaderView* header = tree->header();
  // No default entry was stored in this row.
  EXPECT_FALSE(layout.ApplyToTree(*tree, fields, -2, -1));
  const struct {
    int view;
    int firstColumn;
    int nameWidth;
    int linkWidth;
    int fixed;
    int sortColumn;
    Qt::SortOrder order;
  } cases[] = {{kStock, fcAmount, 200, stockLink, 1, fcCode, Qt::DescendingOrder},
               {kBuying, fcName, 260, 140, 0, fcAmount, Qt::AscendingOrder},
               {kStock, fcAmount, 200, stockLink, 1, fcCode, Qt::DescendingOrder}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.view);
    ASSERT_TRUE(layout.ApplyToTree(*tree, fields, c.view, 0));
    EXPECT_EQ(header->logicalIndex(0), c.firstColumn);
    EXPECT_EQ(header->sectionSize(fcName), c.nameWidth);
    EXPECT_EQ(header->sectionSize(fcLink), c.linkWidth);
    EXPECT_EQ(tree->FixedCount(), c.fixed);
    EXPECT_TRUE(header->isSortIndicatorShown());
    EXPECT_EQ(header->sortIndicatorSection(), c.sortColumn);
    EXPECT_EQ(header->sortIndicatorOrder(), c.order);
  }
  // A view gone from the view table loses its entry; the next one is checked instead.
  TBasicData* views = fixture.Tables().GetObject(ldView);
  std::int64_t stamp = 0;
  TUpdateRecordArray actions;
  views->MergeRows(R"([{"id":2000002,"data":{"n":"Nákup","cols":[]}}])", stamp, actions, TMergeMode::Insert);
  EXPECT_TRUE(layout.CheckView(fixture.Tables(), kStock));
  EXPECT_EQ(layout.IndexOfView(kStock), -1);
  EXPECT_GE(layout.IndexOfView(kBuying), 0);
}

TEST_F(ListWindowTest, RowHeightsFollowPictureMarks) {
  auto rows = TGridFixture::Get().Products()->Select({}, {}, {"nazev_prod", "prod_id", "h", "ghs", "url", "mnozstvi"}, 0, "");
  TGridView view;
  view.resize(900, 400);
  TVgWrap wrap(nullptr, LdTable(0), rows.get(), &view);
  wrap.SetSortingEnabled(false);
  wrap.SetProvider(&TGridFixture::Get().Provider());
  wrap.SetFieldNames({"nazev_prod", "prod_id", "h", "ghs", "url", "mnozstvi"});
  wrap.SetCaptions({"Název", "Kód", "H", "Piktogramy", "Odkaz", "Množství"});
  wrap.SetSortTypes({soString, soString, soHP, soNoSort, soString, soInt});
  wrap.Refresh();
  TGridModel* model = wrap.Model();
  const int twoPictures = model->TableRowOfID(3);  // "GHS02,GHS07"
  const int onePicture = model->TableRowOfID(4);
  EXPECT_EQ(model->RowHeight(twoPictures), 94);
  EXPECT_LT(model->RowHeight(onePicture), 94);
  EXPECT_GE(model->RowHeight(onePicture), 15);
  // A height the user set stays until a column width changes; a change of the
  // pictogram column also drops the picture heights.
  model->SetMarks(onePicture, static_cast<std::uint8_t>(model->Marks(onePicture) | rmUserHeight));
  model->SetStoredHeight(onePicture, 120);
  EXPECT_EQ(model->RowHeight(onePicture), 120);
  model->ClearHeights();
  EXPECT_EQ(model->RowHeight(onePicture), 120);
  wrap.ColumnWidthChanged(fcPictograms);
  EXPECT_LT(model->RowHeight(twoPictures), 94);
  EXPECT_LT(model->RowHeight(onePicture), 120);
  // Rows are repainted for a mark that goes, not for every width change: the
  // view answers each such signal with a walk over all its rows.
  QSignalSpy repaints(model, &TGridModel::dataChanged);
  model->SetMarks(onePicture, static_cast<std::uint8_t>(model->Marks(onePicture) | rmUserHeight));
  repaints.clear();
  model->KeepMarks(static_cast<std::uint8_t>(~rmUserHeight));
  EXPECT_EQ(repaints.count(), 1);
  EXPECT_FALSE(model->Marks(onePicture) & rmUserHeight);
  model->KeepMarks(static_cast<std::uint8_t>(~rmUserHeight));
  EXPECT_EQ(repaints.count(), 1);
}

TEST_F(ListWindowTest, ProviderFailureShowsTheStoredText) {
  auto rows = TSQLTolvaTableDB::CreateForRows({"nazev_prod", "url"}, {7, 8}, {{"Lak 7", std::nullopt}, {"Olej 8", ""}});
  TGridTestProvider failing;
  failing.failOnName = true;
  TGridView view;
  TVgWrap wrap(nullptr, ldMSDS, rows.get(), &view);
  wrap.SetProvider(&failing);
  wrap.SetFieldNames({"nazev_prod", "url"});
  wrap.SetCaptions({"Název", "Odkaz"});
  wrap.SetSortTypes({soString, soString});
  wrap.Refresh();
  TGridModel* model = wrap.Model();
  EXPECT_EQ(model->CellText(model->TableRowOfID(7), 0), "Lak 7");
  EXPECT_EQ(model->CellText(model->TableRowOfID(7), 1), "");  // a null cell shows nothing
  EXPECT_EQ(model->CellText(model->TableRowOfID(8), 1), "");
  // With two rows and nothing shown the list says so instead of painting rows.
  wrap.HideIDs({7, 8});
  EXPECT_EQ(model->rowCount(), 0);
  EXPECT_EQ(wrap.RowCount(), 2);
}

// The rows of another table hide and show by their IDs; unbinding empties the grid.
TEST_F(ListWindowTest, RowsOfAnotherTableHideAndShowAndUnbindEmpties) {
  auto rows = TSQLTolvaTableDB::CreateForRows({"nazev_prod"}, {7, 8, 9}, {{"Lak 7"}, {"Olej 8"}, {"Barva 9"}});
  auto picked = TSQLTolvaTableDB::CreateForRows({"nazev_prod"}, {7, 9}, {{"Lak 7"}, {"Barva 9"}});
  auto none = TSQLTolvaTableDB::CreateForRows({"nazev_prod"}, {}, {});
  TGridTestProvider provider;
  TGridView view;
  TVgWrap wrap(nullptr, ldMSDS, rows.get(), &view);
  wrap.SetProvider(&provider);
  wrap.SetFieldNames({"nazev_prod"});
  wrap.SetCaptions({"Název"});
  wrap.SetSortTypes({soString});
  wrap.Refresh();
  wrap.HideIDsOfTable(*picked);
  EXPECT_EQ(wrap.HiddenCount(), 2);
  EXPECT_EQ(wrap.Model()->rowCount(), 1);
  wrap.ShowIDsOfTable(*none);  // an empty table shows nothing again
  EXPECT_EQ(wrap.HiddenCount(), 2);
  wrap.ShowIDsOfTable(*picked);
  EXPECT_EQ(wrap.HiddenCount(), 0);
  EXPECT_EQ(wrap.Model()->rowCount(), 3);
  wrap.Unbind();
  EXPECT_EQ(wrap.RowCount(), 0);
  EXPECT_EQ(wrap.Model()->rowCount(), 0);
}

// Rows that change again and again leave dead texts and keys behind; once
// they are dropped, every row still shows, finds and sorts by its own texts,
// and a row's text read earlier stays valid while other rows fill.
TEST(GridModelTexts, RowsChangedOftenKeepTheirTextsAndKeys) {
  const std::string longName = "Čistič " + std::string(3000, 'x');
  auto rows = TSQLTolvaTableDB::CreateForRows({"nazev_prod", "prod_id"}, {1, 2, 3},
                                              {{longName, "B"}, {"Barva", "A"}, {"Lak", "C"}});
  TGridModel model;
  model.SetTable(rows.get(), ldMSDS, {"nazev_prod", "prod_id"}, {"Název", "Kód"});
  const std::string_view first = model.CellText(1, 0);
  model.Haystack(2);
  model.Haystack(3);
  EXPECT_EQ(first, longName);
  for (int i = 0; i < 1000; ++i) {
    EXPECT_NE(model.Haystack(1).find(" cistic "), std::string_view::npos);
    model.SortKey(1, 0, soString);
    model.SortKey(2, 0, soString);
    model.RefreshRow(1);
    model.RefreshRow(2);
  }
  EXPECT_EQ(model.CellText(1, 0), longName);
  EXPECT_EQ(model.CellText(2, 0), "Barva");
  EXPECT_EQ(model.CellText(3, 1), "C");
  EXPECT_EQ(model.Haystack(2), " barva a ");
  model.SortRows({{0, 0, soString}});
  EXPECT_EQ(model.OrderedRows(), (std::vector<int>{2, 1, 3}));  // Barva, Čistič, Lak
  model.SortRows({{1, 1, soString}});
  EXPECT_EQ(model.OrderedRows(), (std::vector<int>{3, 1, 2}));  // C, B, A
}

// Cells shown as stored are read from the table, the others from the grid's
// own texts: each shows its own text, also after the table row changed and
// the row was refreshed, and a stored zero byte is never shown.
namespace {
class TShownTextProvider : public ICellTextProvider {
 public:
  TCellDisplay CellDisplay(const TCellRef& cell) override {
    TCellDisplay shown;
    shown.text = std::string(cell.table.GetU(cell.row, cell.tableColumn));
    if (cell.field == "h") shown.text = "[" + shown.text + "]";
    if (cell.field == "ghs") shown.pictures = {"GHS02", "GHS07"};
    if (cell.field == "url" && shown.text == "fail") throw std::runtime_error("provider failed");
    return shown;
  }
};
}  // namespace

TEST(GridModelTexts, StoredAndChangedTextsEachShowTheirOwn) {
  const std::string zero("a\0b", 3);
  auto rows = TSQLTolvaTableDB::CreateForRows({"nazev_prod", "h", "ghs", "url"}, {1, 2},
                                              {{"Lak", "H300", "x", "fail"}, {zero, std::nullopt, "y", zero}});
  TShownTextProvider provider;
  TGridModel model;
  model.SetProvider(&provider);
  model.SetTable(rows.get(), ldMSDS, {"nazev_prod", "h", "ghs", "url", "missing"}, {"N", "H", "G", "U", "M"});
  struct Case {
    int row, column;
    std::string text;
  };
  const Case cases[] = {{1, 0, "Lak"}, {1, 1, "[H300]"}, {1, 2, ""}, {1, 3, "fail"}, {1, 4, ""},
                        {2, 0, "ab"},  {2, 1, ""},       {2, 2, ""}, {2, 3, "ab"},   {2, 4, ""}};
  for (const Case& c : cases) EXPECT_EQ(model.CellText(c.row, c.column), c.text) << c.row << "/" << c.column;
  const QModelIndex pictures = model.index(0, 2);
  EXPECT_EQ(model.data(pictures, TGridModel::PicturesRole).toStringList(), (QStringList{"GHS02", "GHS07"}));
  EXPECT_FALSE(model.data(model.index(0, 0), TGridModel::PicturesRole).isValid());
  EXPECT_EQ(model.Haystack(1), " lak [h300]  fail  ");
  // The table's row changes (its texts move): the refreshed row shows the new texts.
  rows->MergeByID(*TSQLTolvaTableDB::CreateForRows({"nazev_prod", "h", "ghs", "url"}, {1},
                                                   {{"Barva " + std::string(2000, 'b'), "H225", "z", "u"}}));
  model.RefreshRow(1);
  EXPECT_EQ(model.CellText(1, 0), "Barva " + std::string(2000, 'b'));
  EXPECT_EQ(model.CellText(1, 1), "[H225]");
  EXPECT_EQ(model.CellText(1, 3), "u");
  EXPECT_EQ(model.CellText(2, 0), "ab");
  EXPECT_EQ(model.data(model.index(1, 0), Qt::DisplayRole).toString(), QStringLiteral("ab"));
}

// A sort before the first paint asks the provider for the sorted column's
// cells alone and fills no rows; its keys are those of the shown texts, as
// they are once the rows are filled. A cell whose provider fails fills its
// row, as showing it would.
TEST(GridModelTexts, SortKeysOfUnfilledRowsAreThoseOfTheShownTexts) {
  const std::string zero("a\0b", 3);
  auto rows = TSQLTolvaTableDB::CreateForRows(
      {"nazev_prod", "h", "ghs", "url"}, {1, 2, 3},
      {{"Lak", "H300", "x", "fail"}, {zero, std::nullopt, "y", zero}, {"Barva", "EUH066", std::nullopt, "b"}});
  TShownTextProvider provider;
  TGridModel fresh, filled;
  for (TGridModel* model : {&fresh, &filled}) {
    model->SetProvider(&provider);
    model->SetTable(rows.get(), ldMSDS, {"nazev_prod", "h", "ghs", "url", "missing"}, {"N", "H", "G", "U", "M"});
  }
  for (int r = 1; r <= 3; ++r) filled.CellText(r, 0);
  for (int c : {0, 1, 2, 4, 3}) {
    fresh.SortRows({{c, 1, soString}});
    filled.SortRows({{c, 1, soString}});
    EXPECT_EQ(fresh.OrderedRows(), filled.OrderedRows()) << c;
    for (int r = 1; r <= 3; ++r)
      EXPECT_EQ(fresh.SortKey(r, c, soString).collation, filled.SortKey(r, c, soString).collation) << r << "/" << c;
    if (c != 3)
      for (int r = 1; r <= 3; ++r) EXPECT_FALSE(fresh.HasCachedTexts(r)) << r << "/" << c;
  }
  EXPECT_TRUE(fresh.HasCachedTexts(1));
  EXPECT_FALSE(fresh.HasCachedTexts(2));
  EXPECT_EQ(fresh.CellText(2, 0), "ab");
}

// The store's workplace selection reaches a real binder through its table.
TEST(GridWorkplaces, SelectRowsByAouHidesThroughTheNewestBinder) {
  tState state;
  TAllData tables(state);
  tables.StoreOpened = true;
  ASSERT_EQ(tables.AddTable(ldProducer), ldProducer);
  auto* table = dynamic_cast<TVisualData*>(tables.GetObject(ldProducer));
  ASSERT_NE(table, nullptr);
  std::int64_t stamp = 0;
  TUpdateRecordArray merged;
  table->MergeRows(R"([{"id":1,"data":{"nazev_prod":"Lak","aou":[[7,1]]}},)"
                   R"({"id":2,"data":{"nazev_prod":"Olej","aou":[[8,1]]}},)"
                   R"({"id":3,"data":{"nazev_prod":"Tuž","aou":[[7,2],[8,1]]}}])",
                   stamp, merged, TMergeMode::Insert);
  auto rows = table->Select({}, {}, {"nazev_prod"}, 0, std::string());
  TGridView view;
  auto* wrap = static_cast<TVgWrap*>(
      table->AddWrap(std::make_unique<TVgWrap>(nullptr, ldProducer, rows.get(), &view)));
  wrap->SetFieldNames({"nazev_prod"});
  wrap->SetCaptions({"Název"});
  wrap->SetSortTypes({soString});
  wrap->Refresh();
  SelectRowsByAouIDs(table, {8});
  EXPECT_EQ(wrap->HiddenCount(), 1);
  EXPECT_EQ(wrap->Model()->rowCount(), 2);
  SelectRowsByAou(table, "[]");
  EXPECT_EQ(wrap->HiddenCount(), 0);
  EXPECT_EQ(wrap->Model()->rowCount(), 3);
  table->RemoveWrap(wrap);
}

// The window as the user sees it: pictograms, links, a fixed column, a
// checked row and a highlighted search; the shared window in Czech, one
// window in English from the seed texts.
TEST_F(ListWindowTest, Screenshot) {
  auto pose = [](TvtForm& form, const QString& file) {
    form.resize(760, 520);
    form.show();
    for (int c = 0; c < fcColumnCount; ++c)
      form.Tree()->header()->resizeSection(c, c == fcName || c == fcLink ? 230 : 90);
    form.Tree()->SetFixedCount(1);
    Search(form, QStringLiteral("zlutoucky kun"));
    form.Binder()->SelectIndex(2);
    form.Binder()->RequestCheck(form.Binder()->Model()->TableRowOf(1), Qt::Checked);
    QApplication::processEvents();
    // Beside a fixed column the others scroll by whole columns.
    form.Tree()->horizontalScrollBar()->setValue(60);
    QApplication::processEvents();
    EXPECT_EQ(form.Tree()->horizontalScrollBar()->value(), form.Tree()->columnWidth(fcCode));
    ShootAndCheck(&form, file);
  };
  pose(Shared(), QStringLiteral("list_window.png"));

  TGridFixture& fixture = TGridFixture::Get();
  TSeedTables seeds("EN");
  fixture.Tables().State().SetLanguage("EN");
  fixture.SetCaptionLanguage("EN");
  std::int64_t stamp = 0;
  TUpdateRecordArray actions;
  fixture.Tables().GetObject(ldTranslator)->MergeRows(SeedTranslatorRows("EN"), stamp, actions, TMergeMode::Insert);
  auto english = Open();
  pose(*english, QStringLiteral("list_window_en.png"));
  EXPECT_EQ(english->StatusText(2), QStringLiteral("Found: 2380"));
  EXPECT_EQ(english->Binder()->Captions().front(), QStringLiteral("Name"));
  fixture.SetCaptionLanguage("CZ");
  fixture.Tables().State().SetLanguage("CZ");
}

}  // namespace
