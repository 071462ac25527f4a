// Workbooks holding what the model does not (tables, conditional formats, validations,
// frozen panes, comments, charts, pivot tables, queries, macros, array formulas, links,
// protection, filters, extensions) made by openpyxl or by hand, read and written by us,
// and opened again by openpyxl and by LibreOffice; a template with a table filled with
// 1 000 rows that LibreOffice recalculates without an error.
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "workbook/template_filler.h"
#include "workbook/xlsx_reader.h"
#include "workbook/xlsx_test_support.h"
#include "workbook/xlsx_writer.h"

using namespace workbook;

namespace {

namespace fs = std::filesystem;

// Sends small workbooks through readXlsxFile and writeXlsxFile and asks two other programs what
// they find in the result. Scripts run by python() make source files and describe them through
// openpyxl as text; convert() has LibreOffice re-save or recalculate our file, and readText()
// fetches the CSV it writes. The tests compare those texts with what they expect. Everything
// passes through files in the fixture's folder dir_, so a step can use only what an earlier one
// has written there, and later python() calls overwrite script.py and out.txt.
std::string readText(const fs::path& path) {
  // Binary mode hands the bytes over unchanged, so line ends and UTF-8 compare exactly. A file
  // that cannot be opened yields an empty string, which shows up as a missing fragment in the
  // test.
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Gives each test a folder of its own and the two helpers that run programs in it. googletest
// makes a fresh fixture object per test, so dir_ is empty again at the start of each SetUp.
class KeptPartsInterop : public ::testing::Test {
 protected:
  void SetUp() override {
    // GTEST_SKIP returns from SetUp at once and keeps the test body from running, but TearDown
    // still runs. Both programs are looked for before the folder is made, so a skipped test leaves
    // no folder on disk.
    if (std::system("/usr/bin/python3 -c 'import openpyxl' >/dev/null 2>&1") != 0) GTEST_SKIP() << "openpyxl is missing";
    if (std::system("command -v soffice >/dev/null 2>&1") != 0) GTEST_SKIP() << "LibreOffice is not installed";
    // The process id keeps test programs running side by side out of each other's folders. Tests
    // within one process share the name in turn, which works because TearDown removes the folder
    // before the next SetUp.
    dir_ = fs::temp_directory_path() / ("tolva-kept-interop-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    // dir_ is still empty when SetUp skipped, and there is then nothing to remove.
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  // Runs a Python script in the folder; its standard output, or a failure.
  std::string python(const std::string& script) {
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes
    // script.py before the shell starts Python.
    std::ofstream(dir_ / "script.py") << script;
    // Error output joins standard output in out.txt, so a traceback appears in the failure message
    // below. It also means a warning would become part of the returned text, which matters to
    // tests that compare it whole.
    const std::string command = "cd '" + dir_.string() + "' && /usr/bin/python3 script.py > out.txt 2>&1";
    const int rc = std::system(command.c_str());
    std::string out = readText(dir_ / "out.txt");
    // An EXPECT because ASSERT macros cannot be used in a function that returns a value; after a
    // failed script the test goes on with whatever text was printed.
    EXPECT_EQ(rc, 0) << out;
    return out;
  }

  // LibreOffice converts the file (to "csv" or "xlsx"), with a profile of its own.
  std::string convert(const std::string& file, const std::string& filter, const std::string& outDir) {
    // A profile inside the test folder keeps this run apart from a LibreOffice the user has open.
    // The output goes to a subfolder because converting ours.xlsx to xlsx gives a file of the same
    // name, which would land on the input.
    const std::string command = "cd '" + dir_.string() + "' && LANG=C.UTF-8 LC_ALL=C.UTF-8 soffice -env:UserInstallation=file://" +
                                dir_.string() + "/profile --headless --convert-to '" + filter + "' --outdir " + outDir +
                                " " + file + " >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
    const fs::path stem = fs::path(file).stem();
    // The part of the filter before its first colon is the file extension, and a filter without a
    // colon is the extension itself. With file ours.xlsx, a filter starting "csv:" and outDir csv,
    // the result is dir_/csv/ours.csv.
    const std::string extension = filter.substr(0, filter.find(':'));
    return (dir_ / outDir / (stem.string() + "." + extension)).string();
  }

  // Set by SetUp once both programs are found; python(), convert() and the tests build their paths
  // from it.
  fs::path dir_;
};

// Prints what openpyxl sees of the kept parts of a file.
const char* kDescribe = R"PY(
import sys, openpyxl
def describe(path, vba=False):
    wb = openpyxl.load_workbook(path, keep_vba=vba)
    ws = wb.worksheets[0]
    out = []
    out.append('freeze=%s' % ws.freeze_panes)
    for name, t in sorted(ws.tables.items()):
        out.append('table %s=%s' % (name, t.ref if hasattr(t, 'ref') else t))
    for cf in ws.conditional_formatting:
        out.append('cf=%s rules=%d' % (cf.sqref, len(cf.rules)))
    for dv in ws.data_validations.dataValidation:
        out.append('dv=%s type=%s' % (dv.sqref, dv.type))
    out.append('comments=%d' % sum(1 for row in ws.iter_rows() for c in row if c.comment))
    if vba:
        out.append('vba=%s' % (wb.vba_archive is not None and 'xl/vbaProject.bin' in wb.vba_archive.namelist()))
    return ' | '.join(out)
)PY";

// A workbook with comments, a chart, a pivot table (cache and records) over the data and
// a query's table on a second sheet, made by openpyxl and finished by hand where it
// writes no such parts.
const char* kMakeRich = R"PY(import openpyxl, zipfile
from openpyxl.comments import Comment
from openpyxl.chart import BarChart, Reference
from openpyxl.worksheet.table import Table, TableStyleInfo
M = 'http://schemas.openxmlformats.org/spreadsheetml/2006/main'
R = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships'
CT = 'application/vnd.openxmlformats-officedocument.spreadsheetml.'
wb = openpyxl.Workbook()
ws = wb.active
ws.title = 'Data'
ws.append(['Item', 'Qty'])
for item, qty in [('a', 1), ('b', 2), ('a', 3), ('b', 4)]:
    ws.append([item, qty])
ws['D1'], ws['E1'] = 'Row Labels', 'Sum of Qty'
ws['D2'], ws['E2'] = 'a', 4
ws['D3'], ws['E3'] = 'b', 6
ws['D4'], ws['E4'] = 'Grand Total', 10
ws['B2'].comment = Comment('first of the band', 'Ann')
ws['A5'].comment = Comment('last row', 'Bob')
chart = BarChart()
chart.title = 'Quantities'
chart.add_data(Reference(ws, min_col=2, min_row=1, max_row=5), titles_from_data=True)
ws.add_chart(chart, 'G2')
q = wb.create_sheet('Query')
q.append(['Name', 'Amount'])
q.append(['x', 5])
q.append(['y', 7])
q['D1'] = '=SUM(Fetched[Amount])'
t = Table(displayName='Fetched', ref='A1:B3')
t.tableStyleInfo = TableStyleInfo(name='TableStyleMedium2', showRowStripes=True)
q.add_table(t)
wb.save('plain.xlsx')

pivot_cache = ('<pivotCacheDefinition xmlns="%s" xmlns:r="%s" r:id="rId1" recordCount="4" createdVersion="6" refreshedVersion="6" minRefreshableVersion="3">'
  '<cacheSource type="worksheet"><worksheetSource ref="A1:B5" sheet="Data"/></cacheSource><cacheFields count="2">'
  '<cacheField name="Item" numFmtId="0"><sharedItems count="2"><s v="a"/><s v="b"/></sharedItems></cacheField>'
  '<cacheField name="Qty" numFmtId="0"><sharedItems containsSemiMixedTypes="0" containsString="0" containsNumber="1" containsInteger="1" minValue="1" maxValue="4"/></cacheField>'
  '</cacheFields></pivotCacheDefinition>') % (M, R)
records = ('<pivotCacheRecords xmlns="%s" count="4"><r><x v="0"/><n v="1"/></r><r><x v="1"/><n v="2"/></r><r><x v="0"/><n v="3"/></r><r><x v="1"/><n v="4"/></r></pivotCacheRecords>') % M
pivot = ('<pivotTableDefinition xmlns="%s" name="Totals" cacheId="1" applyNumberFormats="0" applyBorderFormats="0" applyFontFormats="0" applyPatternFormats="0" applyAlignmentFormats="0" applyWidthHeightFormats="1" dataCaption="Values" updatedVersion="6" minRefreshableVersion="3" useAutoFormatting="1" itemPrintTitles="1" createdVersion="6" indent="0" outline="1" outlineData="1" multipleFieldFilters="0">'
  '<location ref="D1:E4" firstHeaderRow="1" firstDataRow="1" firstDataCol="1"/><pivotFields count="2">'
  '<pivotField axis="axisRow" showAll="0"><items count="3"><item x="0"/><item x="1"/><item t="default"/></items></pivotField>'
  '<pivotField dataField="1" showAll="0"/></pivotFields><rowFields count="1"><field x="0"/></rowFields>'
  '<rowItems count="3"><i><x/></i><i><x v="1"/></i><i t="grand"><x/></i></rowItems><colItems count="1"><i/></colItems>'
  '<dataFields count="1"><dataField name="Sum of Qty" fld="1" baseField="0" baseItem="0"/></dataFields>'
  '<pivotTableStyleInfo name="PivotStyleLight16" showRowHeaders="1" showColHeaders="1" showRowStripes="0" showColStripes="0" showLastColumn="1"/></pivotTableDefinition>') % M
query = '<queryTable xmlns="%s" name="Fetched" connectionId="1" autoFormatId="16" applyNumberFormats="0" applyBorderFormats="0" applyFontFormats="0" applyPatternFormats="0" applyAlignmentFormats="0" applyWidthHeightFormats="0"><queryTableRefresh nextId="3"><queryTableFields count="2"><queryTableField id="1" name="Name" tableColumnId="1"/><queryTableField id="2" name="Amount" tableColumnId="2"/></queryTableFields></queryTableRefresh></queryTable>' % M
connections = '<connections xmlns="%s"><connection id="1" name="Fetched" type="1" refreshedVersion="6" background="1" saveData="1"><dbPr connection="DSN=tolva-none" command="SELECT name, amount FROM items"/></connection></connections>' % M
rels = lambda *items: ('<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">' +
    ''.join('<Relationship Id="%s" Type="%s/%s" Target="%s"/>' % (i, R, t, target) for i, t, target in items) + '</Relationships>')
src = zipfile.ZipFile('plain.xlsx')
dst = zipfile.ZipFile('rich.xlsx', 'w', zipfile.ZIP_DEFLATED)
names = src.namelist()
table = [n for n in names if n.startswith('xl/tables/table')][0]
for item in src.infolist():
    data = src.read(item.filename).decode()
    if item.filename == '[Content_Types].xml':
        data = data.replace('</Types>', ''.join('<Override PartName="/%s" ContentType="%s%s+xml"/>' % p for p in [
            ('xl/pivotTables/pivotTable1.xml', CT, 'pivotTable'), ('xl/pivotCache/pivotCacheDefinition1.xml', CT, 'pivotCacheDefinition'),
            ('xl/pivotCache/pivotCacheRecords1.xml', CT, 'pivotCacheRecords'), ('xl/queryTables/queryTable1.xml', CT, 'queryTable'),
            ('xl/connections.xml', CT, 'connections')]) + '</Types>')
    elif item.filename == 'xl/workbook.xml':
        data = data.replace('</workbook>', '<pivotCaches><pivotCache cacheId="1" r:id="rIdP1"/></pivotCaches></workbook>')
        if 'xmlns:r=' not in data.split('>', 2)[1]:
            data = data.replace('<workbook ', '<workbook xmlns:r="%s" ' % R, 1)
    elif item.filename == 'xl/_rels/workbook.xml.rels':
        data = data.replace('</Relationships>', '<Relationship Id="rIdP1" Type="%s/pivotCacheDefinition" Target="pivotCache/pivotCacheDefinition1.xml"/><Relationship Id="rIdC1" Type="%s/connections" Target="connections.xml"/></Relationships>' % (R, R))
    elif item.filename == 'xl/worksheets/_rels/sheet1.xml.rels':
        data = data.replace('</Relationships>', '<Relationship Id="rIdP1" Type="%s/pivotTable" Target="../pivotTables/pivotTable1.xml"/></Relationships>' % R)
    elif item.filename == table:
        data = data.replace(' ref="A1:B3"', ' ref="A1:B3" tableType="queryTable"', 1)
        data = data.replace('name="Name"', 'name="Name" queryTableFieldId="1"').replace('name="Amount"', 'name="Amount" queryTableFieldId="2"')
    dst.writestr(item, data)
dst.writestr('xl/pivotCache/pivotCacheDefinition1.xml', pivot_cache)
dst.writestr('xl/pivotCache/_rels/pivotCacheDefinition1.xml.rels', rels(('rId1', 'pivotCacheRecords', 'pivotCacheRecords1.xml')))
dst.writestr('xl/pivotCache/pivotCacheRecords1.xml', records)
dst.writestr('xl/pivotTables/pivotTable1.xml', pivot)
dst.writestr('xl/pivotTables/_rels/pivotTable1.xml.rels', rels(('rId1', 'pivotCacheDefinition', '../pivotCache/pivotCacheDefinition1.xml')))
dst.writestr(table.replace('tables/', 'tables/_rels/') + '.rels', rels(('rId1', 'queryTable', '../queryTables/queryTable1.xml')))
dst.writestr('xl/queryTables/queryTable1.xml', query)
dst.writestr('xl/connections.xml', connections)
dst.close()
)PY";

// Prints the comments, charts, pivot tables and tables openpyxl sees, sheet by sheet.
const char* kDescribeRich = R"PY(
import sys, openpyxl, zipfile
def rich(path):
    wb = openpyxl.load_workbook(path)
    out = []
    for ws in wb.worksheets:
        out.append('[%s]' % ws.title)
        for row in ws.iter_rows():
            for c in row:
                if c.comment: out.append('comment %s=%s/%s' % (c.coordinate, c.comment.author, c.comment.text.strip()))
        for ch in ws._charts:
            out.append('chart at row %d' % ch.anchor._from.row)
        for p in ws._pivots:
            out.append('pivot %s %s source=%s' % (p.name, p.location.ref, p.cache.cacheSource.worksheetSource.ref))
        for t in sorted(ws.tables.values(), key=lambda t: t.displayName):
            out.append('table %s=%s type=%s' % (t.displayName, t.ref, t.tableType))
    z = zipfile.ZipFile(path)
    out.append('queries=%d connections=%d' % (sum(1 for n in z.namelist() if 'queryTable' in n and not n.endswith('.rels')), sum(1 for n in z.namelist() if n.endswith('connections.xml'))))
    return ' | '.join(out)
)PY";

}  // namespace

