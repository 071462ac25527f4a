// The base form: help button, status-bar hints and their marquee, the panel
// strip and tab set builders, the marking of edited values, and the control
// registry entries that go with the window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSlider>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <QPushButton>
#include <QScreen>
#include <memory>
#include <utility>
#include <vector>

#include "fake_window_services.h"
#include "sample_form.h"
#include "ui/dialogs/message_dialogs.h"
#include "ui/dialogs/modal_run.h"
#include "ui/dialogs/query_dialog.h"
#include "ui/control_registry.h"
#include "ui/controls/edit_btn.h"
#include "ui/controls/form_status_bar.h"
#include "ui/controls/office_controls.h"
#include "ui/controls/status_marquee.h"
#include "ui/theme/theme_sheet.h"
#include "ui/controls/tolva_panel.h"
#include "ui/ui_context.h"
#include "ui/window_placement.h"
#include "ui_test_support.h"

namespace {

// Exercises the base form together with the control registry and the window placement arithmetic.
// The form tests make a sample form through MakeForm and hold it in a TFormPtr; where geometry or
// visibility matters they show it and wait until it is exposed before reading anything. The
// registry test and the placement table work on unshown widgets and bare rectangles. Settings and
// switches shared by the whole program are touched by some tests, so those values outlive the
// form. The class here supplies a form with no window border.
class TBorderless : public TAdvToolBarFormPatched {
  Q_OBJECT
 public:
  TBorderless() { setWindowFlag(Qt::FramelessWindowHint); }
};

}  // namespace

TEST(BaseForm, HelpButtonOnlyWithABorder) {
  TFormPtr<TSampleForm> form(MakeForm<TSampleForm>());
  ASSERT_NE(form->HelpButton(), nullptr);
  form->resize(600, 400);
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  // In a form 600 wide, an x above 400 puts the button in the right third.
  EXPECT_GT(form->HelpButton()->x(), 400);
  TFormPtr<TBorderless> bare(MakeForm<TBorderless>());
  EXPECT_EQ(bare->HelpButton(), nullptr);
}

// A help button that could show nothing is hidden; with help it opens the
// window's help context.
TEST(BaseForm, HelpButtonsShowOnlyWhenThereIsHelp) {
  for (const bool help : {false, true}) {
    SCOPED_TRACE(help);
    TFakeWindowServices services;
    std::vector<std::pair<QWidget*, int>> shown;
    // The handler is set in the second pass alone, before the form and the dialog are made. It
    // records the window and context of each request instead of opening help.
    if (help) services.showHelp = [&shown](QWidget* window, int context) { shown.emplace_back(window, context); };
    TFormPtr<TSampleForm> form(MakeForm<TSampleForm>());
    form->SetHelpContext(42);
    ASSERT_NE(form->HelpButton(), nullptr);
    // Neither window is shown, so isVisible would be false in both passes; isHidden tells whether
    // the button itself was hidden.
    EXPECT_EQ(form->HelpButton()->isHidden(), !help);
    TTolvaQueryDialog dialog;
    dialog.AddHelpButton(7);
    auto* dialogHelp = dialog.findChild<QPushButton*>(QStringLiteral("HelpButton"));
    ASSERT_NE(dialogHelp, nullptr);
    EXPECT_EQ(dialogHelp->isHidden(), !help);
    // Without a handler there is nothing to record, so the clicks belong to the second pass.
    if (!help) continue;
    form->HelpButton()->click();
    dialogHelp->click();
    // The pairs stand in click order and show that each button passes its own window with the
    // number given to it, 42 for the form and 7 for the dialog.
    EXPECT_EQ(shown, (std::vector<std::pair<QWidget*, int>>{{form.get(), 42}, {&dialog, 7}}));
  }
}

TEST(BaseForm, FindsItsPartsAmongTheChildren) {
  TFormPtr<TSampleForm> form(MakeForm<TSampleForm>());
  ASSERT_NE(form->HeaderPanel(), nullptr);
  EXPECT_EQ(form->HeaderPanel()->objectName(), "PanelTop");
  EXPECT_EQ(form->FormStatusBar(), form->statusBar);
  EXPECT_NE(form->Marquee(), nullptr);
  // The other tests rely on this index when they read hints from panel 2 or pass 2 to
  // ShowStatusMarquee.
  EXPECT_EQ(form->HintPanelIndex(), 2);
}

