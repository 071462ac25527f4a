// What the model holds comes back from an XLSX file unchanged; files in the forms
// other programs write are read.
#include <gtest/gtest.h>
#include <unistd.h>

#include <charconv>
#include <cmath>

#include "foundation/tolva_exception.h"
#include "workbook/number_format.h"
#include "workbook/page_layout.h"
#include "workbook/units.h"
#include "workbook/xlsx_reader.h"
#include "workbook/xlsx_writer.h"
#include "workbook/xml_text.h"
#include "xlsx_test_support.h"

using namespace workbook;

namespace {

Workbook roundTrip(const Workbook& book) { return readXlsxBytes(writeXlsxBytes(book)); }

// Builds the workbook that the first test compares with its copy piece by piece. A setting new to
// the model needs a value here and a comparison there, or its loss would go unnoticed.
Workbook fullWorkbook() {
  Workbook book;
  book.properties().author = "Tolva s r.o.";
  book.properties().lastModifiedBy = "Tolva s r.o.";
  Sheet& s = book.addSheet("Karta 1");
  s.setText(1, 1, "Aceton – Žluťoučký");
  s.setNumber(1, 2, -1234.5678);
  s.setNumber(1, 3, 1e-300);
  s.setBoolean(1, 4, false);
  s.setError(1, 5, "#DIV/0!");
  s.setDate(2, 1, dateToSerial({2026, 12, 14, 8, 30, 0}));
  s.setFormula(2, 2, "SUM(B1:C1)", CellValue::fromNumber(-1234.5678));
  s.setFormula(2, 3, "A1&\"<x>\"", CellValue::fromText("Aceton<x>"));
  s.setFormula(2, 4, "1>2", CellValue::fromBoolean(false));
  s.setFormula(2, 5, "NA()", CellValue::fromError("#N/A"));
  // The middle run has no font of its own, between two runs that do, and it starts with a line
  // break; the runs must come back separately and not merged into plain text.
  s.setRichText(3, 1, RichText{{{"H225", Font{.name = "Arial", .size = 9, .bold = true, .color = Color::rgb(0xC00000)}},
                                {"\nVysoce hořlavá kapalina", std::nullopt},
                                {" a páry", Font{.italic = true}}}});
  // XML consumers may drop blanks at the ends of a text unless it is marked to preserve them, so
  // this one starts and ends with two.
  s.setText(3, 2, "  leading, tab\tand\nbreak  ");
  // XML 1.0 cannot hold most control characters, so XLSX writes them as _xHHHH_. A text that
  // really contains "_x0041_" therefore needs its underscore escaped, or it would come back as
  // "A".
  s.setText(3, 3, std::string("ctl\x01\x1f") + "_x0041_ & <tag>");
  s.setText(3, 4, "");

  Style st;
  st.font = Font{.name = "Calibri", .size = 22, .bold = true, .italic = true, .strike = true,
                 .underline = Underline::Double, .script = Script::Superscript, .color = Color::rgb(0x1F4E79)};
  st.fill = {FillPattern::DarkTrellis, Color::rgb(0xFFFF00), Color::rgb(0x00B050)};
  st.borders.left = {BorderStyle::Thin, Color::rgb(0x000000)};
  st.borders.right = {BorderStyle::MediumDashDot, {}};
  st.borders.top = {BorderStyle::Double, Color::rgb(0xFF0000)};
  st.borders.bottom = {BorderStyle::Hair, {}};
  st.borders.diagonal = {BorderStyle::Thick, Color::rgb(0x7030A0)};
  st.borders.diagonalUp = true;
  st.alignment = {HorizontalAlignment::CenterContinuous, VerticalAlignment::Top, true, false, 2, 90};
  st.numberFormat = "#,##0.000\" kg\"";
  st.locked = false;
  st.hidden = true;
  s.setStyle(4, 1, st);
  s.setNumber(4, 1, 12.5);
  s.setStyle(4, 2, Style{.numberFormat = "0.00%"});
  s.setStyle(5, 5, Style{.fill = Fill::solid(Color::rgb(0xDDEBF7))});  // format only

  s.mergeCells({6, 1, 8, 3});
  s.mergeCells({10, 2, 10, 6});
  s.setColumnWidth(1, 22.71);
  s.setColumnWidth(2, 62.71);
  s.setColumnWidth(4, 0);
  s.setColumnStyle(7, book.addStyle(Style{.font = Font{.italic = true}}));
  s.setRowHeight(6, 33.75);
  s.setRowHeight(9, 0);
  s.setRowStyle(11, book.addStyle(Style{.fill = Fill::solid(Color::rgb(0xEEEEEE))}));
  s.setDefaultRowHeight(14.4);
  s.addPicture({.bytes = xlsx_test::smallPng(), .row = 12, .column = 2, .offsetX = 3, .offsetY = 4,
                .width = 120, .height = 80, .name = "GHS02", .description = "flame"});
  // Offsets, name and description stay at their defaults here, so the comparison also covers a
  // picture that gives only its place and size.
  s.addPicture({.bytes = xlsx_test::smallPng(), .row = 2, .column = 8, .width = 45, .height = 45});

  PageSetup& p = s.pageSetup();
  // The page setup is compared with ==, so a margin such as 0.9055118110237 has to come back to
  // its last digit.
  p.margins = {0.17, 0.9055118110237, 0.17, 0.669291338582677, 0, 0};
  p.paperSize = 9;
  p.orientation = Orientation::Landscape;
  p.fitToPages = true;
  p.fitWidth = 2;
  // Zero leaves the number of pages downwards open, while the width is held to two pages; it has
  // to be kept apart from a height of one page.
  p.fitHeight = 0;
  p.centerHorizontally = true;
  p.printArea = CellRange{1, 1, 20, 6};
  p.titleRows = std::pair{2, 3};
  p.titleColumns = std::pair{1, 1};
  p.rowBreaks = {10, 15};
  p.columnBreaks = {3};
  p.pageOrder = PageOrder::OverThenDown;
  p.horizontalDpi = 600;
  p.verticalDpi = 600;
  p.firstPageNumber = 3;
  HeaderFooter& h = s.headerFooter();
  // The code &G in the left section stands for a picture, and the image set below for LeftHeader
  // is the one it shows, so the text and the image belong together.
  h.oddHeader = "&L&G&C&B&22&\"Calibri\"\nBezpečnostní karta";
  h.oddFooter = "&L&7&\"Calibri\"        &R&6Strana &P z &N      ";
  h.image(HeaderSection::LeftHeader) = {xlsx_test::smallPng(), ImageKind::Png, "logo.png", 270, 90};
  // This name belongs to the sheet, while "Data" further down belongs to the workbook; each list
  // is compared on its own, so a name that changes its scope is noticed.
  s.definedNames().push_back({"Local", "'Karta 1'!$A$1", false});
  s.setShowGridLines(false);
  s.setZoom(85);

  // The angle brackets in the name need escaping in the XML, and the sheet is hidden as well.
  Sheet& hidden = book.addSheet("<#Config>");
  hidden.setVisibility(SheetVisibility::Hidden);
  hidden.setText(2, 1, "H2");
  hidden.setNumber(2, 2, 1);
  book.addSheet("It's");
  book.definedNames().push_back({"Data", "'Karta 1'!$A$1:$E$3", false});
  // Sheets count from 1, so this is "It's", the sheet after the hidden one.
  book.setActiveSheet(3);
  return book;
}

}  // namespace