// Compares three descriptions of one rich workbook: the source, our rewrite of it, and a new
// workbook filled with copies of its sheets. All must read alike to openpyxl, while LibreOffice's
// re-save is checked by fragments because it changes some details of its own.
TEST_F(KeptPartsInterop, CommentsChartsPivotTablesAndQueriesSurviveOurWrite) {
  python(kMakeRich);
  // The Python call is appended to the definitions in kDescribeRich, so one script both defines
  // and runs rich(). Taking the baseline from the source means the comparison below covers
  // everything rich() prints, sheet order and titles included.
  const std::string source = python(std::string(kDescribeRich) + "print(rich('rich.xlsx'))\n");
  Workbook book = readXlsxFile((dir_ / "rich.xlsx").string());
  writeXlsxFile(book, (dir_ / "ours.xlsx").string());
  const std::string seen = python(std::string(kDescribeRich) + "print(rich('ours.xlsx'))\n");
  EXPECT_EQ(seen, source);
  // Pins down the text itself, since two descriptions could agree while both lacked a part.
  // openpyxl counts anchor rows from 0, so the chart placed at G2 is reported at row 1.
  EXPECT_NE(seen.find("comment B2=Ann/first of the band | comment A5=Bob/last row | chart at row 1 | pivot Totals D1:E4 source=A1:B5"),
            std::string::npos) << seen;
  // The count of queries leaves out .rels files, so 1 means the query table part itself was
  // written, once.
  EXPECT_NE(seen.find("table Fetched=A1:B3 type=queryTable | queries=1 connections=1"), std::string::npos) << seen;

  // LibreOffice reads the comments, the chart and the pivot table of our file, and the
  // query's table (it keeps no queries, and writes no comment authors, of its own).
  const std::string again = convert("ours.xlsx", "xlsx:Calc MS Excel 2007 XML", "lo");
  const std::string lo = python(std::string(kDescribeRich) + "print(rich('" + again + "'))\n");
  EXPECT_NE(lo.find("comment B2= /first of the band | comment A5= /last row | chart at row 1 | pivot Totals D1:E4 source=A1:B5"),
            std::string::npos) << lo;
  EXPECT_NE(lo.find("table Fetched=A1:B3"), std::string::npos) << lo;
  // The CSV holds the first sheet, Data, with the pivot table in columns D and E. The items add up
  // to a = 1 + 3 = 4, b = 2 + 4 = 6 and 10 in all. The source cells say Grand Total, so finding
  // Total Result shows that LibreOffice computed the table afresh.
  const std::string csv = readText(convert("ours.xlsx", "csv:Text - txt - csv (StarCalc):44,34,76", "csv"));
  // It builds the pivot table anew from the kept cache, with labels of its own.
  EXPECT_NE(csv.find("a,1,,a,4\nb,2,,b,6\na,3,,Total Result,10"), std::string::npos) << csv;
  // LibreOffice shows formula errors that have no named text as Err: and a number.
  EXPECT_EQ(csv.find("Err:"), std::string::npos) << csv;

  // The sheets copied into another workbook, as a report's output takes them, keep their
  // comments, chart and pivot table (with a cache of the new workbook's), and the query's
  // table with its query and the connections.
  Workbook output;
  // Sheets are numbered from 1, so the loop includes sheetCount(). Each copy is given its old name
  // because the description prints titles, and the pivot table's source names the sheet Data.
  for (int s = 1; s <= book.sheetCount(); ++s) output.copySheet(book.sheet(s), 0, book.sheet(s).name());
  writeXlsxFile(output, (dir_ / "copied.xlsx").string());
  const std::string copied = python(std::string(kDescribeRich) + "print(rich('copied.xlsx'))\n");
  // Equality holds only if table and pivot names stayed too. Each comes once into an empty
  // workbook, so nothing needs renaming, unlike the double copy in the next test.
  EXPECT_EQ(copied, source);
  const std::string copiedCsv = readText(convert("copied.xlsx", "csv:Text - txt - csv (StarCalc):44,34,76", "csv"));
  // The total 10 is 1 + 2 + 3 + 4, so one row is enough to show that the copied pivot table still
  // covers all its data, again under LibreOffice's own label.
  EXPECT_NE(copiedCsv.find("a,3,,Total Result,10"), std::string::npos) << copiedCsv;
}