TEST(BaseForm, LongHintsScrollShortOnesStay) {
  TFormPtr<TSampleForm> form(MakeForm<TSampleForm>());
  form->resize(700, 400);
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  TStatusMarquee* marquee = form->Marquee();
  form->ShowStatusMarquee("short", 2);
  EXPECT_FALSE(marquee->isVisible());

  // The text has 53 characters, repeated to 318, far more than a form 700 pixels wide can show on
  // one line.
  const QString longText = QString("A very long hint that cannot fit into the status bar ").repeated(6);
  // Panels 0 and 1 get texts of their own, so that the test can follow what happens to them while
  // the marquee covers the bar.
  form->statusBar->Panel(0)->setText(QStringLiteral("3 položky"));
  form->statusBar->Panel(1)->setText(QStringLiteral("Vybráno: 1"));
  form->statusBar->Panel(2)->setText(longText);
  form->ShowStatusMarquee(longText, 2);
  EXPECT_TRUE(marquee->isVisible());
  EXPECT_TRUE(marquee->IsRunning());
  EXPECT_TRUE(form->statusBar->Panel(0)->text().isEmpty());  // every panel cleared
  EXPECT_GE(marquee->x(), 8);
  // The offset falls as the text moves. It is noted before the first step, because a restart would
  // bring the starting value back and the later comparison would fail.
  const int offset = marquee->Offset();
  QSignalSpy steps(marquee, &TStatusMarquee::stepped);
  // Waits for one step at least, so the offset has already dropped when the same text is passed in
  // again.
  ASSERT_TRUE(steps.wait());
  form->ShowStatusMarquee(longText, 2);  // same text again: keeps scrolling, not restarted
  EXPECT_LT(marquee->Offset(), offset);

  // A count set while it scrolls stays; the one it covered comes back.
  form->statusBar->Panel(1)->setText(QStringLiteral("Vybráno: 2"));
  // Written while the marquee still runs, like the count above, so that stopping it has to choose
  // between this text and the long one it covered.
  form->statusBar->Panel(2)->setText(QStringLiteral("short"));
  form->ShowStatusMarquee("short", 2);
  EXPECT_FALSE(marquee->IsRunning());
  // Panel 0 stayed empty during the scrolling, so its covered text returns. Panels 1 and 2 were
  // written in the meantime, and there the newer texts must win over the saved ones.
  EXPECT_EQ(form->statusBar->Panel(0)->text(), QStringLiteral("3 položky"));
  EXPECT_EQ(form->statusBar->Panel(1)->text(), QStringLiteral("Vybráno: 2"));
  EXPECT_EQ(form->statusBar->Panel(2)->text(), QStringLiteral("short"));
  // The hint panel first: the offset is still at least 8.
  form->ShowStatusMarquee(longText, 0);
  EXPECT_EQ(marquee->x(), 8);
}

TEST(BaseForm, HintsGoToTheStatusBar) {
  TFormPtr<TSampleForm> form(MakeForm<TSampleForm>());
  form->resize(700, 400);
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  auto* slider = form->findChild<QSlider*>("trk_zoom");
  QTest::mouseMove(slider);
  // The Enter event is also sent directly, so the hint does not depend on the platform reporting
  // the pointer. sendEvent returns after the event is handled, which is why the panel can be read
  // at once.
  QEvent enter(QEvent::Enter);
  QApplication::sendEvent(slider, &enter);
  EXPECT_EQ(form->statusBar->Panel(2)->text(), "Zvětšení 40%");
  QHelpEvent tip(QEvent::ToolTip, QPoint(2, 2), slider->mapToGlobal(QPoint(2, 2)));
  QApplication::sendEvent(slider, &tip);
  EXPECT_FALSE(QToolTip::isVisible());  // the hint went to the status bar only
  // Leaving the control takes its hint away; another one's hint is left alone.
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(slider, &leave);
  EXPECT_TRUE(form->statusBar->Panel(2)->text().isEmpty());
  form->statusBar->Panel(2)->setText(QStringLiteral("jiná nápověda"));
  // The same Leave event again, but the panel now holds a text that is not the slider's hint, so
  // it must not be cleared.
  QApplication::sendEvent(slider, &leave);
  EXPECT_EQ(form->statusBar->Panel(2)->text(), QStringLiteral("jiná nápověda"));
  // A menu item's hint goes when its menu closes.
  auto* menu = new QMenu(form.get());
  QAction* item = menu->addAction(QStringLiteral("Odhlásit"));
  item->setToolTip(QStringLiteral("Odhlásí uživatele"));
  // Called once the menu and its item exist, so that they are there to be hooked.
  form->HookStatusHints();
  menu->popup(QPoint(10, 10));
  // The signal is raised by hand, which makes the hint independent of where the pointer really is.
  emit item->hovered();
  EXPECT_EQ(form->statusBar->Panel(2)->text(), QStringLiteral("Odhlásí uživatele"));
  menu->hide();
  EXPECT_TRUE(form->statusBar->Panel(2)->text().isEmpty());
}

