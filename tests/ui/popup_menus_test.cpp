// Keep-open menu items and the menus built from data.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QTest>

#include "store/result_table.h"
#include "ui/control_registry.h"
#include "ui/controls/glow_button.h"
#include "ui/menu_builders.h"
#include "ui/controls/popup_menus.h"

namespace {

// Clicks and triggers real QMenu items and checks what the menu builders put into menus and
// buttons. The builders keep an item's data in the control registry: the object that AllControls()
// gives for an action or button carries ID, Index and Value, which callbacks read and FindMenuItem
// searches by. ClickItem aims at the middle of the item's rectangle, so the menu has to be on
// screen first.
void ClickItem(QMenu& menu, QAction* item) {
  QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(item).center());
}

}  // namespace

TEST(PopupMenus, KeepOpenItemsLeaveTheMenuUp) {
  QMenu menu;
  QAction* kept = menu.addAction("Column A");
  QAction* plain = menu.addAction("Close me");
  int keptRuns = 0, plainRuns = 0;
  QObject::connect(kept, &QAction::triggered, [&] { ++keptRuns; });
  QObject::connect(plain, &QAction::triggered, [&] { ++plainRuns; });
  SetKeepMenuOpen(kept, true);
  EXPECT_TRUE(KeepsMenuOpen(kept));
  menu.popup(QPoint(100, 100));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
  ClickItem(menu, kept);
  ClickItem(menu, kept);
  // Two runs prove the menu stayed up after the first click; a closed menu would not have taken
  // the second.
  EXPECT_EQ(keptRuns, 2);
  EXPECT_TRUE(menu.isVisible());
  ClickItem(menu, plain);
  EXPECT_EQ(plainRuns, 1);
  EXPECT_FALSE(menu.isVisible());

  // Unmarked again (or any other hint): clicks close the menu.
  SetKeepMenuOpen(kept, false);
  kept->setToolTip("some hint");
  EXPECT_FALSE(KeepsMenuOpen(kept));
  menu.popup(QPoint(100, 100));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
  ClickItem(menu, kept);
  EXPECT_EQ(keptRuns, 3);
  EXPECT_FALSE(menu.isVisible());
}

TEST(MenuBuilders, GroupingByInitialLetter) {
  // Cycles through the letters: "BM" with 15 texts gives Bitem0, Mitem1, Bitem2 and so on, eight
  // with B and seven with M.
  auto texts = [](const QString& letters, int count) {
    QStringList list;
    for (int i = 0; i < count; ++i) list.append(letters.at(i % letters.size()) + QString("item%1").arg(i));
    return list;
  };
  struct Case {
    QStringList texts;
    bool grouped;
    int groups;
  } cases[] = {
      {texts("ABCDEFGHIJKLMNOPQRSTUVWXYZ", 14), false, 0},
      {texts("AB", 15), false, 0},
      {texts("BM", 15), true, 3},
      {texts("ABCDEFGHIJKLMNOPQRSTUVWXYZ", 34), true, 5},
  };
  // Fourteen texts stay ungrouped, and so do fifteen that all begin with A or B, since they would
  // share the group A-I. With B and M there are three groups, counting R-Z, which no text falls
  // into.
  for (const auto& c : cases) {
    QMenu menu;
    menu.addAction("old");
    EXPECT_EQ(GroupMenuByAlphabet(&menu, c.texts, TMenuFill::Clear), c.grouped);
    // When nothing is grouped the menu is left empty: "old" is cleared and no item is added in its
    // place.
    EXPECT_EQ(menu.actions().size(), c.groups);
  }
  QMenu menu;
  GroupMenuByAlphabet(&menu, texts("BM", 15), TMenuFill::Append);
  EXPECT_EQ(menu.actions()[0]->text(), "A-I");
  EXPECT_EQ(GroupMenuOf(&menu, "Mouse")->title(), "J-Q");
  EXPECT_EQ(GroupMenuOf(&menu, "1,4-dioxan")->title(), "R-Z");  // not a letter: the last group

  QAction* inner = GroupMenuOf(&menu, "Zinc")->addAction("Zinc");
  // The ID sits on the registry object of the inner action, so the search finds it through the
  // submenu but not among the menu's own items.
  AllControls().GetObject(inner)->ID = 42;
  EXPECT_EQ(FindMenuItem(&menu, TMenuSearch::WithSubmenus, 42), inner);
  EXPECT_EQ(FindMenuItem(&menu, TMenuSearch::OwnItemsOnly, 42), nullptr);
}