// Takes one sheet with a table, a conditional format, a validation, a frozen pane and a comment
// through a plain rewrite, then through a double copy into one workbook. The rewrite has to keep
// each part; the double copy also has to rename what must be unique in a workbook.
TEST_F(KeptPartsInterop, PartsTheModelDoesNotHoldSurviveOurWrite) {
  // The raw string ends at its PY delimiter, so the Python inside may hold quotes and brackets
  // freely. Amount runs from 10 to 50 in B2:B6, and D1 sums it by the table's name rather than by
  // cells.
  python(std::string(kDescribe) + R"PY(
from openpyxl.worksheet.table import Table, TableStyleInfo
from openpyxl.formatting.rule import CellIsRule
from openpyxl.worksheet.datavalidation import DataValidation
from openpyxl.comments import Comment
from openpyxl.styles import PatternFill
wb = openpyxl.Workbook()
ws = wb.active
ws.title = 'Data'
ws.append(['Name', 'Amount'])
for i in range(1, 6):
    ws.append(['n%d' % i, i * 10])
t = Table(displayName='Items', ref='A1:B6')
t.tableStyleInfo = TableStyleInfo(name='TableStyleMedium9', showRowStripes=True)
ws.add_table(t)
ws['D1'] = '=SUM(Items[Amount])'
ws.conditional_formatting.add('B2:B6', CellIsRule(operator='greaterThan', formula=['20'], fill=PatternFill('solid', bgColor='FFC7CE')))
dv = DataValidation(type='whole', operator='between', formula1='0', formula2='100')
ws.add_data_validation(dv)
dv.add('B2:B6')
ws.freeze_panes = 'A2'
ws['A1'].comment = Comment('kept too', 'tester')
wb.save('source.xlsx')
print(describe('source.xlsx'))
)PY");
  Workbook book = readXlsxFile((dir_ / "source.xlsx").string());
  writeXlsxFile(book, (dir_ / "ours.xlsx").string());

  // openpyxl opens our file and finds every kept part.
  const std::string seen = python(std::string(kDescribe) + "print(describe('ours.xlsx'))\n");
  // Each part is looked for alone, so a failure points to the one that got lost, and the message
  // prints the whole description.
  EXPECT_NE(seen.find("freeze=A2"), std::string::npos) << seen;
  EXPECT_NE(seen.find("table Items=A1:B6"), std::string::npos) << seen;
  EXPECT_NE(seen.find("cf=B2:B6 rules=1"), std::string::npos) << seen;
  EXPECT_NE(seen.find("dv=B2:B6 type=whole"), std::string::npos) << seen;
  EXPECT_NE(seen.find("comments=1"), std::string::npos) << seen;

  // LibreOffice reads the table reference and writes the parts back as it read them.
  const std::string csv = readText(convert("ours.xlsx", "csv:Text - txt - csv (StarCalc):44,34,76", "csv"));
  // D1 is 10 + 20 + 30 + 40 + 50 = 150, after the empty C1. openpyxl stores no result with a
  // formula, so the number has to be worked out after the source was made, through the table and
  // its column name.
  EXPECT_NE(csv.find("Name,Amount,,150"), std::string::npos) << csv;
  EXPECT_EQ(csv.find("Err:"), std::string::npos) << csv;
  const std::string again = convert("ours.xlsx", "xlsx:Calc MS Excel 2007 XML", "lo");
  const std::string lo = python(std::string(kDescribe) + "print(describe('" + again + "'))\n");
  EXPECT_NE(lo.find("table Items=A1:B6"), std::string::npos) << lo;
  EXPECT_NE(lo.find("cf=B2:B6"), std::string::npos) << lo;
  EXPECT_NE(lo.find("dv=B2:B6"), std::string::npos) << lo;
  // (Without a window LibreOffice writes no view settings, panes included.)

  // Copied twice into another workbook, as a report's output takes a template's sheets:
  // each copy keeps its table, format and validation; the second table is renamed and
  // its sheet's formula follows, so both sums still come out.
  Workbook output;
  // No name is given here, so the second copy cannot stay Data and becomes Data (2). Table names
  // are unique within a workbook, which is why its table turns into Items_2 and the formula in its
  // D1 has to follow.
  output.copySheet(book.sheet(1));
  output.copySheet(book.sheet(1));
  writeXlsxFile(output, (dir_ / "copied.xlsx").string());
  // With values=True openpyxl returns the results stored in the file instead of formula text. The
  // fill is read through the rule's dxf, a format kept in the workbook's styles and not in the
  // sheet, so it shows whether copying brought the style along.
  const char* kEachSheet = R"PY(
import openpyxl
def each(path, values=False):
    wb = openpyxl.load_workbook(path, data_only=values)
    out = []
    for ws in wb.worksheets:
        out.append('[%s] D1=%s' % (ws.title, ws['D1'].value))
        for name, t in sorted(ws.tables.items()):
            out.append('table %s=%s' % (name, t.ref if hasattr(t, 'ref') else t))
        for cf in ws.conditional_formatting:
            out.append('cf=%s fill=%s' % (cf.sqref, cf.rules[0].dxf.fill.bgColor.rgb if cf.rules[0].dxf and cf.rules[0].dxf.fill else None))
        for dv in ws.data_validations.dataValidation:
            out.append('dv=%s type=%s' % (dv.sqref, dv.type))
    return ' | '.join(out)
)PY";
  const std::string copies = python(std::string(kEachSheet) + "print(each('copied.xlsx'))\n");
  // The doubled = is one sign from the printed format and one from the formula itself. openpyxl
  // puts 00 in front of a six-digit colour, so FFC7CE reads 00FFC7CE.
  EXPECT_NE(copies.find("[Data] D1==SUM(Items[Amount]) | table Items=A1:B6 | cf=B2:B6 fill=00FFC7CE | dv=B2:B6 type=whole"),
            std::string::npos) << copies;
  // If the formula kept saying Items, the second sheet would sum the first one's table and still
  // give 150, so the name in the text is checked and not only the value.
  EXPECT_NE(copies.find("[Data (2)] D1==SUM(Items_2[Amount]) | table Items_2=A1:B6 | cf=B2:B6 fill=00FFC7CE | dv=B2:B6 type=whole"),
            std::string::npos) << copies;
  // LibreOffice recalculates both sums and writes the parts back as it read them.
  const std::string loCopies = convert("copied.xlsx", "xlsx:Calc MS Excel 2007 XML", "locopies");
  // Reading values shows what LibreOffice stored after its own calculation, 150 on both sheets.
  const std::string loSeen = python(std::string(kEachSheet) + "print(each('" + loCopies + "', values=True))\n");
  EXPECT_NE(loSeen.find("[Data] D1=150 | table Items=A1:B6 | cf=B2:B6"), std::string::npos) << loSeen;
  EXPECT_NE(loSeen.find("[Data (2)] D1=150 | table Items_2=A1:B6 | cf=B2:B6"), std::string::npos) << loSeen;
  EXPECT_NE(loSeen.find("dv=B2:B6 type=whole"), std::string::npos) << loSeen;
  // A name, reference or value error in D1 would appear as one of these texts; none may occur
  // anywhere in the description.
  for (const char* error : {"Err:", "#NAME", "#REF", "#VALUE"}) EXPECT_EQ(loSeen.find(error), std::string::npos) << loSeen;
}

