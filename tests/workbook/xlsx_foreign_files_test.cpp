// Workbooks in the forms other programs write: sheets without cells, texts of blanks,
// line ends, empty values, date systems and packages that strict checks refuse.
#include <gtest/gtest.h>

#include "foundation/tolva_exception.h"
#include "workbook/number_format.h"
#include "workbook/xlsx_reader.h"
#include "workbook/xlsx_writer.h"
#include "xlsx_test_support.h"

using namespace workbook;

namespace {

const std::string kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const std::string kRelTypes = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

Workbook read(const std::vector<std::pair<std::string, std::string>>& parts) {
  return readXlsxBytes(xlsx_test::package(parts));
}

// The error text of reading the bytes, or "" when they read.
std::string readError(const std::string& bytes) {
  try {
    readXlsxBytes(bytes);
    return {};
  } catch (const ETolvaException& e) {
    return e.Texts().empty() ? "?" : e.Texts().front();
  }
}

}  // namespace

TEST(XlsxForeignFiles, SheetsWithoutCellsAreSkipped) {
  // The skipped sheet comes first: names local to the worksheet and the active tab
  // count it, so they must be mapped to the sheets that are read.
  struct Kind {
    const char* relType;
    const char* part;
    const char* root;
  } kinds[] = {
      {"chartsheet", "xl/chartsheets/sheet1.xml", "chartsheet"},
      {"dialogsheet", "xl/dialogsheets/sheet1.xml", "dialogsheet"},
      {"xlMacrosheet", "xl/macrosheets/sheet1.xml", "macrosheet"},
  };
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.relType);
    auto parts = xlsx_test::minimalParts(R"(<row r="1"><c r="A1"><v>7</v></c></row>)");
    parts[2].second = "<workbook xmlns=\"" + kMain + "\" xmlns:r=\"" + kRelTypes.substr(0, kRelTypes.size() - 1) +
                      "\"><bookViews><workbookView activeTab=\"1\"/></bookViews><sheets>"
                      "<sheet name=\"Chart\" sheetId=\"2\" r:id=\"rId9\"/><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/>"
                      "</sheets><definedNames><definedName name=\"OnChart\" localSheetId=\"0\">S!$B$1</definedName>"
                      "<definedName name=\"OnData\" localSheetId=\"1\">S!$A$1</definedName></definedNames></workbook>";
    parts[3].second.insert(parts[3].second.find("</Relationships>"),
                           "<Relationship Id=\"rId9\" Type=\"" + kRelTypes + k.relType + "\" Target=\"" +
                               std::string(k.part).substr(3) + "\"/>");
    parts.push_back({k.part, "<" + std::string(k.root) + " xmlns=\"" + kMain + "\"><sheetPr/></" + k.root + ">"});
    const Workbook book = read(parts);
    ASSERT_EQ(book.sheetCount(), 1);
    EXPECT_EQ(book.sheet(1).name(), "S");
    EXPECT_EQ(book.sheet(1).value(1, 1).number(), 7);
    EXPECT_EQ(book.activeSheetIndex(), 1);
    ASSERT_EQ(book.sheet(1).definedNames().size(), 1u);
    EXPECT_EQ(book.sheet(1).definedNames()[0].name, "OnData");
    EXPECT_TRUE(book.definedNames().empty());
  }
}

TEST(XlsxForeignFiles, TextsOfBlanksAndBlanksBetweenRunsAreKept) {
  const std::string strings =
      R"(<si><t xml:space="preserve"> </t></si><si><t>)"
      "\n"
      R"(</t></si><si><r><t>two</t></r><r><t xml:space="preserve"> </t></r><r><rPr><b/></rPr><t>words</t></r></si>)"
      R"(<si><r><t>plain</t></r><r><t xml:space="preserve"> </t></r><r><t>runs</t></r></si>)";
  const std::string sheetData =
      R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c><c r="C1" t="s"><v>2</v></c>)"
      R"(<c r="D1" t="s"><v>3</v></c><c r="E1" t="inlineStr"><is><t xml:space="preserve">  </t></is></c>)"
      R"(<c r="F1" t="inlineStr"><is><r><t>a</t></r><r><t xml:space="preserve"> </t></r><r><rPr><i/></rPr><t>b</t></r></is></c></row>)";
  const Workbook book = read(xlsx_test::minimalParts(sheetData, strings));
  const Sheet& s = book.sheet(1);
  const std::pair<int, const char*> expected[] = {{1, " "}, {2, "\n"}, {3, "two words"},
                                                  {4, "plain runs"}, {5, "  "}, {6, "a b"}};
  for (const auto& [column, text] : expected) EXPECT_EQ(s.text(1, column), text) << column;
  EXPECT_EQ(s.kind(1, 3), CellKind::RichText);
  EXPECT_EQ(s.kind(1, 6), CellKind::RichText);

  // What we write of such texts comes back.
  Workbook ours;
  Sheet& o = ours.addSheet("S");
  o.setText(1, 1, " ");
  o.setText(2, 1, "\n");
  Font bold, italic;
  bold.bold = italic.italic = true;
  o.setRichText(3, 1, RichText{{{"two", bold}, {" ", std::nullopt}, {"words", italic}}});
  const Workbook back = readXlsxBytes(writeXlsxBytes(ours));
  for (int row = 1; row <= 3; ++row) EXPECT_EQ(back.sheet(1).value(row, 1), o.value(row, 1)) << row;
}

