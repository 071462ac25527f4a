// Column autofit measures the widest shown text in its real fonts: hidden rows,
// merges across columns and other columns do not count; an empty column keeps its width.
#include <gtest/gtest.h>

#include <QFontMetricsF>

#include "support/gui_application.h"
#include "workbook/column_autofit.h"
#include "workbook/font_map.h"
#include "workbook/page_layout.h"
#include "workbook/workbook.h"

using namespace workbook;

TEST(ColumnAutofit, FitsTheWidestShownText) {
  testing_support::GuiApplication();
  Workbook book;
  Sheet& s = book.addSheet("S");
  s.setColumnWidth(1, 104);
  s.setColumnWidth(2, 30);
  const std::string longest = "Hydroxid sodný, CAS: 1310-73-2, 100 %";
  s.setText(1, 1, "A");
  s.setText(2, 1, longest);
  s.setText(3, 1, std::string(300, 'w'));  // hidden: sizes nothing
  s.setRowHeight(3, 0);
  s.setText(4, 1, std::string(200, 'm'));  // merged across columns: sizes nothing
  s.mergeCells({4, 1, 4, 2});
  s.setText(5, 2, std::string(200, 'x'));  // another column

  const double fitted = fittedColumnWidth(s, 1);
  s.setColumnWidth(1, fitted);
  const QFontMetricsF m(toQFont(Font{}), &pointDevice());
  const double text = m.horizontalAdvance(QString::fromStdString(longest));
  // The text fits, with no more than a few characters to spare.
  EXPECT_GE(printedColumnWidth(s, 1), text);
  EXPECT_LT(printedColumnWidth(s, 1), text + 4 * m.horizontalAdvance(QLatin1Char('0')));
  EXPECT_LT(fitted, 104);

  // Bigger type needs a wider column; a column of nothing keeps its width; the widest is 255.
  Style big;
  big.font.size = 22;
  s.setStyle(2, 1, big);
  EXPECT_GT(fittedColumnWidth(s, 1), fitted * 1.8);
  EXPECT_DOUBLE_EQ(fittedColumnWidth(s, 7), s.columnWidth(7));
  s.setRowHeight(3, -1);
  EXPECT_DOUBLE_EQ(fittedColumnWidth(s, 1), 255);
}
