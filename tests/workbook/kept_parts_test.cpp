// What the model does not hold travels through a read and a write: tables, conditional
// formats, validations, frozen panes, the formats they use and the macro project. A
// template fill moves their ranges over the rows it writes.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "workbook/template_filler.h"
#include "workbook/workbook.h"
#include "workbook/workbook_data.h"
#include "workbook/xlsx_reader.h"
#include "workbook/xlsx_writer.h"
#include "xlsx_test_support.h"

using namespace workbook;

namespace {

const std::string kRels = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// A template: a header, a band row over "record", a total under it naming the table.
std::string templatePackage() {
  auto parts = xlsx_test::minimalParts("", "",
                                       R"(<fonts><font><sz val="11"/><name val="Calibri"/></font></fonts>)"
                                       R"(<cellXfs><xf numFmtId="0"/></cellXfs>)"
                                       R"(<dxfs count="1"><dxf><font><color rgb="FF9C0006"/></font></dxf></dxfs>)");
  parts[2].second =
      R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
      R"(<workbookPr codeName="ThisWorkbook"/><sheets><sheet name="Data" sheetId="1" r:id="rId1"/></sheets>)"
      R"(<externalReferences><externalReference r:id="rId5"/></externalReferences>)"
      R"(<definedNames><definedName name="Rate">[1]Rates!$B$2</definedName><definedName name="__record__">Data!$2:$2</definedName></definedNames></workbook>)";
  parts[3].second =
      R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
      R"(<Relationship Id="rId1" Type=")" + kRels + R"(worksheet" Target="worksheets/sheet1.xml"/>)"
      R"(<Relationship Id="rId3" Type=")" + kRels + R"(styles" Target="styles.xml"/>)"
      R"(<Relationship Id="rId5" Type=")" + kRels + R"(externalLink" Target="externalLinks/externalLink3.xml"/>)"
      R"(<Relationship Id="rId9" Type="http://schemas.microsoft.com/office/2006/relationships/vbaProject" Target="vbaProject.bin"/></Relationships>)";
  parts[4].second =
      R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" xmlns:xr="http://schemas.microsoft.com/office/spreadsheet/2014/revision">)"
      R"(<sheetPr codeName="List1"/><sheetViews><sheetView workbookViewId="0"><pane ySplit="1" topLeftCell="A2" activePane="bottomLeft" state="frozen"/></sheetView></sheetViews>)"
      R"(<sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>Name</t></is></c><c r="B1" t="inlineStr"><is><t>Amount</t></is></c></row>)"
      R"(<row r="2"><c r="A2" t="inlineStr"><is><t>&lt;#record.name&gt;</t></is></c><c r="B2" t="inlineStr"><is><t>&lt;#record.amount&gt;</t></is></c></row>)"
      R"(<row r="3"><c r="A3" t="inlineStr"><is><t>Total</t></is></c><c r="B3"><f>SUM(Items[Amount])</f></c></row></sheetData>)"
      R"(<conditionalFormatting sqref="B2 D2:D3" xr:uid="{1}"><cfRule type="cellIs" dxfId="0" priority="1" operator="greaterThan"><formula>100</formula></cfRule></conditionalFormatting>)"
      R"(<dataValidations count="1"><dataValidation type="whole" allowBlank="1" sqref="B2"><formula1>0</formula1><formula2>1000000</formula2></dataValidation></dataValidations>)"
      R"(<tableParts count="1"><tablePart r:id="rId1"/></tableParts></worksheet>)";
  parts.push_back({"xl/worksheets/_rels/sheet1.xml.rels",
                   R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type=")" +
                       kRels + R"(table" Target="../tables/table7.xml"/></Relationships>)"});
  parts.push_back({"xl/tables/table7.xml",
                   R"(<table xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" id="7" name="Items" displayName="Items" ref="A1:B2">)"
                   R"(<autoFilter ref="A1:B2"/><tableColumns count="2"><tableColumn id="1" name="Name"/><tableColumn id="2" name="Amount"/></tableColumns>)"
                   R"(<tableStyleInfo name="TableStyleMedium2" showRowStripes="1"/></table>)"});
  parts.push_back({"xl/vbaProject.bin", std::string("macro\0bytes", 11)});
  parts.push_back({"xl/externalLinks/externalLink3.xml",
                   R"(<externalLink xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><externalBook r:id="rId1" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheetNames><sheetName val="Rates"/></sheetNames></externalBook></externalLink>)"});
  parts.push_back({"xl/externalLinks/_rels/externalLink3.xml.rels",
                   R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type=")" +
                       kRels + R"(externalLinkPath" Target="rates.xlsx" TargetMode="External"/></Relationships>)"});
  return xlsx_test::package(parts);
}

std::string partOf(const std::string& package, const std::string& name) {
  detail::ZipReader zip(package, {1u << 30, 1u << 30, 1e6, 100});
  std::string text;
  zip.tryRead(name, text);
  return text;
}

}  // namespace

TEST(KeptParts, TravelThroughReadAndWrite) {
  const Workbook book = readXlsxBytes(templatePackage());
  const KeptSheetParts& kept = book.sheet(1).keptParts();
  EXPECT_EQ(kept.codeName, "List1");
  ASSERT_EQ(kept.conditionalFormats.size(), 1u);
  EXPECT_EQ(kept.conditionalFormats[0].ranges.size(), 2u);
  ASSERT_EQ(kept.validations.size(), 1u);
  ASSERT_EQ(kept.tables.size(), 1u);
  EXPECT_EQ(kept.tables[0].ref, (CellRange{1, 1, 2, 2}));

  const std::string written = writeXlsxBytes(book);
  const std::string sheet = partOf(written, "xl/worksheets/sheet1.xml");
  EXPECT_NE(sheet.find(R"(<sheetPr codeName="List1">)"), std::string::npos) << sheet;
  EXPECT_NE(sheet.find(R"(<pane ySplit="1" topLeftCell="A2" activePane="bottomLeft" state="frozen")"), std::string::npos);
  // The extension attribute is left out: the part written declares no such namespace.
  EXPECT_NE(sheet.find(R"(<conditionalFormatting sqref="B2 D2:D3"><cfRule type="cellIs" dxfId="0")"), std::string::npos) << sheet;
  EXPECT_EQ(sheet.find("xr:uid"), std::string::npos);
  EXPECT_NE(sheet.find(R"(<dataValidations count="1"><dataValidation sqref="B2" type="whole")"), std::string::npos) << sheet;
  EXPECT_NE(sheet.find(R"(<tableParts count="1"><tablePart r:id="rId1"/></tableParts>)"), std::string::npos);
  EXPECT_NE(partOf(written, "xl/worksheets/_rels/sheet1.xml.rels").find("../tables/table1.xml"), std::string::npos);
  EXPECT_NE(partOf(written, "xl/tables/table1.xml").find(R"(id="1" name="Items")"), std::string::npos);
  EXPECT_NE(partOf(written, "xl/styles.xml").find(R"(<dxfs count="1"><dxf><font><color rgb="FF9C0006")"), std::string::npos);
  EXPECT_EQ(partOf(written, "xl/vbaProject.bin"), std::string("macro\0bytes", 11));
  EXPECT_NE(partOf(written, "xl/workbook.xml").find(R"(<workbookPr codeName="ThisWorkbook"/>)"), std::string::npos);
  EXPECT_NE(partOf(written, "[Content_Types].xml").find("macroEnabled.main+xml"), std::string::npos);
  EXPECT_NE(partOf(written, "[Content_Types].xml").find("/xl/tables/table1.xml"), std::string::npos);
  // The link to another workbook, which the name counts as [1], goes along.
  EXPECT_NE(partOf(written, "xl/workbook.xml").find(R"(<externalReferences><externalReference r:id="rIdLink1"/>)"), std::string::npos);
  EXPECT_NE(partOf(written, "xl/workbook.xml").find("[1]Rates!$B$2"), std::string::npos);
  EXPECT_NE(partOf(written, "xl/externalLinks/externalLink1.xml").find("<sheetName val=\"Rates\"/>"), std::string::npos);
  EXPECT_NE(partOf(written, "xl/externalLinks/_rels/externalLink1.xml.rels").find("rates.xlsx"), std::string::npos);
  EXPECT_NE(partOf(written, "xl/_rels/workbook.xml.rels").find("externalLinks/externalLink1.xml"), std::string::npos);

  // Left out on request (a file not named .xlsm), with all that points at it.
  const std::string plain = writeXlsxBytes(book, {.keepMacros = false});
  EXPECT_EQ(partOf(plain, "xl/vbaProject.bin"), "");
  EXPECT_EQ(partOf(plain, "[Content_Types].xml").find("macroEnabled"), std::string::npos);
  EXPECT_EQ(partOf(plain, "xl/_rels/workbook.xml.rels").find("vbaProject"), std::string::npos);
  EXPECT_EQ(partOf(plain, "xl/workbook.xml").find("codeName"), std::string::npos);

  // And read again, the same parts come back.
  const Workbook back = readXlsxBytes(written);
  const KeptSheetParts& again = back.sheet(1).keptParts();
  EXPECT_EQ(again.pane, kept.pane);
  EXPECT_EQ(again.conditionalFormats[0].ranges, kept.conditionalFormats[0].ranges);
  EXPECT_EQ(again.conditionalFormats[0].rest, kept.conditionalFormats[0].rest);
  EXPECT_EQ(again.validations[0].rest, kept.validations[0].rest);
  ASSERT_EQ(again.tables.size(), 1u);
  EXPECT_EQ(again.tables[0].ref, kept.tables[0].ref);
  EXPECT_EQ(back.data().kept.vbaProject, book.data().kept.vbaProject);
  EXPECT_EQ(back.data().kept.externalLinks.size(), 1u);

  // A copy of the sheet takes neither its table (names are unique) nor its macro name.
  Workbook copyBook = readXlsxBytes(written);
  const Sheet& copy = copyBook.copySheet(copyBook.sheet(1), 0, "Copy");
  EXPECT_TRUE(copy.keptParts().tables.empty());
  EXPECT_TRUE(copy.keptParts().codeName.empty());
  EXPECT_EQ(copy.keptParts().validations.size(), 1u);
}

TEST(KeptParts, TemplateFillMovesTheirRangesOverTheFilledRows) {
  struct Case {
    int records;
    CellRange table, band;
    std::size_t conditionalRanges;
  } cases[] = {
      {3, {1, 1, 4, 2}, {2, 2, 4, 2}, 2},
      {1000, {1, 1, 1001, 2}, {2, 2, 1001, 2}, 2},
      {0, {1, 1, 2, 2}, {}, 1},  // the band's rows went: the table keeps one empty row
  };
  for (const auto& c : cases) {
    Workbook book = readXlsxBytes(templatePackage());
    boost::json::array records;
    for (int i = 1; i <= c.records; ++i) records.push_back(boost::json::object{{"name", "n" + std::to_string(i)}, {"amount", i}});
    TemplateData data;
    data.setTable("record", JsonRecordSource::fromArray(records));
    fillTemplate(book, data);
    const KeptSheetParts& kept = book.sheet(1).keptParts();
    ASSERT_EQ(kept.tables.size(), 1u) << c.records;
    EXPECT_EQ(kept.tables[0].ref, c.table) << c.records;
    ASSERT_EQ(kept.conditionalFormats.size(), 1u);
    const auto& cf = kept.conditionalFormats[0].ranges;
    ASSERT_EQ(cf.size(), c.conditionalRanges) << c.records;
    if (c.records > 0) {
      EXPECT_EQ(cf[0], c.band) << c.records;
      ASSERT_EQ(kept.validations.size(), 1u);
      EXPECT_EQ(kept.validations[0].ranges, std::vector<CellRange>{c.band});
    } else {
      EXPECT_TRUE(kept.validations.empty());  // its only range went with the band
    }
    // The rows under the band moved down with the range beside them (D2:D3 held row 3).
    EXPECT_EQ(cf.back().lastRow, c.records + 2) << c.records;
    const std::string table = partOf(writeXlsxBytes(book), "xl/tables/table1.xml");
    EXPECT_NE(table.find("ref=\"" + rangeName(c.table) + "\""), std::string::npos) << table;
    EXPECT_NE(table.find("<autoFilter ref=\"" + rangeName(c.table) + "\""), std::string::npos) << table;
  }
}
