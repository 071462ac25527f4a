// A panel strip on a pager: placing, hiding the tabs and folding the pager.
#include "ui/controls/office_pager.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTabBar>

#include "ui/controls/tolva_panel.h"

namespace {

// Puts TTolvaPanel strips on a pager, on one of its pages and on a plain window, and checks that
// the strip finds its pager through PlaceOn and resizes it. Hiding the tabs or folding the panel
// changes the pager's own height, so the geometry set at the start is the base of the later
// numbers.
TEST(OfficePager, StripOnAPagerHidesTabsAndFolds) {
  QWidget window;
  auto* pager = new TOfficePager(&window);
  pager->AddPage(new QWidget, QStringLiteral("Jedna"));
  pager->AddPage(new QWidget, QStringLiteral("Dvě"));
  pager->SetTabRowHeight(24);
  // 124 is the tab row of 24 plus 100 for the page, so hiding the tabs must leave exactly 100.
  pager->setGeometry(0, 0, 400, 124);
  window.show();

  auto* strip = new TTolvaPanel;
  strip->PlaceOn(pager);
  EXPECT_EQ(strip->Pager(), pager);
  EXPECT_EQ(strip->parentWidget(), pager->Page(0));
  EXPECT_TRUE(strip->tabVisible());

  strip->setTabVisible(false);
  EXPECT_EQ(pager->TabRowHeight(), 0);
  EXPECT_EQ(pager->height(), 100);
  strip->setTabVisible(true);
  EXPECT_EQ(pager->TabRowHeight(), 24);
  EXPECT_EQ(pager->height(), 124);

  QApplication::processEvents();
  // Read after the events have run, when the layout has settled; unfolding must give back this
  // height plus 24.
  const int shown = strip->height();
  strip->setPanelVisible(false);
  EXPECT_EQ(pager->height(), 24);  // only the tab row is left
  EXPECT_TRUE(strip->isHidden());
  strip->setPanelVisible(true);
  EXPECT_EQ(pager->height(), shown + 24);
}

TEST(OfficePager, StripOnAPageOrElsewhere) {
  QWidget window;
  auto* pager = new TOfficePager(&window);
  pager->AddPage(new QWidget, QStringLiteral("Jedna"));
  auto* second = new QWidget;
  pager->AddPage(second, QStringLiteral("Dvě"));
  pager->SetTabRowHeight(0);
  auto* onPage = new TTolvaPanel;
  onPage->PlaceOn(second);
  EXPECT_EQ(onPage->Pager(), pager);
  EXPECT_FALSE(onPage->tabVisible());  // a pager without a tab row
  auto* plain = new TTolvaPanel;
  plain->PlaceOn(&window);
  EXPECT_EQ(plain->Pager(), nullptr);
  plain->setTabVisible(true);
  EXPECT_FALSE(plain->tabVisible());
}

}  // namespace
