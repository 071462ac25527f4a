// The focus glow: an overlay inside the window that follows the focus, never
// covers the control, and obeys the selection rules.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "ui/controls/focus_helper.h"

namespace {

// The controls are children of widget, so Qt deletes them with it and the pointers own nothing. A
// test that adds a helper or another control declares it after its Window, so that it goes first,
// while widget still exists.
struct Window {
  Window() {
    widget.resize(400, 300);
    first = new QLineEdit(&widget);
    first->setGeometry(20, 20, 150, 24);
    second = new QLineEdit(&widget);
    second->setGeometry(20, 80, 150, 24);
    combo = new QComboBox(&widget);
    // Only an editable combo box has an inner line edit; without this, lineEdit() in the selection
    // rules would return null.
    combo->setEditable(true);
    combo->setGeometry(200, 20, 150, 24);
    button = new QPushButton("Ok", &widget);
    button->setGeometry(200, 80, 80, 26);
  }
  // Returns false when the window does not become active in time. Callers assert on it, since
  // setFocus gives a control the keyboard focus only in an active window.
  bool Show() {
    widget.show();
    widget.activateWindow();
    return QTest::qWaitForWindowActive(&widget);
  }
  QWidget widget;
  QLineEdit* first;
  QLineEdit* second;
  QComboBox* combo;
  QPushButton* button;
};

// The expected glow rectangle in window coordinates: the control grown by size on each side, plus
// one pixel in width and height. With size 4, a control at (20, 20) of 150 x 24 gives (16, 16) and
// 159 x 33.
QRect Around(QWidget* control, int size) {
  const QRect r(control->mapTo(control->window(), QPoint(0, 0)), control->size());
  return QRect(r.left() - size, r.top() - size, r.width() + 2 * size + 1, r.height() + 2 * size + 1);
}

}  // namespace

TEST(FocusHelper, OneHelperPerWindow) {
  QWidget window;
  QWidget child(&window);
  EXPECT_ANY_THROW(TTolvaFocusHelper{&child});
  TTolvaFocusHelper helper(&window);
  EXPECT_ANY_THROW(TTolvaFocusHelper{&window});
  EXPECT_EQ(TTolvaFocusHelper::Current(), &helper);
  EXPECT_EQ(TTolvaFocusHelper::Version(), "1.1.0.7");
  helper.SetBlur(12);
  helper.SetSize(20);
  // Neither 12 nor 20 is kept. 4 is also the size a new helper draws with in GlowShape, so the
  // check does not tell a clamped value from a refused one.
  EXPECT_EQ(helper.Blur(), 3);
  EXPECT_EQ(helper.Size(), 4);
}

TEST(FocusHelper, FollowsTheFocusInsideTheWindow) {
  Window w;
  TTolvaFocusHelper helper(&w.widget);
  ASSERT_TRUE(w.Show());
  w.first->setFocus();
  QApplication::processEvents();
  QWidget* glow = helper.GlowWidget();
  ASSERT_NE(glow, nullptr);
  EXPECT_EQ(glow->parentWidget(), &w.widget);  // an overlay, not a window of its own
  EXPECT_FALSE(glow->isWindow());
  EXPECT_TRUE(glow->isVisible());
  EXPECT_EQ(glow->geometry(), Around(w.first, 4));
  // Mask points count from the glow's own corner, which lies 4 pixels outside the control: (14,
  // 14) is the control's (10, 10), while (1, 1) lies in the margin.
  EXPECT_FALSE(glow->mask().contains(QPoint(4 + 10, 4 + 10)));  // the control stays uncovered
  EXPECT_TRUE(glow->mask().contains(QPoint(1, 1)));

  w.second->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(glow->geometry(), Around(w.second, 4));
  w.second->move(40, 120);  // moved: the glow goes along
  // No events are processed after the move or the resize, so the glow must already be right when
  // those calls return.
  EXPECT_EQ(glow->geometry(), Around(w.second, 4));
  w.second->resize(200, 30);  // resized: drawn again at the new size
  EXPECT_EQ(glow->geometry(), Around(w.second, 4));

  w.combo->setFocus();  // the inner edit has the focus; the glow goes round the combo box
  QApplication::processEvents();
  EXPECT_EQ(helper.GlowingControl(), w.combo);
  EXPECT_EQ(glow->geometry(), Around(w.combo, 4));

  helper.SetActive(false);
  EXPECT_FALSE(glow->isVisible());
  // The combo box still has the focus, so the glow must return without a new focus change.
  helper.SetActive(true);
  EXPECT_TRUE(glow->isVisible());
  w.second->hide();
  w.second->show();
}

TEST(FocusHelper, SelectionRules) {
  Window w;
  TTolvaFocusHelper helper(&w.widget);
  QCheckBox check(&w.widget);
  // An include mask of 0 sets no inclusion rule and leaves the decision to the exclude mask.
  // Otherwise inclusion alone decides: icEdit shows the glow for w.first although its tag 7
  // matches the exclusion. A combo box's inner edit counts as a combo box, not as an edit.
  struct Case {
    unsigned include, exclude;
    QWidget* control;
    int tag;
    bool expected;
  } cases[] = {
      {0, 0, w.button, 0, true},
      {0, ecButton, w.button, 0, false},
      {0, ecButton, &check, 0, true},  // a check box is no push button
      {0, ecCheckBox, &check, 0, false},
      {0, ecTagValue, w.first, 7, false},
      {icEdit, ecTagValue, w.first, 7, true},  // inclusion decides
      {icEdit, 0, w.button, 0, false},
      {icComboBox, 0, w.combo->lineEdit(), 0, true},
      {icEdit, 0, w.combo->lineEdit(), 0, false},
      {icTagValue, 0, w.button, 7, true},
  };
  for (const auto& c : cases) {
    helper.SetIncludeControls(c.include);
    helper.SetExcludeControls(c.exclude);
    helper.SetControlTag(7);
    // Set for each case, because the same control returns with another tag: the button has 0 at
    // first and 7 in the last row.
    c.control->setProperty("tag", c.tag);
    EXPECT_EQ(helper.ShowFocusFor(c.control), c.expected) << c.include << " " << c.exclude;
  }
}

TEST(FocusHelper, GlowShape) {
  QWidget window;
  TTolvaFocusHelper helper(&window);
  helper.SetBlur(0);
  const QImage sharp = helper.GlowImage(QSize(40, 20));
  EXPECT_EQ(sharp.size(), QSize(40 + 9, 20 + 9));
  // The image has the margin of 4 as well, so (24, 14) is the middle (20, 10) of the 40 x 20
  // control.
  EXPECT_EQ(qAlpha(sharp.pixel(24, 14)), 0);   // inside the ring
  EXPECT_EQ(qAlpha(sharp.pixel(4, 14)), 255);  // on the ring
  helper.SetBlur(3);
  const QImage soft = helper.GlowImage(QSize(40, 20));
  bool between = false;
  // Looks along one row for a partly transparent pixel, which the blur must produce at the ring's
  // edges.
  for (int x = 0; x < soft.width(); ++x) between |= qAlpha(soft.pixel(x, 14)) > 0 && qAlpha(soft.pixel(x, 14)) < 200;
  EXPECT_TRUE(between);
  helper.SetBlur(0);
  helper.SetSize(0);
  const QImage filled = helper.GlowImage(QSize(40, 20));
  // With size 0 there is no margin to subtract: (20, 10) is the middle itself, and it is now
  // opaque instead of cut out.
  EXPECT_EQ(qAlpha(filled.pixel(20, 10)), 255);
}
