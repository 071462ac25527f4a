// Ribbon buttons and edits added at run time, copies of group boxes, and the
// window helpers around them: waiting for Esc, square tab-set buttons, the
// diagnostic start mark and the info-table links.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <memory>

#include "ui/controls/edit_btn.h"
#include "ui/controls/glow_button.h"
#include "ui/controls/label_panel.h"
#include "ui/controls/office_controls.h"
#include "ui/controls/ribbon_actions.h"
#include "ui/small_helpers.h"
#include "ui/window_helpers.h"
#include "ui_test_support.h"

namespace {

// Adds no behaviour, but Q_OBJECT gives it a meta-object and class name of its own, which lets a
// check for the exact class tell it from TOfficeTabSet. Since it is declared in a .cpp file, the
// .moc include at the end is needed.
class TDerivedTabSet : public TOfficeTabSet {
  Q_OBJECT
 public:
  using TOfficeTabSet::TOfficeTabSet;
};

}  // namespace

TEST(Ribbon, ButtonSizePictureAboveAndClick) {
  TLabelPanel panel;
  int clicks = 0;
  TTolvaGlowButton* button = AddRibbonButton(&panel, "btn_showfile", "REPORT_PDF", [&] { ++clicks; });
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->parentWidget(), &panel);
  EXPECT_EQ(button->objectName(), "btn_showfile");
  // The button gets its place and size from AddRibbonButton, with no layout involved. A caller who
  // wants it elsewhere moves it afterwards.
  EXPECT_EQ(button->geometry(), QRect(12, 0, 67, 94));
  EXPECT_TRUE(button->glyphAbove());
  EXPECT_FALSE(button->isFlat());
  EXPECT_FALSE(button->icon().isNull());
  button->click();
  EXPECT_EQ(clicks, 1);
  // Without a panel no button is made and null comes back, so a caller whose panel may be missing
  // has to check the result.
  EXPECT_EQ(AddRibbonButton("none", nullptr), nullptr);
}

TEST(Ribbon, ButtonDrawsPictureAboveCaption) {
  TLabelPanel panel;
  // Large enough for the whole button, which reaches x = 12 + 67 = 79 and y = 94.
  panel.resize(120, 110);
  TTolvaGlowButton* button = AddRibbonButton(&panel, "btn_showfile", "GHS02", {});
  button->setText("Soubor");
  // grab() renders the widget without showing it, and the image form allows reading single pixels.
  const QImage face = button->grab().toImage();
  // The picture's red frame is in the upper part, nothing of it in the lowest third.
  auto redRows = [&](int from, int to) {
    int count = 0;
    for (int y = from; y < to; ++y)
      for (int x = 0; x < face.width(); ++x) {
        // Strong red with little green and blue: pure red (255, 0, 0) counts, white (255, 255,
        // 255) does not because of its green and blue.
        const QColor c = face.pixelColor(x, y);
        if (c.red() > 200 && c.green() < 80 && c.blue() < 80) ++count;
      }
    return count;
  };
  // For a face 94 pixels high the first check covers rows 0 to 46 and the second rows 62 to 93.
  // The rows between are left open, so the exact end of the picture does not matter.
  EXPECT_GT(redRows(0, face.height() / 2), 0);
  EXPECT_EQ(redRows(face.height() * 2 / 3, face.height()), 0);
}

TEST(Ribbon, EditIsAPlainTextEditWithItsLabelOnTop) {
  TLabelPanel panel;
  TEditBtn* edit = AddRibbonEdit("edt_find", "benzen", &panel);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->parentWidget(), &panel);
  EXPECT_EQ(edit->objectName(), "edt_find");
  EXPECT_EQ(edit->text(), "benzen");
  EXPECT_FALSE(edit->ButtonVisible());
  EXPECT_FALSE(edit->Edit()->isReadOnly());
  ASSERT_TRUE(edit->HasLabel());
  edit->resize(200, 60);
  // QRect::bottom() is the last row inside the rectangle, so a label ending on row 19 above an
  // edit starting on row 20 passes, while a shared row fails.
  EXPECT_LT(edit->Label()->geometry().bottom(), edit->Edit()->geometry().top());
}

TEST(Ribbon, CloneGroupBoxCopiesPlaceAndLimits) {
  QWidget parent;
  TOfficeGroupBox box("  Identifikace  ", &parent);
  // The size lies between the limits set below, so they do not clamp it and the geometry
  // comparison stays meaningful.
  box.setGeometry(10, 20, 300, 120);
  box.setMinimumSize(100, 50);
  box.setMaximumSize(800, 400);
  box.setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // The clone has the same parent as the box, but unique_ptr deletes it first, because it is
  // declared after parent. A deleted child takes itself off its parent's list, so it is not
  // deleted twice.
  std::unique_ptr<TOfficeGroupBox> clone(CloneGroupBox(&box));
  ASSERT_NE(clone, nullptr);
  EXPECT_NE(clone.get(), &box);
  EXPECT_EQ(clone->parentWidget(), &parent);
  EXPECT_EQ(clone->title(), box.title());
  EXPECT_EQ(clone->geometry(), box.geometry());
  EXPECT_EQ(clone->minimumSize(), box.minimumSize());
  EXPECT_EQ(clone->maximumSize(), box.maximumSize());
  EXPECT_EQ(clone->sizePolicy(), box.sizePolicy());
  EXPECT_EQ(CloneGroupBox(nullptr), nullptr);
}

