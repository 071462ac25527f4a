// Page header forms, the logo box, page setup, sheet names and column joins.
#include <gtest/gtest.h>

#include <QImage>

#include "foundation/tolva_exception.h"
#include "reporting/layout_helpers.h"
#include "support/gui_application.h"
#include "support/temp_dir.h"
#include "workbook/workbook.h"

using namespace reporting;

namespace {

// The trailing blank in the word counts, so Repeat("abcdefghi ", 40) is a 400-character subtitle
// and 60 repeats make 600. A count of zero or less gives an empty string.
std::string Repeat(const std::string& word, int times) {
  std::string s;
  for (int i = 0; i < times; ++i) s += word;
  return s;
}

// Fills a w x h picture with red and returns its path. ARGB32 stores alpha per pixel, so a
// half-clear red survives the way through the PNG. A repeated name replaces the earlier file in
// the same directory.
std::string WritePng(const testing_support::TempDir& dir, const std::string& name, int w, int h, int alpha = 255) {
  testing_support::GuiApplication();
  QImage image(w, h, QImage::Format_ARGB32);
  image.fill(QColor(255, 0, 0, alpha));
  const std::string path = dir / name;
  image.save(QString::fromStdString(path), "PNG");
  return path;
}

TEST(SheetHeader, FormsByTitleAndSubtitle) {
  // Fifty characters is the edge between two header forms: at 50 the subtitle follows its line
  // break bare, at 51 its line gets its own "&B&8 " codes. In these spreadsheet header codes &L
  // and &C open the left and centre sections, &G places the picture, &B switches bold and a number
  // sets the font size.
  const std::string fifty(50, 's');
  struct Case {
    std::string title, subtitle, expected;
  } cases[] = {
      {"", "whatever", ""},
      {"Seznam", "", "&L&G&C&B&22&\"Calibri\"\nSeznam"},
      {"Seznam", fifty, "&L&G&C&B&8&\"Calibri\"\n&22 Seznam\n" + fifty},
      {"Seznam", fifty + "s", "&L&G&C&B&8&\"Calibri\"\n&22 Seznam\n&B&8 " + fifty + "s"},
      // A line break of the caller's parts leaves the words apart.
      {"Seznam", "Soubor: a\r\nSloupec: b", "&L&G&C&B&8&\"Calibri\"\n&22 Seznam\n&B&8 Soubor: a Sloupec: b"},
      {"Seznam", fifty + "\r\nSloupec", "&L&G&C&B&8&\"Calibri\"\n&22 Seznam\n&B&8 " + fifty + " Sloupec"},
      // Three lines of words (a blank after every ten characters) give the 17-point title.
      {"Seznam", Repeat("abcdefghi ", 40), ""},
      {"Seznam", Repeat("abcdefghi ", 60), ""},
  };
  for (const Case& c : cases) {
    const std::string text = SheetHeaderText(c.title, c.subtitle);
    // An empty expected text beside a real title marks a long subtitle that is checked by pattern
    // below. The first case also expects an empty text, but because its title is empty, so it must
    // still be compared exactly.
    if (!c.expected.empty() || c.title.empty()) {
      EXPECT_EQ(text, c.expected) << c.subtitle.size();
      continue;
    }
    // Two of the breaks stand before the title and before the subtitle. Four breaks for the
    // 400-character subtitle therefore leave two inside it, which makes three lines; 600
    // characters need at least four lines and get the smaller 16-point title.
    const auto lines = std::count(text.begin(), text.end(), '\n');
    if (c.subtitle.size() == 400) {
      EXPECT_NE(text.find("\n&17 Seznam\n&B&8 "), std::string::npos) << text;
      EXPECT_EQ(lines, 4);
    } else {
      EXPECT_NE(text.find("\n&16 Seznam\n&B&7 "), std::string::npos) << text;
      EXPECT_GE(lines, 5);
    }
  }
}

TEST(SheetHeader, KeepsTheTemplateHeaderBehindTheLogo) {
  struct Case {
    std::string before, after;
  } cases[] = {{"&CKarta", "&L&G&CKarta"}, {"Karta", "&L&G&Karta"}, {"&L&G&CKarta", "&L&G&CKarta"},
               {"", "&L&G"}};  // nothing behind the logo: no stray "&" printed
  for (const Case& c : cases) {
    workbook::Workbook book;
    book.addSheet("A");
    book.activeSheet().headerFooter().oddHeader = c.before;
    // The even header is filled first so that the check below proves it is cleared; on a new sheet
    // an empty one would prove nothing.
    book.activeSheet().headerFooter().evenHeader = "even";
    // With the fourth argument true the title is not used: "&CKarta" becomes "&L&G&CKarta". A
    // header that already starts with "&L&G" stays as it is, so a second call does not add the
    // logo code twice.
    SetSheetHeader(book, "ignored", "", true, "");
    EXPECT_EQ(book.activeSheet().headerFooter().oddHeader, c.after);
    EXPECT_TRUE(book.activeSheet().headerFooter().evenHeader.empty());
  }
}

TEST(HeaderLogo, FitsTheBoxAndPadsByTheLayout) {
  testing_support::TempDir dir;
  // The display size and the canvas size follow different rules. A 540 x 90 logo shows 270 wide,
  // half its size, and half its height plus 15 gives 60, while its canvas keeps the 540 picture
  // pixels. The layout's first number is added to the display width (270 + 200 = 470), but the
  // padding in the canvas is 4 for 0, 25 for 10 and 200 for 200.
  struct Case {
    int w, h;
    THeaderLogoLayout layout;
    int width, height;  // display size
    int canvasWidth;    // left padding + picture width
  } cases[] = {
      {540, 90, {0, 0, 1.0}, 270, 60, 4 + 540},
      {100, 40, {0, 0, 1.0}, 270, 105, 4 + 100},
      {270, 90, {200, 0, 1.0}, 470, 105, 200 + 270},
      {270, 90, {10, 0, 1.0}, 280, 105, 25 + 270},
      {270, 180, {0, 0, 1.0}, 135, 105, 4 + 270},
  };
  for (const Case& c : cases) {
    // The cases share one file name, so the picture has to be read from disk on each call; a
    // result remembered by path would carry an earlier case's size.
    const THeaderLogo logo = LoadHeaderLogo(WritePng(dir, "logo.png", c.w, c.h), c.layout);
    EXPECT_EQ(logo.width, c.width) << c.w << "x" << c.h;
    EXPECT_EQ(logo.height, c.height) << c.w << "x" << c.h;
    QImage canvas;
    ASSERT_TRUE(canvas.loadFromData(logo.png.data(), static_cast<int>(logo.png.size())));
    EXPECT_EQ(canvas.width(), c.canvasWidth) << c.w << "x" << c.h;
  }
  // The loader itself throws for a missing file. SetSheetHeader, tested further down with the same
  // kind of path, has to finish without a picture instead.
  EXPECT_THROW(LoadHeaderLogo(dir / "missing.png", {}), ETolvaException);
}

TEST(HeaderLogo, KeepsTheLogosTransparency) {
  testing_support::TempDir dir;
  // The range runs from fully clear to opaque. Alpha 0 shows a canvas with a background colour of
  // its own, and 255 shows a picture that spills into the padding.
  for (int alpha : {0, 64, 128, 255}) {
    const THeaderLogo logo = LoadHeaderLogo(WritePng(dir, "logo.png", 100, 40, alpha), {0, 0, 1.0});
    QImage canvas;
    ASSERT_TRUE(canvas.loadFromData(logo.png.data(), static_cast<int>(logo.png.size())));
    // The picture starts after the 4-pixel padding; the padding stays clear.
    EXPECT_NEAR(canvas.pixelColor(4 + 50, canvas.height() - 20).alpha(), alpha, 1) << alpha;
    EXPECT_EQ(canvas.pixelColor(1, canvas.height() - 20).alpha(), 0) << alpha;
  }
}

TEST(SheetHeader, UnreadableLogoLeavesNoPicture) {
  testing_support::TempDir dir;
  workbook::Workbook book;
  book.addSheet("A");
  SetSheetHeader(book, "T", "", false, dir / "missing.png");
  EXPECT_TRUE(book.activeSheet().headerFooter().image(workbook::HeaderSection::LeftHeader).empty());
  // A picture must really be set here, otherwise the removal by the empty file name below would
  // pass on a sheet that had none.
  SetSheetHeader(book, "T", "", false, WritePng(dir, "logo.png", 100, 40));
  EXPECT_FALSE(book.activeSheet().headerFooter().image(workbook::HeaderSection::LeftHeader).empty());
  SetSheetHeaderImage(book, "");
  EXPECT_TRUE(book.activeSheet().headerFooter().image(workbook::HeaderSection::LeftHeader).empty());
}

TEST(PageSetup, FooterPaperMarginsAndFit) {
  workbook::Workbook book;
  book.addSheet("A");
  SetSheetPageSetup(book, 2, "strana", "z", {}, -1, true, 0, false, true);
  // This reference is kept across the second call, so the later checks read the changed setup of
  // the same sheet and not a copy.
  const auto& setup = book.activeSheet().pageSetup();
  EXPECT_EQ(book.activeSheet().headerFooter().oddFooter, "&L&7&\"Calibri\"        &R&6strana &P z &N      ");
  // The empty margins argument stands for the built-in margins, which are expected here to the
  // last digit.
  EXPECT_EQ(setup.margins, (workbook::Margins{0.17, 0.9055118110237, 0, 0.669291338582677, 0, 0}));
  EXPECT_EQ(setup.paperSize, 9);
  EXPECT_EQ(setup.horizontalDpi, 600);
  EXPECT_FALSE(setup.fitToPages);  // pagesTall -1
  EXPECT_TRUE(setup.centerHorizontally);
  EXPECT_TRUE(setup.centerVertically);

  SetSheetPageSetup(book, 5, "", "", {0.1, 0.2, 0.3, 0.4, 0, 0}, 0, false, 0, false, false);
  EXPECT_TRUE(book.activeSheet().headerFooter().oddFooter.empty());
  EXPECT_TRUE(setup.fitToPages);
  // The second argument becomes the number of pages across. The height of 0 still counts as
  // fitting to pages, whereas -1 above switched fitting off.
  EXPECT_EQ(setup.fitWidth, 5);
  EXPECT_EQ(setup.fitHeight, 0);
  EXPECT_DOUBLE_EQ(setup.margins.left, 0.17);  // margins not set

  workbook::Workbook kept;
  kept.addSheet("B");
  // The ninth argument is true here, and the sheet keeps its own setup: fitting stays off although
  // the height is 0, and centring stays off although the last argument asks for it.
  SetSheetPageSetup(kept, 5, "p", "o", {}, 0, false, 0, true, true);
  EXPECT_FALSE(kept.activeSheet().pageSetup().fitToPages);
  EXPECT_FALSE(kept.activeSheet().pageSetup().centerHorizontally);
}

TEST(SheetNames, ValidShortAndUnique) {
  workbook::Workbook book;
  book.addSheet("Seznam");
  const std::string forty(40, 'x');
  // A null book skips the search for taken names, and number 0 adds no number. The number takes
  // its room from the name: 28 characters, a blank and "12" make 31, and "100" leaves 27. "SEZNAM"
  // collides with "Seznam" because case is ignored, so it gets " 1".
  struct Case {
    std::string name;
    const workbook::Workbook* book;
    int number;
    std::string expected;
  } cases[] = {
      {"Report: 1/2", nullptr, 0, "Report_ 1_2"},
      {"a\\b*c[d]e?f", nullptr, 0, "a_b_c_d_e_f"},
      {forty, nullptr, 12, std::string(28, 'x') + " 12"},
      {forty, nullptr, 3, std::string(29, 'x') + " 3"},
      {forty, nullptr, 100, std::string(27, 'x') + " 100"},
      {"  Seznam  ", nullptr, 0, "Seznam"},
      {"SEZNAM", &book, 0, "SEZNAM 1"},
      {"Jiný", &book, 0, "Jiný"},
      // A sheet name neither begins nor ends with an apostrophe.
      {"'quoted'", nullptr, 0, "quoted"},
      {"it's", nullptr, 0, "it's"},
      {"''", nullptr, 0, "_"},
  };
  for (const Case& c : cases) {
    const std::string name = MakeSheetName(c.name, c.book, c.number);
    EXPECT_EQ(name, c.expected) << c.name;
    // The limit of 31 counts UTF-16 units, hence the conversion: "Jiný" has four of them but five
    // bytes in the std::string.
    EXPECT_LE(QString::fromStdString(name).size(), 31);
  }
}

TEST(SheetNames, SafeNamingFallsBackToAShortenedUniqueName) {
  workbook::Workbook book;
  book.addSheet("Seznam");
  book.addSheet("Druhý");
  // The safe variant renames the active sheet, so "Druhý" is the one to change and "Seznam" stays
  // the name it collides with.
  book.setActiveSheet(2);
  SetSheetNameSafe("seznam", book);  // taken in other case
  const std::string name = book.sheet(2).name();
  EXPECT_EQ(name.rfind("seznam ", 0), 0u) << name;
  // "seznam " is seven characters, so the suffix that makes the name unique has four. The test
  // fixes its length and not its value.
  EXPECT_EQ(name.size(), 11u);
  SetSheetNameSafe("Nový", book);
  EXPECT_EQ(book.sheet(2).name(), "Nový");
  // A list or product named with quotes can be exported.
  SetSheetNameSafe("'quoted'", book);
  EXPECT_EQ(book.sheet(2).name().rfind("quoted", 0), 0u) << book.sheet(2).name();
}

TEST(PageSetup, BuiltInFooterWordsByLanguage) {
  // CZ and SK share their words. A language without words of its own, such as DE or an empty one,
  // falls back to English.
  struct Case {
    std::string language, page, of;
  } cases[] = {{"CZ", "Strana", "z"}, {"SK", "Strana", "z"}, {"EN", "Page", "of"}, {"DE", "Page", "of"},
               {"", "Page", "of"}};
  for (const Case& c : cases) {
    const TPageFooterWords words = BuiltInPageFooterWords(c.language);
    EXPECT_EQ(words.page, c.page) << c.language;
    EXPECT_EQ(words.of, c.of) << c.language;
  }
}

TEST(CopySheetColumns, AppendsColumnsWithWidthsAndTallerRows) {
  workbook::Workbook source, destination;
  workbook::Sheet& from = source.addSheet("S");
  from.setText(1, 1, "a1");
  from.setText(2, 2, "b2");
  from.setColumnWidth(1, 20);
  from.setColumnWidth(2, 30);
  from.setRowHeight(1, 40);
  from.setRowHeight(2, 10);
  workbook::Sheet& to = destination.addSheet("D");
  to.setText(1, 1, "keep");
  to.setRowHeight(2, 25);
  to.setRowHeight(5, 33);
  // Two source columns land in columns 3 and 4, and the result, 3 + 2 = 5, is the next free
  // column, from which another copy could go on.
  EXPECT_EQ(CopySheetColumns(source, destination, 1, 3, 2, 1), 5);
  EXPECT_EQ(to.text(1, 3), "a1");
  EXPECT_EQ(to.text(2, 4), "b2");
  EXPECT_EQ(to.text(1, 1), "keep");
  EXPECT_DOUBLE_EQ(to.columnWidth(3), 20);
  EXPECT_DOUBLE_EQ(to.columnWidth(4), 30);
  EXPECT_DOUBLE_EQ(to.rowHeight(1), 40);
  // The taller row wins: the source's 10 does not shrink the 25 already there, while the source's
  // 40 does raise row 1.
  EXPECT_DOUBLE_EQ(to.rowHeight(2), 25);
  EXPECT_DOUBLE_EQ(to.rowHeight(5), 33);  // beyond the source's rows
}

TEST(ByteHelpers, MissingGivesEmpty) {
  EXPECT_TRUE(LoadFileBytes("/nonexistent/file").empty());
  EXPECT_TRUE(LoadResourceBytes("NO_SUCH_RESOURCE").empty());
  EXPECT_TRUE(LoadResourceBytes("../etc").empty());
  testing_support::GuiApplication();
  // A name that exists must give bytes; without this the empty results above could come from a
  // loader that finds nothing at all.
  EXPECT_FALSE(LoadResourceBytes("FILE_REPORTERROR").empty());
  QImage pictogram;
  const auto png = LoadResourceBytes("GHS02");
  ASSERT_TRUE(pictogram.loadFromData(png.data(), static_cast<int>(png.size())));
  EXPECT_GT(pictogram.width(), 0);
}

}  // namespace