TEST(XlsxForeignFiles, SharedFormulasMoveWholeColumnsAndRows) {
  const std::string sheetData =
      R"(<row r="1"><c r="A1"><f t="shared" ref="A1:B1" si="0">SUM(F:G)</f><v>0</v></c>)"
      R"(<c r="B1"><f t="shared" si="0"/><v>0</v></c>)"
      R"(<c r="C1"><f t="shared" ref="C1:C2" si="1">SUM(2:3)+$A1</f><v>0</v></c></row>)"
      R"(<row r="2"><c r="C2"><f t="shared" si="1"/><v>0</v></c></row>)";
  const Workbook book = read(xlsx_test::minimalParts(sheetData));
  EXPECT_EQ(book.sheet(1).value(1, 2).formula(), "SUM(G:H)");
  EXPECT_EQ(book.sheet(1).value(2, 3).formula(), "SUM(3:4)+$A2");
}

TEST(XlsxForeignFiles, EmptyValuesReadAsEmptyCells) {
  const std::string sheetData =
      R"(<row r="1"><c r="A1"><v></v></c><c r="B1" s="1"><v/></c><c r="C1" t="s"><v></v></c>)"
      R"(<c r="D1"><f>1+1</f><v></v></c><c r="E1" t="b"><v> </v></c><c r="F1" s="1"><v></v></c></row>)";
  const Workbook book = read(xlsx_test::minimalParts(sheetData, "<si><t>x</t></si>",
                                                     "<cellXfs><xf/><xf><alignment horizontal=\"center\"/></xf></cellXfs>"));
  const Sheet& s = book.sheet(1);
  for (int column : {1, 3, 5}) EXPECT_FALSE(s.hasCell(1, column)) << column;
  EXPECT_TRUE(s.hasCell(1, 2));
  EXPECT_EQ(s.kind(1, 2), CellKind::Empty);
  EXPECT_EQ(s.value(1, 4).formula(), "1+1");
  EXPECT_TRUE(s.value(1, 4).cachedValue().isEmpty());
}

TEST(XlsxForeignFiles, LineEndsReadAsXmlReadsThem) {
  // CR LF and a lone CR in the text become LF; a CR written as &#13; or _x000D_ stays.
  const std::string sheetData =
      "<row r=\"1\"><c r=\"A1\" t=\"str\"><f>\"one\"&amp;CHAR(10)</f><v>one\r\ntwo\rthree&#13;four_x000D_five</v></c>"
      "<c r=\"B1\"><f>1+\r\n2</f><v>3</v></c><c r=\"C1\" t=\"s\"><v>0</v></c>"
      "<c r=\"D1\" t=\"inlineStr\"><is><t>p\r\nq</t></is></c></row>";
  const Workbook book = read(xlsx_test::minimalParts(sheetData, "<si><t>x\r\ny&#13;z_x000D_w</t></si>"));
  const Sheet& s = book.sheet(1);
  EXPECT_EQ(s.value(1, 1).cachedValue().text(), "one\ntwo\nthree\rfour\rfive");
  EXPECT_EQ(s.value(1, 2).formula(), "1+\n2");
  EXPECT_EQ(s.text(1, 3), "x\ny\rz\rw");
  EXPECT_EQ(s.text(1, 4), "p\nq");
}

