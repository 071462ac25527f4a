// Row autofit measures the text in its real fonts: line counts and heights follow the
// font, its size, wrapping in the column's width, merges, rotation and hidden columns.
#include <gtest/gtest.h>

#include <QFontMetricsF>

#include <cmath>
#include <optional>
#include <vector>

#include "support/gui_application.h"
#include "workbook/cell_text_painter.h"
#include "workbook/font_map.h"
#include "workbook/page_layout.h"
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

  // Rows fitted together, each column's width worked out once, come out as fitted alone.
  const std::vector<int> rows = {7, 1, 2, 3, 4, 5, 6, 8};
  const std::vector<double> together = RowHeightFitter().heights(s, rows);
  ASSERT_EQ(together.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_DOUBLE_EQ(together[i], fittedRowHeight(s, rows[i])) << rows[i];
}

// A one-line text's height is taken from its font without laying the text out: it must
// be the very height the layout gives, or a label's text is cut. Each case is measured
// both ways; where the short way declines, the layout decides.
TEST(RowAutofit, OneLineHeightEqualsTheLayout) {
  testing_support::GuiApplication();
  enum class Expect { OneLine, Declines, Either };
  struct Case {
    const char* name;
    CellValue value;
    Font font;
    double cellWidth;  // points
    bool wrap;
    int rotation;
    Expect expect;
  };
  const Font calibri;
  const Font arialBold{.name = "Arial", .size = 10, .bold = true};
  const Font timesItalic{.name = "Times New Roman", .size = 14, .italic = true};
  const Font courier{.name = "Courier New", .size = 9};
  const Font superscript{.name = "Calibri", .size = 11, .script = Script::Superscript};
  const std::string czech = "Příliš žluťoučký kůň úpěl ďábelské ódy";
  const std::vector<Case> cases = {
      {"short", CellValue::fromText("H225"), calibri, 60, false, 0, Expect::OneLine},
      {"wrapped, fits", CellValue::fromText("Manganistan draselný – oxidant"), calibri, 300, true, 0, Expect::OneLine},
      {"czech, bold", CellValue::fromText(czech), arialBold, 400, true, 0, Expect::OneLine},
      {"czech, bold, narrow", CellValue::fromText(czech), arialBold, 80, true, 0, Expect::Declines},
      {"czech, unwrapped, narrow", CellValue::fromText(czech), arialBold, 40, false, 0, Expect::OneLine},
      {"long word, wrapped", CellValue::fromText(std::string(60, 'a')), calibri, 60, true, 0, Expect::Declines},
      {"italic serif", CellValue::fromText("Ethanol; Isopropanol"), timesItalic, 300, true, 0, Expect::OneLine},
      {"monospace", CellValue::fromText("UN 1170 / 3 / II"), courier, 200, true, 0, Expect::OneLine},
      {"superscript", CellValue::fromText("m3"), superscript, 60, false, 0, Expect::OneLine},
      {"spaces", CellValue::fromText("   "), calibri, 60, true, 0, Expect::OneLine},
      {"number too wide", CellValue::fromNumber(12345678.901), calibri, 20, false, 0, Expect::OneLine},
      {"date", CellValue::fromDate(46000), calibri, 80, false, 0, Expect::OneLine},
      {"symbols", CellValue::fromText("≥ 25 % · 5 °C · € 10"), calibri, 300, true, 0, Expect::Either},
      {"line break", CellValue::fromText("Flam. Liq. 2\nSkin Corr. 1A"), calibri, 300, true, 0, Expect::Declines},
      {"tab", CellValue::fromText("H225\tH319"), calibri, 300, true, 0, Expect::Declines},
      {"cyrillic", CellValue::fromText("Кислота серная"), calibri, 300, true, 0, Expect::Declines},
      {"chinese", CellValue::fromText("硫酸"), calibri, 300, false, 0, Expect::Declines},
      {"turned", CellValue::fromText("Klasifikace"), calibri, 60, false, 90, Expect::Declines},
      {"stacked", CellValue::fromText("ABC"), calibri, 60, false, 255, Expect::Declines},
  };
  // Bold text runs wider: a width the regular face fits in and the bold face does not.
  const QString wide = QString::fromUtf8("Skin Corr. 1A; Eye Dam. 1; Aquatic Chronic 2");
  const Font arial{.name = "Arial", .size = 11};
  const Font bold{.name = "Arial", .size = 11, .bold = true};
  const double regularWidth = QFontMetricsF(toQFont(arial), &pointDevice()).horizontalAdvance(wide);
  const double boldWidth = QFontMetricsF(toQFont(bold), &pointDevice()).horizontalAdvance(wide);
  const double between = regularWidth + 1.5 + regularWidth / 64 + 3;
  ASSERT_GT(boldWidth, between - 3 + 1) << "the bold face must not fit where the regular one does";
  std::vector<Case> all = cases;
  all.push_back({"regular fits", CellValue::fromText(wide.toStdString()), arial, between, true, 0, Expect::OneLine});
  all.push_back({"bold does not fit", CellValue::fromText(wide.toStdString()), bold, between, true, 0, Expect::Declines});

  // Texts about as long as "characters × the widest advance" allows: a text up to that
  // bound is one line without measuring it, so a bound too small shows here as a wrong height.
  const QFontMetricsF cm(toQFont(calibri), &pointDevice());
  QChar widestAscii;
  for (char16_t c = 0x20; c < 0x7F; ++c)
    if (cm.horizontalAdvance(QChar(c)) > cm.horizontalAdvance(widestAscii)) widestAscii = QChar(c);
  const double widest = cm.horizontalAdvance(widestAscii);
  // A wrapped cell whose bound takes exactly `chars` characters `advance` wide.
  auto cellFor = [](int chars, double advance) {
    const double bound = chars * advance;
    return bound + bound / 64 + 1 + 3 + 1e-9;  // rounding margin, padding
  };
  auto repeated = [](QChar c, int n) { return CellValue::fromText(QString(n, c).toStdString()); };
  // The widest Latin or punctuation glyph beyond ASCII: a bound over ASCII alone is too small for it.
  QChar wider;
  for (char16_t c = 0xA1; c < 0x2050; c = c == 0x17F ? 0x2010 : c + 1)
    if (cm.inFontUcs4(c) && (QChar(c).isLetter() || QChar(c).isPunct() || QChar(c).isSymbol()) &&
        cm.horizontalAdvance(QChar(c)) > cm.horizontalAdvance(wider))
      wider = QChar(c);
  ASSERT_GT(cm.horizontalAdvance(wider), widest * 1.1)
      << "U+" << std::hex << int{wider.unicode()} << " is no wider than '" << widestAscii.toLatin1() << "'";
  const QString czechWord = QString::fromUtf8("Žluťoučký kůň");
  const std::vector<Case> bounds = {
      {"widest glyphs, exactly at the bound", repeated(widestAscii, 10), calibri, cellFor(10, widest), true, 0,
       Expect::OneLine},
      {"widest glyphs, one over the bound", repeated(widestAscii, 11), calibri, cellFor(10, widest), true, 0,
       Expect::Declines},
      {"narrow glyphs past the bound", repeated(QLatin1Char('i'), 30), calibri, cellFor(10, widest), true, 0,
       Expect::OneLine},
      {"wide non-ASCII glyphs", repeated(wider, 10), calibri, cellFor(10, widest), true, 0, Expect::Declines},
      {"wide glyph among ASCII", CellValue::fromText((QString(9, QLatin1Char('x')) + wider).toStdString()), calibri,
       cellFor(10, widest), true, 0, Expect::Either},
      {"czech at the bound", CellValue::fromText(czechWord.toStdString()), calibri,
       cellFor(static_cast<int>(czechWord.size()), widest), true, 0, Expect::OneLine},
      {"czech, line break", CellValue::fromText("Žluťoučký\nkůň"), calibri, 300, true, 0, Expect::Declines},
  };
  all.insert(all.end(), bounds.begin(), bounds.end());

  FontCache fonts;
  detail::LineFitCache lines;
  Workbook book;
  Sheet& sheet = book.addSheet("S");
  sheet.setDefaultRowHeight(1);  // every height shows, not only those above a default row
  RowHeightFitter fast(RowFitMethod::Fast), exact(RowFitMethod::Exact);
  int row = 0;
  for (const Case& c : all) {
    SCOPED_TRACE(c.name);
    Style style;
    style.font = c.font;
    style.alignment.wrapText = c.wrap;
    style.alignment.rotation = c.rotation;
    const double layoutHeight = detail::CellTextLayout(c.value, style, c.cellWidth, NumberLocale::Czech, fonts).height();
    const auto oneLine = detail::oneLineHeight(c.value, style, c.cellWidth, NumberLocale::Czech, fonts, lines);
    if (c.expect == Expect::OneLine) {
      EXPECT_TRUE(oneLine.has_value());
    }
    if (c.expect == Expect::Declines) {
      EXPECT_FALSE(oneLine.has_value());
    }
    if (oneLine) {
      EXPECT_EQ(*oneLine, layoutHeight);
    }

    // The same through the row fit, the column about as wide as the case's cell.
    ++row;
    sheet.setColumnWidth(row, c.cellWidth / 5.25);
    sheet.setValue(row, row, c.value);
    sheet.setCellStyle(row, row, sheet.addStyle(style));
    EXPECT_EQ(fast.height(sheet, row), exact.height(sheet, row));
  }
}