// Shows that the macro project is carried along as a part: the bytes put in are no valid project,
// yet they have to come out again. openpyxl and Python's zipfile read the result; LibreOffice is
// not run on it.
TEST_F(KeptPartsInterop, TheMacroProjectTravelsWithItsWorkbook) {
  // openpyxl keeps a macro project it was given: a package with one is made by hand.
  python(R"PY(
import openpyxl, zipfile
wb = openpyxl.Workbook()
wb.active['A1'] = 1
wb.save('plain.xlsx')
src = zipfile.ZipFile('plain.xlsx')
dst = zipfile.ZipFile('macro.xlsm', 'w', zipfile.ZIP_DEFLATED)
for item in src.infolist():
    data = src.read(item.filename)
    if item.filename == '[Content_Types].xml':
        data = data.replace(b'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml',
                            b'application/vnd.ms-excel.sheet.macroEnabled.main+xml')
        data = data.replace(b'</Types>', b'<Default Extension="bin" ContentType="application/vnd.ms-office.vbaProject"/></Types>')
    if item.filename == 'xl/_rels/workbook.xml.rels':
        data = data.replace(b'</Relationships>', b'<Relationship Id="rId99" Type="http://schemas.microsoft.com/office/2006/relationships/vbaProject" Target="vbaProject.bin"/></Relationships>')
    dst.writestr(item, data)
dst.writestr('xl/vbaProject.bin', b'\xd0\xcf\x11\xe0 not a real project')
dst.close()
)PY");
  // The script turned a plain workbook into a macro one in three places: the main content type, a
  // content type for .bin, and a relationship from the workbook to the part. The checks below
  // expect the project at the same path, xl/vbaProject.bin.
  Workbook book = readXlsxFile((dir_ / "macro.xlsm").string());
  writeXlsxFile(book, (dir_ / "ours.xlsm").string());
  const std::string seen = python(std::string(kDescribe) + R"PY(
import zipfile
print(describe('ours.xlsm', vba=True))
print(zipfile.ZipFile('ours.xlsm').read('xl/vbaProject.bin'))
)PY");
  // True needs both that openpyxl kept the archive and that the project is listed in it.
  EXPECT_NE(seen.find("vba=True"), std::string::npos) << seen;
  // Python prints bytes with escapes for the unprintable ones, so the search uses the readable end
  // of the content.
  EXPECT_NE(seen.find("not a real project"), std::string::npos) << seen;
}