TEST(XlsxRoundTrip, EverythingTheModelHoldsComesBack) {
  const Workbook book = fullWorkbook();
  const Workbook back = roundTrip(book);
  // An assertion and not an expectation, because the lines below reach for sheets 2 and 3.
  ASSERT_EQ(back.sheetCount(), 3);
  EXPECT_EQ(back.sheet(2).name(), "<#Config>");
  EXPECT_EQ(back.sheet(3).name(), "It's");
  EXPECT_EQ(back.activeSheetIndex(), 3);
  EXPECT_EQ(back.sheet(2).visibility(), SheetVisibility::Hidden);
  EXPECT_EQ(back.definedNames(), book.definedNames());
  EXPECT_EQ(back.properties().author, "Tolva s r.o.");

  const Sheet& a = book.sheet(1);
  const Sheet& b = back.sheet(1);
  // The loop below walks only the cells of the first workbook, so cells added by the round trip
  // would show up here alone.
  EXPECT_EQ(b.cellCount(), a.cellCount());
  a.forEachCell([&](int row, int column, const CellValue& value, StyleId style) {
    EXPECT_EQ(b.value(row, column), value) << cellName(row, column);
    // Style ids belong to their own workbook and may be numbered differently after reading, so the
    // styles themselves are compared.
    EXPECT_EQ(b.style(row, column), a.styleOf(style)) << cellName(row, column);
  });
  EXPECT_EQ(b.mergedRanges(), a.mergedRanges());
  for (int c = 1; c <= 8; ++c) {
    EXPECT_EQ(b.columnWidth(c), a.columnWidth(c)) << c;
    // The ids cannot be matched across two workbooks, so the check is only whether each column has
    // a style other than the default.
    EXPECT_EQ(b.columnStyle(c) == kDefaultStyle, a.columnStyle(c) == kDefaultStyle) << c;
  }
  for (int r = 1; r <= 12; ++r) EXPECT_DOUBLE_EQ(b.rowHeight(r), a.rowHeight(r)) << r;
  // No cell was set in column 9 of row 11, so the solid fill can only come from the style of the
  // row.
  EXPECT_TRUE(b.style(11, 9).fill.pattern == FillPattern::Solid);
  ASSERT_EQ(b.pictures().size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    const Picture &x = a.pictures()[i], &y = b.pictures()[i];
    EXPECT_EQ(std::tie(y.row, y.column, y.offsetX, y.offsetY, y.width, y.height, y.name, y.description),
              std::tie(x.row, x.column, x.offsetX, x.offsetY, x.width, x.height, x.name, x.description));
    // The bytes are held through a pointer, so the contents are compared and not the addresses.
    EXPECT_EQ(*y.bytes, *x.bytes);
    EXPECT_EQ(y.kind, ImageKind::Png);
  }
  EXPECT_EQ(b.pageSetup(), a.pageSetup());
  EXPECT_EQ(b.headerFooter().oddHeader, a.headerFooter().oddHeader);
  EXPECT_EQ(b.headerFooter().oddFooter, a.headerFooter().oddFooter);
  const HeaderImage& logo = b.headerFooter().image(HeaderSection::LeftHeader);
  // Has to stop the test when it fails, because the next line dereferences the bytes.
  ASSERT_FALSE(logo.empty());
  EXPECT_EQ(*logo.bytes, *xlsx_test::smallPng());
  EXPECT_EQ(logo.width, 270);
  EXPECT_EQ(logo.height, 90);
  EXPECT_EQ(logo.title, "logo.png");
  EXPECT_TRUE(b.headerFooter().image(HeaderSection::CenterHeader).empty());
  EXPECT_EQ(b.definedNames(), a.definedNames());
  EXPECT_FALSE(b.showGridLines());
  EXPECT_EQ(b.zoom(), 85);
  EXPECT_DOUBLE_EQ(b.defaultRowHeight(), 14.4);
  EXPECT_EQ(back.sheet(2).value(2, 2).number(), 1);
}

