// The list window around its grid, on the seven producers: the progress
// panel fed by background messages, row updates handed to the main window,
// hints cleared by the mouse, the popup's side caption, the filter strip's
// cross, a waiting check cancelled by closing, first and later activations,
// the theme's kinds, and the fixed columns acting as the grid.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include "foundation/thread_progress.h"
#include "register_list_fixture.h"
#include "store/visual_data.h"
#include "ui/base_form.h"
#include "ui/controls/form_status_bar.h"
#include "ui/grid/grid_fixed_view.h"
#include "ui/controls/label_panel.h"
#include "ui/lists/list_window.h"
#include "ui/controls/popup_side_caption.h"
#include "ui/theme/theme_apply.h"
#include "ui_test_support.h"

namespace {

// Each test opens its own window over a freshly seeded producer table and drives it as the system
// would, with posted messages, mouse, key and wheel events, clicks and activation. Open builds the
// window without showing it, so tests that depend on layout, focus or visibility show it first.
// Post queues a message and lets it be delivered, after which the test reads the panels, the grid
// or the table. The table belongs to seeds_, and the window refers to it through producers_, so a
// window must be gone before TearDown drops the seeds.
class ListWindowEventsTest : public testing::Test {
 protected:
  void SetUp() override {
    SetErrorPresenter(&presenter_);
    seeds_ = std::make_unique<TSeedTables>("CZ");
    seeds_->Tables().AddTable(ldLocalIni);
    PutSeed(seeds_->Tables(), ldProducer, "producer", "CZ");
    // Borrowed from seeds_, which stays the owner; the pointer dangles once TearDown has reset it.
    producers_ = dynamic_cast<TVisualData*>(seeds_->Tables().GetObject(ldProducer));
    TColumnsInfo cols = {TestColumn("vyrobce", "Výrobce"), TestColumn("city", "Město")};
    cols.front().Title = "Výrobci";
    // The column captions are set before a window is opened, because the window is built from this
    // table.
    producers_->SetColumnsInfo(cols);
  }
  // The popup caption and the error presenter are global, so both are reset here lest they reach
  // into the next test. The presenter is detached last, while presenter_ still exists to take
  // errors from dropping the seeds.
  void TearDown() override {
    SetPopupCaption({}, nullptr);
    seeds_.reset();
    SetErrorPresenter(nullptr);
  }
  // Creates the window at a fixed size but does not show it. The caller owns the result, and it
  // closes with the test's scope.
  TFormPtr<TvtForm> Open(bool editStrip = false) {
    // The strip is wanted before the window finishes, as a descendant sets it.
    struct TStripForm : TvtForm {
      TStripForm(TBasicData* data, bool strip) : TvtForm(nullptr, data) { SetEditPanelWanted(strip); }
    };
    TFormPtr<TvtForm> form(MakeForm<TStripForm>(producers_, editStrip));
    form->resize(700, 420);
    return form;
  }
  static TStatusPanel* Panel(TvtForm& form, int index) { return form.FormStatusBar()->Panel(index); }
  // Posting only queues the message, so events are processed at once to have its effect in place
  // on return. The result says whether it was posted, not whether the window acted on it.
  static bool Post(TvtForm& form, unsigned message, std::int64_t lParam, std::string payload) {
    const bool posted = PostWindowMessage(form.Handle(), {message, 0, lParam, std::move(payload)});
    QApplication::processEvents();
    return posted;
  }