// Fills a one-row band with 1,000 records and checks what has to stretch or move with it. Row 2
// becomes rows 2 to 1001, so ranges over B2 grow to B2:B1001, and what stood below moves down by
// 999.
TEST_F(KeptPartsInterop, AFilledTemplateKeepsItsTableFormatsAndValidationsOverTheFilledRows) {
  python(R"PY(
import openpyxl
from openpyxl.worksheet.table import Table, TableStyleInfo
from openpyxl.formatting.rule import CellIsRule
from openpyxl.worksheet.datavalidation import DataValidation
from openpyxl.workbook.defined_name import DefinedName
from openpyxl.styles import PatternFill
wb = openpyxl.Workbook()
ws = wb.active
ws.title = 'Data'
ws.append(['Name', 'Amount'])
ws.append(['<#record.name>', '<#record.amount>'])
ws.append(['Total', '=SUM(Items[Amount])', '=SUM(B2:B2)', '=COUNTIF(Items[Amount],">500")'])
t = Table(displayName='Items', ref='A1:B2')
t.tableStyleInfo = TableStyleInfo(name='TableStyleMedium2', showRowStripes=True)
ws.add_table(t)
ws.conditional_formatting.add('B2', CellIsRule(operator='greaterThan', formula=['500'], fill=PatternFill('solid', bgColor='FFC7CE')))
dv = DataValidation(type='whole', operator='between', formula1='0', formula2='100000')
ws.add_data_validation(dv)
dv.add('B2')
from openpyxl.comments import Comment
from openpyxl.chart import BarChart, Reference
ws['B2'].comment = Comment('the band', 'Ann')
ws['A3'].comment = Comment('the total', 'Bob')
chart = BarChart()
chart.add_data(Reference(ws, min_col=2, min_row=1, max_row=2), titles_from_data=True)
ws.add_chart(chart, 'A6')
wb.defined_names.append(DefinedName('__record__', attr_text='Data!$2:$2'))
wb.save('template.xlsx')
)PY");
  Workbook book = readXlsxFile((dir_ / "template.xlsx").string());
  boost::json::array records;
  // Amounts 1 to 1,000 make the expected results easy to derive: the sum is 1000 * 1001 / 2 =
  // 500500, and the 500 values from 501 to 1,000 are the ones above 500.
  for (int i = 1; i <= 1000; ++i) records.push_back(boost::json::object{{"name", "n" + std::to_string(i)}, {"amount", i}});
  TemplateData data;
  // The name record ties the data to the template: it is the word in the <#record...> tags and in
  // the defined name __record__, which marks row 2 as the band to repeat.
  data.setTable("record", JsonRecordSource::fromArray(records));
  // Fills the workbook in place, so the write has to come after it.
  fillTemplate(book, data);
  writeXlsxFile(book, (dir_ / "filled.xlsx").string());

  const std::string seen = python(std::string(kDescribe) + "print(describe('filled.xlsx'))\n");
  // The table was A1:B2, one header row plus the band. With 1,000 rows it ends at 1 + 1000 = 1001
  // and stops before the total row.
  EXPECT_NE(seen.find("table Items=A1:B1001"), std::string::npos) << seen;
  EXPECT_NE(seen.find("cf=B2:B1001"), std::string::npos) << seen;
  EXPECT_NE(seen.find("dv=B2:B1001"), std::string::npos) << seen;
  // The band's comment stays on its first row, the total's moves with it, and the chart
  // under the total moves down by the 999 rows added.
  const std::string moved = python(std::string(kDescribeRich) + "print(rich('filled.xlsx'))\n");
  // The total's comment goes from A3 to A1002. The chart was placed at A6, which openpyxl reports
  // as row 5 counting from 0, and 5 + 999 = 1004.
  EXPECT_NE(moved.find("comment B2=Ann/the band | comment A1002=Bob/the total | chart at row 1004"), std::string::npos) << moved;

  // LibreOffice recalculates every formula without an error: the table's reference,
  // the mapped range and the count over the table all see the 1 000 rows.
  const std::string csv = readText(convert("filled.xlsx", "csv:Text - txt - csv (StarCalc):44,34,76", "csv"));
  EXPECT_NE(csv.find("n1000,1000"), std::string::npos);
  // The three results come from SUM(Items[Amount]), the plain SUM(B2:B2) and the COUNTIF. Had the
  // plain range stayed one cell, the second would be 1, the first amount. On failure only the last
  // 200 characters are printed, where the total row is; the size test keeps the unsigned
  // subtraction from wrapping.
  EXPECT_NE(csv.find("Total,500500,500500,500"), std::string::npos) << csv.substr(csv.size() > 200 ? csv.size() - 200 : 0);
  // An absence check also holds for an empty text, so these count only together with the rows
  // found above.
  for (const char* error : {"Err:", "#NAME", "#REF", "#VALUE", "#DIV", "#N/A"})
    EXPECT_EQ(csv.find(error), std::string::npos) << error;
  const std::string again = convert("filled.xlsx", "xlsx:Calc MS Excel 2007 XML", "lo");
  const std::string lo = python(std::string(kDescribe) + "print(describe('" + again + "'))\n");
  // The stretched ranges have to come out the same after LibreOffice has parsed and saved them,
  // which shows that a second reader accepts them as written.
  EXPECT_NE(lo.find("cf=B2:B1001"), std::string::npos) << lo;
  EXPECT_NE(lo.find("dv=B2:B1001"), std::string::npos) << lo;
  EXPECT_NE(lo.find("table Items=A1:B1001"), std::string::npos) << lo;
  const std::string loMoved = python(std::string(kDescribeRich) + "print(rich('" + again + "'))\n");
  EXPECT_NE(loMoved.find("comment B2= /the band | comment A1002= /the total | chart at row 1004"), std::string::npos) << loMoved;
}

