// Small routines of the controls: styling helpers, the work area and window
// state, measuring and focusing, the glow button's arrow and check picture,
// the strip's margins and tabs, and the resizable query dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/controls/edit_btn.h"
#include "ui/controls/glow_button.h"
#include "ui/controls/label_panel.h"
#include "ui/controls/metro_tile.h"
#include "ui/controls/tolva_panel.h"
#include "ui/dialogs/query_dialog.h"
#include "ui/measure_helpers.h"
#include "ui/small_helpers.h"
#include "ui/theme/control_styling.h"
#include "ui_test_support.h"

// Checks small interface helpers and controls on real widgets, mostly by numbers read back after a
// call: positions, margins, pixel colours, flags and click counts. Each test builds its own
// objects and shares none with the others. Where a result rests on layout, focus or a window on
// screen, the widget is shown and events are run before it is measured, because Qt settles these
// later than the call that asks for them. Several helpers also take a null pointer and must then
// answer with an empty, false or zero value.
TEST(ControlRoutines, ComboTextAndButtonState) {
  QComboBox combo;
  EXPECT_EQ(GetComboItemText(&combo), QString());
  EXPECT_EQ(GetComboItemText(nullptr), QString());
  combo.addItems({QStringLiteral("kg"), QStringLiteral("l")});
  combo.setCurrentIndex(1);
  EXPECT_EQ(GetComboItemText(&combo), QStringLiteral("l"));
  // Index -1 means that nothing is chosen, so the text is empty although the list has items.
  combo.setCurrentIndex(-1);
  EXPECT_EQ(GetComboItemText(&combo), QString());

  QPushButton button;
  QPixmap red(16, 16);
  // Red has unequal channels, so a copy that was not turned grey would fail the comparisons below.
  red.fill(Qt::red);
  button.setIcon(QIcon(red));
  SetGlowButtonEnabled(&button, false);
  EXPECT_FALSE(IsButtonEnabled(&button));
  EXPECT_FALSE(IsButtonEnabled(nullptr));
  // The disabled picture is a grey copy.
  const QColor disabled = button.icon().pixmap(QSize(16, 16), QIcon::Disabled).toImage().pixelColor(8, 8);
  EXPECT_EQ(disabled.red(), disabled.green());
  EXPECT_EQ(disabled.green(), disabled.blue());
  // Enabling the button again must bring back the original picture, not the grey copy.
  SetGlowButtonEnabled(&button, true);
  EXPECT_TRUE(IsButtonEnabled(&button));
  const QColor enabled = button.icon().pixmap(QSize(16, 16)).toImage().pixelColor(8, 8);
  EXPECT_EQ(enabled, QColor(Qt::red));
}

TEST(ControlRoutines, EditLabelsAndFlatButtons) {
  QWidget window;
  auto* edit = new TEditBtn(&window);
  edit->SetLabelPosition(TLabeledField::LabelPosition::Left);
  edit->SetLabelText(QStringLiteral("Název"));
  edit->SetButtonVisible(true);
  window.show();
  // The label and the field get their final places once the layout has run; the margin below is
  // worked out from the label's position.
  QApplication::processEvents();
  StyleEditButtonFlat(edit);
  EXPECT_EQ(edit->Button()->focusPolicy(), Qt::NoFocus);
  EXPECT_TRUE(edit->Button()->autoRaise());
  StyleComboLabel(edit, 0x0000FF);
  EXPECT_TRUE(edit->Label()->styleSheet().contains(QStringLiteral("color")));
  StyleComboLabel(nullptr, 0);  // nothing to style
  // The label's text starts at a + b.
  AlignEditLabelMargin(edit, 10, 15);
  // The margin makes up what the label's own x lacks to 10 + 15 = 25, so the sum holds wherever
  // the layout put the label.
  EXPECT_EQ(edit->Label()->x() + edit->Label()->contentsMargins().left(), 25);
  AlignEditLabelMargin(edit, -50, 0);  // never a negative margin
  EXPECT_EQ(edit->Label()->contentsMargins().left(), 0);
}

TEST(ControlRoutines, WorkAreaAndWindowState) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(WorkAreaHeight(), screen->availableGeometry().height());
  // What the screen's own bars take off a 768-pixel screen.
  EXPECT_EQ(WorkAreaHeight768(), 768 - (screen->geometry().height() - screen->availableGeometry().height()));

  EXPECT_EQ(FormWindowState(nullptr), Qt::WindowNoState);
  QWidget window;
  // A control inside the window, to show that the helper climbs to the top-level window instead of
  // reading the control's own state.
  auto* inner = new QLabel(&window);
  window.setWindowState(Qt::WindowMinimized);
  EXPECT_EQ(FormWindowState(inner), Qt::WindowMinimized);  // the state of the window it is in
  EXPECT_EQ(FormWindowState(&window), Qt::WindowMinimized);
}