  TRecordingPresenter presenter_;
  std::unique_ptr<TSeedTables> seeds_;
  TVisualData* producers_ = nullptr;
};

TEST_F(ListWindowEventsTest, ProgressRecordsDrivePanelThreeByKind) {
  auto form = Open();
  ASSERT_TRUE(form->CreateOK());
  // A marker text: it must survive every step but the last, whose record empties panel 0.
  Panel(*form, 0)->setText(QStringLiteral("7 položek"));
  // One run of a background task: each record applied in turn.
  const struct {
    unsigned message;
    std::uint8_t kind;
    const char* caption;
    int percent;
    const char* text;  // panel 3 afterwards
    TStatusPanel::Style style;
    int position;
    bool counterCleared;
  } steps[] = {
      {WM_TASK_PROGRESS, pkStarted, "Sestava", 0, "Sestava", TStatusPanel::Style::Html, 0, false},
      {WM_TASK_PROGRESS, pkProgress, "Sestava 40 %", 40, "Sestava 40 %", TStatusPanel::Style::Progress, 40, false},
      {WM_SERVICE_PROGRESS, pkProgress, "Sestava 70 %", 70, "Sestava 70 %", TStatusPanel::Style::Progress, 70, false},
      {WM_TASK_PROGRESS, 3, "ignored", 90, "Sestava 70 %", TStatusPanel::Style::Progress, 70, false},
      {WM_TASK_PROGRESS, pkDone, "hotovo", 100, "", TStatusPanel::Style::Html, 0, false},
      {WM_SERVICE_PROGRESS, pkProgress, "Stahování", 10, "Stahování", TStatusPanel::Style::Progress, 10, false},
      {WM_SERVICE_PROGRESS, pkFailed, "chyba", 0, "", TStatusPanel::Style::Html, 0, false},
      {WM_TASK_PROGRESS, 6, "Tisk stránky 2", 0, "Tisk stránky 2", TStatusPanel::Style::Html, 0, true},
  };
  // Each step starts from the panel the one before left. After 70 percent a record of kind 3 with
  // 90 percent changes nothing, so text and position stay at 70; the done and failed records empty
  // the panel and set its position back to 0. Both message numbers lead to the same handling.
  for (const auto& step : steps) {
    TThreadProgressInfo info;
    info.Caption = step.caption;
    info.Kind = step.kind;
    info.Percent = step.percent;
    ASSERT_TRUE(Post(*form, step.message, 0, ProgressInfoToJson(info)));
    SCOPED_TRACE(step.caption);
    EXPECT_EQ(Panel(*form, 3)->text(), QString::fromUtf8(step.text));
    EXPECT_EQ(Panel(*form, 3)->PanelStyle(), step.style);
    EXPECT_EQ(Panel(*form, 3)->Position(), step.position);
    EXPECT_EQ(Panel(*form, 0)->text().isEmpty(), step.counterCleared);
  }
  // A payload that is no record changes nothing.
  Panel(*form, 3)->setText(QStringLiteral("beze změny"));
  // An empty text, a cut-off object and valid JSON that is an array: each must leave the marker
  // text alone.
  for (const char* broken : {"", "{\"Kind\":", "[1,2]"}) {
    Post(*form, WM_SERVICE_PROGRESS, 0, broken);
    EXPECT_EQ(Panel(*form, 3)->text(), QStringLiteral("beze změny")) << broken;
  }
}

TEST_F(ListWindowEventsTest, PassMessagesMarkTheDataReady) {
  auto form = Open();
  int ready = 0;
  QObject::connect(form.get(), &TvtForm::dataReady, [&ready] { ++ready; });
  // Setting a cursor sets WA_SetCursor on the widget and unsetting it clears the flag, so the flag
  // shows below whether the wait cursor was taken away.
  form->Tree()->viewport()->setCursor(Qt::WaitCursor);
  // The third argument tells the stages apart: 100 means the pass is still going, 0 means it has
  // ended and the data may be used.
  Post(*form, WM_GRID_PASS, 100, {});
  EXPECT_EQ(ready, 0) << "100: the pass still runs";
  EXPECT_TRUE(form->Tree()->viewport()->testAttribute(Qt::WA_SetCursor));
  Post(*form, WM_GRID_PASS, 0, {});
  EXPECT_EQ(ready, 1);
  EXPECT_TRUE(form->DataReady());
  EXPECT_FALSE(form->Tree()->viewport()->testAttribute(Qt::WA_SetCursor));
}

TEST_F(ListWindowEventsTest, RowUpdatesGoOnToTheMainWindowOnly) {
  auto form = Open();
  std::vector<TWindowMessage> received;
  // Plays the main window's message receiver and keeps copies of what arrives, so all four members
  // can be compared with what was sent.
  TMessageWindow mainMessages([&received](TWindowMessage& m) { received.push_back(m); });
  const TWindowHandle before = MainWindowHandle();
  // The handle is set before a main form exists, so the first part shows that a valid handle alone
  // does not let updates through.
  SetMainWindowHandle(mainMessages.Handle());
  const TWindowMessage update{WM_ROW_UPDATE, 17, 4, R"({"ID":2000001,"Action":1})"};
  // Without a main window nothing is passed on.
  Post(*form, update.message, update.lParam, update.payload);
  QApplication::processEvents();
  EXPECT_TRUE(received.empty());
  {
    // A top-level form named MainForm now exists until the block ends, which is the one difference
    // from the part above.
    TAdvToolBarFormPatched main;
    main.setObjectName(QStringLiteral("MainForm"));
    PostWindowMessage(form->Handle(), update);
    QApplication::processEvents();
    // The update makes two hops, to the list window and on to the receiver; the second round gives
    // the forwarded message its turn.
    QApplication::processEvents();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].message, update.message);
    EXPECT_EQ(received[0].wParam, update.wParam);
    EXPECT_EQ(received[0].lParam, update.lParam);
    EXPECT_EQ(received[0].payload, update.payload);
  }
  SetMainWindowHandle(before);
}