// A chart sheet between two worksheets comes back in its place from our write, with
// its chart, for openpyxl and for LibreOffice's re-save (which has no chart sheets of its
// own and makes it a sheet holding the chart).
TEST_F(KeptPartsInterop, AChartSheetKeepsItsPlaceAndItsChart) {
  // Lists wb._sheets because openpyxl's worksheets property leaves chart sheets out. Each entry is
  // title, class and number of charts, so a sheet that moved, changed kind or lost its chart
  // alters the line.
  const char* describe = R"PY(
import openpyxl
def sheets(path):
    wb = openpyxl.load_workbook(path)
    return ' '.join('%s:%s:%d' % (s.title, type(s).__name__, len(getattr(s, '_charts', []))) for s in wb._sheets)
)PY";
  const std::string source = python(std::string(describe) + R"PY(
from openpyxl.chart import BarChart, Reference
wb = openpyxl.Workbook()
ws = wb.active
ws.title = 'Data'
for i in range(1, 6):
    ws.append([i, i * i])
cs = wb.create_chartsheet('Graph')
chart = BarChart()
chart.add_data(Reference(ws, min_col=2, min_row=1, max_row=5))
cs.add_chart(chart)
wb.create_sheet('Notes')['A1'] = 'see the graph'
wb.save('source.xlsx')
print(sheets('source.xlsx'))
)PY");
  // Compares the whole output, closing line break of print included, to make sure openpyxl wrote
  // the chart sheet as expected before our rewrite is judged by it.
  EXPECT_EQ(source, "Data:Worksheet:0 Graph:Chartsheet:1 Notes:Worksheet:0\n");
  Workbook book = readXlsxFile((dir_ / "source.xlsx").string());
  writeXlsxFile(book, (dir_ / "ours.xlsx").string());
  EXPECT_EQ(python(std::string(describe) + "print(sheets('ours.xlsx'))\n"), source);
  const std::string again = convert("ours.xlsx", "xlsx:Calc MS Excel 2007 XML", "lo");
  const std::string lo = python(std::string(describe) + "print(sheets('" + again + "'))\n");
  // Order and chart count stay; only the kind of Graph changes from Chartsheet to Worksheet.
  EXPECT_EQ(lo, "Data:Worksheet:0 Graph:Worksheet:1 Notes:Worksheet:0\n");
}