TEST(BaseForm, TabSetBuilder) {
  TFormPtr<TSampleForm> form(MakeForm<TSampleForm>());
  // With no titles no tab set is made, and a null callback is accepted.
  form->BuildTabSet({}, nullptr);
  EXPECT_EQ(form->OfficeTabSet(), nullptr);
  int changedTo = -1;
  // The titles arrive as a JSON array inside one text, and the two of them become two tabs.
  form->BuildTabSet({R"(["First","Second"])"}, [&](int index) { changedTo = index; });
  ASSERT_NE(form->OfficeTabSet(), nullptr);
  EXPECT_EQ(form->OfficeTabSet()->count(), 2);
  EXPECT_EQ(form->OfficeTabSet()->tabText(1), "Second");
  // A change made by code must reach the callback too. The start value of -1 is no tab index, so a
  // callback that did not run would be noticed.
  form->OfficeTabSet()->setCurrentIndex(1);
  EXPECT_EQ(changedTo, 1);
}

TEST(BaseForm, MarkModifiedFollowsTheSetting) {
  TFormPtr<TSampleForm> form(MakeForm<TSampleForm>());
  TEditBtn* edit = form->searchEdit;
  const QString before = edit->Label()->styleSheet();
  // With the setting off, marking must leave the label's style sheet exactly as it was.
  UiSettings().Modified = false;
  form->MarkModified(edit, true);
  EXPECT_EQ(edit->Label()->styleSheet(), before);
  UiSettings().Modified = true;
  // Marking has to work on a read-only field and must leave it read-only.
  edit->Edit()->setReadOnly(true);
  form->MarkModified(edit, true);
  // Red is the low byte of a colour number, so 3831976, which is 0x3A78A8, stands in the style
  // sheet as #A8783A.
  EXPECT_TRUE(edit->Label()->styleSheet().contains(ColorToHtml(3831976)));
  EXPECT_TRUE(edit->Edit()->isModified());
  EXPECT_TRUE(edit->Edit()->isReadOnly());
  form->MarkModified(edit, false);
  // Unmarking writes the theme's header colour into the style sheet; it does not go back to the
  // sheet noted at the start.
  EXPECT_TRUE(edit->Label()->styleSheet().contains(ColorToHtml(CurrentTheme().FontHeader)));
  form->MarkModified(nullptr, true);  // nothing to do
}

TEST(BaseForm, MarkModifiedAllMarksEachControlAndTheTranslateSwitchHolds) {
  TFormPtr<TSampleForm> form(MakeForm<TSampleForm>());
  auto* other = new TEditBtn(form.get());
  // The setting belongs to the whole program, so its value is kept and put back for the tests that
  // follow.
  const bool kept = UiSettings().Modified;
  UiSettings().Modified = true;
  // A null entry in the list is passed over, and the controls around it are still marked.
  form->MarkModifiedAll({form->searchEdit, other, nullptr}, true);
  EXPECT_TRUE(form->searchEdit->Edit()->isModified());
  EXPECT_TRUE(other->Edit()->isModified());
  form->MarkModifiedAll({form->searchEdit, other}, false);
  EXPECT_FALSE(other->Edit()->isModified());
  UiSettings().Modified = kept;

  // The switch is static and outlives the forms. Both values are tried, so the result does not
  // rest on the one it had, which is restored at the end.
  const bool translate = TAdvToolBarFormPatched::TranslateOnCreate();
  TAdvToolBarFormPatched::SetTranslateOnCreate(false);
  EXPECT_FALSE(TAdvToolBarFormPatched::TranslateOnCreate());
  TAdvToolBarFormPatched::SetTranslateOnCreate(true);
  EXPECT_TRUE(TAdvToolBarFormPatched::TranslateOnCreate());
  TAdvToolBarFormPatched::SetTranslateOnCreate(translate);
}