TEST(XlsxRoundTrip, TextsSurviveEscaping) {
  Workbook book;
  Sheet& s = book.addSheet("S");
  // XML parsers turn a plain carriage return and line feed into a single line feed, so "\r\n"
  // comes back whole only if the carriage return is written escaped.
  const std::string texts[] = {"a & b < c > d \" e ' f", "  two  blanks  ", "line\nbreak\r\nwindows",
                               "_x0041_ stays literal", "tab\there", "emoji 😀 and ř", "ends with space "};
  for (int i = 0; i < 7; ++i) s.setText(i + 1, 1, texts[i]);
  // \xC3 opens a two-byte UTF-8 sequence but a blank follows, and \xFF never occurs in UTF-8. Each
  // of the two comes back as U+FFFD, the bytes EF BF BD, and the text around them stays.
  s.setText(8, 1, "bad \xC3 utf8 \xFF");
  // The length is given because a plain C string would end at the NUL: 3 + 1 + 4 characters make
  // 8.
  s.setText(9, 1, std::string("nul\0char", 8));
  const Workbook back = roundTrip(book);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(back.sheet(1).text(i + 1, 1), texts[i]) << i;
  EXPECT_EQ(back.sheet(1).text(8, 1), "bad \xEF\xBF\xBD utf8 \xEF\xBF\xBD");
  EXPECT_EQ(back.sheet(1).text(9, 1), std::string("nul\0char", 8));
}