namespace {

// Two sheets made part by part: on "Data" an array formula over C2:C4 with no values
// cached (a reader has to work them out), a link out and a link to the other sheet,
// SHA-512 sheet protection, a filter with the hidden name files carry for it, a
// drop-down whose list is on "Lists" (so it lives in extLst) and a background picture,
// which the model neither holds nor keeps; the workbook's structure locked by a hash.
std::string keptFeaturesBook() {
  // These strings are spliced into the XML below. rel serves twice, as the namespace behind the r:
  // prefix and as the start of the relationship types; rels is an opening tag that each
  // relationships part has to close itself.
  const std::string main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
  const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  const std::string rels = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  const std::string ct = "application/vnd.openxmlformats-officedocument.spreadsheetml.";
  const auto png = xlsx_test::smallPng();
  // Each entry is a part's path and its bytes. In the first sheet the elements stand in the order
  // the format's schema asks for: data, protection, filter, links, picture, extLst. Hash and salt
  // are compared later as plain text and nothing is unlocked, so they only have to come back
  // unchanged. A raw string ends at the first bracket followed by a quote, so text added to these
  // pieces must not contain that pair.
  return xlsx_test::package({
      {"[Content_Types].xml",
       R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
       R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
       R"(<Default Extension="xml" ContentType="application/xml"/><Default Extension="png" ContentType="image/png"/>)"
       R"(<Override PartName="/xl/workbook.xml" ContentType=")" + ct + R"(sheet.main+xml"/>)"
       R"(<Override PartName="/xl/worksheets/sheet1.xml" ContentType=")" + ct + R"(worksheet+xml"/>)"
       R"(<Override PartName="/xl/worksheets/sheet2.xml" ContentType=")" + ct + R"(worksheet+xml"/></Types>)"},
      {"_rels/.rels", rels + R"(<Relationship Id="rId1" Type=")" + rel + R"(/officeDocument" Target="xl/workbook.xml"/></Relationships>)"},
      {"xl/workbook.xml",
       R"(<workbook xmlns=")" + main + R"(" xmlns:r=")" + rel + R"(">)"
       R"(<workbookProtection workbookAlgorithmName="SHA-512" workbookHashValue="Ym9va2hhc2g=" workbookSaltValue="c2FsdA==" )"
       R"(workbookSpinCount="100000" lockStructure="1"/><sheets><sheet name="Data" sheetId="1" r:id="rId1"/>)"
       R"(<sheet name="Lists" sheetId="2" r:id="rId2"/></sheets><definedNames>)"
       R"(<definedName name="_xlnm._FilterDatabase" localSheetId="0" hidden="1">Data!$A$1:$B$4</definedName></definedNames></workbook>)"},
      {"xl/_rels/workbook.xml.rels",
       rels + R"(<Relationship Id="rId1" Type=")" + rel + R"(/worksheet" Target="worksheets/sheet1.xml"/>)"
              R"(<Relationship Id="rId2" Type=")" + rel + R"(/worksheet" Target="worksheets/sheet2.xml"/></Relationships>)"},
      {"xl/worksheets/sheet1.xml",
       R"(<worksheet xmlns=")" + main + R"(" xmlns:r=")" + rel + R"(" )"
       R"(xmlns:x14="http://schemas.microsoft.com/office/spreadsheetml/2009/9/main" xmlns:xm="http://schemas.microsoft.com/office/excel/2006/main">)"
       R"(<sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>Qty</t></is></c><c r="B1" t="inlineStr"><is><t>Colour</t></is></c>)"
       R"(<c r="D1" t="inlineStr"><is><t>site</t></is></c></row>)"
       R"(<row r="2"><c r="A2"><v>1</v></c><c r="C2"><f t="array" ref="C2:C4">A2:A4*2</f></c><c r="D2" t="inlineStr"><is><t>jump</t></is></c></row>)"
       R"(<row r="3"><c r="A3"><v>2</v></c><c r="C3"/></row><row r="4"><c r="A4"><v>3</v></c><c r="C4"/></row></sheetData>)"
       R"(<sheetProtection algorithmName="SHA-512" hashValue="c2hhNTEyaGFzaA==" saltValue="c2FsdA==" spinCount="100000" sheet="1" objects="1" scenarios="1"/>)"
       R"(<autoFilter ref="A1:B4"/>)"
       R"(<hyperlinks><hyperlink ref="D1" r:id="rIdLink" display="site"/><hyperlink ref="D2" location="'Lists'!A2" display="jump"/></hyperlinks>)"
       R"(<picture r:id="rIdBack"/>)"
       R"(<extLst><ext uri="{CCE6A557-97BC-4b89-ADB6-D9C93CAAB3DF}"><x14:dataValidations count="1">)"
       R"(<x14:dataValidation type="list" allowBlank="1" showInputMessage="1" showErrorMessage="1">)"
       R"(<x14:formula1><xm:f>Lists!$A$1:$A$3</xm:f></x14:formula1><xm:sqref>B2:B4</xm:sqref></x14:dataValidation>)"
       R"(</x14:dataValidations></ext></extLst></worksheet>)"},
      {"xl/worksheets/_rels/sheet1.xml.rels",
       rels + R"(<Relationship Id="rIdLink" Type=")" + rel + R"(/hyperlink" Target="https://example.com/a?b=1&amp;c=2" TargetMode="External"/>)"
              R"(<Relationship Id="rIdBack" Type=")" + rel + R"(/image" Target="../media/image1.png"/></Relationships>)"},
      {"xl/worksheets/sheet2.xml",
       R"(<worksheet xmlns=")" + main + R"("><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>red</t></is></c></row>)"
       R"(<row r="2"><c r="A2" t="inlineStr"><is><t>green</t></is></c></row><row r="3"><c r="A3" t="inlineStr"><is><t>blue</t></is></c></row>)"
       R"(</sheetData></worksheet>)"},
      {"xl/media/image1.png", std::string(png->begin(), png->end())},
  });
}

// Prints, a line each, what openpyxl sees of those features on "Data"; a validation in
// extLst (which openpyxl drops) and the background are read from the sheet's XML.
const char* kDescribeFeatures = R"PY(
import openpyxl, re, warnings, zipfile
warnings.simplefilter('ignore')
def features(path):
    wb = openpyxl.load_workbook(path)
    ws = wb['Data']
    out = []
    arrays = getattr(ws, 'formula_attributes', {})
    for row in ws.iter_rows():
        for c in row:
            v = c.value
            if hasattr(v, 'ref'):
                out.append('array %s %s %s' % (c.coordinate, v.ref, v.text))
            elif arrays.get(c.coordinate, {}).get('t') == 'array':
                out.append('array %s %s %s' % (c.coordinate, arrays[c.coordinate]['ref'], v))
            elif isinstance(v, str) and v.startswith('='):
                out.append('formula %s %s' % (c.coordinate, v))
            if c.hyperlink:
                out.append('link %s target=%s location=%s' % (c.coordinate, c.hyperlink.target, c.hyperlink.location))
    p = ws.protection
    out.append('sheet protected=%s algorithm=%s hash=%s salt=%s spin=%s' % (p.sheet, p.algorithmName, p.hashValue, p.saltValue, p.spinCount))
    s = wb.security
    out.append('book lockStructure=%s algorithm=%s hash=%s' % (s and s.lockStructure, s and s.workbookAlgorithmName, s and s.workbookHashValue))
    out.append('autofilter=%s' % ws.auto_filter.ref)
    for d in ws.data_validations.dataValidation:
        out.append('validation %s %s %s' % (d.sqref, d.type, d.formula1))
    z = zipfile.ZipFile(path)
    xml = z.read('xl/worksheets/sheet1.xml').decode()
    for f, ref in re.findall(r'<x14:dataValidation\b.*?<xm:f>(.*?)</xm:f>.*?<xm:sqref>(.*?)</xm:sqref>', xml):
        out.append('x14 validation %s %s' % (ref, f))
    media = ' '.join(n for n in z.namelist() if n.startswith('xl/media/'))
    out.append('background=%s' % (media if re.search(r'<picture\b', xml) else 'none'))
    return '\n'.join(out)
)PY";

}  // namespace