TEST(ControlRoutines, HeightsFocusAndThePointer) {
  QWidget window;
  auto* column = new QVBoxLayout(&window);
  column->setSpacing(5);
  auto* inLayout = new QLineEdit(&window);
  inLayout->setContentsMargins(0, 2, 0, 3);
  inLayout->setFixedHeight(20);
  column->addWidget(inLayout);
  auto* loose = new QLineEdit(&window);
  loose->setGeometry(0, 100, 50, 20);
  auto* hidden = new QLineEdit(&window);
  hidden->hide();
  auto* unfocusable = new QLabel(&window);
  window.resize(200, 200);
  window.show();
  // A widget reports focus just while its window is the active one, and the focus table below
  // depends on that.
  QApplication::setActiveWindow(&window);
  QApplication::processEvents();
  // Height 20, the top and bottom margins 2 and 3, and the 5 pixels of spacing from the layout
  // that holds the field.
  EXPECT_EQ(HeightWithMargins(inLayout), 20 + 2 + 3 + 5);
  // In no layout and without margins, this one counts with its bare height.
  EXPECT_EQ(HeightWithMargins(loose), 20);
  EXPECT_EQ(HeightWithMargins(nullptr), 0);

  struct Case {
    QWidget* control;
    bool focused;
  } cases[] = {{hidden, false}, {unfocusable, false}, {loose, true}};
  for (const Case& c : cases) {
    // Each row starts with the focus on the same other field, so a control that ends up focused
    // got it from this call.
    inLayout->setFocus();
    SetFocusSafe(c.control);
    EXPECT_EQ(c.control->hasFocus(), c.focused) << c.control->metaObject()->className();
  }
  SetFocusSafe(nullptr);

  QCursor::setPos(loose->mapToGlobal(QPoint(5, 5)));
  // Some platforms ignore setPos; the checks below would then test a pointer that is somewhere
  // else.
  if (QCursor::pos() != loose->mapToGlobal(QPoint(5, 5))) GTEST_SKIP() << "the platform does not move the pointer";
  EXPECT_TRUE(IsMouseOverControl(loose));
  EXPECT_FALSE(IsMouseOverControl(inLayout));
  // The field covers x from 0 to width - 1, so x = width is the first pixel beyond it.
  QCursor::setPos(loose->mapToGlobal(QPoint(loose->width(), 5)));  // the right edge is outside
  EXPECT_FALSE(IsMouseOverControl(loose));
  EXPECT_FALSE(IsMouseOverControl(nullptr));
}

TEST(ControlRoutines, CentredTextSitsInTheMiddleOfItsBox) {
  QImage sheet(200, 100, QImage::Format_ARGB32);
  sheet.fill(Qt::white);
  const QString text = QStringLiteral("Hořlavý");
  {
    // The painter ends with this block, so the drawing is finished before the pixels are read.
    QPainter painter(&sheet);
    painter.setPen(Qt::black);
    EXPECT_EQ(DrawTextCentered(painter, QRect(0, 0, 200, 100), text), text.size());
  }
  // The scan notes the first and the last row that hold a dark pixel; -1 in top means that nothing
  // was drawn.
  int top = -1, bottom = -1;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; ++x)
      if (sheet.pixelColor(x, y).lightness() < 128) {
        if (top < 0) top = y;
        bottom = y;
      }
  ASSERT_GE(top, 0);
  // The room above is top and the room below is 99 - bottom. The hook over the ř and the tail of
  // the ý reach unequally far from the middle of the line, hence the 8 pixels allowed.
  EXPECT_NEAR(top, 100 - 1 - bottom, 8);  // as much room above as below
}