// Numbers are written as std::to_chars writes them (shortest form that reads back
// the same), also where the writer takes its quick way for integers and cents.
TEST(XlsxRoundTrip, NumbersAreWrittenInTheirShortestForm) {
  // std::to_chars takes the shorter of the fixed and the scientific form, and the fixed one on a
  // tie: 10000 stays "10000", as "1e+04" is just as long, 100000 becomes "1e+05", and 120000 stays
  // fixed because "1.2e+05" is longer. The round values here sit on both sides of that switch.
  std::vector<double> values = {1,       -1,        0.5,         0.05,     -0.05,      2.25,    10,     100,
                                1000,    10000,     100000,      120000,   1e6,        1230000, 1e12,   9999999999999.99,
                                1e13,    12345678901234.5, 0.1 + 0.2, 0.3, 1.005,     1e-300,  1e300,  -123456.78,
                                4503599627370497.0, 9007199254740993.0, 0.07, 1.15, 2.675, 1e15, 5e14, 0.01};
  unsigned seed = 11;
  for (int i = 0; i < 20000; ++i) {
    // A fixed seed gives the same numbers on each run, so a failure can be repeated; unsigned
    // arithmetic wraps on overflow by definition.
    seed = seed * 1103515245u + 12345u;
    // The remainder is made signed before the subtraction, which would wrap around in unsigned
    // arithmetic. k runs from -1000000 to 999999.
    const long long k = static_cast<long long>(seed % 2000000) - 1000000;
    // Hundredths from -10000 to 9999.99, the cents that have a quick way in the writer.
    values.push_back(static_cast<double>(k) / 100);
    // Whole numbers, for the other quick way. A negative k times a remainder of 0 gives -0.0, one
    // reason why the expected text treats zero apart.
    values.push_back(static_cast<double>(k) * static_cast<double>(seed % 1000));
    // Thirds mostly need all the digits a double has, so neither quick way fits them.
    values.push_back(static_cast<double>(k) / 3);
  }
  int differing = 0;
  for (double v : values) {
    // The shortest form of a double takes at most 24 characters, so 32 leave room; writeNumber
    // returns the end of what it wrote and adds no length of its own.
    char ours[32], expected[32];
    const std::string_view written(ours, static_cast<std::size_t>(workbook::detail::writeNumber(ours, v) - ours));
    const std::string_view shortest =
        v == 0 ? std::string_view("0")  // also -0
               : std::string_view(expected, static_cast<std::size_t>(std::to_chars(expected, expected + 32, v).ptr - expected));
    // All differences are counted but only the first four are printed, so a broken writer does not
    // flood the log with tens of thousands of lines.
    if (written != shortest && ++differing < 5) ADD_FAILURE() << written << " instead of " << shortest;
  }
  EXPECT_EQ(differing, 0);
  char buffer[32];
  // A number cell has no way to hold NaN, so it is written as 0.
  EXPECT_EQ(std::string_view(buffer, workbook::detail::writeNumber(buffer, std::nan("")) - buffer), "0");
  EXPECT_EQ(std::string_view(buffer, workbook::detail::writeNumber(buffer, -0.0) - buffer), "0");
}

// Sheets and a shared string table large enough that their text is compressed
// block by block while written.
TEST(XlsxRoundTrip, ManyCellsAndSharedTexts) {
  Workbook book;
  for (const char* name : {"Big", "Bigger"}) {
    Sheet& s = book.addSheet(name);
    for (int r = 1; r <= 6000; ++r)
      for (int c = 1; c <= 7; ++c) {
        if (c % 2)
          s.setNumber(r, c, r * 0.25 + c);
        else
          s.setText(r, c, "Text " + std::to_string((r * 7 + c) % 9000) + " & <" + name + ">");
      }
  }
  const std::string bytes = writeXlsxBytes(book);
  const Workbook back = readXlsxBytes(bytes);
  ASSERT_EQ(back.sheetCount(), 2);
  for (int i = 1; i <= 2; ++i) {
    const Sheet& a = book.sheet(i);
    const Sheet& b = back.sheet(i);
    ASSERT_EQ(b.cellCount(), 42000u);
    // Differences are added up and reported once per sheet, since one expectation per cell could
    // print 42000 failures.
    int differing = 0;
    for (int r = 1; r <= 6000; ++r)
      for (int c = 1; c <= 7; ++c)
        if (!(a.value(r, c) == b.value(r, c))) ++differing;
    EXPECT_EQ(differing, 0) << a.name();
  }
  // Row 5999, column 2 gives 5999 * 7 + 2 = 41995, and the remainder by 9000 is 5995.
  EXPECT_EQ(back.sheet(2).text(5999, 2), "Text 5995 & <Bigger>");
  // An odd column holds a number: 6000 * 0.25 + 7 = 1507.
  EXPECT_EQ(back.sheet(1).value(6000, 7).number(), 1507);
}