// The row fit reads a text cell's text where the sheet keeps it: it must come to the
// height measured from the cell's value, whatever the format makes of the text.
TEST(RowAutofit, TextReadInPlaceAsFromTheValue) {
  testing_support::GuiApplication();
  struct Case {
    const char* name;
    CellValue value;
    std::string numberFormat;
    bool wrap;
    double width;  // characters
  };
  RichText rich;
  rich.runs = {{"Flam. Liq. 2 ", Font{}}, {"H225", Font{.bold = true}}};
  const std::vector<Case> cases = {
      {"plain", CellValue::fromText("H225, H319, H336"), "General", true, 20},
      {"empty text", CellValue::fromText(""), "General", true, 20},
      {"text format", CellValue::fromText("H225, H319, H336"), "@", true, 20},
      {"lower-case general", CellValue::fromText("H225, H319, H336"), "general", true, 20},
      {"suffix makes it wrap", CellValue::fromText("H225"), "@\" – hořlavá kapalina a páry\"", true, 10},
      {"prefix, unwrapped", CellValue::fromText("H225"), "\"Věta \"@", false, 10},
      {"text hidden by its format", CellValue::fromText("H225"), ";;;", true, 10},
      {"long text, wrapped", CellValue::fromText(std::string(80, 'm')), "General", true, 10},
      {"line break", CellValue::fromText("Flam. Liq. 2\nSkin Corr. 1A"), "General", false, 30},
      {"czech", CellValue::fromText("Příliš žluťoučký kůň úpěl ďábelské ódy"), "General", true, 12},
      {"number", CellValue::fromNumber(1234.5), "0.00", false, 10},
      {"formula with a text", CellValue::fromFormula("A1", CellValue::fromText("H225, H319")), "General", true, 6},
      {"rich text", CellValue::fromRichText(rich), "General", true, 8},
  };
  Workbook book;
  Sheet& sheet = book.addSheet("S");
  sheet.setDefaultRowHeight(1);  // every height shows, not only those above a default row
  RowHeightFitter fitter;
  FontCache fonts;
  detail::LineFitCache lines;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    const int row = static_cast<int>(i) + 1, column = row;
    Style style;
    style.numberFormat = c.numberFormat;
    style.alignment.wrapText = c.wrap;
    sheet.setColumnWidth(column, c.width);
    sheet.setValue(row, column, c.value);
    sheet.setCellStyle(row, column, sheet.addStyle(style));

    const CellValue value = sheet.value(row, column);
    const Style& stored = sheet.style(row, column);
    const double width = printedColumnWidth(sheet, column);
    std::optional<double> text = detail::oneLineHeight(value, stored, width, NumberLocale::Czech, fonts, lines);
    if (!text) text = detail::CellTextLayout(value, stored, width, NumberLocale::Czech, fonts).height();
    const double expected = std::max(1.0, std::ceil((*text + 1) / 0.75 - 1e-6) * 0.75);
    EXPECT_EQ(fitter.height(sheet, row), expected);
  }
}
