// The rich-text check list: what a user's clicks and keys toggle, what a
// link click reports, and captions that wrap to the list's width.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>

#include "ui/widgets/html_check_list.h"
#include "ui_test_support.h"

namespace {

// Drives a real, shown check list with three rows and compares the check states and the two
// signals with what each action should cause. The rows cover plain markup, a link with item data,
// and a coloured caption. BoxOf and LinkOf turn a row into a viewport point for the simulated
// mouse, so they depend on the layout that SetUp waits for.
class HtmlCheckListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    list.resize(320, 240);
    // Rows 0 and 2 start unchecked and row 1 starts checked with the data 280, so the starting
    // state is {false, true, false}.
    list.AddItem(QStringLiteral("<b>H300</b> Při požití může způsobit smrt"));
    list.AddItem(QStringLiteral("P280 <a href=\"P280\">Používejte ochranné rukavice</a>"), true, 280);
    list.AddItem(QStringLiteral("<font color=\"#c00000\">EUH071</font> Leptá dýchací cesty"));
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
  }
  QPoint BoxOf(int row) {
    const QRect rect = list.visualRect(list.model()->index(row, 0));
    return rect.topLeft() + QPoint(8, 8);
  }
  // A point on the caption's first word (the link in row 1 starts after "P280 ").
  QPoint LinkOf(int row) {
    const QRect rect = list.visualRect(list.model()->index(row, 0));
    // Finds the link by probing every second pixel along one line, 8 pixels below the row's top,
    // so no text width is assumed. Without a hit the result is (0, 0).
    for (int x = rect.left(); x < rect.right(); x += 2)
      if (!list.AnchorAt(QPoint(x, rect.top() + 8)).isEmpty()) return {x, rect.top() + 8};
    return {};
  }
  THTMLCheckList list;
};

TEST_F(HtmlCheckListTest, MouseAndKeysToggleLinksReport) {
  QSignalSpy toggled(&list, &THTMLCheckList::CheckClicked);
  QSignalSpy links(&list, &THTMLCheckList::AnchorClicked);
  EXPECT_EQ(list.CheckedCount(), 1);
  EXPECT_EQ(list.ItemData(1).toInt(), 280);

  struct Case {
    const char* what;
    std::function<void()> act;
    std::vector<bool> checked;
    int toggles;
    int linkClicks;
  };
  // The cases share one list and run in order: each expected state builds on the one before. The
  // first click turns {false, true, false} into {true, true, false}, and the caption click then
  // checks row 2. Reordering them breaks the expectations.
  const std::vector<Case> cases = {
      {"click on the box", [&] { QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, BoxOf(0)); },
       {true, true, false}, 1, 0},
      {"click on the caption outside a link",
       [&] {
         const QRect rect = list.visualRect(list.model()->index(2, 0));
         QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, rect.topLeft() + QPoint(40, 8));
       },
       {true, true, true}, 1, 0},
      {"click on a link toggles nothing", [&] { QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, LinkOf(1)); },
       {true, true, true}, 0, 1},
      {"space toggles the current item",
       [&] {
         list.setCurrentIndex(list.model()->index(0, 0));
         QTest::keyClick(&list, Qt::Key_Space);
       },
       {false, true, true}, 1, 0},
      {"a disabled item stays",
       [&] {
         // Row 2 was checked by the second case, so true here means the click on its box was
         // ignored.
         list.SetItemEnabled(2, false);
         QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, BoxOf(2));
       },
       {false, true, true}, 0, 0},
      {"programmatic changes report nothing", [&] { list.SetAllChecked(false); }, {false, false, false}, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The spies collect over the whole test; clearing them makes the counts below those of one
    // action.
    toggled.clear();
    links.clear();
    c.act();
    for (int row = 0; row < 3; ++row) EXPECT_EQ(list.IsChecked(row), c.checked[row]) << "row " << row;
    EXPECT_EQ(toggled.count(), c.toggles);
    EXPECT_EQ(links.count(), c.linkClicks);
  }
  links.clear();
  QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, LinkOf(1));
  ASSERT_EQ(links.count(), 1);
  // The signal carries the row first and the link's href second.
  EXPECT_EQ(links.front().at(0).toInt(), 1);
  EXPECT_EQ(links.front().at(1).toString(), QStringLiteral("P280"));
}

TEST_F(HtmlCheckListTest, CaptionsWrapAndReadAsPlainText) {
  const int wideHeight = list.visualRect(list.model()->index(1, 0)).height();
  list.resize(110, 240);
  QTest::qWait(1);
  QApplication::processEvents();
  // Forces the layout at the new width, so the row height read next is not the one cached for 320
  // pixels.
  list.doItemsLayout();
  EXPECT_GT(list.visualRect(list.model()->index(1, 0)).height(), wideHeight);
  // The accessible text carries no markup.
  EXPECT_EQ(list.model()->index(0, 0).data(Qt::AccessibleTextRole).toString(),
            QStringLiteral("H300 Při požití může způsobit smrt"));
  list.SetItemHtml(0, QStringLiteral("<b>H301</b>"));
  EXPECT_EQ(list.model()->index(0, 0).data(Qt::AccessibleTextRole).toString(), QStringLiteral("H301"));
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.ItemAt(QPoint(5, 5)), -1);
}

TEST_F(HtmlCheckListTest, Screenshot) {
  list.setCurrentIndex(list.model()->index(0, 0));
  const QString path = QString::fromStdString(ScreenshotFolder()) + QStringLiteral("/html_check_list.png");
  EXPECT_TRUE(list.grab().save(path));
}

}  // namespace