TEST(ControlRoutines, GlowButtonArrowAndCheckPicture) {
  QWidget parent;
  auto* button = new TTolvaGlowButton(QStringLiteral("Tisk"), &parent);
  button->setDropDownButton(true);
  button->setDropDownSize(4);
  const QSize small = button->sizeHint();
  button->setDropDownSize(8);
  EXPECT_EQ(button->sizeHint().width(), small.width() + 8);  // two arrow widths more
  EXPECT_EQ(button->ArrowLines().size(), 8);
  // Outside, the arrow lies on the parent and takes no room on the face.
  button->setDropDownOutSide(true);
  // Off the face, the arrow gives back all its room: 14 pixels at size 4 and 22 at size 8. The
  // width therefore falls below the first measurement, although the arrow has grown since.
  EXPECT_EQ(button->sizeHint().width(), small.width() - 14);

  EXPECT_FALSE(button->useCheckGlyph());
  button->setUseCheckGlyph(true);
  EXPECT_TRUE(button->useCheckGlyph());
  EXPECT_EQ(button->checkGlyph().size(), QSize(1, 1));  // made empty on first use
  QPixmap check(10, 10);
  check.fill(Qt::green);
  button->setCheckGlyph(check);
  button->resize(100, 40);
  // A 10-pixel picture on a 100x40 face keeps 2 pixels from the edge: Right gives x 100 - 10 - 2 =
  // 88, and Bottom gives y 40 - 10 - 2 = 28. Left and Right are centred at y (40 - 10) / 2 = 15,
  // while Bottom has x 45 + 2 = 47.
  struct Case {
    TTolvaGlowButton::CheckPosition position;
    QPoint at;
  } cases[] = {{TTolvaGlowButton::CheckPosition::Left, {2, 15}},
               {TTolvaGlowButton::CheckPosition::Right, {88, 15}},
               {TTolvaGlowButton::CheckPosition::Bottom, {47, 28}},
               {TTolvaGlowButton::CheckPosition::TopAdjusted, {88, 2}}};
  for (const Case& c : cases) {
    button->setCheckGlyphPosition(c.position);
    EXPECT_EQ(button->checkGlyphPosition(), c.position);
    EXPECT_EQ(button->CheckGlyphPoint(), c.at) << static_cast<int>(c.position);
  }
}

TEST(ControlRoutines, LabelPanelTextKeepsItsVerticalIndent) {
  TLabelPanel panel;
  panel.resize(200, 40);
  panel.setText(QStringLiteral("Sklad"));
  panel.setAlignment(Qt::AlignTop | Qt::AlignLeft);
  panel.setIndentVertical(9);
  EXPECT_EQ(panel.indentVertical(), 9);
  EXPECT_EQ(panel.TextBox().top(), 9);
  panel.setAlignment(Qt::AlignBottom | Qt::AlignLeft);
  // The bottom of a QRect is its last row, so in a panel 40 high it is 39, less the indent of 9,
  // which gives 30.
  EXPECT_EQ(panel.TextBox().bottom(), 40 - 1 - 9);
}

TEST(ControlRoutines, StripMarginsAndTabs) {
  TTolvaPanel strip;
  for (int i = 0; i < 3; ++i) {
    strip.AddPanel();
    strip.GetPanel(i)->setFixedWidth(50);
    // Panels 0 and 1 go to tab 0 and panel 2 to tab 1, which the auto-hide checks below rely on.
    strip.GetPanel(i)->setTabIndex(i == 2 ? 1 : 0);
  }
  strip.resize(400, 60);
  strip.show();
  auto gap = [&] {
    // The layout is run by hand before measuring, as a changed margin would otherwise take effect
    // later.
    strip.layout()->activate();
    QApplication::processEvents();
    // right() is the last column inside the panel, so one more is taken off to count the free
    // pixels between the two.
    return strip.GetPanel(1)->x() - strip.GetPanel(0)->geometry().right() - 1;
  };
  strip.setRightMargin(6);
  EXPECT_EQ(gap(), 6);
  // The margin of 6 stays set but is no longer applied.
  strip.setUseRightMargin(false);
  EXPECT_EQ(gap(), 0);
  strip.setMargin(11);
  EXPECT_EQ(strip.TopPanel()->height(), 11);
  EXPECT_EQ(strip.BottomPanel()->height(), 11);
  // With auto-hide only the panels of the strip's tab show.
  strip.setStripTabIndex(1);
  // The strip already stands on tab 1, yet a panel of tab 0 shows, because auto-hide is still off.
  EXPECT_TRUE(strip.GetPanel(0)->isVisible());
  strip.setAutoHideTabs(true);
  EXPECT_FALSE(strip.GetPanel(0)->isVisible());
  EXPECT_TRUE(strip.GetPanel(2)->isVisible());
  strip.setAutoHideTabs(false);
  EXPECT_TRUE(strip.GetPanel(0)->isVisible());
}

