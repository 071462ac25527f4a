// Row autofit measures the text in its real fonts: line counts and heights follow the
// font, its size, wrapping in the column's width, merges, rotation and hidden columns.
#include <gtest/gtest.h>

#include <QFontMetricsF>

#include "support/gui_application.h"
#include "workbook/font_map.h"
#include "workbook/row_autofit.h"
#include "workbook/workbook.h"

using namespace workbook;

TEST(RowAutofit, MeasuresTextInItsFonts) {
  testing_support::GuiApplication();
  Workbook book;
  Sheet& s = book.addSheet("S");
  s.setColumnWidth(1, 10);
  s.setColumnWidth(2, 30);
  s.setColumnWidth(3, 5);
  Style wrap;
  wrap.alignment.wrapText = true;
  Style bigBold = wrap;
  bigBold.font = Font{.name = "Arial", .size = 16, .bold = true};
  Style turned;
  turned.alignment.rotation = 90;
  const StyleId wrapId = s.addStyle(wrap), bigId = s.addStyle(bigBold), turnedId = s.addStyle(turned);

  // 1: one short line keeps the default height.
  s.setText(1, 1, "H225");
  // 2: three lines of their own.
  s.setText(2, 2, "Flam. Liq. 2\nSkin Corr. 1A\nAcute Tox. 3");
  s.setCellStyle(2, 2, wrapId);
  // 3: a long word broken over the narrow column: as many lines as the advances allow.
  s.setText(3, 1, std::string(60, 'a'));
  s.setCellStyle(3, 1, wrapId);
  // 4: the same text bigger and bold needs more room than at 11 points.
  s.setText(4, 1, std::string(60, 'a'));
  s.setCellStyle(4, 1, bigId);
  // 5: a merge across three columns gives the text their joint width: one line.
  s.setText(5, 1, "Skin Corr. 1A; H314");
  s.setCellStyle(5, 1, wrapId);
  s.mergeCells({5, 1, 5, 3});
  // 6: text turned upright needs its length as height.
  s.setText(6, 2, "Klasifikace výrobku");
  s.setCellStyle(6, 2, turnedId);
  // 7: a hidden column sizes nothing.
  s.setText(7, 3, std::string(60, 'a'));
  s.setCellStyle(7, 3, wrapId);
  s.setColumnHidden(3, true);

  const Font calibri;
  const QFontMetricsF m(toQFont(calibri), &pointDevice());
  EXPECT_DOUBLE_EQ(fittedRowHeight(s, 1), s.defaultRowHeight());
  const double line = (fittedRowHeight(s, 2) - 1) / 3;  // the point of room, the pixel grid
  EXPECT_NEAR(line, m.ascent() + m.descent(), 1);

  const double room = s.columnWidthPixels(1) * 0.75 - 3;
  const int perLine = static_cast<int>(room / m.horizontalAdvance(QLatin1Char('a')));
  const int lines = (60 + perLine - 1) / perLine;
  EXPECT_NEAR(fittedRowHeight(s, 3), lines * line + 1, 0.75);
  EXPECT_GT(fittedRowHeight(s, 4), fittedRowHeight(s, 3) * 1.5);

  EXPECT_DOUBLE_EQ(fittedRowHeight(s, 5), s.defaultRowHeight());
  const double length = m.horizontalAdvance(QString::fromUtf8("Klasifikace výrobku"));
  EXPECT_NEAR(fittedRowHeight(s, 6), length + 1, 1.5);
  EXPECT_DOUBLE_EQ(fittedRowHeight(s, 7), s.defaultRowHeight());
}