// A part compressed while written reads back byte for byte, whatever the blocks,
// and its blocks refer back into the ones before (the text repeats across them).
TEST(XlsxRoundTrip, PartsDeflatedWhileWrittenReadBackWhole) {
  using workbook::detail::PartDeflater;
  const std::vector<std::vector<std::size_t>> cases = {
      {},                                                              // empty part
      {0},                                                             // one empty block
      {1},
      {PartDeflater::kBlockSize, 0},                                   // handed over, nothing left
      {PartDeflater::kBlockSize + 17, 3 * PartDeflater::kBlockSize, 5, 1000},
      {100, 200, 300, 400, 500, 600, 700, 800, 900},                   // more blocks than in flight
      std::vector<std::size_t>(24, PartDeflater::kBlockSize / 2 + 3),  // joined in order by several threads
  };
  // Each case lists the sizes of the blocks in order; the last one goes to finish and those before
  // it to handOver.
  for (const auto& sizes : cases) {
    PartDeflater deflater(1);
    std::string whole;
    std::string block;
    unsigned seed = 7;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
      for (std::size_t k = 0; k < sizes[i]; ++k) {
        seed = seed * 1103515245u + 12345u;
        // Text-like bytes with repeats, as in sheet XML.
        block.push_back(static_cast<char>((seed >> 16) % 8 == 0 ? 'a' + (seed >> 20) % 26 : "<c r=\"A1\">"[k % 10]));
      }
      // Kept before the block is handed over, because handOver leaves it empty.
      whole += block;
      // The last block stays behind for finish below. With the sizes kBlockSize and 0, a full
      // block is handed over and finish gets an empty one.
      if (i + 1 == sizes.size()) break;
      deflater.handOver(block);
      // The next round appends to the same string, so bytes left in it would be compressed twice.
      EXPECT_TRUE(block.empty());
    }
    workbook::detail::ZipWriter zip(1);
    zip.add("[Content_Types].xml", std::string("<Types/>"));
    // The part arrives already compressed and is read back through ZipReader, so the joined blocks
    // have to form one valid deflate stream, with sizes and checksum to match.
    zip.add("part.xml", deflater.finish(block));
    const std::string package = zip.finish();
    workbook::detail::ZipReader reader(package, {1u << 30, 1u << 30, 1e6, 10});
    EXPECT_EQ(reader.read("part.xml"), whole) << sizes.size() << " blocks";
    // The ordinary entry beside it must stay readable too.
    EXPECT_EQ(reader.read("[Content_Types].xml"), "<Types/>");
  }
}

TEST(XlsxRoundTrip, FileWritingReplacesTheTargetOnlyWhenComplete) {
  // The process id keeps test runs going on at the same time from writing to the same file.
  const std::string path = ::testing::TempDir() + "/roundtrip_" + std::to_string(::getpid()) + ".xlsx";
  Workbook book;
  book.addSheet("A").setText(1, 1, "first");
  writeXlsxFile(book, path);
  EXPECT_EQ(readXlsxFile(path).sheet(1).text(1, 1), "first");
  Workbook empty;
  // A workbook without sheets cannot be written. The failure must leave the file from the first
  // write in place, as the next line checks.
  EXPECT_THROW(writeXlsxFile(empty, path), ETolvaException);
  EXPECT_EQ(readXlsxFile(path).sheet(1).text(1, 1), "first");
  try {
    writeXlsxFile(book, "/nonexistent-folder/x.xlsx");
    FAIL();
  } catch (const ETolvaException& e) {
    EXPECT_EQ(e.Code(), int(TError::Err_report_create));
  }
}