// Our write of a hand-made workbook keeps its array formula, links, protection, filter
// and extension validation for openpyxl and through LibreOffice's re-save; LibreOffice's
// re-save of the source shows which losses are its own. The background picture is left
// out, and the write names it.
TEST_F(KeptPartsInterop, ArrayFormulasLinksProtectionFiltersAndExtensionsReachOtherReaders) {
  {
    // The block closes the stream before the file is read, so the package is complete on disk.
    // Binary mode keeps the zip's bytes as they are.
    std::ofstream out(dir_ / "source.xlsx", std::ios::binary);
    out << keptFeaturesBook();
  }
  const Workbook book = readXlsxFile((dir_ / "source.xlsx").string());
  // Asked before anything is written: after reading, the workbook already knows which part it will
  // drop. The exact comparison also fails if another part joins the list.
  EXPECT_EQ(book.leftOutOnWrite(), std::vector<std::string>{"xl/media/image1.png"});
  writeXlsxFile(book, (dir_ / "ours.xlsx").string());

  const std::string ours = python(std::string(kDescribeFeatures) + "print(features('ours.xlsx'))\n");
  // convert() runs first, as part of building the script. Both re-saves go to lo/, where ours.xlsx
  // and source.xlsx keep their own names and do not collide.
  const std::string loOurs = python(std::string(kDescribeFeatures) + "print(features('" +
                                    convert("ours.xlsx", "xlsx:Calc MS Excel 2007 XML", "lo") + "'))\n");
  const std::string loSource = python(std::string(kDescribeFeatures) + "print(features('" +
                                      convert("source.xlsx", "xlsx:Calc MS Excel 2007 XML", "lo") + "'))\n");
  // One row per feature, each expected string a full line of the features() output. A null
  // loSource means that LibreOffice's re-save of the source gives the same line as its re-save of
  // our file.
  struct Case {
    const char* feature;
    const char* ours;      // what openpyxl finds in our file
    const char* loOurs;    // ... in LibreOffice's re-save of our file
    const char* loSource;  // ... in its re-save of the source, when that differs
  } cases[] = {
      {"array formula", "array C2 C2:C4 =A2:A4*2", "array C2 C2:C4 =A2:A4*2", nullptr},
      {"link out", "link D1 target=https://example.com/a?b=1&c=2 location=None",
       "link D1 target=https://example.com/a?b=1&c=2 location=None", nullptr},
      {"link to a place", "link D2 target=None location='Lists'!A2", "link D2 target=None location='Lists'!A2", nullptr},
      {"sheet protection", "sheet protected=True algorithm=SHA-512 hash=c2hhNTEyaGFzaA== salt=c2FsdA== spin=100000",
       "sheet protected=True algorithm=SHA-512 hash=c2hhNTEyaGFzaA== salt=c2FsdA== spin=100000", nullptr},
      // LibreOffice writes an empty workbookProtection, for the source as for ours.
      {"workbook protection", "book lockStructure=True algorithm=SHA-512 hash=Ym9va2hhc2g=",
       "book lockStructure=None algorithm=None hash=None", nullptr},
      {"filter", "autofilter=A1:B4", "autofilter=A1:B4", nullptr},
      // openpyxl drops extLst validations; LibreOffice writes this one as a plain validation.
      {"validation in extLst", "x14 validation B2:B4 Lists!$A$1:$A$3", "validation B2:B4 list Lists!$A$1:$A$3", nullptr},
      // LibreOffice keeps a background it is given: its absence is our write's, and named above.
      {"background", "background=none", "background=none", "background=xl/media/image1.png"},
  };
  // Matches whole lines only: a line break is put before the text so that its first line counts
  // too, and print supplies the last one. Without this, autofilter=A1:B4 would also be found in
  // autofilter=A1:B40.
  auto hasLine = [](const std::string& text, const std::string& line) {
    return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
  };
  // The checks are EXPECTs, so one lost feature does not hide the others.
  for (const auto& c : cases) {
    EXPECT_TRUE(hasLine(ours, c.ours)) << c.feature << ", ours:\n" << ours;
    EXPECT_TRUE(hasLine(loOurs, c.loOurs)) << c.feature << ", LibreOffice's re-save of ours:\n" << loOurs;
    // The source goes through the same re-save as a control. For the background it gives
    // xl/media/image1.png while ours gives none, which puts that loss on our write; in the other
    // rows both must give the same line.
    EXPECT_TRUE(hasLine(loSource, c.loSource ? c.loSource : c.loOurs)) << c.feature << ", LibreOffice's re-save of the source:\n" << loSource;
  }

  // LibreOffice works the array formula out over its whole range.
  const std::string csv = readText(convert("ours.xlsx", "csv:Text - txt - csv (StarCalc):44,34,76", "csv"));
  // C2:C4 is A2:A4 doubled: 2, 4, 6. The source gives the formula only at C2 and leaves C3 and C4
  // empty, so the values in the lower rows show that the range was filled. The trailing commas are
  // the empty D3 and D4.
  EXPECT_NE(csv.find("Qty,Colour,,site\n1,,2,jump\n2,,4,\n3,,6,\n"), std::string::npos) << csv;
}