TEST(WindowHelpers, WaitEscapeReleasedLastsUntilTheKeyIsUp) {
  QWidget window;
  window.show();
  WaitEscapeReleased();  // not held: returns at once
  // A press without a release leaves the key counted as held until the timer below sends the
  // release.
  QTest::keyPress(&window, Qt::Key_Escape);
  ASSERT_TRUE(EscapeHeld());
  bool released = false;
  // The timer can fire only while WaitEscapeReleased processes events, so the wait must keep the
  // event loop running. The released flag then proves that it did not return early.
  QTimer::singleShot(60, &window, [&] {
    released = true;
    QTest::keyRelease(&window, Qt::Key_Escape);
  });
  WaitEscapeReleased();
  EXPECT_TRUE(released);
  EXPECT_FALSE(EscapeHeld());

  // A release that goes to another program must not leave the wait hanging.
  QTest::keyPress(&window, Qt::Key_Escape);
  QEvent deactivate(QEvent::ApplicationDeactivate);
  // sendEvent delivers at once, so the state can be checked on the next line. No key release is
  // sent here: the deactivation alone has to clear the held state.
  QApplication::sendEvent(qApp, &deactivate);
  EXPECT_FALSE(EscapeHeld());
}

TEST(WindowHelpers, SquareTabSetButtonsOnlyForTheOfficeTabSetWithScrollButtons) {
  struct Case {
    const char* what;
    // A factory, so that each case starts with a fresh widget. The lambdas return different
    // pointer types, which all convert to QTabBar*.
    std::function<QTabBar*()> make;
    bool scrollButtons;
    bool squared;
  } cases[] = {
      {"office tab set", [] { return new TOfficeTabSet(); }, true, true},
      {"without scroll buttons", [] { return new TOfficeTabSet(); }, false, false},
      {"derived tab set", [] { return new TDerivedTabSet(); }, true, false},
      {"plain tab bar", [] { return new QTabBar(); }, true, false},
  };
  for (const auto& c : cases) {
    std::unique_ptr<QTabBar> tabs(c.make());
    // Set explicitly in all cases, because the default of this property depends on the style.
    tabs->setUsesScrollButtons(c.scrollButtons);
    SquareTabSetButtons(tabs.get());
    // A property that was never set reads as false, so the refused cases pass when the tab bar is
    // left untouched.
    EXPECT_EQ(tabs->property("squareButtons").toBool(), c.squared) << c.what;
  }
  SquareTabSetButtons(nullptr);
}

TEST(WindowHelpers, StartTestRemembersTheObjectAndTime) {
  QWidget first, second;
  StartTest(&first, false);
  // A copy, because the next StartTest replaces the remembered mark.
  const TTestStart mark = LastTestStart();
  EXPECT_EQ(mark.object, &first);
  StartTest(&second, true);
  EXPECT_EQ(LastTestStart().object, &second);
  // Equality is allowed, since both calls can fall into the same tick.
  EXPECT_GE(LastTestStart().tick, mark.tick);
}

TEST(InfoLinks, OnlyWebAddressesOfTheNamedEntry) {
  TSeedTables tables("CZ");
  // These rows cover the refused kinds of entry: a local file, a script, an address without a
  // scheme and a program path. The last one is accepted and shows that the scheme's case does not
  // matter. The plain web entries tested below are not among them and come from the seed tables.
  tables.PutInfo(R"rows([
    {"id": 9001, "data": {"n": "weblocal", "app": "file:///etc/passwd"}},
    {"id": 9002, "data": {"n": "webscript", "app": "javascript:alert(1)"}},
    {"id": 9003, "data": {"n": "webbare", "app": "www.tolva.example"}},
    {"id": 9004, "data": {"n": "webprogram", "app": "/usr/bin/xterm"}},
    {"id": 9005, "data": {"n": "webupper", "app": "HTTPS://www.tolva.example/a"}}
  ])rows");
  struct Case {
    const char* name;
    std::optional<std::string> address;
  } cases[] = {
      {"web", "https://www.tolva.example/"},
      {"webdl", "https://www.tolva.example/download/"},
      {"webcl", "https://www.tolva.example/changes/"},
      {"webupper", "HTTPS://www.tolva.example/a"},
      {"weblocal", std::nullopt},
      {"webscript", std::nullopt},
      {"webbare", std::nullopt},
      {"webprogram", std::nullopt},
      {"nosuchentry", std::nullopt},
      {"", std::nullopt},
  };
  // An accepted address comes back unchanged, upper-case scheme included. An unknown or empty name
  // gives nullopt, just like a refused address.
  for (const auto& c : cases) EXPECT_EQ(InfoLinkAddress(&tables.Tables(), c.name), c.address) << c.name;
  EXPECT_EQ(InfoLinkAddress(nullptr, "web"), std::nullopt);
}

#include "ribbon_actions_test.moc"