TEST(XlsxForeignFiles, FormsOtherProgramsWrite) {
  // Prefixed names, cells without addresses, inline strings, ISO dates, shared
  // formulas, theme and indexed colours, rows with heights that are not custom.
  const std::string sheetData =
      R"(<x:row r="1" ht="15" customHeight="0"><x:c t="inlineStr"><x:is><x:t>inline</x:t></x:is></x:c>)"
      R"(<x:c t="inlineStr"><x:is><x:r><x:rPr><x:b/></x:rPr><x:t>bold</x:t></x:r><x:r><x:t> rest</x:t></x:r></x:is></x:c>)"
      R"(<x:c r="D1" t="d"><x:v>2026-12-14T12:00:00</x:v></x:c></x:row>)"
      R"(<x:row r="2"><x:c r="A2"><x:v>1</x:v></x:c><x:c r="B2"><x:f t="shared" ref="B2:B4" si="0">A2*2+$A$1+LOG10(A2)</x:f><x:v>2</x:v></x:c></x:row>)"
      R"(<x:row r="3" ht="30"><x:c r="A3" s="1"><x:v>2</x:v></x:c><x:c r="B3"><x:f t="shared" si="0"/><x:v>4</x:v></x:c></x:row>)"
      R"(<x:row r="4"><x:c r="B4" t="str"><x:f t="shared" si="0"/><x:v>x&amp;y</x:v></x:c><x:c r="C4" t="s"><x:v>0</x:v></x:c></x:row>)";
  // Cell A3 says s="1", which counts from 0 and so means the second <xf>: font 1, fill 2 and
  // number format 14. The checks on row 3 below rest on these positions.
  auto parts = xlsx_test::minimalParts("", R"(<si><t>shared &lt;1&gt;</t></si>)",
                                       R"(<fonts><font><sz val="11"/><name val="Calibri"/></font><font><b/><color theme="4" tint="0.5"/><sz val="9"/><name val="Arial"/></font></fonts>)"
                                       R"(<fills><fill><patternFill/></fill><fill><patternFill patternType="gray125"/></fill><fill><patternFill patternType="solid"><fgColor indexed="10"/></patternFill></fill></fills>)"
                                       R"(<cellXfs><xf fontId="0" fillId="0" numFmtId="0"/><xf fontId="1" fillId="2" numFmtId="14"/></cellXfs>)");
  parts[4].second =
      R"(<x:worksheet xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><x:sheetData>)" + sheetData +
      "</x:sheetData><x:mergeCells><x:mergeCell ref=\"E1:F2\"/><x:mergeCell ref=\"F2:G3\"/></x:mergeCells></x:worksheet>";
  const Workbook book = readXlsxBytes(xlsx_test::package(parts));
  const Sheet& s = book.sheet(1);
  // The first two cells give no address, so they take the next free columns, A1 and B1; the third
  // names D1 itself and leaves C1 empty.
  EXPECT_EQ(s.text(1, 1), "inline");
  EXPECT_EQ(s.kind(1, 2), CellKind::RichText);
  EXPECT_EQ(s.text(1, 2), "bold rest");
  EXPECT_TRUE(s.value(1, 2).richText().runs[0].font->bold);
  EXPECT_EQ(s.kind(1, 4), CellKind::Date);
  // The cell holds its date as ISO text, which is turned into the same serial number that date
  // cells of the model carry.
  EXPECT_DOUBLE_EQ(s.value(1, 4).number(), dateToSerial({2026, 12, 14, 12, 0, 0}));
  EXPECT_EQ(s.value(2, 2).formula(), "A2*2+$A$1+LOG10(A2)");
  // B3 has only a reference to shared formula 0, so its text is that of B2 moved one row down: A2
  // becomes A3 and $A$1 stays. LOG10 looks like a cell address, column LOG and row 10, but it is a
  // function here and must not become LOG11.
  EXPECT_EQ(s.value(3, 2).formula(), "A3*2+$A$1+LOG10(A3)");
  EXPECT_EQ(s.value(4, 2).formula(), "A4*2+$A$1+LOG10(A4)");
  // The result of a formula can be text: t="str" holds it in the cell itself and not in the shared
  // string table.
  EXPECT_EQ(s.value(4, 2).text(), "x&y");
  EXPECT_EQ(s.text(4, 3), "shared <1>");
  EXPECT_EQ(s.kind(3, 1), CellKind::Date);  // numFmt 14 is a date
  EXPECT_EQ(s.style(3, 1).font.name, "Arial");
  // A tint of 0.5 halves the distance of each channel to white. With 4472C4 as accent 1, 0x44 = 68
  // becomes (68 + 255) / 2 = 161.5, rounded to 162 = 0xA2.
  EXPECT_EQ(s.style(3, 1).font.color, Color::rgb(0xA2B9E2));  // accent 1 lightened by half
  // Index 10 in the standard palette is pure red.
  EXPECT_EQ(s.style(3, 1).fill.foreground, Color::rgb(0xFF0000));
  // Row 1 carries a height but marks it as not custom, so it does not count as set by hand. Row 3
  // has no such mark, and its height of 30 is read.
  EXPECT_FALSE(s.hasCustomRowHeight(1));
  EXPECT_EQ(s.rowHeight(3), 30);
  EXPECT_EQ(s.mergedRanges().size(), 1u);  // the overlapping second merge is dropped
}

