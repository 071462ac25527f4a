// What the model does not hold travels through a read and a write: tables, conditional
// formats, validations, frozen panes, the formats they use and the macro project. A
// template fill moves their ranges over the rows it writes.
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <pugixml.hpp>

#include <algorithm>
#include <random>

#include "foundation/tolva_exception.h"

#include "workbook/formula_rewrite.h"
#include "workbook/template_filler.h"
#include "workbook/workbook.h"
#include "workbook/workbook_data.h"
#include "workbook/xlsx_reader.h"
#include "workbook/xlsx_writer.h"
#include "xlsx_test_support.h"

using namespace workbook;

namespace {

// Ends with a slash, so that the last word of a relationship type, such as "table" or "chart", can
// be appended. The relationship types from Microsoft's own schemas do not begin with it and are
// written out in full.
const std::string kRels = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// A template: a header, a band row over "record", a total under it naming the table.
std::vector<std::pair<std::string, std::string>> templateParts() {
  // The parts are replaced by position below: 2 is the workbook, 3 its relationships and 4 the
  // first worksheet. A change in the order that minimalParts returns would put the texts into the
  // wrong parts.
  auto parts = xlsx_test::minimalParts("", "",
                                       R"(<fonts><font><sz val="11"/><name val="Calibri"/></font></fonts>)"
                                       R"(<cellXfs><xf numFmtId="0"/></cellXfs>)"
                                       R"(<dxfs count="1"><dxf><font><color rgb="FF9C0006"/></font></dxf></dxfs>)");
  // The name Rate reaches the other workbook as [1], the first entry of externalReferences, so the
  // order of the links has to survive a write. The name __record__ marks row 2 as the band that a
  // fill repeats for each record.
  parts[2].second =
      R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
      R"(<workbookPr codeName="ThisWorkbook"/><sheets><sheet name="Data" sheetId="1" r:id="rId1"/></sheets>)"
      R"(<externalReferences><externalReference r:id="rId5"/></externalReferences>)"
      R"(<definedNames><definedName name="Rate">[1]Rates!$B$2</definedName><definedName name="__record__">Data!$2:$2</definedName></definedNames></workbook>)";
  // The link is part number 3 and the table below number 7, while the workbook has one of each.
  // The writer numbers them anew from 1, which shows that it does not just repeat the old paths.
  parts[3].second =
      R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
      R"(<Relationship Id="rId1" Type=")" + kRels + R"(worksheet" Target="worksheets/sheet1.xml"/>)"
      R"(<Relationship Id="rId3" Type=")" + kRels + R"(styles" Target="styles.xml"/>)"
      R"(<Relationship Id="rId5" Type=")" + kRels + R"(externalLink" Target="externalLinks/externalLink3.xml"/>)"
      R"(<Relationship Id="rId9" Type="http://schemas.microsoft.com/office/2006/relationships/vbaProject" Target="vbaProject.bin"/></Relationships>)";
  // The conditional format has two ranges on purpose: B2 lies wholly in the band, while D2:D3 also
  // covers the total's row. A fill has to treat them differently, most of all when there are no
  // records.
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
  // The length is given because the bytes hold a NUL: 5 + 1 + 5 = 11. Built from the literal
  // alone, the string would end after "macro" and the test would not notice a truncated project.
  parts.push_back({"xl/vbaProject.bin", std::string("macro\0bytes", 11)});
  parts.push_back({"xl/externalLinks/externalLink3.xml",
                   R"(<externalLink xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><externalBook r:id="rId1" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheetNames><sheetName val="Rates"/></sheetNames></externalBook></externalLink>)"});
  parts.push_back({"xl/externalLinks/_rels/externalLink3.xml.rels",
                   R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type=")" +
                       kRels + R"(externalLinkPath" Target="rates.xlsx" TargetMode="External"/></Relationships>)"});
  return parts;
}

std::string templatePackage() { return xlsx_test::package(templateParts()); }

// Gives the text of the named part for changing, adding an empty part when there is none. The
// reference points into the vector, so it must not be used after another part is added.
std::string& partText(std::vector<std::pair<std::string, std::string>>& parts, const std::string& name) {
  for (auto& [n, text] : parts)
    if (n == name) return text;
  return parts.emplace_back(name, "").second;
}

// Replaces the first occurrence only. A text that is not found is a test failure, so a fixture
// that changed cannot turn a case into one that tests nothing. The assertion leaves just this
// function; the caller goes on with the text unchanged.
void replaceIn(std::string& text, const std::string& what, const std::string& with) {
  const auto at = text.find(what);
  ASSERT_NE(at, std::string::npos) << what;
  text.replace(at, what.size(), with);
}

const std::string kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
// The namespace of the Relationships element itself, under "package", is a different one from
// kRels, which lies under "officeDocument" and begins the Type values.
const std::string kRelsNs = "http://schemas.openxmlformats.org/package/2006/relationships";
const std::string kChartNs = "http://schemas.openxmlformats.org/drawingml/2006/chart";

// The template with comments (B2 in the band, A3 under it), a drawing holding a picture,
// a chart over rows 5-15, a shape linking to a web page and a chart whose part is
// missing; a pivot table with its cache and records; the table a query's, with the
// workbook's connections.
std::vector<std::pair<std::string, std::string>> richTemplateParts() {
  auto parts = templateParts();
  const std::string ct = "application/vnd.openxmlformats-officedocument.";
  // Replaces the content types as a whole. Charts, the chart style, pivot parts, the query and the
  // connections have an Override of their own; an XML part without one falls back to the Default
  // for its extension.
  partText(parts, "[Content_Types].xml") =
      R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="png" ContentType="image/png"/>)"
      R"(<Default Extension="vml" ContentType=")" + ct + R"(vmlDrawing"/><Default Extension="xml" ContentType="application/xml"/>)"
      R"(<Override PartName="/xl/charts/chart1.xml" ContentType=")" + ct + R"(drawingml.chart+xml"/>)"
      R"(<Override PartName="/xl/charts/style1.xml" ContentType="application/vnd.ms-office.chartstyle+xml"/>)"
      R"(<Override PartName="/xl/pivotTables/pivotTable1.xml" ContentType=")" + ct + R"(spreadsheetml.pivotTable+xml"/>)"
      R"(<Override PartName="/xl/pivotCache/pivotCacheDefinition1.xml" ContentType=")" + ct + R"(spreadsheetml.pivotCacheDefinition+xml"/>)"
      R"(<Override PartName="/xl/pivotCache/pivotCacheRecords1.xml" ContentType=")" + ct + R"(spreadsheetml.pivotCacheRecords+xml"/>)"
      R"(<Override PartName="/xl/queryTables/queryTable1.xml" ContentType=")" + ct + R"(spreadsheetml.queryTable+xml"/>)"
      R"(<Override PartName="/xl/connections.xml" ContentType=")" + ct + R"(spreadsheetml.connections+xml"/></Types>)";
  // The cacheId 5 is what joins the pivot table to this cache, as pivotTable1.xml names the same
  // number; rId7 then leads to the cache definition.
  replaceIn(partText(parts, "xl/workbook.xml"), "</workbook>",
            R"(<pivotCaches><pivotCache cacheId="5" r:id="rId7"/></pivotCaches></workbook>)");
  // The connections are named by a path from the package root and the cache by one relative to the
  // workbook, so the reader has to resolve both forms.
  replaceIn(partText(parts, "xl/_rels/workbook.xml.rels"), "</Relationships>",
            R"(<Relationship Id="rId7" Type=")" + kRels + R"(pivotCacheDefinition" Target="pivotCache/pivotCacheDefinition1.xml"/>)"
            R"(<Relationship Id="rId8" Type=")" + kRels + R"(connections" Target="/xl/connections.xml"/></Relationships>)");
  // The schema fixes the order of a worksheet's elements: drawing and legacyDrawing come before
  // tableParts.
  replaceIn(partText(parts, "xl/worksheets/sheet1.xml"), "<tableParts",
            R"(<drawing r:id="rId2"/><legacyDrawing r:id="rId3"/><tableParts)");
  // The sheet's XML names the drawing and the VML part by id, but neither the comments nor the
  // pivot table. Those two are found through the type of their relationship alone.
  replaceIn(partText(parts, "xl/worksheets/_rels/sheet1.xml.rels"), "</Relationships>",
            R"(<Relationship Id="rId2" Type=")" + kRels + R"(drawing" Target="../drawings/drawing1.xml"/>)"
            R"(<Relationship Id="rId3" Type=")" + kRels + R"(vmlDrawing" Target="../drawings/vmlDrawing1.vml"/>)"
            R"(<Relationship Id="rId4" Type=")" + kRels + R"(comments" Target="../comments1.xml"/>)"
            R"(<Relationship Id="rId5" Type=")" + kRels + R"(pivotTable" Target="../pivotTables/pivotTable1.xml"/></Relationships>)");
  // Author ids are positions in the authors list, so B2 belongs to Bob (1) and A3 to Ann (0). The
  // first comment uses the second author, which lets a test see the list being built anew in order
  // of use.
  parts.push_back({"xl/comments1.xml",
                   R"(<comments xmlns=")" + kMain + R"("><authors><author>Ann</author><author>Bob</author></authors><commentList>)"
                   R"(<comment ref="B2" authorId="1"><text><r><rPr><b/></rPr><t>Bob:</t></r><r><t xml:space="preserve"> in the band</t></r></text></comment>)"
                   R"(<comment ref="A3" authorId="0"><text><t>under it</t></text></comment></commentList></comments>)"});
  parts.push_back({"xl/drawings/vmlDrawing1.vml", "<xml><v:shape/></xml>"});
  const std::string anchorEnd = R"(<xdr:clientData/></xdr:twoCellAnchor>)";
  // Builds a chart's frame between two rows, in columns 3 to 9. Rows and columns count from 0 in a
  // drawing, so rows 4 and 14 are the sheet's rows 5 and 15. The id names a relationship of the
  // drawing, the shapeId has to be unique within it.
  auto chartAnchor = [&](int fromRow, int toRow, const std::string& id, int shapeId) {
    return R"(<xdr:twoCellAnchor><xdr:from><xdr:col>3</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>)" + std::to_string(fromRow) +
           R"(</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:from><xdr:to><xdr:col>9</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>)" +
           std::to_string(toRow) + R"(</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:to><xdr:graphicFrame macro=""><xdr:nvGraphicFramePr><xdr:cNvPr id=")" +
           std::to_string(shapeId) + R"(" name="Chart"/><xdr:cNvGraphicFramePr/></xdr:nvGraphicFramePr><xdr:xfrm><a:off x="0" y="0"/><a:ext cx="0" cy="0"/></xdr:xfrm>)"
           R"(<a:graphic><a:graphicData uri=")" + kChartNs + R"("><c:chart xmlns:c=")" + kChartNs + R"(" r:id=")" + id +
           R"("/></a:graphicData></a:graphic></xdr:graphicFrame>)" + anchorEnd;
  };
  // The link shape has id 9, the highest here and out of sequence, so that a picture numbered anew
  // must get 10 to stay clear of the kept shapes. The second chart uses rId4, whose target is
  // never added to the package.
  parts.push_back({"xl/drawings/drawing1.xml",
                   R"(<xdr:wsDr xmlns:xdr="http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing" xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" xmlns:r=")" +
                       std::string("http://schemas.openxmlformats.org/officeDocument/2006/relationships") + R"(">)" +
                       R"(<xdr:oneCellAnchor><xdr:from><xdr:col>0</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>20</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:from><xdr:ext cx="95250" cy="95250"/>)"
                       R"(<xdr:pic><xdr:nvPicPr><xdr:cNvPr id="2" name="Logo"/><xdr:cNvPicPr/></xdr:nvPicPr><xdr:blipFill><a:blip r:embed="rId1"/></xdr:blipFill><xdr:spPr/></xdr:pic><xdr:clientData/></xdr:oneCellAnchor>)" +
                       chartAnchor(4, 14, "rId2", 3) +
                       R"(<xdr:oneCellAnchor><xdr:from><xdr:col>0</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>16</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:from><xdr:ext cx="95250" cy="95250"/>)"
                       R"(<xdr:sp macro="" textlink=""><xdr:nvSpPr><xdr:cNvPr id="9" name="Link"><a:hlinkClick r:id="rId3"/></xdr:cNvPr><xdr:cNvSpPr/></xdr:nvSpPr>)"
                       R"(<xdr:spPr><a:prstGeom prst="rect"><a:avLst/></a:prstGeom></xdr:spPr><xdr:txBody><a:bodyPr/><a:p><a:r><a:t>web</a:t></a:r></a:p></xdr:txBody></xdr:sp><xdr:clientData/></xdr:oneCellAnchor>)" +
                       chartAnchor(30, 40, "rId4", 4) + "</xdr:wsDr>"});
  // The target of rId3 holds an ampersand, escaped in the XML, which a write must neither lose nor
  // escape twice. The target of rId4, chart9.xml, is the missing part.
  parts.push_back({"xl/drawings/_rels/drawing1.xml.rels",
                   R"(<Relationships xmlns=")" + kRelsNs + R"("><Relationship Id="rId1" Type=")" + kRels + R"(image" Target="../media/image1.png"/>)"
                   R"(<Relationship Id="rId2" Type=")" + kRels + R"(chart" Target="../charts/chart1.xml"/>)"
                   R"(<Relationship Id="rId3" Type=")" + kRels + R"(hyperlink" Target="https://example.org/a?b=1&amp;c=2" TargetMode="External"/>)"
                   R"(<Relationship Id="rId4" Type=")" + kRels + R"(chart" Target="../charts/chart9.xml"/></Relationships>)"});
  const auto png = xlsx_test::smallPng();
  parts.push_back({"xl/media/image1.png", std::string(png->begin(), png->end())});
  parts.push_back({"xl/charts/chart1.xml",
                   R"(<c:chartSpace xmlns:c=")" + kChartNs + R"("><c:chart><c:plotArea><c:barChart><c:ser><c:val><c:numRef><c:f>Data!$B$2:$B$2</c:f></c:numRef></c:val></c:ser></c:barChart></c:plotArea></c:chart></c:chartSpace>)"});
  // The chart has a relationship of its own to a style part. Keeping a chart therefore means
  // following its relationships too, not just copying the one part the drawing names.
  parts.push_back({"xl/charts/_rels/chart1.xml.rels",
                   R"(<Relationships xmlns=")" + kRelsNs + R"("><Relationship Id="rId1" Type="http://schemas.microsoft.com/office/2011/relationships/chartStyle" Target="style1.xml"/></Relationships>)"});
  parts.push_back({"xl/charts/style1.xml", R"(<cs:chartStyle xmlns:cs="http://schemas.microsoft.com/office/drawing/2012/chartStyle" id="201"/>)"});
  parts.push_back({"xl/pivotTables/pivotTable1.xml",
                   R"(<pivotTableDefinition xmlns=")" + kMain + R"(" name="Pivot" cacheId="5" dataCaption="Values"><location ref="D1:E3" firstHeaderRow="1" firstDataRow="1" firstDataCol="1"/></pivotTableDefinition>)"});
  // The cache definition is reached in two ways, from the workbook and from the pivot table, and
  // leads on to the records. All three parts and both ways have to be there for the pivot table to
  // be kept.
  parts.push_back({"xl/pivotTables/_rels/pivotTable1.xml.rels",
                   R"(<Relationships xmlns=")" + kRelsNs + R"("><Relationship Id="rId1" Type=")" + kRels + R"(pivotCacheDefinition" Target="../pivotCache/pivotCacheDefinition1.xml"/></Relationships>)"});
  parts.push_back({"xl/pivotCache/pivotCacheDefinition1.xml",
                   R"(<pivotCacheDefinition xmlns=")" + kMain + R"(" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" r:id="rId1" recordCount="1"><cacheSource type="worksheet"><worksheetSource ref="A1:B2" sheet="Data"/></cacheSource></pivotCacheDefinition>)"});
  parts.push_back({"xl/pivotCache/_rels/pivotCacheDefinition1.xml.rels",
                   R"(<Relationships xmlns=")" + kRelsNs + R"("><Relationship Id="rId1" Type=")" + kRels + R"(pivotCacheRecords" Target="pivotCacheRecords1.xml"/></Relationships>)"});
  parts.push_back({"xl/pivotCache/pivotCacheRecords1.xml", R"(<pivotCacheRecords xmlns=")" + kMain + R"(" count="0"/>)"});
  // The closing bracket in the searched text picks the table element: the autoFilter has the same
  // ref but ends in "/>". With tableType the table becomes the result of a query.
  replaceIn(partText(parts, "xl/tables/table7.xml"), R"(ref="A1:B2">)", R"(ref="A1:B2" tableType="queryTable">)");
  replaceIn(partText(parts, "xl/tables/table7.xml"), R"(<tableColumn id="1" name="Name"/>)", R"(<tableColumn id="1" name="Name" queryTableFieldId="1"/>)");
  parts.push_back({"xl/tables/_rels/table7.xml.rels",
                   R"(<Relationships xmlns=")" + kRelsNs + R"("><Relationship Id="rId1" Type=")" + kRels + R"(queryTable" Target="../queryTables/queryTable1.xml"/></Relationships>)"});
  // The chain runs from the table through its relationship to this query, and from connectionId 1
  // to the connection of that id in the workbook's connections part.
  parts.push_back({"xl/queryTables/queryTable1.xml", R"(<queryTable xmlns=")" + kMain + R"(" name="Q" connectionId="1"/>)"});
  parts.push_back({"xl/connections.xml",
                   R"(<connections xmlns=")" + kMain + R"("><connection id="1" name="Q" type="1"><dbPr connection="DSN=none" command="SELECT 1"/></connection></connections>)"});
  return parts;
}

// Every relationship reached from the package root names a part that is there and has
// a content type, and every XML part reached is well-formed.
void expectNothingDangles(const std::string& package) {
  // Walks the package from its root along the relationships. A part that nothing leads to is not
  // visited, so leftovers in the archive are not reported.
  detail::ZipReader zip(package, {1u << 30, 1u << 30, 1e6, 1000});
  std::string types;
  ASSERT_TRUE(zip.tryRead("[Content_Types].xml", types));
  std::vector<std::string> todo{""}, seen;
  while (!todo.empty()) {
    const std::string part = todo.back();
    todo.pop_back();
    const auto slash = part.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : part.substr(0, slash + 1);
    std::string rels;
    // The relationships of xl/worksheets/sheet1.xml are in xl/worksheets/_rels/sheet1.xml.rels;
    // for the root, with folder and name both empty, this gives _rels/.rels. A part without such a
    // file leads nowhere further.
    if (!zip.tryRead(folder + "_rels/" + part.substr(folder.size()) + ".rels", rels)) continue;
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(rels.c_str())) << part << ": " << rels;
    for (pugi::xml_node r : doc.document_element().children("Relationship")) {
      // An external target is a web address or another file, so there is no part to look for.
      if (std::string_view(r.attribute("TargetMode").value()) == "External") continue;
      std::string target = r.attribute("Target").value();
      if (target.starts_with('#')) continue;  // a place in the workbook
      std::string base = folder;
      // A target that begins with a slash counts from the package root. Names in the archive have
      // no leading slash, so it is cut off.
      if (target.starts_with('/')) {
        base.clear();
        target.erase(0, 1);
      }
      // Each "../" takes one folder off the base. From "xl/worksheets/" the search starts before
      // the closing slash and finds the one after "xl", which leaves "xl/". From "xl/" it finds
      // none, and npos + 1 = 0 leaves the empty base of the root.
      while (target.starts_with("../")) {
        target.erase(0, 3);
        base = base.substr(0, base.rfind('/', base.size() - 2) + 1);
        if (base == "/") base.clear();
      }
      const std::string path = base + target;
      // An expectation and not an assertion, so that one run reports more than the first broken
      // target.
      EXPECT_TRUE(zip.has(path)) << part << " -> " << path;
      const std::string ext = path.substr(path.rfind('.') + 1);
      // Either an Override for the exact part, whose name there begins with a slash, or a Default
      // for its extension is enough.
      EXPECT_TRUE(types.find("PartName=\"/" + path + "\"") != std::string::npos ||
                  types.find("Extension=\"" + ext + "\"") != std::string::npos)
          << "no content type: " << path;
      if (std::find(seen.begin(), seen.end(), path) == seen.end()) {
        seen.push_back(path);
        std::string text;
        pugi::xml_document xml;
        // Pictures, VML and the macro project are not parsed here, as their names do not end in
        // ".xml".
        if (path.ends_with(".xml") && zip.tryRead(path, text)) { EXPECT_TRUE(xml.load_string(text.c_str())) << path << " is no XML"; }
        todo.push_back(path);
      }
    }
  }
}

// Gives the text of a part, or an empty string when the package has no such part. Tests use the
// empty result to show that a part was left out, but a search for absent text also succeeds on it.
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
  // First the model right after reading, then the written parts, then a second reading: a part
  // lost on the way shows up at the step that lost it.
  EXPECT_EQ(kept.codeName, "List1");
  ASSERT_EQ(kept.conditionalFormats.size(), 1u);
  // The one sqref "B2 D2:D3" is split at the space into two ranges, so that a fill can move each
  // by itself.
  EXPECT_EQ(kept.conditionalFormats[0].ranges.size(), 2u);
  ASSERT_EQ(kept.validations.size(), 1u);
  ASSERT_EQ(kept.tables.size(), 1u);
  // The numbers are first row, first column, last row, last column: A1:B2.
  EXPECT_EQ(kept.tables[0].ref, (CellRange{1, 1, 2, 2}));

  const std::string written = writeXlsxBytes(book);
  const std::string sheet = partOf(written, "xl/worksheets/sheet1.xml");
  EXPECT_NE(sheet.find(R"(<sheetPr codeName="List1">)"), std::string::npos) << sheet;
  EXPECT_NE(sheet.find(R"(<pane ySplit="1" topLeftCell="A2" activePane="bottomLeft" state="frozen")"), std::string::npos);
  // The extension attribute is left out: the part written declares no such namespace.
  EXPECT_NE(sheet.find(R"(<conditionalFormatting sqref="B2 D2:D3"><cfRule type="cellIs" dxfId="0")"), std::string::npos) << sheet;
  EXPECT_EQ(sheet.find("xr:uid"), std::string::npos);
  // The source has sqref as the last attribute, the written file as the first. The ranges are held
  // apart from the rest of the element, which is kept as text, and so can change without touching
  // it.
  EXPECT_NE(sheet.find(R"(<dataValidations count="1"><dataValidation sqref="B2" type="whole")"), std::string::npos) << sheet;
  EXPECT_NE(sheet.find(R"(<tableParts count="1"><tablePart r:id="rId1"/></tableParts>)"), std::string::npos);
  // Table 7 is now part and id 1, and the sheet's relationship has to point at the new name.
  EXPECT_NE(partOf(written, "xl/worksheets/_rels/sheet1.xml.rels").find("../tables/table1.xml"), std::string::npos);
  EXPECT_NE(partOf(written, "xl/tables/table1.xml").find(R"(id="1" name="Items")"), std::string::npos);
  EXPECT_NE(partOf(written, "xl/styles.xml").find(R"(<dxfs count="1"><dxf><font><color rgb="FF9C0006")"), std::string::npos);
  // The comparison covers all 11 bytes, NUL included.
  EXPECT_EQ(partOf(written, "xl/vbaProject.bin"), std::string("macro\0bytes", 11));
  EXPECT_NE(partOf(written, "xl/workbook.xml").find(R"(<workbookPr codeName="ThisWorkbook"/>)"), std::string::npos);
  // A workbook with a macro project needs the macro-enabled content type for its main part; with
  // the plain one, Excel does not accept the file.
  EXPECT_NE(partOf(written, "[Content_Types].xml").find("macroEnabled.main+xml"), std::string::npos);
  EXPECT_NE(partOf(written, "[Content_Types].xml").find("/xl/tables/table1.xml"), std::string::npos);
  // The link to another workbook, which the name counts as [1], goes along.
  EXPECT_NE(partOf(written, "xl/workbook.xml").find(R"(<externalReferences><externalReference r:id="rIdLink1"/>)"), std::string::npos);
  // The name still says [1], which is right just because the link is again the first entry of
  // externalReferences.
  EXPECT_NE(partOf(written, "xl/workbook.xml").find("[1]Rates!$B$2"), std::string::npos);
  EXPECT_NE(partOf(written, "xl/externalLinks/externalLink1.xml").find("<sheetName val=\"Rates\"/>"), std::string::npos);
  // The link's own relationship holds the path of the other workbook; without it the link part
  // would point nowhere.
  EXPECT_NE(partOf(written, "xl/externalLinks/_rels/externalLink1.xml.rels").find("rates.xlsx"), std::string::npos);
  EXPECT_NE(partOf(written, "xl/_rels/workbook.xml.rels").find("externalLinks/externalLink1.xml"), std::string::npos);

  // Left out on request (a file not named .xlsm), with all that points at it.
  const std::string plain = writeXlsxBytes(book, {.keepMacros = false});
  // partOf gives an empty string for a part that is not there.
  EXPECT_EQ(partOf(plain, "xl/vbaProject.bin"), "");
  EXPECT_EQ(partOf(plain, "[Content_Types].xml").find("macroEnabled"), std::string::npos);
  EXPECT_EQ(partOf(plain, "xl/_rels/workbook.xml.rels").find("vbaProject"), std::string::npos);
  // The code names tie the workbook and its sheets to modules of the macro project, so they go
  // with it.
  EXPECT_EQ(partOf(plain, "xl/workbook.xml").find("codeName"), std::string::npos);

  // And read again, the same parts come back.
  const Workbook back = readXlsxBytes(written);
  const KeptSheetParts& again = back.sheet(1).keptParts();
  // Compared with the first reading and not with fixed text, so a change made by the writer and
  // taken over by the reader would show here.
  EXPECT_EQ(again.pane, kept.pane);
  EXPECT_EQ(again.conditionalFormats[0].ranges, kept.conditionalFormats[0].ranges);
  EXPECT_EQ(again.conditionalFormats[0].rest, kept.conditionalFormats[0].rest);
  EXPECT_EQ(again.validations[0].rest, kept.validations[0].rest);
  ASSERT_EQ(again.tables.size(), 1u);
  EXPECT_EQ(again.tables[0].ref, kept.tables[0].ref);
  // The bytes are compared as well, since a damaged project would still be found under its name.
  EXPECT_EQ(back.data().kept.vbaProject, book.data().kept.vbaProject);
  EXPECT_EQ(back.data().kept.externalLinks.size(), 1u);

  // A copy of the sheet takes neither its table (names are unique) nor its macro name.
  Workbook copyBook = readXlsxBytes(written);
  // This copy stays in the same workbook, where a second table "Items" would clash. Compare the
  // copies into other workbooks below, which do take their tables along.
  const Sheet& copy = copyBook.copySheet(copyBook.sheet(1), 0, "Copy");
  EXPECT_TRUE(copy.keptParts().tables.empty());
  EXPECT_TRUE(copy.keptParts().codeName.empty());
  // A validation has no name that must be unique, so the copy keeps it.
  EXPECT_EQ(copy.keptParts().validations.size(), 1u);
}

TEST(KeptParts, StructuredReferencesFollowARenamedTable) {
  // The cases set the limits of a rename: a name is replaced where a bracket follows it, also in
  // other letter case and with empty brackets. Text inside quotes, another table and a longer name
  // such as Items2 stay as they are.
  const std::pair<const char*, const char*> cases[] = {
      {"SUM(Items[Amount])", "SUM(Items_2[Amount])"},
      {"items[[#This Row],[Amount]]*2", "Items_2[[#This Row],[Amount]]*2"},
      {"SUM(Other[A],Items[#Totals])+Items", "SUM(Other[A],Items_2[#Totals])+Items"},  // a bare name is no table
      {R"("Items[Amount]"&Items2[Amount])", R"("Items[Amount]"&Items2[Amount])"},
      {"COUNT(Items[])+A1", "COUNT(Items_2[])+A1"},
  };
  for (const auto& [formula, expected] : cases)
    EXPECT_EQ(renameTableReferences(formula, [](std::string_view t) -> std::optional<std::string> {
                // The callback gets the name as the formula spells it, so it has to know both
                // spellings itself. An empty result means that the name stays.
                if (t != "Items" && t != "items") return std::nullopt;
                return "Items_2";
              }),
              expected)
        << formula;
}

// The report preview copies a filled template's sheets into its output workbook: the
// copies keep their tables, conditional formats and validations there.
TEST(KeptParts, CopiesIntoAnotherWorkbookTakeTablesFormatsAndValidations) {
  // The template gets what a copy has to translate: a column format given by its number in the
  // workbook's list, and a table style defined in the workbook, whose header uses the same
  // numbered format.
  auto parts = templateParts();
  replaceIn(partText(parts, "xl/tables/table7.xml"), R"(<tableColumn id="2" name="Amount"/>)",
            R"(<tableColumn id="2" name="Amount" dataDxfId="0"/>)");
  replaceIn(partText(parts, "xl/tables/table7.xml"), "TableStyleMedium2", "House");
  replaceIn(partText(parts, "xl/styles.xml"), "</dxfs>",
            R"(</dxfs><tableStyles count="1"><tableStyle name="House" count="1"><tableStyleElement type="headerRow" dxfId="0"/></tableStyle></tableStyles>)");
  Workbook book = readXlsxBytes(xlsx_test::package(parts));
  // The name belongs to the sheet and its formula names the table, so a renamed table has to
  // change formulas outside the cells too.
  book.sheet(1).definedNames().push_back({"Largest", "MAX(Items[Amount])"});

  // Into an empty workbook: everything as it was, the format added to its formats.
  Workbook empty;
  const Sheet& first = empty.copySheet(book.sheet(1));
  ASSERT_EQ(first.keptParts().tables.size(), 1u);
  EXPECT_EQ(first.keptParts().conditionalFormats.size(), 1u);
  EXPECT_EQ(first.keptParts().validations.size(), 1u);
  // Nothing in the empty workbook takes the name "Items", so the table keeps it and the total in
  // B3 needs no change.
  EXPECT_EQ(first.value(3, 2).formula(), "SUM(Items[Amount])");
  const std::string written = writeXlsxBytes(empty);
  expectNothingDangles(written);
  EXPECT_NE(partOf(written, "xl/worksheets/sheet1.xml").find(R"(<conditionalFormatting sqref="B2 D2:D3"><cfRule type="cellIs" dxfId="0")"),
            std::string::npos);
  EXPECT_NE(partOf(written, "xl/worksheets/sheet1.xml").find(R"(<dataValidation sqref="B2" type="whole")"), std::string::npos);
  EXPECT_NE(partOf(written, "xl/tables/table1.xml").find(R"(id="1" name="Items" displayName="Items")"), std::string::npos);
  EXPECT_NE(partOf(written, "xl/styles.xml").find(R"(<dxfs count="1"><dxf><font><color rgb="FF9C0006")"), std::string::npos);

  // A second copy into the same workbook: the table is renamed, and the copy's formulas
  // (cells and names) follow; the format, equal to the one there, is shared.
  const Sheet& second = empty.copySheet(book.sheet(1));
  // The sheet's name is taken as well, so the copy gets a number in brackets.
  EXPECT_EQ(second.name(), "Data (2)");
  ASSERT_EQ(second.keptParts().tables.size(), 1u);
  EXPECT_EQ(second.value(3, 2).formula(), "SUM(Items_2[Amount])");
  EXPECT_EQ(second.definedNames().at(0).formula, "MAX(Items_2[Amount])");
  // The first copy must still name its own table. The reference taken before the second copy is
  // used again here, so adding a sheet must not move those already there.
  EXPECT_EQ(first.value(3, 2).formula(), "SUM(Items[Amount])");
  const std::string twice = writeXlsxBytes(empty);
  expectNothingDangles(twice);
  EXPECT_NE(partOf(twice, "xl/tables/table1.xml").find(R"(id="1" name="Items" displayName="Items")"), std::string::npos);
  EXPECT_NE(partOf(twice, "xl/tables/table2.xml").find(R"(id="2" name="Items_2" displayName="Items_2")"), std::string::npos);
  // The count stays at 1: an equal format that is already in the list is used again, and repeated
  // copies do not make the styles grow.
  EXPECT_NE(partOf(twice, "xl/styles.xml").find(R"(<dxfs count="1">)"), std::string::npos);
  const Workbook back = readXlsxBytes(twice);
  ASSERT_EQ(back.sheetCount(), 2);
  EXPECT_EQ(back.sheet(2).value(3, 2).formula(), "SUM(Items_2[Amount])");
  EXPECT_EQ(back.sheet(2).keptParts().conditionalFormats.size(), 1u);
  EXPECT_EQ(back.sheet(2).keptParts().validations.size(), 1u);

  // Into a workbook whose formats differ and where a name takes "Items": the format
  // ids point at the copied format, the table takes a free name.
  Workbook busy;
  // The workbook has a different format in place 0. The copied one is added in place 1, and each
  // number that came with the sheet has to go from 0 to 1.
  busy.data().kept.dxfs = R"(<dxfs count="1"><dxf><fill><patternFill><bgColor rgb="FFFFFF00"/></patternFill></fill></dxf></dxfs>)";
  // Names and tables share one set of names, in which letter case does not count. "ITEMS"
  // therefore blocks "Items", and the table becomes "Items_2".
  busy.definedNames().push_back({"ITEMS", "1"});
  const Sheet& third = busy.copySheet(book.sheet(1));
  EXPECT_EQ(third.value(3, 2).formula(), "SUM(Items_2[Amount])");
  const std::string remapped = writeXlsxBytes(busy);
  expectNothingDangles(remapped);
  const std::string styles = partOf(remapped, "xl/styles.xml");
  // The format that was there stays first, since sheets already in the workbook may point at its
  // number.
  EXPECT_NE(styles.find(R"(<dxfs count="2"><dxf><fill>)"), std::string::npos) << styles;
  EXPECT_NE(styles.find(R"(<dxf><font><color rgb="FF9C0006"/></font></dxf></dxfs>)"), std::string::npos) << styles;
  EXPECT_NE(partOf(remapped, "xl/worksheets/sheet1.xml").find(R"(<cfRule type="cellIs" dxfId="1")"), std::string::npos);
  const std::string table = partOf(remapped, "xl/tables/table1.xml");
  // The number in the table's column is moved like the one in the conditional format; left at 0 it
  // would take the fill of the other format.
  EXPECT_NE(table.find(R"(name="Amount" dataDxfId="1")"), std::string::npos) << table;
  EXPECT_NE(table.find(R"(displayName="Items_2")"), std::string::npos) << table;
  // The table's own style goes along, naming the copied format; one style of the name
  // is enough.
  busy.copySheet(book.sheet(1));
  // Two copies have now brought the style "House" along, yet it is written once, and its header
  // points at format 1.
  const std::string withStyle = partOf(writeXlsxBytes(busy), "xl/styles.xml");
  EXPECT_NE(withStyle.find(R"(<tableStyles count="1"><tableStyle name="House" count="1"><tableStyleElement type="headerRow" dxfId="1"/>)"),
            std::string::npos) << withStyle;
}

// The band is row 2. With n records the header and the filled rows end at row n + 1 and the total
// stands in row n + 2; for 3 records the table is A1:B4, the band's ranges are B2:B4 and the total
// is in row 5.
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
    // The field names match the template's placeholders, <#record.name> and <#record.amount>.
    for (int i = 1; i <= c.records; ++i) records.push_back(boost::json::object{{"name", "n" + std::to_string(i)}, {"amount", i}});
    TemplateData data;
    data.setTable("record", JsonRecordSource::fromArray(records));
    fillTemplate(book, data);
    const KeptSheetParts& kept = book.sheet(1).keptParts();
    ASSERT_EQ(kept.tables.size(), 1u) << c.records;
    EXPECT_EQ(kept.tables[0].ref, c.table) << c.records;
    ASSERT_EQ(kept.conditionalFormats.size(), 1u);
    const auto& cf = kept.conditionalFormats[0].ranges;
    // Without records B2 is gone and D2:D3 is left as one range, which is why the expected count
    // falls from 2 to 1.
    ASSERT_EQ(cf.size(), c.conditionalRanges) << c.records;
    if (c.records > 0) {
      EXPECT_EQ(cf[0], c.band) << c.records;
      ASSERT_EQ(kept.validations.size(), 1u);
      // The validation covered just B2, so it grows with the band in the same way as the first
      // range of the conditional format.
      EXPECT_EQ(kept.validations[0].ranges, std::vector<CellRange>{c.band});
    } else {
      EXPECT_TRUE(kept.validations.empty());  // its only range went with the band
    }
    // The rows under the band moved down with the range beside them (D2:D3 held row 3).
    EXPECT_EQ(cf.back().lastRow, c.records + 2) << c.records;
    const std::string table = partOf(writeXlsxBytes(book), "xl/tables/table1.xml");
    // The table's ref and its filter's ref are separate attributes in the file, and both have to
    // follow the fill.
    EXPECT_NE(table.find("ref=\"" + rangeName(c.table) + "\""), std::string::npos) << table;
    EXPECT_NE(table.find("<autoFilter ref=\"" + rangeName(c.table) + "\""), std::string::npos) << table;
  }
}