TEST(MenuBuilders, DropDownListSelectsAndShowsTheChoice) {
  TTolvaGlowButton button;
  QString picked;
  // The start value matches no entry, so the first one is chosen and shown. A number as the start
  // value, as in the last call of this test, picks by position from zero: 1 gives "b".
  SetupDropDownFromJSON(&button, R"(["Kapalina","Plyn","Pevná"])", true,
                        [&](QAction* item) { picked = item->text(); }, QVariant("not there"));
  EXPECT_EQ(button.text(), "Kapalina");
  EXPECT_TRUE(button.dropDownButton());
  QMenu* menu = button.dropDownMenu();
  ASSERT_EQ(menu->actions().size(), 3);
  EXPECT_TRUE(menu->actions()[0]->isChecked());
  menu->actions()[2]->trigger();
  EXPECT_EQ(picked, "Pevná");
  EXPECT_EQ(button.text(), "Pevná");
  EXPECT_EQ(AllControls().GetObject(&button)->Index, 2);
  EXPECT_EQ(AllControls().GetObject(&button)->Value, "Pevná");
  // The choice is exclusive: ticking the third item takes the tick from the first.
  EXPECT_FALSE(menu->actions()[0]->isChecked());
  SetupDropDown(&button, {"a", "b", "c"}, true, nullptr, QVariant(1));
  EXPECT_EQ(button.text(), "b");
}

TEST(MenuBuilders, ExportButtonWithoutChoicesIsAPlainButton) {
  TTolvaGlowButton button;
  int clicks = 0;
  // Without choices there is no menu to open, so a click on the button runs the callback directly.
  BuildExportMenu(&button, TExportChoice::ByLanguage, "tolva", {}, TTemplateItems::None, [&](QAction*) { ++clicks; });
  EXPECT_FALSE(button.dropDownButton());
  button.click();
  EXPECT_EQ(clicks, 1);
  // A rebuilt plain button runs its command once per click, not once per build.
  BuildExportMenu(&button, TExportChoice::ByLanguage, "tolva", {}, TTemplateItems::None, [&](QAction*) { ++clicks; });
  button.click();
  // Had the first build's connection survived the second, this click would have brought the count
  // to 3.
  EXPECT_EQ(clicks, 2);
  BuildExportMenu(&button, TExportChoice::ByFormat, "tolva", {pfPdf, pfExcel, pfXML}, TTemplateItems::None, nullptr);
  ASSERT_NE(button.dropDownMenu(), nullptr);
  const auto items = button.dropDownMenu()->actions();
  ASSERT_EQ(items.size(), 3);
  EXPECT_EQ(items[1]->text(), "Excel");
  // A kind chosen on the kinds button is exported at once.
  EXPECT_EQ(AllControls().GetObject(items[1])->Value, R"({"Typ":1,"Lang":"CZ","Output":0,"Fast":true})");
  EXPECT_EQ(OutputKindPicture(pfXML), "REPORT_TEXT");
}

TEST(MenuBuilders, MenuFromRowsTicksTheCheckedOnes) {
  auto rows = TSQLTolvaTableDB::CreateForRows({"n", "kod"}, {11, 12, 13},
                                              {{"Aceton", "A1"}, {"Benzen", "B2"}, {"Cyklohexan", "C3"}});
  QMenu menu;
  std::int64_t clicked = 0;
  // The third argument makes an item's text from the first two columns, and the set {12} names the
  // row ids to tick. The row id also becomes the item's ID, so triggering Cyklohexan reports 13.
  const bool grouped = FillMenuFromQuery(
      &menu, *rows, [](const QString& first, const QString& second) { return first + " / " + second; }, {12},
      ldEccs, 1, [&](QAction* item) { clicked = AllControls().GetObject(item)->ID; });
  EXPECT_FALSE(grouped);  // three items need no letter groups
  ASSERT_EQ(menu.actions().size(), 3);
  EXPECT_EQ(menu.actions()[1]->text(), "Benzen / B2");
  EXPECT_FALSE(menu.actions()[0]->isChecked());
  EXPECT_TRUE(menu.actions()[1]->isChecked());
  menu.actions()[2]->trigger();
  EXPECT_EQ(clicked, 13);
  EXPECT_EQ(FindMenuItem(&menu, TMenuSearch::OwnItemsOnly, 12), menu.actions()[1]);
}

TEST(MenuBuilders, LanguageButtonOffersAMenuOnlyForSeveralLanguages) {
  struct Case {
    const char* current;
    const char* shown;
    bool menu;
  } cases[] = {{R"(["EN","CZ"])", "EN", true}, {R"(["SK"])", "SK", false}};
  for (const Case& c : cases) {
    TTolvaGlowButton button;
    QString picked;
    // The callback accepts a null item, which would leave picked empty and fail the check at the
    // end.
    SetupLanguageButton(&button, "flag", QString::fromUtf8(c.current),
                        [&](QAction* item) { picked = item ? item->text() : QString(); });
    EXPECT_EQ(button.text(), c.shown);
    EXPECT_EQ(button.isEnabled(), c.menu) << c.current;
    EXPECT_EQ(button.dropDownButton(), c.menu) << c.current;
    if (!c.menu) continue;
    QMenu* menu = button.dropDownMenu();
    ASSERT_NE(menu, nullptr);
    // Emitted by hand because the menu is not popped up here; its items are read only after this
    // signal.
    emit menu->aboutToShow();
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_TRUE(menu->actions()[0]->isChecked());  // the shown language
    menu->actions()[1]->trigger();
    EXPECT_FALSE(picked.isEmpty());
  }
}