TEST(ControlRegistry, EntriesByControlAndFieldName) {
  TAllControls registry;
  QWidget first, second;
  auto* adr = new QWidget(&first);
  adr->setObjectName("chck_adrsymbol");
  auto* plain = new QWidget(&first);
  plain->setObjectName("plain");
  auto* ghs = new QWidget(&first);
  ghs->setObjectName("list_GHS01");
  // The first request for a control creates its entry, and later ones return the same pointer, so
  // asking twice does not raise the count.
  TControlData* entry = registry.GetObject(adr);
  EXPECT_EQ(registry.GetObject(adr), entry);
  // The field name is what follows the underscore of the object name: chck_adrsymbol gives
  // adrsymbol and list_GHS01 gives GHS01, while a name without an underscore is taken whole.
  EXPECT_EQ(entry->FieldName, "adrsymbol");
  EXPECT_EQ(entry->ID, -1);
  EXPECT_EQ(entry->Kind, 1);
  EXPECT_EQ(entry->Form, &first);
  EXPECT_EQ(registry.GetObject(plain)->FieldName, "plain");
  EXPECT_EQ(registry.GetObject(ghs)->FieldName, "GHS01");
  EXPECT_EQ(registry.Count(), 3);

  // One entry is reused for all the rows, so a key left over from the row before would show, above
  // all in the last row, where the key must come out empty.
  struct Case {
    LoadData table;
    std::string field, key;
  } cases[] = {{ldGHSHP, "GHS02", "GHS02"}, {ldGHSHP, "list_h", "H"}, {ldGHSHP, "x_G", "GHS01"},
               {ldPelNpk, "expozice", "npk"}, {ldPelNpk, "limit", "pel"}, {ldPelNpkEU, "oel", "oel"},
               {ldLang, "msds", ""}};
  for (const auto& c : cases) {
    entry->SetFieldName(c.field);
    entry->SetLookupTable(c.table);
    EXPECT_EQ(entry->LookupKey, c.key) << c.field;
  }

  // The newest window's control wins a shared field name while it registered last.
  auto* older = new QWidget(&first);
  older->setObjectName("edt_name");
  auto* newer = new QWidget(&second);
  newer->setObjectName("edt_name");
  registry.GetObject(older);
  registry.GetObject(newer);
  // Both object names reduce to the field name "name", so the lookup has two candidates and takes
  // the one registered later.
  EXPECT_EQ(registry.GetObjectS("name")->Control, newer);
  EXPECT_EQ(registry.GetObjectS("nothing"), nullptr);

  // Five entries stand at this point. Naming a window drops the entries of its controls, so second
  // takes newer and leaves 4; adr takes itself and leaves 3; first takes plain, ghs and older and
  // leaves 0.
  registry.Unregister({&second});
  EXPECT_EQ(registry.GetObjectS("name")->Control, older);
  EXPECT_EQ(registry.Count(), 4);
  registry.Unregister({adr});
  EXPECT_EQ(registry.Count(), 3);
  registry.Unregister({&first});
  EXPECT_EQ(registry.Count(), 0);
  EXPECT_EQ(registry.GetObjectS("name"), nullptr);
}

// The handle is a window's one owner: when its parent goes first (here while
// the window runs modally), the run ends and the window stays the handle's.
TEST(BaseForm, ParentFreedWhileItsWindowRunsModally) {
  auto* parent = new QWidget;
  TFormPtr<TSampleForm> form = MakeForm<TSampleForm>(parent);
  // A widget with a parent is drawn inside it unless it has the window flag, and a modal run needs
  // a window of its own.
  form->setWindowFlag(Qt::Window);
  QPointer<QWidget> parentAlive(parent);
  // Set up before Exec, which does not return until the run is over; the parent is deleted from
  // inside that run.
  WhenModalShows([parent](QWidget*) { delete parent; });
  auto* run = new TModalRun(form.get());
  // Nobody chose an answer, so Exec returns the mrCancel it was given.
  EXPECT_EQ(run->Exec(mrCancel), mrCancel);
  EXPECT_FALSE(parentAlive);
  // Qt deletes children together with their parent, so the window had to be detached from it in
  // time to survive.
  ASSERT_TRUE(form);
  EXPECT_EQ(form->parentWidget(), nullptr);
  EXPECT_FALSE(form->isVisible());
  form.reset();
}