TEST(KeptParts, CommentsChartsPivotTablesAndQueriesTravel) {
  // The source package is kept so that parts which should travel unchanged can be compared with
  // it.
  const std::string source = xlsx_test::package(richTemplateParts());
  const Workbook book = readXlsxBytes(source);
  const KeptSheetParts& kept = book.sheet(1).keptParts();
  ASSERT_EQ(kept.comments.size(), 2u);
  // The author is held by name and not by number, so that the writer can build a new list of
  // authors.
  EXPECT_EQ(kept.comments[0].author, "Bob");
  // The drawing has four anchors: the picture is read into the model's own pictures, the chart and
  // the linked shape are kept as anchors, and the chart without a part is dropped.
  EXPECT_EQ(book.sheet(1).pictures().size(), 1u);
  // The chart whose part is missing goes with its anchor; the chart and the linked shape stay.
  ASSERT_EQ(kept.anchors.size(), 2u);
  // The drawing says rows 4 and 14, counted from 0; the model counts from 1 like the cells.
  EXPECT_EQ(kept.anchors[0].fromRow, 5);
  EXPECT_EQ(kept.anchors[0].toRow, 15);
  EXPECT_EQ(kept.pivotTables.size(), 1u);
  ASSERT_EQ(kept.tables.size(), 1u);
  // The one link is the query behind the table. Without it the table would be written as a plain
  // one.
  EXPECT_EQ(kept.tables[0].links.size(), 1u);

  const std::string written = writeXlsxBytes(book);
  expectNothingDangles(written);
  const std::string sheet = partOf(written, "xl/worksheets/sheet1.xml");
  EXPECT_NE(sheet.find(R"(<drawing r:id="rId1"/><legacyDrawing r:id="rId3"/>)"), std::string::npos) << sheet;
  const std::string comments = partOf(written, "xl/comments1.xml");
  // Authors are listed in the order in which the comments use them, so Bob comes first and gets
  // number 0, which the comment on B2 below has to name.
  EXPECT_NE(comments.find("<authors><author>Bob</author><author>Ann</author></authors>"), std::string::npos) << comments;
  EXPECT_NE(comments.find(R"(<comment ref="B2" authorId="0"><text><r><rPr><b/></rPr><t>Bob:</t></r><r><t xml:space="preserve"> in the band</t></r></text></comment>)"),
            std::string::npos) << comments;
  // The note boxes are drawn anew and not taken from the source. Rows and columns count from 0
  // there, so row 2 and column 0 are the cell A3.
  EXPECT_NE(partOf(written, "xl/drawings/commentsDrawing1.vml").find("<x:Row>2</x:Row><x:Column>0</x:Column>"), std::string::npos);
  // The chart and what it uses come back byte for byte, under their own names.
  const std::string drawing = partOf(written, "xl/drawings/drawing1.xml");
  // Relationship ids are given anew, and the kept drawing text has to be changed with them; an id
  // left as it was could point at the wrong part or at none.
  EXPECT_NE(drawing.find(R"(r:id="rIdK1")"), std::string::npos) << drawing;
  EXPECT_NE(drawing.find(R"(<a:hlinkClick r:id="rIdK2"/>)"), std::string::npos) << drawing;
  EXPECT_NE(drawing.find(R"(<xdr:cNvPr id="10" name="Logo")"), std::string::npos) << "pictures number after the kept shapes";
  const std::string drawingRels = partOf(written, "xl/drawings/_rels/drawing1.xml.rels");
  EXPECT_NE(drawingRels.find(R"(Id="rIdK1" Type=")" + kRels + R"(chart" Target="../charts/chart1.xml")"), std::string::npos) << drawingRels;
  EXPECT_NE(drawingRels.find(R"(Target="https://example.org/a?b=1&amp;c=2" TargetMode="External")"), std::string::npos) << drawingRels;
  // The relationship must go together with the anchor, or it would name a part that does not
  // exist.
  EXPECT_EQ(drawingRels.find("chart9"), std::string::npos);
  EXPECT_EQ(partOf(written, "xl/charts/chart1.xml"), partOf(source, "xl/charts/chart1.xml"));
  EXPECT_EQ(partOf(written, "xl/charts/style1.xml"), partOf(source, "xl/charts/style1.xml"));
  EXPECT_EQ(partOf(written, "xl/pivotCache/pivotCacheDefinition1.xml"), partOf(source, "xl/pivotCache/pivotCacheDefinition1.xml"));
  // The cache keeps its number 5, which the pivot table's own XML refers to, while the
  // relationship id is new.
  EXPECT_NE(partOf(written, "xl/workbook.xml").find(R"(<pivotCaches><pivotCache cacheId="5" r:id="rIdPivot1"/></pivotCaches>)"),
            std::string::npos);
  EXPECT_NE(partOf(written, "xl/worksheets/_rels/sheet1.xml.rels").find("../pivotTables/pivotTable1.xml"), std::string::npos);
  EXPECT_NE(partOf(written, "xl/tables/_rels/table1.xml.rels").find("../queryTables/queryTable1.xml"), std::string::npos);
  // The source named this part from the package root, the writer names it relative to the
  // workbook.
  EXPECT_NE(partOf(written, "xl/_rels/workbook.xml.rels").find(R"(Target="connections.xml")"), std::string::npos);
  EXPECT_NE(partOf(written, "[Content_Types].xml").find(R"(<Override PartName="/xl/charts/style1.xml" ContentType="application/vnd.ms-office.chartstyle+xml"/>)"),
            std::string::npos);

  // Read again, the same comes back, and a second write gives the same parts.
  const Workbook back = readXlsxBytes(written);
  // The reader has to understand the writer's own form, with its new ids and part names, as well
  // as it did the source.
  const KeptSheetParts& again = back.sheet(1).keptParts();
  EXPECT_EQ(again.comments.size(), 2u);
  EXPECT_EQ(again.anchors.size(), 2u);
  EXPECT_EQ(again.pivotTables.size(), 1u);
  ASSERT_EQ(again.tables.size(), 1u);
  EXPECT_EQ(again.tables[0].links.size(), 1u);
  const std::string twice = writeXlsxBytes(back);
  // A second write must change nothing more. An id or number that moved on with each save would
  // show as a difference here.
  for (const char* part : {"xl/drawings/drawing1.xml", "xl/comments1.xml", "xl/charts/chart1.xml", "xl/workbook.xml"})
    EXPECT_EQ(partOf(twice, part), partOf(written, part)) << part;

  // A copy of the sheet, in its workbook or in another, takes its comments, its charts
  // and shapes, and its pivot tables, each with parts of its own and a cache of its own.
  Workbook copyBook = readXlsxBytes(written);
  // The sheet copied here was itself read from a written file, so it already has the new ids.
  const Sheet& copy = copyBook.copySheet(copyBook.sheet(1), 0, "Copy");
  EXPECT_EQ(copy.keptParts().comments.size(), 2u);
  EXPECT_EQ(copy.keptParts().anchors.size(), 2u);
  EXPECT_EQ(copy.keptParts().pivotTables.size(), 1u);
  const std::string copies = writeXlsxBytes(copyBook);
  expectNothingDangles(copies);
  const std::string secondRels = partOf(copies, "xl/drawings/_rels/drawing2.xml.rels");
  EXPECT_NE(secondRels.find("chart"), std::string::npos) << secondRels;
  // Two drawings sharing one chart part would tie the copies together, so the second drawing must
  // name a different part.
  EXPECT_EQ(secondRels.find("../charts/chart1.xml"), std::string::npos) << "a chart part of its own: " << secondRels;
  // The copy's pivot table gets a cache under the next number, 6, beside the 5 already in use.
  EXPECT_NE(partOf(copies, "xl/workbook.xml").find(R"(<pivotCaches><pivotCache cacheId="5" r:id="rIdPivot1"/><pivotCache cacheId="6" r:id="rIdPivot2"/></pivotCaches>)"),
            std::string::npos) << partOf(copies, "xl/workbook.xml");
  Workbook other;
  other.copySheet(book.sheet(1), 0, "Data");
  const std::string elsewhere = writeXlsxBytes(other);
  expectNothingDangles(elsewhere);
  // The copy is called "Data" like its source, which is the name in the chart's formula, and the
  // chart can be compared byte for byte.
  EXPECT_EQ(partOf(elsewhere, "xl/charts/chart1.xml"), partOf(source, "xl/charts/chart1.xml"));
  EXPECT_NE(partOf(elsewhere, "xl/drawings/drawing1.xml").find(R"(r:id="rIdK1")"), std::string::npos);
  // Cache numbers belong to the workbook: in this one none is taken, so 5 becomes 1, and the pivot
  // table has to name the new number too.
  EXPECT_NE(partOf(elsewhere, "xl/workbook.xml").find(R"(<pivotCache cacheId="1" r:id="rIdPivot1"/>)"), std::string::npos);
  EXPECT_NE(partOf(elsewhere, "xl/pivotTables/pivotTable1.xml").find(R"(cacheId="1")"), std::string::npos);
  // The query's table goes along with its query and the workbook's connections.
  EXPECT_NE(partOf(elsewhere, "xl/tables/table1.xml").find(R"(tableType="queryTable")"), std::string::npos);
  EXPECT_NE(partOf(elsewhere, "xl/connections.xml"), "");

  // A cache no written pivot table uses is left out.
  Workbook withoutPivot = readXlsxBytes(written);
  // The cache was read along with the table, so it is the writer that has to see that no pivot
  // table uses it any more.
  withoutPivot.sheet(1).keptParts().pivotTables.clear();
  const std::string noPivot = writeXlsxBytes(withoutPivot);
  expectNothingDangles(noPivot);
  EXPECT_EQ(partOf(noPivot, "xl/workbook.xml").find("pivotCache"), std::string::npos);
}

// What needs a part that did not come along goes with it; the rest of the file stays.
TEST(KeptParts, WhatLosesItsPartsGoesWithoutDangling) {
  // Each case damages one thing in the rich template and says how many anchors, pivot tables,
  // tables and comments must be left. An untouched template gives 2, 1, 1 and 2, so a lower number
  // shows what the damage costs.
  struct Case {
    const char* what;
    std::function<void(std::vector<std::pair<std::string, std::string>>&)> change;
    std::size_t anchors, pivotTables, tables, comments = 2;
  } cases[] = {
      {"comments part not XML", [](auto& p) { partText(p, "xl/comments1.xml") = "<comments><broken"; }, 2, 1, 1, 0},
      {"pivot cache not in the workbook",
       [](auto& p) { replaceIn(partText(p, "xl/workbook.xml"), R"(<pivotCache cacheId="5" r:id="rId7"/>)", ""); }, 2, 0, 1},
      {"pivot records missing", [](auto& p) { partText(p, "xl/pivotCache/pivotCacheRecords1.xml").clear(); }, 2, 0, 1},
      // The table stays, as formulas name it, a plain table now.
      {"no connections for the query",
       [](auto& p) { replaceIn(partText(p, "xl/_rels/workbook.xml.rels"), "connections\"", "connectionsX\""); }, 2, 1, 1},
      {"the query part missing", [](auto& p) { partText(p, "xl/queryTables/queryTable1.xml").clear(); }, 2, 1, 1},
      {"a chart pointing at a worksheet",
       [](auto& p) { replaceIn(partText(p, "xl/charts/_rels/chart1.xml.rels"), "</Relationships>",
                               R"(<Relationship Id="rId2" Type=")" + kRels + R"(worksheet" Target="../worksheets/sheet1.xml"/></Relationships>)"); },
       1, 1, 1},
      {"a chart without a content type",
       [](auto& p) {
         // The Override is given to another name and the Default for "xml" is removed. Taking away
         // just the first would leave the chart with the Default's type.
         replaceIn(partText(p, "[Content_Types].xml"), R"(<Override PartName="/xl/charts/chart1.xml")", R"(<Override PartName="/xl/charts/other.xml")");
         replaceIn(partText(p, "[Content_Types].xml"), R"(<Default Extension="xml" ContentType="application/xml"/>)", "");
       },
       1, 1, 1},
  };
  for (const auto& c : cases) {
    // Each case starts from fresh parts, so the damage of one does not add to the next.
    auto parts = richTemplateParts();
    c.change(parts);
    // A case clears a text to say that the part is missing; an empty part in the package would be
    // a different kind of damage.
    std::erase_if(parts, [](const auto& p) { return p.second.empty(); });
    const Workbook book = readXlsxBytes(xlsx_test::package(parts));
    // A pivot table needs its whole chain: with the cache entry or the records gone, it is dropped
    // itself.
    const KeptSheetParts& kept = book.sheet(1).keptParts();
    EXPECT_EQ(kept.anchors.size(), c.anchors) << c.what;
    EXPECT_EQ(kept.pivotTables.size(), c.pivotTables) << c.what;
    EXPECT_EQ(kept.tables.size(), c.tables) << c.what;
    EXPECT_EQ(kept.comments.size(), c.comments) << c.what;
    const std::string written = writeXlsxBytes(book);
    expectNothingDangles(written);
    // With the pivot table gone, the sheet must not keep a relationship to it either.
    if (c.pivotTables == 0) { EXPECT_EQ(partOf(written, "xl/worksheets/_rels/sheet1.xml.rels").find("pivotTable"), std::string::npos); }
    // A table that has lost its query is written without any trace of one but under the same name,
    // because the total's formula SUM(Items[Amount]) still refers to it.
    if (kept.tables.size() == 1 && kept.tables[0].links.empty()) {
      const std::string table = partOf(written, "xl/tables/table1.xml");
      EXPECT_EQ(table.find("queryTable"), std::string::npos) << c.what << table;
      EXPECT_NE(table.find(R"(name="Items")"), std::string::npos) << c.what;
    }
  }
}

// A fill moves comments to the first cell their cell became and charts with the rows
// above them; a comment whose row went goes.
TEST(KeptParts, TemplateFillMovesCommentsAndDrawingAnchors) {
  // With n records the rows under the band move by n - 1. For 3 records the comment on A3 goes to
  // row 5 and the chart from rows 5-15 to 7-17; for none they move up by one, to row 2 and rows
  // 4-14, and the comment in the band is gone.
  struct Case {
    int records;
    std::vector<std::pair<int, int>> comments;  // row, column
    int chartFrom, chartTo;
  } cases[] = {
      {3, {{2, 2}, {5, 1}}, 7, 17},
      {1000, {{2, 2}, {1002, 1}}, 1004, 1014},
      {0, {{2, 1}}, 4, 14},
  };
  for (const auto& c : cases) {
    Workbook book = readXlsxBytes(xlsx_test::package(richTemplateParts()));
    boost::json::array records;
    for (int i = 1; i <= c.records; ++i) records.push_back(boost::json::object{{"name", "n" + std::to_string(i)}, {"amount", i}});
    TemplateData data;
    data.setTable("record", JsonRecordSource::fromArray(records));
    fillTemplate(book, data);
    const KeptSheetParts& kept = book.sheet(1).keptParts();
    // Just the cells are collected, in the order in which the sheet holds the comments, and that
    // order is part of the check.
    std::vector<std::pair<int, int>> cells;
    for (const auto& k : kept.comments) cells.emplace_back(k.row, k.column);
    EXPECT_EQ(cells, c.comments) << c.records;
    ASSERT_EQ(kept.anchors.size(), 2u);
    EXPECT_EQ(kept.anchors[0].fromRow, c.chartFrom) << c.records;
    EXPECT_EQ(kept.anchors[0].toRow, c.chartTo) << c.records;
    const std::string written = writeXlsxBytes(book);
    expectNothingDangles(written);
    const std::string drawing = partOf(written, "xl/drawings/drawing1.xml");
    // The model counts rows from 1 and the drawing from 0, so the expected row 7 is written as 6.
    EXPECT_NE(drawing.find("<xdr:row>" + std::to_string(c.chartFrom - 1) + "</xdr:row>"), std::string::npos) << drawing;
    EXPECT_NE(drawing.find("<xdr:row>" + std::to_string(c.chartTo - 1) + "</xdr:row>"), std::string::npos) << drawing;
  }
}

// Damaged kept parts (and the relationships and types that lead to them) never crash a
// read; what is read writes a package in which nothing dangles.
TEST(KeptParts, DamagedKeptPartsNeverCrashNorDangle) {
  const auto parts = richTemplateParts();
  // The fixed seed gives the same sequence of damage on each run, so that a round that fails can
  // be repeated.
  std::mt19937 random(41);
  // Mostly characters that mean something in XML, and a NUL, as these break the structure more
  // often than letters would.
  const char inserts[] = {'<', '>', '"', '&', '/', '=', '\0', ' ', 'x', '9', '.'};
  for (int round = 0; round < 100; ++round) {
    auto damaged = parts;
    auto& part = damaged[random() % damaged.size()].second;
    // One to four edits, depending on the round. An edit may empty the part, and the check for
    // that comes before the remainder by its size, which would otherwise divide by zero.
    for (int i = 0, n = 1 + round % 4; i < n && !part.empty(); ++i) {
      const std::size_t at = random() % part.size();
      switch (random() % 3) {
        // An element is one byte, so sizeof is the number of characters in the list.
        case 0: part[at] = inserts[random() % sizeof inserts]; break;
        // Near the end of the text erase takes no more than what is there, so up to 8 bytes can be
        // asked for at any place.
        case 1: part.erase(at, 1 + random() % 8); break;
        default: part.insert(at, 1, inserts[random() % sizeof inserts]); break;
      }
    }
    // A refusal with the program's own exception is an accepted outcome. Another kind of exception
    // is not caught here and fails the test, as does a package that can be read but is written
    // with something dangling.
    try {
      const Workbook book = readXlsxBytes(xlsx_test::package(damaged));
      expectNothingDangles(writeXlsxBytes(book));
    } catch (const ETolvaException&) {
      // refused with a clear error: fine
    }
  }
}

// A sheet whose relationships are broken, and which names nothing through them, reads as
// it did before comments and pivot tables were looked for there.
TEST(KeptParts, BrokenSheetRelationshipsCostOnlyWhatTheyLeadTo) {
  auto parts = xlsx_test::minimalParts(R"(<row r="1"><c r="A1"><v>7</v></c></row>)");
  // The text ends in the middle of a tag, so the relationships cannot be read as XML.
  parts.push_back({"xl/worksheets/_rels/sheet1.xml.rels", "<Relationships><broken"});
  const Workbook book = readXlsxBytes(xlsx_test::package(parts));
  // The cell needs no relationship, so its value has to be there in spite of the damage.
  EXPECT_EQ(book.sheet(1).value(1, 1).number(), 7);
  EXPECT_TRUE(book.sheet(1).keptParts().empty());
}

namespace {
// A workbook of two sheets with what a write used to drop: an array formula, sheet and
// workbook protection with SHA-512 hashes, a filter, hyperlinks out and in, a drop-down
// whose list is on the other sheet and a data bar with its details (both in extLst).
std::string protectedLinkedBook() {
  const std::string xm = "http://schemas.microsoft.com/office/excel/2006/main";
  // The stored values agree with the array formula: D1:E2 holds 1, 2 over 3, 4, and turned over
  // this gives 1, 3 over 2, 4 in A1:B2. The formula stands in A1 alone; the other three cells hold
  // just their values.
  auto parts = xlsx_test::minimalParts(
      R"(<row r="1"><c r="A1"><f t="array" ref="A1:B2">TRANSPOSE(D1:E2)</f><v>1</v></c><c r="B1"><v>3</v></c>)"
      R"(<c r="C1" t="inlineStr"><is><t>site</t></is></c><c r="D1"><v>1</v></c><c r="E1"><v>2</v></c></row>)"
      R"(<row r="2"><c r="A2"><v>2</v></c><c r="B2"><v>4</v></c><c r="C2" t="inlineStr"><is><t>jump</t></is></c>)"
      R"(<c r="D2"><v>3</v></c><c r="E2"><v>4</v></c></row>)");
  std::string& sheet = parts[4].second;
  // Replaces the opening tag up to its closing bracket, which stays. This needs the worksheet tag
  // to be the first one in the part, and it declares the r and x14 prefixes used by the text
  // inserted next.
  sheet.replace(0, sheet.find('>'), R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
                                    R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" )"
                                    R"(xmlns:x14="http://schemas.microsoft.com/office/spreadsheetml/2009/9/main")");
  // The elements follow the order that the schema asks for, with extLst last. The data bar is in
  // two places: the plain rule holds an x14:id, and the rule with the same id in the sheet's
  // extLst holds the details. Both have to survive for the pair to fit.
  sheet.insert(sheet.find("</worksheet>"),
               R"(<sheetProtection algorithmName="SHA-512" hashValue="c2hhNTEyaGFzaA==" saltValue="c2FsdA==" )"
               R"(spinCount="100000" sheet="1" objects="1" scenarios="1"/><autoFilter ref="D1:E2"/>)"
               R"(<conditionalFormatting sqref="D1:D2"><cfRule type="dataBar" priority="1"><dataBar><cfvo type="min"/>)"
               R"(<cfvo type="max"/><color rgb="FF638EC6"/></dataBar><extLst><ext uri="{B025F937-C7B1-47D3-B67F-A62EFF666E3E}">)"
               R"(<x14:id>{00000000-000E-0000-0000-000001000000}</x14:id></ext></extLst></cfRule></conditionalFormatting>)"
               R"(<hyperlinks><hyperlink ref="C1" r:id="rIdLink" display="site"/>)"
               R"(<hyperlink ref="C2" location="'Lists'!A1" display="jump"/></hyperlinks>)"
               R"(<extLst><ext uri="{78C0D931-6437-407d-A8EE-F0AAD7539E65}"><x14:conditionalFormattings>)"
               R"(<x14:conditionalFormatting xmlns:xm=")" + xm + R"("><x14:cfRule type="dataBar" id="{00000000-000E-0000-0000-000001000000}">)"
               R"(<x14:dataBar minLength="0" maxLength="100" gradient="0"><x14:cfvo type="autoMin"/><x14:cfvo type="autoMax"/>)"
               R"(</x14:dataBar></x14:cfRule><xm:sqref>D1:D2</xm:sqref></x14:conditionalFormatting></x14:conditionalFormattings></ext>)"
               R"(<ext uri="{CCE6A557-97BC-4b89-ADB6-D9C93CAAB3DF}"><x14:dataValidations count="1" xmlns:xm=")" + xm + R"(">)"
               R"(<x14:dataValidation type="list" allowBlank="1"><x14:formula1><xm:f>Lists!$A$1:$A$3</xm:f></x14:formula1>)"
               R"(<xm:sqref>E22:E223</xm:sqref></x14:dataValidation></x14:dataValidations></ext></extLst>)");
  parts.push_back({"xl/worksheets/_rels/sheet1.xml.rels",
                   R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
                   R"(<Relationship Id="rIdLink" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink" )"
                   R"(Target="https://example.com/a?b=1&amp;c=2" TargetMode="External"/></Relationships>)"});
  // Taken after the part above was added, since adding may move the vector's strings. The same
  // goes for the two references here: they are not used after the next part is added.
  std::string& book = parts[2].second;
  book.insert(book.find("<sheets>"),
              R"(<workbookProtection workbookAlgorithmName="SHA-512" workbookHashValue="Ym9va2hhc2g=" )"
              R"(workbookSaltValue="c2FsdA==" workbookSpinCount="100000" lockStructure="1"/>)");
  book.insert(book.find("</sheets>"), R"(<sheet name="Lists" sheetId="2" r:id="rId9"/>)");
  std::string& bookRels = parts[3].second;
  bookRels.insert(bookRels.find("</Relationships>"),
                  R"(<Relationship Id="rId9" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet2.xml"/>)");
  // The second sheet is the target of the inner hyperlink and holds the list of the drop-down, so
  // both refer to a sheet that exists.
  parts.push_back({"xl/worksheets/sheet2.xml",
                   R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)"
                   R"(<row r="1"><c r="A1"><v>10</v></c></row><row r="2"><c r="A2"><v>20</v></c></row></sheetData></worksheet>)"});
  return xlsx_test::package(parts);
}
}  // namespace

TEST(KeptParts, ProtectionFiltersLinksExtensionsAndArrayFormulasSurviveWrites) {
  const Workbook book = readXlsxBytes(protectedLinkedBook());
  // The model gives the array formula as plain text; that it fills A1:B2 is checked in the written
  // part.
  EXPECT_EQ(book.sheet(1).value(1, 1).formula(), "TRANSPOSE(D1:E2)");
  const std::string once = writeXlsxBytes(book);
  // The second write starts from the first one's output, so it fails when the writer produces a
  // form that the reader does not take back.
  const std::string twice = writeXlsxBytes(readXlsxBytes(once));
  struct Case {
    const char* part;
    const char* text;
  } cases[] = {
      {"xl/worksheets/sheet1.xml", R"(<c r="A1"><f t="array" ref="A1:B2">TRANSPOSE(D1:E2)</f><v>1</v></c>)"},
      {"xl/worksheets/sheet1.xml", R"(<sheetProtection algorithmName="SHA-512" hashValue="c2hhNTEyaGFzaA==" saltValue="c2FsdA==" spinCount="100000" sheet="1")"},
      {"xl/worksheets/sheet1.xml", R"(<autoFilter ref="D1:E2"/>)"},
      {"xl/worksheets/sheet1.xml", R"(<hyperlink ref="C1" r:id="rId1" display="site"/>)"},
      {"xl/worksheets/sheet1.xml", R"(<hyperlink ref="C2" location="'Lists'!A1" display="jump"/>)"},
      {"xl/worksheets/_rels/sheet1.xml.rels", R"(Target="https://example.com/a?b=1&amp;c=2" TargetMode="External")"},
      {"xl/worksheets/sheet1.xml", R"(<x14:id>{00000000-000E-0000-0000-000001000000}</x14:id>)"},
      {"xl/worksheets/sheet1.xml", R"(<x14:dataBar minLength="0" maxLength="100" gradient="0">)"},
      {"xl/worksheets/sheet1.xml", R"(<xm:f>Lists!$A$1:$A$3</xm:f></x14:formula1><xm:sqref>E22:E223</xm:sqref>)"},
      {"xl/workbook.xml", R"(<workbookProtection workbookAlgorithmName="SHA-512" workbookHashValue="Ym9va2hhc2g=" workbookSaltValue="c2FsdA==" workbookSpinCount="100000" lockStructure="1"/>)"},
  };
  for (const std::string* written : {&once, &twice})
    for (const auto& c : cases) {
      const std::string part = partOf(*written, c.part);
      EXPECT_NE(part.find(c.text), std::string::npos) << c.text << "\n" << part;
    }
  // What is written reads as XML, extensions with their namespaces declared.
  for (const char* name : {"xl/worksheets/sheet1.xml", "xl/workbook.xml"}) {
    // The parser does not check that prefixes are declared, so this proves the nesting of the tags
    // and not the namespaces, which are looked at separately below.
    pugi::xml_document doc;
    const std::string part = partOf(once, name);
    EXPECT_TRUE(doc.load_buffer(part.data(), part.size(), pugi::parse_default | pugi::parse_ws_pcdata)) << name;
  }
  const std::string sheet = partOf(once, "xl/worksheets/sheet1.xml");
  // The conditional format (its x14:id) and the sheet's extLst declare the prefixes they use.
  for (const std::size_t at : {sheet.find("<conditionalFormatting"), sheet.rfind("<extLst", sheet.find("{78C0D931"))}) {
    // Without this, a missing element would give npos, and substr in the message below would
    // throw.
    ASSERT_NE(at, std::string::npos);
    // The declaration has to stand before the end of the element's own start tag; one found
    // further on would belong to another element.
    EXPECT_LT(sheet.find("xmlns:x14=", at), sheet.find('>', at)) << sheet.substr(at, 80);
  }
}

namespace {
// Two worksheets with a chart sheet "Graph" between them (hidden, the active tab
// after it), its drawing and chart; a print area on the sheet after it.
std::string chartSheetBook() {
  // The fixture puts the chart sheet in the middle, so that positions counted with it and without
  // it differ for the sheet after it.
  auto parts = xlsx_test::minimalParts(R"(<row r="1"><c r="A1"><v>1</v></c><c r="B1"><v>2</v></c></row>)");
  const std::string ct = "application/vnd.openxmlformats-officedocument.";
  partText(parts, "[Content_Types].xml") =
      R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="xml" ContentType="application/xml"/>)"
      R"(<Override PartName="/xl/chartsheets/sheet1.xml" ContentType=")" + ct + R"(spreadsheetml.chartsheet+xml"/>)"
      R"(<Override PartName="/xl/drawings/drawing1.xml" ContentType=")" + ct + R"(drawing+xml"/>)"
      R"(<Override PartName="/xl/charts/chart1.xml" ContentType=")" + ct + R"(drawingml.chart+xml"/></Types>)";
  // activeTab and localSheetId count from 0 over all tabs, so 2 means Notes in both. The sheetId
  // numbers run 1, 3, 2 and thus do not follow the order of the tabs.
  partText(parts, "xl/workbook.xml") =
      R"(<workbook xmlns=")" + kMain + R"(" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
      R"(<bookViews><workbookView activeTab="2"/></bookViews><sheets><sheet name="Data" sheetId="1" r:id="rId1"/>)"
      R"(<sheet name="Graph" sheetId="3" state="hidden" r:id="rId4"/><sheet name="Notes" sheetId="2" r:id="rId5"/></sheets>)"
      R"(<definedNames><definedName name="_xlnm.Print_Area" localSheetId="2">Notes!$A$1:$B$2</definedName></definedNames></workbook>)";
  replaceIn(partText(parts, "xl/_rels/workbook.xml.rels"), "</Relationships>",
            R"(<Relationship Id="rId4" Type=")" + kRels + R"(chartsheet" Target="chartsheets/sheet1.xml"/>)"
            R"(<Relationship Id="rId5" Type=")" + kRels + R"(worksheet" Target="worksheets/sheet2.xml"/></Relationships>)");
  parts.push_back({"xl/worksheets/sheet2.xml",
                   R"(<worksheet xmlns=")" + kMain + R"("><sheetData><row r="1"><c r="A1"><v>3</v></c></row></sheetData></worksheet>)"});
  parts.push_back({"xl/chartsheets/sheet1.xml",
                   R"(<chartsheet xmlns=")" + kMain + R"(" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
                   R"(<sheetViews><sheetView workbookViewId="0"/></sheetViews><drawing r:id="rId1"/></chartsheet>)"});
  parts.push_back({"xl/chartsheets/_rels/sheet1.xml.rels",
                   R"(<Relationships xmlns=")" + kRelsNs + R"("><Relationship Id="rId1" Type=")" + kRels +
                       R"(drawing" Target="../drawings/drawing1.xml"/></Relationships>)"});
  // The chart is placed by position and size instead of by rows and columns, as a chart sheet has
  // no cells to tie it to.
  parts.push_back({"xl/drawings/drawing1.xml",
                   R"(<xdr:wsDr xmlns:xdr="http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing" xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main">)"
                   R"(<xdr:absoluteAnchor><xdr:pos x="0" y="0"/><xdr:ext cx="8666049" cy="6293304"/><xdr:graphicFrame macro="">)"
                   R"(<xdr:nvGraphicFramePr><xdr:cNvPr id="2" name="Chart 1"/><xdr:cNvGraphicFramePr/></xdr:nvGraphicFramePr>)"
                   R"(<xdr:xfrm><a:off x="0" y="0"/><a:ext cx="0" cy="0"/></xdr:xfrm><a:graphic><a:graphicData uri=")" + kChartNs + R"(">)"
                   R"(<c:chart xmlns:c=")" + kChartNs + R"(" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" r:id="rId1"/>)"
                   R"(</a:graphicData></a:graphic></xdr:graphicFrame><xdr:clientData/></xdr:absoluteAnchor></xdr:wsDr>)"});
  parts.push_back({"xl/drawings/_rels/drawing1.xml.rels",
                   R"(<Relationships xmlns=")" + kRelsNs + R"("><Relationship Id="rId1" Type=")" + kRels +
                       R"(chart" Target="../charts/chart1.xml"/></Relationships>)"});
  parts.push_back({"xl/charts/chart1.xml",
                   R"(<c:chartSpace xmlns:c=")" + kChartNs + R"("><c:chart><c:plotArea><c:barChart><c:ser><c:val><c:numRef><c:f>Data!$A$1:$B$1</c:f></c:numRef></c:val></c:ser></c:barChart></c:plotArea></c:chart></c:chartSpace>)"});
  return xlsx_test::package(parts);
}

// The names and states of the <sheet> entries of a written workbook, in order.
std::string sheetEntries(const std::string& package) {
  pugi::xml_document doc;
  const std::string xml = partOf(package, "xl/workbook.xml");
  // A failed parse is recorded but does not stop the function, which then gives an empty string.
  EXPECT_TRUE(doc.load_buffer(xml.data(), xml.size()));
  std::string out;
  // An entry is the name, then a colon and the state if it has one, then a space: "Data
  // Graph:hidden Notes ". The space after the last entry belongs to the expected texts.
  for (pugi::xml_node s : doc.document_element().child("sheets").children("sheet"))
    out += std::string(s.attribute("name").value()) + (s.attribute("state") ? std::string(":") + s.attribute("state").value() : "") + " ";
  return out;
}
}  // namespace

// A chart sheet comes back where it was, with its drawing and chart; the sheet numbers
// that names and the active tab use count it, as the file's do.
TEST(KeptParts, ChartSheetsTravelInTheirPlace) {
  const std::string source = chartSheetBook();
  const Workbook book = readXlsxBytes(source);
  // The count covers the worksheets alone; the chart sheet is held apart, with the parts kept for
  // the workbook.
  ASSERT_EQ(book.sheetCount(), 2);
  ASSERT_EQ(book.data().kept.chartSheets.size(), 1u);
  // The index counts worksheets from 1, the file's activeTab counts all tabs from 0. Notes is 2
  // either way: the second worksheet and the third tab.
  EXPECT_EQ(book.activeSheetIndex(), 2) << "the active tab after the chart sheet is Notes";
  const std::string once = writeXlsxBytes(book);
  const std::string twice = writeXlsxBytes(readXlsxBytes(once));
  for (const std::string* written : {&once, &twice}) {
    expectNothingDangles(*written);
    EXPECT_EQ(sheetEntries(*written), "Data Graph:hidden Notes ");
    const std::string workbookXml = partOf(*written, "xl/workbook.xml");
    // The writer has to count the chart sheet in again; worked out from the worksheets alone, the
    // number would be 1 and mean Graph.
    EXPECT_NE(workbookXml.find(R"(<workbookView activeTab="2"/>)"), std::string::npos) << workbookXml;
    EXPECT_NE(workbookXml.find(R"(<definedName name="_xlnm.Print_Area" localSheetId="2">)"), std::string::npos) << workbookXml;
    EXPECT_EQ(partOf(*written, "xl/charts/chart1.xml"), partOf(source, "xl/charts/chart1.xml"));
    EXPECT_NE(partOf(*written, "[Content_Types].xml").find("spreadsheetml.chartsheet+xml"), std::string::npos);
  }

  // Sheets the program drops or adds move it along; a worksheet taking its name keeps
  // the name, and the chart sheet stays out rather than make the name twice.
  Workbook fewer = readXlsxBytes(source);
  // Sheets are numbered from 1, so this removes Data. The chart sheet then comes first but still
  // stands before Notes.
  fewer.deleteSheet(1);
  EXPECT_EQ(sheetEntries(writeXlsxBytes(fewer)), "Graph:hidden Notes ");
  Workbook more = readXlsxBytes(source);
  // The new sheet takes position 1 and moves the others along, with Graph still between Data and
  // Notes.
  more.addSheet("First", 1);
  EXPECT_EQ(sheetEntries(writeXlsxBytes(more)), "First Data Graph:hidden Notes ");
  Workbook clash = readXlsxBytes(source);
  clash.addSheet("Graph");
  const std::string clashed = writeXlsxBytes(clash);
  // The chart sheet is left out here, and its drawing and chart must not leave a relationship
  // behind.
  expectNothingDangles(clashed);
  // The entry "Graph" has no state, which shows that it is the new worksheet and not the hidden
  // chart sheet.
  EXPECT_EQ(sheetEntries(clashed), "Data Notes Graph ");
}

namespace {

// Relationships of a part, as written, each "Type>Target[ External]" with the type's last word.
std::vector<std::string> relationshipTargets(const std::string& relsXml) {
  std::vector<std::string> out;
  pugi::xml_document doc;
  // The result of the parse is not looked at: text that is no XML gives few entries or none, and
  // the caller's search then fails.
  doc.load_string(relsXml.c_str());
  for (pugi::xml_node r : doc.document_element().children("Relationship")) {
    std::string type = r.attribute("Type").value();
    // Cuts the type down to what follows the last slash, "hyperlink" for instance. A type without
    // a slash stays whole, since npos + 1 is 0.
    type.erase(0, type.rfind('/') + 1);
    out.push_back(type + ">" + r.attribute("Target").value() +
                  (std::string_view(r.attribute("TargetMode").value()) == "External" ? " External" : ""));
  }
  return out;
}

}  // namespace

// A shape's click link to a place in the workbook travels as written: it is no part.
TEST(KeptParts, ClickLinksOfShapesToPlacesTravel) {
  auto parts = richTemplateParts();
  // The web address is replaced by a place in the workbook, and the External mark goes with it.
  // From the relationship alone, the "#" is then all that tells the target from the path of a
  // part.
  replaceIn(partText(parts, "xl/drawings/_rels/drawing1.xml.rels"), R"(Target="https://example.org/a?b=1&amp;c=2" TargetMode="External")",
            R"(Target="#'Data'!B2")");
  const Workbook book = readXlsxBytes(xlsx_test::package(parts));
  // Both the chart and the shape are still there. Taken for a missing part, the target would have
  // cost the shape its anchor, as happens to the second chart.
  EXPECT_EQ(book.sheet(1).keptParts().anchors.size(), 2u);
  const std::string once = writeXlsxBytes(book);
  const std::string twice = writeXlsxBytes(readXlsxBytes(once));
  for (const std::string* written : {&once, &twice}) {
    expectNothingDangles(*written);
    EXPECT_NE(partOf(*written, "xl/drawings/drawing1.xml").find(R"(<a:hlinkClick r:id="rIdK2"/>)"), std::string::npos);
    const auto rels = relationshipTargets(partOf(*written, "xl/drawings/_rels/drawing1.xml.rels"));
    // The target comes back without a folder put before it and without a mark as external.
    EXPECT_NE(std::find(rels.begin(), rels.end(), "hyperlink>#'Data'!B2"), rels.end()) << ::testing::PrintToString(rels);
  }
}

// What the reader neither models nor keeps is named, so that a save can say what it
// leaves out; what the writer makes anew (comment boxes, printer settings) is not.
TEST(KeptParts, WhatAWriteLeavesOutIsNamed) {
  // The parts are given by a function, so that each package is built when its turn comes.
  struct Case {
    const char* what;
    std::function<std::vector<std::pair<std::string, std::string>>()> parts;
    std::vector<std::string> leftOut;
  } cases[] = {
      {"a sheet background",
       [] {
         auto p = xlsx_test::backgroundPictureParts(R"(<row r="1"><c r="A1"><v>1</v></c></row>)");
         // The printer settings are in the package but not in the expected list, as they are not
         // reported.
         p.push_back({"xl/printerSettings/printerSettings1.bin", "device"});
         return p;
       },
       {"xl/media/image1.png"}},
      {"a picture in a cell",
       [] {
         const auto png = xlsx_test::smallPng();
         // The cell shows an error value, and vm="1" points into the metadata part. The picture
         // itself hangs on that chain and not on a drawing.
         auto p = xlsx_test::minimalParts(R"(<row r="1"><c r="A1" t="e" vm="1"><v>#VALUE!</v></c></row>)");
         replaceIn(partText(p, "xl/_rels/workbook.xml.rels"), "</Relationships>",
                   R"(<Relationship Id="rId8" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sheetMetadata" Target="metadata.xml"/>)"
                   R"(<Relationship Id="rId9" Type="http://schemas.microsoft.com/office/2022/10/relationships/richValueRel" Target="richData/richValueRel.xml"/></Relationships>)");
         p.push_back({"xl/metadata.xml", "<metadata xmlns=\"" + kMain + "\"/>"});
         p.push_back({"xl/richData/richValueRel.xml", R"(<richValueRels xmlns="http://schemas.microsoft.com/office/spreadsheetml/2022/richvaluerel"/>)"});
         // The image is named by this part's relationships alone, two steps from the workbook, and
         // must be reported all the same.
         p.push_back({"xl/richData/_rels/richValueRel.xml.rels",
                      "<Relationships xmlns=\"" + kRelsNs + "\"><Relationship Id=\"rId1\" Type=\"" + kRels + R"(image" Target="../media/image1.png"/></Relationships>)"});
         p.push_back({"xl/media/image1.png", std::string(png->begin(), png->end())});
         return p;
       },
       {"xl/metadata.xml", "xl/richData/richValueRel.xml", "xl/media/image1.png"}},
      // The chart whose part is missing goes by its anchor; a chart part that is no XML goes too.
      {"charts that cannot travel",
       [] {
         auto p = richTemplateParts();
         // The chart's part is there but cannot be parsed, so it is listed by its path, along with
         // the style that just it used. The other chart has no part to list and is named by its
         // drawing and, in brackets, its shape's name.
         partText(p, "xl/charts/chart1.xml") = "<c:chartSpace";
         return p;
       },
       {"xl/charts/chart1.xml", "xl/drawings/drawing1.xml (Chart)", "xl/charts/style1.xml"}},
  };
  for (const auto& c : cases) {
    const Workbook book = readXlsxBytes(xlsx_test::package(c.parts()));
    auto leftOut = book.leftOutOnWrite();
    auto expected = c.leftOut;
    // Both lists are sorted because the order of the report is not part of what is tested.
    std::sort(leftOut.begin(), leftOut.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(leftOut, expected) << c.what;
  }
  // What the program wrote itself it reads whole: comments, charts, pictures, macros.
  const Workbook rich = readXlsxBytes(xlsx_test::package(richTemplateParts()));
  // Of all the rich template holds, just the chart whose part is missing is lost.
  EXPECT_EQ(rich.leftOutOnWrite(), std::vector<std::string>{"xl/drawings/drawing1.xml (Chart)"});
  // The first write already dropped that chart's anchor, so reading its output finds nothing more
  // to report.
  EXPECT_EQ(readXlsxBytes(writeXlsxBytes(rich)).leftOutOnWrite(), std::vector<std::string>{});
}