TEST(XlsxForeignFiles, PrintTitlesAndBreaksOtherProgramsWrite) {
  // Rows alone under a bare sheet name, breaks marked "true", an automatic break that
  // is not ours to keep; titles of a form we do not model stay a name.
  struct Case {
    std::string titles;
    // Empty where the case expects no titles of that kind.
    std::optional<std::pair<int, int>> rows, columns;
    bool keptAsName;
  };
  // In the third case the quoted sheet name contains a comma, so the list may be split only at
  // commas outside quotes, and the columns stand before the rows. The last case is a block of
  // cells, neither whole rows nor whole columns.
  const Case cases[] = {
      {"S!$1:$2", std::pair{1, 2}, std::nullopt, false},
      {"'S'!$B:$C", std::nullopt, std::pair{2, 3}, false},
      {"'S, x'!$C:$C,'S, x'!$4:$4", std::pair{4, 4}, std::pair{3, 3}, false},
      {"S!$A$1:$B$2", std::nullopt, std::nullopt, true},
  };
  for (const auto& c : cases) {
    auto parts = xlsx_test::minimalParts("");
    // The name is tied to the sheet by localSheetId, counted from 0, so the titles reach sheet S
    // even where the text says 'S, x'.
    parts[2].second =
        R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets>)"
        R"(<definedNames><definedName function="false" hidden="false" localSheetId="0" name="_xlnm.Print_Titles">)" +
        c.titles + "</definedName></definedNames></workbook>";
    parts[4].second =
        R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData/>)"
        R"(<rowBreaks count="3" manualBreakCount="2"><brk id="40" man="true" max="16383" min="0"/><brk id="12" man="1"/><brk id="30" man="false"/></rowBreaks>)"
        R"(<colBreaks count="1"><brk id="5" man="1" max="1048575"/></colBreaks></worksheet>)";
    const Workbook book = readXlsxBytes(xlsx_test::package(parts));
    const PageSetup& p = book.sheet(1).pageSetup();
    EXPECT_EQ(p.titleRows, c.rows) << c.titles;
    EXPECT_EQ(p.titleColumns, c.columns) << c.titles;
    // Titles that were understood live in the page setup alone; kept as a name too, they would be
    // there twice.
    EXPECT_EQ(book.sheet(1).definedNames().size(), c.keptAsName ? 1u : 0u) << c.titles;
    // The file lists 40 before 12, and the model gives them in ascending order. Break 30 is marked
    // as not manual and is left out.
    EXPECT_EQ(p.rowBreaks, (std::vector<int>{12, 40}));
    EXPECT_EQ(p.columnBreaks, (std::vector<int>{5}));
  }
}