TEST_F(ListWindowEventsTest, MouseOverTheWindowsSurfacesClearsTheHint) {
  auto form = Open();
  form->show();
  QApplication::processEvents();
  EXPECT_EQ(form->HintPanelIndex(), TvtForm::kProgressPanel);
  // A point of the widget's own surface (or of a control in it, for a control).
  auto moveOver = [](QWidget* w) {
    QPoint free(w->width() / 2, w->height() / 2);
    for (int y = 1; y < w->height(); y += 2)
      for (int x = 1; x < w->width(); x += 4)
        if (!w->childAt(x, y) || qobject_cast<TStatusPanel*>(w->childAt(x, y))) {
          free = QPoint(x, y);
          y = w->height();
          break;
        }
    QMouseEvent move(QEvent::MouseMove, QPointF(free), w->mapToGlobal(QPointF(free)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    // Sent straight to the widget, so neither the real pointer nor another window on top decides
    // who gets it.
    QApplication::sendEvent(w, &move);
  };
  const struct {
    const char* name;
    bool clears;
  } surfaces[] = {{"vtForm", true},    {"StatusBar", true}, {"gb_vt", true},     {"PanelTop", true},
                  {"PanelBottom", true}, {"PanelEdit", true}, {"PanelFilter", true}, {"btn_ok", false},
                  {"edt_search", false}, {"StatusPanel2", true}};
  for (const auto& s : surfaces) {
    Panel(*form, 3)->setText(QStringLiteral("nápověda"));
    // findChild searches below the form and never returns the form itself, so the form's own name
    // is compared first.
    QWidget* w = form->objectName() == QLatin1String(s.name) ? form.get() : form->findChild<QWidget*>(s.name);
    ASSERT_NE(w, nullptr) << s.name;
    moveOver(w);
    // The hint text is put back before every surface, so each result stands alone: the button and
    // the search box keep the hint, the others clear it.
    EXPECT_EQ(Panel(*form, 3)->text().isEmpty(), s.clears) << s.name;
  }
}

TEST_F(ListWindowEventsTest, PopupSideCaptionNamesTheRowUntilAnItemIsClicked) {
  auto form = Open();
  form->show();
  QApplication::processEvents();
  QMenu* menu = form->PopupMenu();
  const QModelIndex cell = form->Binder()->Model()->index(1, 0);
  // Prepares the popup for the cell at that point without opening it: the row becomes the active
  // node and its description becomes the caption.
  form->vtPopupPopup(form->Tree()->visualRect(cell).center());
  ASSERT_FALSE(form->ActiveNode().Description.isEmpty());
  EXPECT_EQ(PopupCaption(), form->ActiveNode().Description);
  EXPECT_EQ(PopupCaptionMenu(), menu);
  EXPECT_GT(menu->contentsMargins().left(), 0) << "the band has its room";
  EXPECT_LE(PopupCaptionFontSize(), 14);
  // The menu has to be open before actionGeometry gives positions that can be compared with the
  // margin.
  menu->popup(form->mapToGlobal(QPoint(100, 100)));
  QApplication::processEvents();
  // Items keep clear of the band.
  EXPECT_GE(menu->actionGeometry(menu->actions().front()).left(), menu->contentsMargins().left());
  EXPECT_TRUE(menu->grab().save(QString::fromStdString(ScreenshotFolder()) + QStringLiteral("/list_window_popup.png")));
  menu->hide();

  // Any item click clears it, the copy entry included.
  form->findChild<QAction*>(QStringLiteral("popup_edititem"))->trigger();
  EXPECT_TRUE(PopupCaption().isEmpty());
  EXPECT_EQ(PopupCaptionMenu(), nullptr);
  EXPECT_EQ(menu->contentsMargins().left(), 0);
  // The caption went with the first click, so it is set up again before the last entry is tried.
  form->vtPopupPopup(form->Tree()->visualRect(cell).center());
  menu->actions().back()->trigger();
  EXPECT_TRUE(PopupCaption().isEmpty());

  // The search and add menus clear it when they open.
  for (QMenu* other : {form->SearchPopup(), form->AddPopup()}) {
    // Sets the caption again for each menu, and the ASSERT proves it was there; otherwise an empty
    // caption afterwards would show nothing.
    form->vtPopupPopup(form->Tree()->visualRect(cell).center());
    ASSERT_FALSE(PopupCaption().isEmpty());
    other->popup(form->mapToGlobal(QPoint(50, 50)));
    QApplication::processEvents();
    EXPECT_TRUE(PopupCaption().isEmpty()) << other->objectName().toStdString();
    other->hide();
  }
  // A long description gets a smaller font, never below 5 points.
  SetPopupCaption(QString(400, QLatin1Char('W')), menu);
  // The two texts pin the limits of the font size: 400 wide letters end at 5 points, two letters
  // stop at 14.
  EXPECT_EQ(PopupCaptionFontSize(), 5);
  SetPopupCaption(QStringLiteral("Kr"), menu);
  EXPECT_EQ(PopupCaptionFontSize(), 14);
}

TEST_F(ListWindowEventsTest, FilterStripCrossSwitchesTheFiltersOff) {
  auto form = Open();
  TLabelPanel* strip = form->FilterPanel();
  auto* cross = strip->findChild<QToolButton*>(QStringLiteral("btn_filterclose"));
  ASSERT_NE(cross, nullptr);
  // A sign, not a word: screen readers read its hint.
  EXPECT_EQ(cross->text(), QStringLiteral("×"));
  EXPECT_EQ(cross->accessibleName(), cross->toolTip());
  EXPECT_FALSE(cross->toolTip().isEmpty());
  TFilterRecord rule;
  rule.FieldName = "vyrobce";
  rule.Text = "s.r.o.";
  rule.Active = true;
  // Applies the rule to the table, shows the strip and answers the number of rows left in the
  // grid: 3 of the 7 producers match.
  auto filtered = [&] {
    producers_->FilterRules = {rule};
    producers_->ApplyFilters();
    strip->show();
    return form->Binder()->Model()->rowCount();
  };
  ASSERT_EQ(filtered(), 3);
  // While a filter command runs the cross does nothing.
  form->SetFilterBusy(true);
  cross->click();
  EXPECT_TRUE(producers_->FilterRules.front().Active);
  EXPECT_FALSE(strip->isHidden());
  form->SetFilterBusy(false);
  cross->click();
  EXPECT_FALSE(HasActiveFilters(producers_->FilterRules));
  EXPECT_EQ(form->Binder()->Model()->rowCount(), 7);
  EXPECT_TRUE(strip->isHidden());
  // The cross must not leave the flag set, or its next click would be ignored.
  EXPECT_FALSE(form->FilterBusy());
}

TEST_F(ListWindowEventsTest, ClosingCancelsAWaitingCheck) {
  // Closing changes the state just when it is kWaiting. A check that is done, failed or refused
  // keeps its result, so whoever reads the state later still sees how it ended.
  const struct {
    const char* how;
    std::uint8_t before;
    std::uint8_t after;
  } cases[] = {{"btn_cancel", TvtForm::kWaiting, TvtForm::kWaitCancelled},
               {"btn_close", TvtForm::kWaiting, TvtForm::kWaitCancelled},
               {"close box", TvtForm::kWaiting, TvtForm::kWaitCancelled},
               {"btn_cancel", TvtForm::kWaitDone, TvtForm::kWaitDone},
               {"close box", TvtForm::kWaitFailed, TvtForm::kWaitFailed},
               {"btn_cancel", TvtForm::kWaitRefused, TvtForm::kWaitRefused}};
  for (const auto& c : cases) {
    // A new window for every case, since closing hides it and may have changed its wait state.
    auto form = Open();
    form->SetCloseOnly(std::string_view(c.how) == "btn_close");
    form->show();
    QApplication::processEvents();
    form->SetWaitState(c.before);
    // The close box has no widget to click, so close() is called for it; the other names are
    // object names of buttons.
    if (std::string_view(c.how) == "close box") form->close();
    else form->findChild<QPushButton*>(c.how)->click();
    EXPECT_EQ(form->WaitState(), c.after) << c.how << " " << int(c.before);
    EXPECT_FALSE(form->isVisible()) << c.how;
  }
}

TEST_F(ListWindowEventsTest, FirstActivationShowsTheStripLaterOnesKeepTheFocus) {
  for (bool wanted : {true, false}) {
    auto form = Open(wanted);
    QWidget* strip = form->findChild<QWidget*>(QStringLiteral("PanelEdit"));
    EXPECT_TRUE(form->FirstActivationPending());
    form->show();
    // Activation is what uses up the pending flag, and a hidden window does not get it, so show()
    // comes first.
    QApplication::setActiveWindow(form.get());
    QApplication::processEvents();
    EXPECT_FALSE(form->FirstActivationPending());
    EXPECT_EQ(strip->isVisible(), wanted);
    EXPECT_TRUE(form->SearchEdit()->hasFocus());
    // Later: the strip stays as it is and the focus stays where the user put it.
    form->Tree()->setFocus();
    // The wish is turned round after the first activation, and FormActivate is then called
    // directly. The strip keeps its state and the grid keeps the focus, which shows that both are
    // set up once.
    form->SetEditPanelWanted(!wanted);
    form->FormActivate();
    EXPECT_EQ(strip->isVisible(), wanted);
    EXPECT_TRUE(form->Tree()->hasFocus());
  }
}

TEST_F(ListWindowEventsTest, ThemeKindsByGroup) {
  // The add and delete buttons depend on the edit strip: kind 0 when it is wanted, -1 when it is
  // not. The other controls have the same kind in both runs.
  for (bool editStrip : {true, false}) {
    auto form = Open(editStrip);
    const struct {
      const char* name;
      int kind;
    } controls[] = {{"btn_add", editStrip ? 0 : -1}, {"btn_del", editStrip ? 0 : -1},
                    {"btn_ok", 1},      {"btn_cancel", 1},    {"btn_close", 1},
                    {"gb_vt", 0},       {"PanelFilter", 0},   {"btn_export", 3},
                    {"btn_exportfast", 3}, {"btn_check", 3},  {"btn_sortresult", 3}, {"btn_filter", 3}};
    for (const auto& c : controls)
      EXPECT_EQ(StyleKindOf(form->findChild<QWidget*>(c.name)), c.kind) << c.name << " strip " << editStrip;
  }
}

TEST_F(ListWindowEventsTest, FixedColumnsActAsTheGrid) {
  auto form = Open();
  form->show();
  TGridView* tree = form->Tree();
  // The view for the fixed columns is fetched after their number is set, and events are processed
  // so that its rows have positions.
  tree->SetFixedCount(1);
  QApplication::processEvents();
  auto* fixed = qobject_cast<TGridFixedView*>(tree->FixedView());
  ASSERT_NE(fixed, nullptr);
  TGridModel* model = form->Binder()->Model();
  const QPoint onRow2 = fixed->visualRect(model->index(2, 0)).center();
  EXPECT_EQ(tree->indexAt(fixed->ToGrid(onRow2)).row(), 2) << "the same row in the grid";

  // A drag started on the fixed columns asks the grid's drag rule for its row.
  std::vector<int> asked;
  // Answering false refuses the drag, so the test sees the question without starting a real drag
  // operation.
  tree->DragAllowed = [&asked](int tableRow) {
    asked.push_back(tableRow);
    return false;
  };
  // The moves below are built by hand with the left button held, as a drag needs. They go 5 and
  // then 30 pixels down from the press, yet the rule must be asked for row 2, where the press was.
  QTest::mousePress(fixed->viewport(), Qt::LeftButton, {}, onRow2);
  // The first move arms the drag, the next one beyond the drag distance starts it.
  for (int dy : {5, 30}) {
    const QPointF to(onRow2 + QPoint(0, dy));
    QMouseEvent move(QEvent::MouseMove, to, fixed->viewport()->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(fixed->viewport(), &move);
  }
  QTest::mouseRelease(fixed->viewport(), Qt::LeftButton, {}, onRow2 + QPoint(0, 30));
  // Exactly one question for the two moves, and in table rows: TableRowOf turns the grid's row 2
  // into the row of the table.
  EXPECT_EQ(asked, std::vector<int>{model->TableRowOf(2)});
  // The rule refers to the local vector asked, which is destroyed before the form, so it is
  // removed here.
  tree->DragAllowed = nullptr;

  // The context menu acts on the row under the pointer.
  const QPoint onRow3 = fixed->visualRect(model->index(3, 0)).center();
  QContextMenuEvent menu(QContextMenuEvent::Mouse, onRow3, fixed->viewport()->mapToGlobal(onRow3));
  QApplication::sendEvent(fixed->viewport(), &menu);
  // As with the drag, the active node holds the table row, not the position in the grid.
  EXPECT_EQ(form->ActiveNode().Node, model->TableRowOf(3));
  form->PopupMenu()->hide();

  // The wheel over them turns the row measuring back on, as over the grid.
  form->Binder()->SetMeasuring(false);
  QWheelEvent wheel(QPointF(onRow2), fixed->viewport()->mapToGlobal(QPointF(onRow2)), {}, QPoint(0, -120),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(fixed->viewport(), &wheel);
  EXPECT_TRUE(form->Binder()->Measuring());
}

}  // namespace

// The strips as the user sees them: the edit strip, the filter strip with
// its cross, a report's progress in the last panel, the theme's buttons.
TEST_F(ListWindowEventsTest, Screenshot) {
  // Puts every strip in view at once for the picture. The filter text is set by hand, with no
  // filter applied, and the progress record is handed to the window directly instead of being
  // posted.
  auto form = Open(true);
  form->show();
  form->FilterPanel()->setText(QStringLiteral("Filtr: Výrobce obsahuje \"s.r.o.\""));
  form->FilterPanel()->show();
  TThreadProgressInfo info;
  info.Caption = "Sestava: 60 %";
  info.Kind = pkProgress;
  info.Percent = 60;
  form->ReportProgressNotification(info);
  form->Binder()->SelectIndex(1);
  QApplication::processEvents();
  ShootAndCheck(form.get(), QStringLiteral("list_window_strips.png"));
}

TEST_F(ListWindowEventsTest, TabFollowsReadingOrderFromTheSearchToCancel) {
  for (bool strip : {false, true}) {
    auto form = Open(strip);
    form->show();
    QApplication::setActiveWindow(form.get());
    // Keyboard focus moves only in an active window, so the Tab chain is not taken before
    // activation has arrived.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    auto* cancel = form->findChild<QWidget*>(QStringLiteral("btn_cancel"));
    // Takes up to 12 steps from the search box; the part that matters ends at the cancel button.
    const auto chain = TabChain(form->SearchEdit(), 12);
    const auto end = std::find(chain.begin(), chain.end(), cancel);
    ASSERT_NE(end, chain.end()) << "strip " << strip;
    // The search stops short of cancel and gives end when nothing is found, so this proves that
    // the grid comes before cancel in the chain, and the next line does the same for OK.
    EXPECT_NE(std::find(chain.begin(), end, form->Tree()), end) << "strip " << strip;
    EXPECT_NE(std::find(chain.begin(), end, form->findChild<QWidget*>(QStringLiteral("btn_ok"))), end);
    // Compares each widget with the one before it, up to and including cancel. The ASSERT above
    // guarantees that end points at a widget and may be read.
    for (auto it = chain.begin() + 1; it <= end; ++it)
      EXPECT_TRUE(ReadsAfter(*(it - 1), *it)) << "strip " << strip << ": " << (*(it - 1))->objectName().toStdString()
                                              << " then " << (*it)->objectName().toStdString();
  }
}

// From the grid, Tab alone goes round every command of the window, the edit
// strip's among them, and a focused command is pressed by Space and Return.
TEST_F(ListWindowEventsTest, TabFromTheGridReachesTheEditStripAndKeysPressIt) {
  auto form = Open(true);
  form->show();
  QApplication::setActiveWindow(form.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  auto* edit = form->findChild<QPushButton*>(QStringLiteral("btn_edt"));
  ASSERT_NE(edit, nullptr);
  // A disabled button is skipped by Tab and takes no keys, so it is enabled whatever the window
  // made of it.
  edit->setEnabled(true);
  const auto chain = TabChain(form->Tree(), 20);
  EXPECT_NE(std::find(chain.begin(), chain.end(), edit), chain.end()) << "Upravit is not reached by Tab";
  int presses = 0;
  QObject::connect(edit, &QPushButton::clicked, [&presses] { ++presses; });
  for (Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) {
    const int before = presses;
    // The focus is set again for every key, because a press may have moved it. Counting from
    // before means each key must give exactly one click.
    edit->setFocus(Qt::TabFocusReason);
    QTest::keyClick(edit, key);
    EXPECT_EQ(presses, before + 1) << "key " << key;
  }
}