TEST(ControlRoutines, QueryDialogCanBeMadeResizable) {
  TTolvaQueryDialog dialog;
  EXPECT_FALSE(dialog.Sizeable());
  // Only with the customise hint do the window system's buttons follow the flags.
  EXPECT_TRUE(dialog.windowFlags() & Qt::CustomizeWindowHint);
  EXPECT_FALSE(dialog.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
  dialog.SetSizeable(true);
  EXPECT_TRUE(dialog.Sizeable());
  EXPECT_TRUE(dialog.windowFlags() & Qt::WindowMaximizeButtonHint);
  // A dialog that can be resized needs a lower limit, or it could be dragged down to nothing.
  EXPECT_GT(dialog.minimumWidth(), 0);
  dialog.SetSizeable(false);
  EXPECT_FALSE(dialog.windowFlags() & Qt::WindowMaximizeButtonHint);
}

TEST(ControlRoutines, ATileIsPressedOnItsCaptionAndByKeys) {
  TMetroTile tile;
  tile.setCaption(QStringLiteral("<p>Látky</p>"));
  tile.resize(240, 80);
  tile.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&tile));
  QSignalSpy clicked(&tile, &TMetroTile::clicked);
  // Where a user clicks: on the caption's words, delivered by the window.
  QLabel* caption = nullptr;
  for (QLabel* label : tile.findChildren<QLabel*>())
    if (label->text().contains(QStringLiteral("Látky"))) caption = label;
  ASSERT_NE(caption, nullptr);
  // Sent to the window at the caption's centre in tile coordinates, so Qt itself picks the widget
  // under the point. A caption that kept the click for itself would leave the count at 0.
  QTest::mouseClick(tile.windowHandle(), Qt::LeftButton, {}, caption->mapTo(&tile, caption->rect().center()));
  EXPECT_EQ(clicked.count(), 1) << "a click on the caption presses the tile";

  // Compared through the mask, so a policy that also takes focus by click passes.
  EXPECT_EQ(tile.focusPolicy() & Qt::TabFocus, Qt::TabFocus) << "Tab reaches the tile";
  // The focused tile shows its focus line over its whole face, and only while focused.
  const auto focusLine = [&tile]() -> QWidget* {
    // The line is recognised by its shape: a visible direct child that is no label and covers the
    // whole tile. Null means that there is none.
    for (QWidget* child : tile.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      if (!qobject_cast<QLabel*>(child) && child->isVisible() && child->geometry() == tile.rect()) return child;
    return nullptr;
  };
  tile.clearFocus();  // the click gave it the focus
  EXPECT_EQ(focusLine(), nullptr);
  tile.activateWindow();
  tile.setFocus();
  // The window may become active with a delay, so the test waits for the focus instead of checking
  // at once.
  ASSERT_TRUE(QTest::qWaitFor([&tile] { return tile.hasFocus(); }));
  EXPECT_NE(focusLine(), nullptr) << "the focused tile shows its focus line";
  tile.resize(260, 90);
  EXPECT_NE(focusLine(), nullptr) << "the line follows the tile's size";
  tile.clearFocus();
  EXPECT_EQ(focusLine(), nullptr);
  tile.setFocus();
  for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) QTest::keyClick(&tile, key);
  // One click from the mouse above and one for each of the three keys.
  EXPECT_EQ(clicked.count(), 4);
  QTest::keyClick(&tile, Qt::Key_A);
  EXPECT_EQ(clicked.count(), 4);
}

TEST(ControlRoutines, ADropDownButtonOpensItsMenuFromTheKeyboard) {
  QWidget parent;
  auto* button = new TTolvaGlowButton(QStringLiteral("Přihlásit"), &parent);
  QMenu menu;
  menu.addAction(QStringLiteral("Přihlásit"));
  button->setDropDownButton(true);
  button->setDropDownMenu(&menu);
  parent.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
  const struct {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
  } cases[] = {{Qt::Key_Space, {}}, {Qt::Key_Return, {}}, {Qt::Key_Enter, {}},
               {Qt::Key_Down, {}},  {Qt::Key_Down, Qt::AltModifier}, {Qt::Key_F4, {}}};
  for (const auto& c : cases) {
    bool opened = false;
    // Set before the key is pressed, because an open menu may hold keyClick until it is closed.
    // The timer then fires, notes the popup and closes it; if there is none, opened stays false.
    QTimer::singleShot(0, [&opened] {
      if (QWidget* popup = QApplication::activePopupWidget()) {
        opened = true;
        popup->close();
      }
    });
    QTest::keyClick(button, c.key, c.modifiers);
    EXPECT_TRUE(opened) << c.key;
    // Closing the menu must also release the button, or it would still look pressed for the next
    // row.
    EXPECT_FALSE(button->isDown()) << c.key;
  }
}