// Widths in files count the cell padding in: 10.7109375 is 75 pixels, 56.25 points
// on paper. A hidden column keeps its width through a write; a custom "mmss.0" is no
// built-in format, whose code readers show as "mm:ss.0".
TEST(XlsxForeignFiles, ColumnWidthsAndTimeFormatsAsOtherProgramsRead) {
  // The style of A1 uses format 164, defined in this file, and that of B1 the built-in 47, which
  // has no entry in <numFmts>.
  auto parts = xlsx_test::minimalParts(
      R"(<row r="1"><c r="A1" s="1"><v>0.0021</v></c><c r="B1" s="2"><v>0.0021</v></c></row>)", "",
      R"(<numFmts count="1"><numFmt numFmtId="164" formatCode="mmss.0"/></numFmts>)"
      R"(<fonts><font><sz val="11"/><name val="Calibri"/></font></fonts>)"
      R"(<cellXfs><xf numFmtId="0"/><xf numFmtId="164"/><xf numFmtId="47"/></cellXfs>)");
  parts[4].second =
      R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetFormatPr defaultRowHeight="15" defaultColWidth="12.7109375"/>)"
      R"(<cols><col min="1" max="1" width="10.7109375" customWidth="1"/><col min="2" max="2" width="20.7109375" hidden="1" customWidth="1"/></cols>)"
      R"(<sheetData><row r="1"><c r="A1" s="1"><v>0.0021</v></c><c r="B1" s="2"><v>0.0021</v></c></row></sheetData></worksheet>)";
  const Workbook book = readXlsxBytes(xlsx_test::package(parts));
  const Sheet& s = book.sheet(1);
  EXPECT_EQ(s.columnWidthPixels(1), 75);
  // 75 pixels at 96 to the inch are 75 * 72 / 96 = 56.25 points.
  EXPECT_DOUBLE_EQ(printedColumnWidth(s, 1), 56.25);
  // At 7 pixels to a character, 12.7109375 * 7 = 88.98, which rounds to 89.
  EXPECT_EQ(s.columnWidthPixels(3), 89);  // the default width, 12.7109375
  EXPECT_TRUE(s.isColumnHidden(2));
  EXPECT_EQ(s.style(1, 1).numberFormat, "mmss.0");
  EXPECT_EQ(s.style(1, 2).numberFormat, "mm:ss.0");

  const std::string written = writeXlsxBytes(book);
  // The XML itself is searched, because reading it back with our own reader would not show a width
  // that both sides shift in the same way.
  workbook::detail::ZipReader zip(written, {1u << 30, 1u << 30, 1e6, 100});
  const std::string sheetXml = zip.read("xl/worksheets/sheet1.xml");
  EXPECT_NE(sheetXml.find(R"(<col min="1" max="1" width="10.7109375")"), std::string::npos) << sheetXml;
  // Column 2 is hidden, but its real width has to stand in the file, or showing the column later
  // would have nothing to return to.
  EXPECT_NE(sheetXml.find(R"(<col min="2" max="2" width="20.7109375")"), std::string::npos) << sheetXml;
  EXPECT_NE(sheetXml.find(R"(defaultColWidth="12.7109375")"), std::string::npos) << sheetXml;
  EXPECT_NE(zip.read("xl/styles.xml").find(R"(formatCode="mmss.0")"), std::string::npos);

  Workbook back = readXlsxBytes(written);
  Sheet& t = back.sheet(1);
  EXPECT_TRUE(t.isColumnHidden(2));
  t.setColumnHidden(2, false);
  // Once shown, the column is back at the width it had before both files: 20.7109375 * 7 = 144.98,
  // so 145 pixels.
  EXPECT_EQ(t.columnWidthPixels(2), 145);
  EXPECT_EQ(t.columnWidthPixels(1), 75);
  EXPECT_EQ(t.style(1, 1).numberFormat, "mmss.0");
  EXPECT_EQ(t.style(1, 2).numberFormat, "mm:ss.0");
}

// Columns narrower than the cell padding keep their pixels, read and written again.
TEST(XlsxForeignFiles, NarrowColumnsKeepTheirPixels) {
  struct Case {
    const char* fileWidth;
    int pixels;
  } cases[] = {{"0.28515625", 2}, {"0.5703125", 4}, {"1", 7}, {"1.7109375", 12}, {"2", 14}, {"10.7109375", 75}};
  std::string cols = "<cols>";
  for (std::size_t i = 0; i < std::size(cases); ++i)
    cols += "<col min=\"" + std::to_string(i + 1) + "\" max=\"" + std::to_string(i + 1) + "\" width=\"" +
            cases[i].fileWidth + "\" customWidth=\"1\"/>";
  auto parts = xlsx_test::minimalParts(R"(<row r="1"><c r="A1"><v>1</v></c></row>)");
  parts[4].second.insert(parts[4].second.find("<sheetData>"), cols + "</cols>");
  const Workbook book = readXlsxBytes(xlsx_test::package(parts));
  const Workbook again = readXlsxBytes(writeXlsxBytes(book));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const int column = static_cast<int>(i + 1);
    EXPECT_EQ(book.sheet(1).columnWidthPixels(column), cases[i].pixels) << cases[i].fileWidth;
    // Writing and reading again must not shift the width, or a file saved many times would slowly
    // change its columns.
    EXPECT_DOUBLE_EQ(again.sheet(1).columnWidth(column), book.sheet(1).columnWidth(column)) << cases[i].fileWidth;
    // The conversion alone, without a file: pixels turned into a width and back have to give the
    // same pixels, also below the width of the padding.
    EXPECT_EQ(columnWidthToPixels(pixelsToColumnWidth(cases[i].pixels)), cases[i].pixels) << cases[i].fileWidth;
  }
}