TEST(XlsxForeignFiles, DateCellsKeepFractionsOfSeconds) {
  const std::string sheetData =
      R"(<row r="1"><c r="A1" t="d"><v>2026-12-14T08:00:00.250</v></c><c r="B1" t="d"><v>08:30:15.5</v></c>)"
      R"(<c r="C1" t="d"><v>2026-12-14T08:00:00Z</v></c><c r="D1" t="d"><v>2026-12-14</v></c></row>)";
  const Workbook book = read(xlsx_test::minimalParts(sheetData));
  const Sheet& s = book.sheet(1);
  const double morning = dateToSerial({2026, 12, 14, 8, 0, 0});
  EXPECT_DOUBLE_EQ(s.value(1, 1).number(), morning + 0.25 / 86400);
  EXPECT_DOUBLE_EQ(s.value(1, 2).number(), (8 * 3600 + 30 * 60 + 15.5) / 86400);
  EXPECT_DOUBLE_EQ(s.value(1, 3).number(), morning);
  EXPECT_DOUBLE_EQ(s.value(1, 4).number(), dateToSerial({2026, 12, 14}));
}

TEST(XlsxForeignFiles, The1904DateSystemMovesDatesButNotTimes) {
  const std::string styles =
      R"(<numFmts><numFmt numFmtId="164" formatCode="d.m.yyyy"/><numFmt numFmtId="165" formatCode="[h]:mm"/>)"
      R"(<numFmt numFmtId="166" formatCode="d.m.yyyy h:mm"/></numFmts>)"
      R"(<cellXfs><xf/><xf numFmtId="164"/><xf numFmtId="165"/><xf numFmtId="166"/><xf numFmtId="20"/></cellXfs>)";
  const std::string sheetData =
      R"(<row r="1"><c r="A1" s="1"><v>0</v></c><c r="B1" s="2"><v>1.5</v></c><c r="C1" s="3"><v>1.5</v></c>)"
      R"(<c r="D1" s="4"><v>0.25</v></c><c r="E1"><v>5</v></c></row>)";
  auto parts = xlsx_test::minimalParts(sheetData, "", styles);
  parts[2].second.insert(parts[2].second.find("<sheets>"), "<workbookPr date1904=\"1\"/>");
  const Workbook book = read(parts);
  const Sheet& s = book.sheet(1);
  EXPECT_EQ(s.value(1, 1).number(), 1462);  // 1904-01-01
  EXPECT_EQ(s.value(1, 2).number(), 1.5);   // a duration of 36 hours
  EXPECT_EQ(s.value(1, 3).number(), 1463.5);
  EXPECT_EQ(s.value(1, 4).number(), 0.25);  // 6:00, format 20 is "h:mm"
  EXPECT_EQ(s.value(1, 5).number(), 5);
  EXPECT_EQ(s.kind(1, 2), CellKind::Date);
}

TEST(XlsxForeignFiles, HeadersThatDifferHarmlesslyAreRead) {
  // Local headers with another date than the central directory: still a good package.
  std::string bytes = xlsx_test::package(xlsx_test::minimalParts(R"(<row r="1"><c r="A1"><v>3</v></c></row>)"));
  for (std::size_t at = bytes.find("PK\x03\x04"); at != std::string::npos; at = bytes.find("PK\x03\x04", at + 4))
    bytes[at + 12] ^= 1;
  EXPECT_EQ(readError(bytes), "");
  EXPECT_EQ(readXlsxBytes(bytes).sheet(1).value(1, 1).number(), 3);
}

TEST(XlsxForeignFiles, EncryptedWorkbooksAreNamedSo) {
  // The usual form: a compound file holding the encrypted package.
  std::string compound("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
  compound.resize(1024, '\0');
  const std::string stream = "EncryptionInfo";
  for (std::size_t i = 0; i < stream.size(); ++i) compound[600 + 2 * i] = stream[i];
  compound.resize(4096, '\0');
  // A zip package whose entries are encrypted.
  std::string zipped = xlsx_test::package(xlsx_test::minimalParts(R"(<row r="1"><c r="A1"><v>3</v></c></row>)"));
  for (std::size_t at = zipped.find("PK\x03\x04"); at != std::string::npos; at = zipped.find("PK\x03\x04", at + 4))
    zipped[at + 6] |= 1;
  for (std::size_t at = zipped.find("PK\x01\x02"); at != std::string::npos; at = zipped.find("PK\x01\x02", at + 4))
    zipped[at + 8] |= 1;
  for (const std::string& bytes : {compound, zipped}) {
    const std::string error = readError(bytes);
    EXPECT_NE(error.find("encrypted"), std::string::npos) << error;
  }
  // A compound file without encryption is an old binary spreadsheet, not a damaged one.
  compound.replace(600, 28, 28, 'x');
  EXPECT_NE(readError(compound).find("older binary"), std::string::npos);
}
