/*
 * Finds the visible grid, a product's cell and the label window by searching live widgets at each
 * call, so no pointer is kept between steps. The lookups and the click act at once, while the menu
 * functions only queue steps on the journey.
 */
#include "journey_file_grid.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>

#include "reports/label_form.h"
#include "shell/file_grid.h"
#include "journey_driver.h"
#include "shell/main_form.h"
#include "ui/controls/glow_button.h"
#include "ui/grid/grid_view.h"

TFileGrid* ShownFileGrid(TMainForm& form) {
  for (TFileGrid* grid : form.findChildren<TFileGrid*>())
    if (grid->isVisible()) return grid;
  return nullptr;
}

QModelIndex ProductCell(TMainForm& form, const char* product) {
  TFileGrid* grid = ShownFileGrid(form);
  const QAbstractItemModel* model = grid && grid->Tree()->model() ? grid->Tree()->model() : nullptr;
  for (int row = 0; model && row < model->rowCount(); ++row)
    for (int column = 0; column < model->columnCount(); ++column)
      if (model->index(row, column).data().toString() == QString::fromUtf8(product)) return model->index(row, column);
  return {};
}

// Requires a visible grid that holds the product, since neither lookup is checked here; wait for a
// valid ProductCell first.
void ClickProduct(TMainForm& form, const char* product, TProductClick click) {
  TGridView* tree = ShownFileGrid(form)->Tree();
  const QModelIndex cell = ProductCell(form, product);
  // Scrolling comes before visualRect, whose result depends on the scroll position.
  tree->scrollTo(cell);
  const QPoint at = tree->visualRect(cell).center();
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
  if (click == TProductClick::Double) QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
}

TLabelForm* LabelComposer() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* label = qobject_cast<TLabelForm*>(w); label && label->isVisible()) return label;
  return nullptr;
}

// The button name is captured as a bare pointer and read when the step runs, so pass a string
// literal or other text that lives that long.
void ChooseFromButtonMenu(TJourney& j, TMainForm& form, const char* button, const QString& text) {
  j.Do(std::string("open the menu of ") + button, [&form, button] {
    auto* glow = form.findChild<TTolvaGlowButton*>(QLatin1String(button));
    ASSERT_NE(glow, nullptr) << button;
    ASSERT_TRUE(glow->isEnabled()) << button;
    Click(glow);
  });
  ChooseFromOpenMenu(j, text);
}

void ChooseFromOpenMenu(TJourney& j, const QString& text) {
  j.Step("its menu offers " + text.toStdString(), [text] {
    QMenu* menu = OpenMenu();
    if (!menu) return false;
    // A disabled item does not count, so the step keeps polling until the item can be clicked.
    for (QAction* item : menu->actions())
      if (item->text() == text && item->isEnabled()) return true;
    return false;
  }, [text] { ClickMenuItem(OpenMenu(), text); });
}