// Where a window opens, as a table: the frame it asked for, its minimum, the
// screen's free area, its owner; what comes out lies inside the area.
TEST(WindowPlacement, FitsTheScreenAndCentresOnTheOwner) {
  const QRect laptop(0, 0, 1366, 860);
  // This area does not start at zero, so a calculation that used the size alone and forgot the
  // origin would give a wrong place.
  const QRect shifted(1366, 40, 1280, 984);  // a second screen under a top panel
  struct Case {
    const char* what;
    // The flag before the margins marks a stored placement, which is not centred. The margins are
    // the frame's thickness: 1, 30, 1, 1 on a 1280x860 area leave 1278x829 at 1,30.
    TWindowFit fit;
    QRect expected;
  };
  // A 600x400 window on the owner 100,100 800x600 goes to 100 + (800 - 600) / 2 = 200 both across
  // and down. On the owner 1100,500 266x360 centring gives 933,480, which the edges then pull back
  // to 1366 - 600 = 766 and 860 - 400 = 460. A minimum height of 900 wins over the area's 860, and
  // the window then starts at the top.
  const Case cases[] = {
      {"main window taller than the screen: shrunk to it, centred on it",
       {QRect(0, 0, 980, 892), QSize(660, 720), laptop, QRect(), false, QMargins()}, QRect(193, 0, 980, 860)},
      {"editor centred on its owner",
       {QRect(0, 0, 600, 400), QSize(100, 100), laptop, QRect(100, 100, 800, 600), false, QMargins()}, QRect(200, 200, 600, 400)},
      {"owner near the right edge: pulled in, not off screen",
       {QRect(0, 0, 600, 400), QSize(100, 100), laptop, QRect(1100, 500, 266, 360), false, QMargins()},
       QRect(766, 460, 600, 400)},
      {"stored placement stays where it was put",
       {QRect(50, 60, 600, 400), QSize(100, 100), laptop, QRect(100, 100, 800, 600), true, QMargins()}, QRect(50, 60, 600, 400)},
      {"stored placement partly off screen is pulled in",
       {QRect(1200, -30, 600, 400), QSize(100, 100), laptop, QRect(), true, QMargins()}, QRect(766, 0, 600, 400)},
      {"on the second screen below its panel",
       {QRect(0, 0, 600, 1200), QSize(100, 100), shifted, QRect(), false, QMargins()}, QRect(1706, 40, 600, 984)},
      {"minimum larger than the screen: the minimum, top left on the area",
       {QRect(0, 0, 700, 900), QSize(700, 900), laptop, QRect(), false, QMargins()}, QRect(333, 0, 700, 900)},
      {"main window remembered at the top of a 1280x860 screen: its title bar inside too",
       {QRect(0, 0, 1280, 860), QSize(660, 720), QRect(0, 0, 1280, 860), QRect(), true, QMargins(1, 30, 1, 1)},
       QRect(1, 30, 1278, 829)},
      {"a new window centred with its frame inside the area",
       {QRect(0, 0, 600, 1000), QSize(100, 100), laptop, QRect(), false, QMargins(2, 28, 2, 2)},
       QRect(383, 28, 600, 830)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(FitWindowIntoScreen(c.fit), c.expected);
  }
}

// A window opened with an owner shows centred on it and inside the screen.
TEST(WindowPlacement, AShownWindowOpensCentredOnItsOwnerInsideTheScreen) {
  TFormPtr<TSampleForm> owner(MakeForm<TSampleForm>());
  owner->setObjectName(QString());  // no stored placement
  owner->resize(900, 700);
  owner->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(owner.get()));
  const QRect area = owner->screen()->availableGeometry();
  EXPECT_TRUE(area.contains(owner->frameGeometry())) << "owner off the screen";
  owner->move(area.left() + 10, area.top() + 10);
  // Lets the move take effect before the second window reads where its owner is.
  QApplication::processEvents();
  TFormPtr<TSampleForm> window(MakeForm<TSampleForm>(owner.get()));
  window->setWindowFlag(Qt::Window);
  window->setObjectName(QString());
  // Smaller than the owner in both directions, so centring on it does not push the window over the
  // screen's edge.
  window->resize(400, 300);
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  EXPECT_TRUE(area.contains(window->geometry()));
  const QPoint offset = window->geometry().center() - owner->frameGeometry().center();
  // The owner's centre is taken with its frame and the window's without, so a title bar and
  // rounding shift the two a little; 10 pixels allow for that.
  EXPECT_LE(offset.manhattanLength(), 10) << "not centred on the owner";
}

#include "base_form_test.moc"
